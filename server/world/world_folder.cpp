// The world folder: opening it and building the state, saving it, and the player files.
#include "server/world/world_folder.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <chrono>
#include <exception>
#include <utility>

#include "common/inventory.h"
#include "common/util/numeric.h"
#include "server/net/console.h"
#include "server/game/tick.h"

namespace quervel {

namespace fs = std::filesystem;

namespace {

// The seed for a world whose configuration names none. It is never 0, because choose_seed reads 0
// as "not configured"; a clock at or before the epoch gives 1 instead.
uint64_t clock_seed() {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ns > 0 ? static_cast<uint64_t>(ns) : 1;
}

// Whether the folder already holds a world that a new seed would spoil; an unreadable
// folder counts as holding one.
bool holds_world(const fs::path& dir) {
    // Either folder is enough, and a single entry of any name counts. A folder that does not exist
    // holds nothing, so the look goes on to the next one; any other error answers true at once,
    // which keeps choose_seed from replacing a seed it could not check.
    for (const char* sub : {"chunks", "players"}) {
        std::error_code ec;
        fs::directory_iterator it(dir / sub, ec);
        if (ec) {
            if (ec != std::errc::no_such_file_or_directory) return true;
            continue;
        }
        if (it != fs::directory_iterator{}) return true;
    }
    return false;
}

// The seed already in level.txt wins over the configured one, since the sections on disk were
// generated from it. With 42 in the file and 7 configured, the world opens with 42; the 7 counts
// only when the file gives no seed.
std::expected<uint64_t, std::string> choose_seed(const fs::path& dir, uint64_t configured) {
    const fs::path level = dir / "level.txt";
    if (auto text = read_text_file(level)) {
        if (auto seed = parse_level_seed(*text)) return *seed;
    }
    std::error_code ec;
    // When the check itself fails, the file counts as present, so an unreadable level.txt is not
    // taken for a missing one.
    const bool present = fs::exists(level, ec) || ec;
    // A level.txt without a valid seed is overwritten only while "chunks" and "players" are both
    // empty, as in a folder that open_world has just created.
    if (present && holds_world(dir)) {
        return std::unexpected(fmt::format(
            "[serveur] ERREUR : {} ne contient pas de graine valide alors que le monde existe déjà ; "
            "fichier conservé, monde non ouvert",
            level.string()));
    }
    const uint64_t seed = configured != 0 ? configured : clock_seed();
    // A failed write is reported and no more: the world still opens with this seed.
    write_file_or_report(level, level_seed_text(seed));
    return seed;
}

float read_time_of_day(const fs::path& dir) {
    if (auto text = read_text_file(dir / "time.txt")) {
        if (auto t = parse_time_of_day(*text)) return *t;
    }
    return kDefaultTimeOfDay;
}

// A missing file leaves the map as it is, and a line that does not parse is skipped without losing
// the others. When two lines name the same position, the later one wins.
void read_containers(const fs::path& dir, ServerState& state) {
    const auto text = read_text_file(dir / "containers.txt");
    if (!text) return;
    for_each_line(*text, [&](std::string_view line) {
        if (auto placed = container_from_text(line))
            state.containers.insert_or_assign(placed->pos, std::move(placed->container));
    });
}

void read_crops(const fs::path& dir, ServerState& state) {
    const auto text = read_text_file(dir / "crops.txt");
    if (!text) return;
    for_each_line(*text, [&](std::string_view line) {
        if (auto pos = parse_xyz_line(line)) state.crops.insert(*pos);
    });
}

void save_containers(const ServerState& state) {
    std::string text;
    for (const auto& [pos, container] : state.containers) {
        text += container_to_text(pos.x, pos.y, pos.z, container);
        text += '\n';
    }
    if (auto done = write_file_atomically(state.world.dir / "containers.txt", text); !done)
        console_err(fmt::format("[serveur] ERREUR : coffres et fours non sauvegardés : {}", done.error()));
}

void save_crops(const ServerState& state) {
    std::string text;
    // No line end is added here, unlike for containers: xyz_line has to bring its own.
    for (const BlockPos& p : state.crops) text += xyz_line(p);
    write_file_or_report(state.world.dir / "crops.txt", std::move(text));
}

void save_sections(WorldStore& world) {
    // Empties the dirty set before writing, so that the loop over the results can put failed
    // positions back into it while `taken` stays unchanged for the final count.
    const auto taken = std::exchange(world.dirty, {});
    if (taken.empty()) return;
    // A "chunks" folder removed while the server ran comes back, so the retry can succeed; a
    // removed world folder does not (that would bring back a world without its seed).
    std::error_code ignored;
    fs::create_directory(world.dir / "chunks", ignored);
    std::vector<ChunkPos> positions;
    // Filled together with `positions`: index i means the same section in positions, blobs, files
    // and written. A position skipped above must be skipped in both.
    std::vector<std::vector<uint8_t>> blobs;
    for (const ChunkPos& pos : taken) {
        const auto it = world.chunks.find(pos);
        if (it == world.chunks.end()) continue;
        positions.push_back(pos);
        blobs.push_back(encode_chunk(it->second->chunk));
    }
    std::vector<FileWrite> files;
    files.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) files.push_back(FileWrite{chunk_file_path(world.dir, positions[i]), blobs[i]});
    // One batch, so that the flushes of a big save share the disk's work.
    const std::vector<WriteResult> written = write_files_atomically(files);
    size_t failures = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (written[i]) continue;
        const ChunkPos& pos = positions[i];
        // Only the first failure prints its cause, since a full disk would otherwise print one
        // line per section; the rest are counted in the summary.
        if (failures == 0) {
            console_err(fmt::format("[serveur] ERREUR : écriture du chunk {} {} {} impossible : {}", pos.x, pos.y,
                                    pos.z, written[i].error()));
        }
        ++failures;
        // Dirty again, so the next save retries it. If 3 of 10 writes fail, these 3 return to the
        // set and the last message counts 7.
        world.dirty.insert(pos);
    }
    if (failures > 0) {
        console_err(fmt::format(
            "[serveur] ERREUR : {} chunk(s) NON sauvegardé(s), vérifiez les droits et l'espace disque de {}",
            failures, world.dir.string()));
    }
    if (taken.size() > failures) console_out(fmt::format("[serveur] {} chunk(s) sauvegardé(s)", taken.size() - failures));
}

}  // namespace

