// Joins and leaves: the four admission checks in their order, the player's files, the announcements.
#include "server/game/session.h"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/inventory.h"
#include "common/util/numeric.h"
#include "common/worldgen/generate.h"
#include "server/config.h"
#include "server/net/console.h"
#include "common/util/file_io.h"
#include "server/game/player_messages.h"
#include "server/game/player_actions.h"
#include "server/game/world_folder.h"

namespace quervel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kWrongPassword = "Mot de passe du serveur incorrect";
constexpr std::string_view kNameTaken = "Le pseudo « {} » appartient à un autre joueur";
constexpr std::string_view kServerFull = "Serveur complet";
constexpr std::string_view kAlreadyOnline = "« {} » est déjà connecté";
constexpr std::string_view kJoinedNotice = "{} a rejoint la partie";
constexpr std::string_view kLeftNotice = "{} a quitté la partie";
constexpr std::string_view kLeaveLine = "[serveur] départ de {}";
constexpr std::string_view kKitText = "épée\n";
constexpr std::string_view kKeyUnreadable =
    "[serveur] ERREUR : lecture de {} impossible : {} ; pseudo « {} » refusé, fichier conservé";
constexpr std::string_view kNotUtf8 = "UTF-8 invalide";

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal bytes, in a time that depends only on the lengths: the secrets are the server password
// and the stored owner key, which an attacker must not learn a byte at a time.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
    const size_t n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

// A path whose state cannot be told counts as present: the callers then refuse or skip.
bool file_exists(const fs::path& path) {
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    return exists || (ec && ec != std::errc::no_such_file_or_directory);
}

void send(const ChannelPtr<ServerMessage>& to, ServerMessage message) {
    if (to) to->send(std::move(message));
}

// Closing the reply channel is what lets the writer send the refusal and end the connection.
void refuse(ChannelPtr<ServerMessage>& reply, std::string reason) {
    if (!reply) return;
    reply->send(server_msg::Disconnect{std::move(reason)});
    reply->close();
    reply.reset();
}

std::string read_or_empty(const fs::path& path) { return read_world_file(path).value_or(std::string{}); }

EntityPos load_position(const ServerState& state, std::string_view name) {
    if (auto text = read_world_file(player_pos_path(state.world.dir, name))) {
        if (auto pos = parse_position_text(*text)) return *pos;
    }
    const SpawnPoint spawn = find_spawn_point(state.world.generator);
    return EntityPos{spawn.x, spawn.y, spawn.z};
}

// The four checks in their order; a first claim of a name writes its key file even if a later check refuses.
std::optional<std::string> admission_refusal(const ServerState& state, const JoinEvent& join) {
    const ServerConfig& config = state.config;
    if (!config.password.empty() && !equal_in_constant_time(join.password, config.password))
        return std::string(kWrongPassword);

    const fs::path key_path = player_file_path(state.world.dir, join.name, ".key");
    const std::string taken = fmt::format(fmt::runtime(kNameTaken), join.name);
    if (join.token.empty()) {
        if (file_exists(key_path)) return taken;
    } else {
        const std::string key = fmt::format("{:016x}", seed_from_text(join.token));
        const auto stored = read_text_lines(key_path);
        if (stored && stored->bad_lines == 0) {
            if (!equal_in_constant_time(trim_ascii(stored->text), key)) return taken;
        } else if (!stored && stored.error().missing) {
            write_file_or_report(key_path, key);
        } else {
            // A key that cannot be read still says the name is owned: rewriting it would give the
            // name to whoever joins first.
            console_err(fmt::format(fmt::runtime(kKeyUnreadable), key_path.string(),
                                    stored ? std::string(kNotUtf8) : stored.error().reason, join.name));
            return taken;
        }
    }

    if (state.players.size() >= config.max_players) return std::string(kServerFull);

    const std::string key = lower_case_name(join.name);
    for (const auto& [id, p] : state.players) {
        if (lower_case_name(p.name) == key) return fmt::format(fmt::runtime(kAlreadyOnline), join.name);
    }
    return std::nullopt;
}