// The order matters: the store needs the seed, and the saved time, containers and crops go into a
// state that must exist first. An error comes back only when no seed can be chosen.
std::expected<ServerState, std::string> open_world(ServerConfig config) {
    const fs::path dir = config.world;
    std::error_code ignored;
    fs::create_directories(dir / "chunks", ignored);
    fs::create_directories(dir / "players", ignored);

    const auto seed = choose_seed(dir, config.seed);
    if (!seed) return std::unexpected(seed.error());
    WorldStore world = world_store_new(dir, *seed);
    console_out(fmt::format("[serveur] monde « {} », graine {}, mode {}, distance {}", dir.string(), *seed,
                            config.mode == GameMode::Creative ? "Creative" : "Survival", config.view_distance));

    // Moves config away, so everything read from it, the folder and the message's values included,
    // is read above.
    ServerState state = server_state_new(std::move(config), std::move(world));
    state.time_of_day = read_time_of_day(dir);
    read_containers(dir, state);
    read_crops(dir, state);
    return state;
}

// Exceptions stop here, because one that leaves a thread's function ends the whole program. The
// state lives in this frame and the tick loop borrows it until it returns.
void run_server_thread(ServerConfig config, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop) {
    try {
        auto state = open_world(std::move(config));
        if (!state) {
            console_err(state.error());
            return;
        }
        run_tick_loop(*state, std::move(receiver), std::move(stop));
    } catch (const std::exception& e) {
        console_err(fmt::format("[serveur] ERREUR : {}", e.what()));
    }
}

// Each write stands alone: one that fails does not stop those after it. The state is not const
// because save_sections empties and refills the dirty set.
void save_world(ServerState& state) {
    const fs::path& dir = state.world.dir;
    for (const auto& [id, p] : state.players) {
        save_player_position(dir, p.name, p.pos);
        save_player_inventory(dir, p.name, p.inventory);
        save_player_quest(dir, p.name, p.quest, p.quest_progress);
        save_player_level(dir, p.name, p.level, p.xp);
    }
    write_file_or_report(dir / "time.txt", time_of_day_text(state.time_of_day));
    save_containers(state);
    save_crops(state);
    save_sections(state.world);
}

bool write_file_or_report(fs::path path, std::string text) {
    auto done = write_file_atomically(path, text);
    if (!done) console_err(fmt::format("[serveur] ERREUR : écriture de {} impossible : {}", path.string(), done.error()));
    return done.has_value();
}

// The root locale makes the result independent of the machine's language: under Turkish rules "I"
// would become a dotless letter, and the same player would get another file. Names that differ
// only in case share their files.
std::string lower_case_name(std::string_view name) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// The extension comes with its dot: "Anna" and ".inv" give players/anna.inv.
fs::path player_file_path(const fs::path& dir, std::string_view name, std::string_view extension) {
    std::string file = lower_case_name(name);
    file += extension;
    return dir / "players" / file;
}

fs::path player_pos_path(const fs::path& dir, std::string_view name) { return player_file_path(dir, name, ".txt"); }

void save_player_position(const fs::path& dir, std::string_view name, EntityPos pos) {
    write_file_or_report(player_pos_path(dir, name), position_text(pos));
}

// Passes on whether the write succeeded, which the other player savers do not.
bool save_player_inventory(const fs::path& dir, std::string_view name, std::span<const Slot> inventory) {
    return write_file_or_report(player_file_path(dir, name, ".inv"), inventory_to_text(inventory));
}

void save_player_quest(const fs::path& dir, std::string_view name, uint64_t quest,
                       std::span<const std::string> progress) {
    write_file_or_report(player_file_path(dir, name, ".quest"), quest_text(quest, progress));
}

void save_player_level(const fs::path& dir, std::string_view name, uint8_t level, uint32_t xp) {
    write_file_or_report(player_file_path(dir, name, ".level"), level_text(level, xp));
}

}  // namespace quervel