void handle_join(ServerState& state, JoinEvent join, Instant now) {
    if (auto reason = admission_refusal(state, join)) {
        refuse(join.reply, std::move(*reason));
        return;
    }
    // A leave just before may still be on its way to the disk.
    wait_for_player_files(state, join.name);
    const ServerConfig& config = state.config;
    const fs::path& dir = state.world.dir;

    Player p;
    p.id = join.client_id;
    p.name = join.name;
    p.pos = load_position(state, p.name);
    p.fall_start_y = p.pos.y;
    if (auto text = read_world_file(player_file_path(dir, p.name, ".bed"))) p.bed = parse_xyz_line(*text);
    const auto inventory = read_world_file(player_file_path(dir, p.name, ".inv"));
    p.inventory = inventory ? inventory_from_text(*inventory) : inventory_new();

    // Only an online player's inventory is ever saved, and every join gives the kit or finds it
    // given, so an inventory file means the kit was given even when a crash came before its
    // marker. The kit's inventory reaches the disk before the marker: a kill at any moment
    // leaves either both, the inventory alone, or neither, and the kit is given exactly once.
    const fs::path kit_path = player_file_path(dir, p.name, ".kit");
    if (!file_exists(kit_path)) {
        // One that could not be read was there all the same (it may be set aside by now).
        bool given = inventory || !inventory.error().missing;
        if (!given) {
            add_items(p.inventory, Block::WoodSword, 1);
            add_items(p.inventory, Block::Apple, 3);
            given = save_player_inventory(dir, p.name, p.inventory);
        }
        if (given) (void)write_file_atomically(kit_path, kKitText);  // the kit file is only a marker: silent
    }
    p.mode = config.mode;

    send(join.reply, server_msg::Welcome{p.id, p.pos.x, p.pos.y, p.pos.z, config.mode, state.time_of_day,
                                          static_cast<int32_t>(config.view_distance), config.motd});
    send(join.reply, server_msg::Inventory{{p.inventory.begin(), p.inventory.end()}});

    const LevelFile level = parse_level_text(read_or_empty(player_file_path(dir, p.name, ".level")));
    p.level = level.level;
    p.xp = level.xp;
    p.health = max_health(p.level);
    send(join.reply, server_msg::SetLevel{p.level, p.xp});
    send(join.reply, server_msg::SetHealth{p.health});

    QuestFile quest = parse_quest_text(read_or_empty(player_file_path(dir, p.name, ".quest")));
    p.quest = quest.step;
    p.quest_progress = std::move(quest.progress);
    send(join.reply, server_msg::SetQuest{static_cast<uint16_t>(p.quest & 0xFFFF)});
    send(join.reply, server_msg::SetWeather{state.weather});

    p.admin = config.all_admin || (!join.token.empty() && is_admin_name(config.admins, p.name));

    for (const auto& [id, item] : state.items)
        send(join.reply, server_msg::ItemSpawned{item.id, item.stack.item, item.stack.count, item.pos[0], item.pos[1],
                                                 item.pos[2]});
    for (const auto& [id, mob] : state.mobs)
        send(join.reply, server_msg::MobSpawned{mob.id, mob.kind, mob.body.pos[0], mob.body.pos[1], mob.body.pos[2],
                                                mob.yaw});
    for (const auto& [id, other] : state.players) {
        send(join.reply, server_msg::PlayerJoined{other.id, other.name, other.pos.x, other.pos.y, other.pos.z});
        send(join.reply,
             server_msg::PlayerMoved{other.id, other.pos.x, other.pos.y, other.pos.z, other.yaw, other.pitch});
    }

    broadcast(state.players, server_msg::PlayerJoined{p.id, p.name, p.pos.x, p.pos.y, p.pos.z});
    broadcast(state.players, server_msg::Chat{"", fmt::format(fmt::runtime(kJoinedNotice), p.name)});

    p.sender = ClientSender(std::move(join.reply));
    p.last_move = p.last_hurt = p.last_regen = p.last_attack = p.last_shot = now;
    // A record under the same id is replaced, and its connection ends with it.
    state.players.insert_or_assign(p.id, std::move(p));
}

void handle_leave(ServerState& state, uint32_t client_id) {
    auto node = state.players.extract(client_id);
    if (node.empty()) return;
    Player& p = node.mapped();
    console_out(fmt::format(fmt::runtime(kLeaveLine), p.name));

    save_player_files(state, p);

    broadcast(state.players, server_msg::PlayerLeft{p.id});
    broadcast(state.players, server_msg::Chat{"", fmt::format(fmt::runtime(kLeftNotice), p.name)});
    // The record goes with the node here, and its sender closes the client's channel.
}

}  // namespace

void handle_session_event(ServerState& state, ServerEvent event, Instant now) {
    std::visit(
        [&](auto&& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, JoinEvent>) {
                handle_join(state, std::move(e), now);
            } else if constexpr (std::is_same_v<E, MessageEvent>) {
                handle_player_action(state, e.client_id, std::move(e.message), now);
            } else {
                handle_leave(state, e.client_id);
            }
        },
        std::move(event));
}

void handle_session_event(ServerState& state, ServerEvent event) {
    handle_session_event(state, std::move(event), std::chrono::steady_clock::now());
}

bool is_admin_name(std::span<const std::string> admins, std::string_view name) {
    for (const std::string& admin : admins) {
        if (admin.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = ascii_lower(admin[i]) == ascii_lower(name[i]);
        if (same) return true;
    }
    return false;
}

}  // namespace quervel
