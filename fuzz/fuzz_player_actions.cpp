// Fuzzes the server's rules as a few clients and the clock drive them: the input is a list of
// steps (a message from one of four clients, a tick after some time, a jump of time, a join, a
// leave, a save) over a small built patch of world where Ana and Bob stand. Nothing may crash;
// after every step each changed section's count of non-air cells must stay true, and every
// player, dropped item, arrow and creature must stay at a finite place.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/protocol/client_message.h"
#include "server/game/dropped_items.h"
#include "server/game/projectiles.h"
#include "server/game/session.h"
#include "server/game/state.h"
#include "server/game/world_tick.h"
#include "server/game/world_folder.h"

namespace {

using namespace quervel;

constexpr size_t kMaxSteps = 1024;
constexpr uint32_t kClients = 4;
constexpr size_t kMostJoins = 4, kMostLeaves = 1, kMostSaves = 1;
constexpr uint8_t kLeave = 0xA0, kSave = 0x5A;
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr auto kJump = std::chrono::seconds(15);
constexpr std::string_view kPassword = "mdp";

// Removes what the folder open as `fd` holds, keeping the folder itself; the names are read
// with getdents64 into one buffer, as opendir's own buffer costs more than the rest under ASan.
void empty_folder(int fd) {
    alignas(8) static char buffer[8192];
    std::vector<std::string> folders;
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            // A file system that gives no types has unlink refuse a folder.
            if (entry->d_type == DT_DIR || (::unlinkat(fd, entry->d_name, 0) != 0 && errno == EISDIR))
                folders.emplace_back(name);
        }
    }
    for (const std::string& name : folders) {
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (inner < 0) continue;
        empty_folder(inner);
        ::close(inner);
        ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

// One folder for every input, in memory where there is such a place; emptied after an input
// that wrote to it, so that no input reads another's files.
struct FuzzFolder {
    std::filesystem::path path;
    bool written = true;
    FuzzFolder() {
        std::error_code ec;
        const std::filesystem::path shm = "/dev/shm";
        const auto base = std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
        std::string tmpl = (base / "quervel-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) path = tmpl;
    }
    void clean() {
        if (!written) return;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        empty_folder(fd);
        ::mkdirat(fd, "players", 0755);
        ::mkdirat(fd, "chunks", 0755);
        ::close(fd);
        written = false;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Left out of the coverage: the counts are checked after every step and would drown the search.
// Never inlined, or its loop would take the caller's coverage after all. Nor checked by the
// sanitizers, which would test each cell's load apart and keep the loop from counting many
// cells at once: it reads one whole section that the world holds, and costs more than all the
// rules when it is checked.
#if defined(__clang__)
__attribute__((no_sanitize("coverage", "address", "undefined"), noinline))
#endif
uint16_t non_air_of(const Chunk& chunk) {
    uint16_t n = 0;
    for (Block b : chunk.blocks) n += b != Block::Air;
    return n;
}

void put(std::unordered_map<ChunkPos, Chunk, ChunkPosHash>& sections, BlockPos p, Block b) {
    const BlockPos l = local_pos(p.x, p.y, p.z);
    sections[chunk_pos_of(p.x, p.y, p.z)].set(l.x, l.y, l.z, b);
}

// Air around the origin with a grass floor at 63 and one of every block that does something
// when used; built once and copied into every input's world.
const std::unordered_map<ChunkPos, Chunk, ChunkPosHash>& patch() {
    static const auto sections = [] {
        std::unordered_map<ChunkPos, Chunk, ChunkPosHash> s;
        for (int32_t cy = 3; cy <= 4; ++cy)
            for (int32_t cz = -1; cz <= 0; ++cz)
                for (int32_t cx = -1; cx <= 0; ++cx) s[ChunkPos{cx, cy, cz}] = Chunk{};
        for (int32_t z = -6; z <= 6; ++z)
            for (int32_t x = -6; x <= 6; ++x) put(s, {x, 63, z}, Block::Grass);
        const std::pair<BlockPos, Block> blocks[] = {
            {{1, 64, 0}, Block::Chest},       {{-1, 64, 0}, Block::Furnace},   {{0, 64, 1}, Block::LootChest},
            {{2, 64, 2}, Block::LeverOff},    {{3, 64, 2}, Block::LampOff},    {{2, 64, 3}, Block::DoorClosed},
            {{2, 65, 3}, Block::DoorClosed},  {{-2, 63, -2}, Block::Lift},     {{-2, 70, -2}, Block::Lift},
            {{-3, 64, 0}, Block::Bed},        {{0, 64, -3}, Block::Menhir},    {{3, 64, -3}, Block::Altar},
            {{-3, 64, 3}, Block::CraftingTable}, {{3, 64, 0}, Block::RuneTable}, {{1, 64, -1}, Block::Farmland},
            {{1, 65, -1}, Block::Wheat3},     {{-1, 64, 2}, Block::TallGrass}, {{4, 64, 4}, Block::Bedrock},
        };
        for (const auto& [pos, block] : blocks) put(s, pos, block);
        return s;
    }();
    return sections;
}

// The sections that the last input's world still held, given to the next one: a fresh section
// costs a sanitized allocation filled in full.
std::vector<std::unique_ptr<StoredChunk>>& spare_sections() {
    static std::vector<std::unique_ptr<StoredChunk>> spares;
    return spares;
}

void copy_patch(WorldStore& world) {
    static const auto counts = [] {
        std::unordered_map<ChunkPos, uint16_t, ChunkPosHash> n;
        for (const auto& [pos, chunk] : patch()) n[pos] = non_air_of(chunk);
        return n;
    }();
    auto& spares = spare_sections();
    for (const auto& [pos, chunk] : patch()) {
        std::unique_ptr<StoredChunk> stored;
        if (spares.empty()) {
            stored = std::make_unique<StoredChunk>();
        } else {
            stored = std::move(spares.back());
            spares.pop_back();
            *stored = StoredChunk{};
        }
        stored->chunk = chunk;
        stored->non_air = counts.at(pos);
        world.chunks.emplace(pos, std::move(stored));
    }
}

void keep_sections(WorldStore& world) {
    auto& spares = spare_sections();
    for (auto& [pos, stored] : world.chunks)
        if (stored && spares.size() < patch().size()) spares.push_back(std::move(stored));
}

ChannelPtr<ServerMessage> join(ServerState& state, uint32_t id, std::string name, EntityPos pos, Instant now) {
    auto channel = make_channel<ServerMessage>();
    Player p;
    p.id = id;
    p.sender = ClientSender(channel);
    p.name = std::move(name);
    p.pos = pos;
    p.fall_start_y = pos.y;
    p.admin = true;  // so that every command runs
    p.inventory[0] = ItemStack{Block::StoneHoe, 1, 0, 0};
    p.inventory[1] = ItemStack{Block::Dirt, 64, 0, 0};
    p.inventory[2] = ItemStack{Block::WheatItem, 20, 0, 0};
    p.inventory[3] = ItemStack{Block::IronPickaxe, 1, 0, 0};
    p.inventory[4] = ItemStack{Block::Bread, 5, 0, 0};
    p.inventory[5] = ItemStack{Block::Bow, 1, 0, 0};
    p.inventory[9] = ItemStack{Block::MoonShard, 8, 0, 0};
    p.inventory[10] = ItemStack{Block::OakLog, 64, 0, 0};
    p.inventory[11] = ItemStack{Block::RuneLife, 3, 0, 0};
    p.inventory[12] = ItemStack{Block::Arrow, 16, 0, 0};
    p.last_move = p.last_hurt = p.last_regen = p.last_attack = p.last_shot = now;
    state.players.emplace(id, std::move(p));
    return channel;
}

// A join through the session rules: four names (two of them the same but for case), Ana and Bob
// with or without a token; the fourth client gives a wrong password.
JoinEvent join_event(uint8_t op, ChannelPtr<ServerMessage> reply) {
    static const std::array<std::string, 4> names = {"Ana", "Bob", "ANA", "Zoé"};
    const uint32_t v = op - 0xE0u;
    const uint32_t id = (v & 3u) + 1;
    return JoinEvent{std::move(reply), names[(v >> 2) & 3u], std::string(id == kClients ? "faux" : kPassword),
                     v >= 8 ? "jeton" : "", id};
}

// The world tick's moving parts at `now`; streaming is left out, as it would generate the whole view.
void tick(ServerState& state, Instant now) {
    if (!state.items.empty()) step_dropped_items(state, now);
    tick_world(state, now);
    if (!state.projectiles.empty()) step_projectiles(state, now);
}

bool finite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
bool finite(const Vec3f& v) { return finite(v[0], v[1], v[2]); }

// The sections a step may have changed are dirty (until a save, which the caller follows with a full check).
void check(const ServerState& state, bool every_section) {
    auto count_true = [](const StoredChunk& s) { return non_air_of(s.chunk) == s.non_air; };
    if (every_section) {
        for (const auto& [pos, section] : state.world.chunks)
            if (!count_true(*section)) std::abort();
    } else {
        for (const ChunkPos& pos : state.world.dirty) {
            const auto it = state.world.chunks.find(pos);
            if (it != state.world.chunks.end() && !count_true(*it->second)) std::abort();
        }
    }
    for (const auto& [id, p] : state.players)
        if (!finite(p.pos.x, p.pos.y, p.pos.z)) std::abort();
    for (const auto& [id, item] : state.items)
        if (!finite(item.pos) || !finite(item.vel)) std::abort();
    if (state.items.size() > 600) std::abort();
    for (const auto& [id, arrow] : state.projectiles)
        if (!finite(arrow.pos) || !finite(arrow.vel)) std::abort();
    for (const auto& [id, mob] : state.mobs)
        if (!finite(mob.body.pos)) std::abort();
}

}  // namespace

// Each step starts with one byte:
//   0x00-0x7F  a message from client (b & 3) + 1: a 16-bit little-endian length, then the body;
//   0x80-0xBF  a tick, after ((b & 63) + 1) x 50 ms;
//   0xC0-0xDF  (b & 31) x 15 s pass without a tick;
//   0xE0-0xFE  a join (see join_event);
//   0xFF s     client (s & 3) + 1 leaves when s is 0xA0-0xA3; the world is saved when s is 0x5A.
// Leaves and saves write many files each and cost more than any other step:
// a second byte that runs of 0x00 or 0xFF never give makes them rare among mutations, and one
// of each an input reaches their rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder;
    folder.clean();
    ServerConfig config = server_config_default();
    config.world = folder.path;
    config.password = kPassword;
    config.max_players = 3;
    // The generator's tables once: they cost more than most inputs.
    static const WorldGen generator = world_store_new(folder.path, 7).generator;
    WorldStore world;
    world.dir = folder.path;
    world.generator = generator;
    copy_patch(world);
    ServerState state = server_state_new(config, std::move(world));
    Instant now = Instant{} + std::chrono::hours(1);
    std::array<ChannelPtr<ServerMessage>, kClients + 1> inboxes{};
    inboxes[1] = join(state, 1, "Ana", {0.5f, 64, 0.5f}, now);
    inboxes[2] = join(state, 2, "Bob", {-0.5f, 64, -0.5f}, now);

    size_t joins = 0, leaves = 0, saves = 0;
    size_t at = 0;
    for (size_t steps = 0; at < size && steps < kMaxSteps; ++steps) {
        const uint8_t op = data[at++];
        bool whole = false;
        if (op < 0x80) {
            if (size - at < 2) break;
            const size_t length = size_t{data[at]} | size_t{data[at + 1]} << 8;
            at += 2;
            if (length > size - at) break;
            auto message = decode_client_message(std::span(data + at, length));
            at += length;
            if (!message) continue;
            handle_session_event(state, MessageEvent{(op & 3u) + 1, std::move(*message)}, now);
        } else if (op < 0xC0) {
            now += kTick * ((op & 63) + 1);
            tick(state, now);
        } else if (op < 0xE0) {
            now += kJump * (op & 31);
        } else if (op < 0xFF) {
            if (joins++ >= kMostJoins) continue;
            auto inbox = make_channel<ServerMessage>();
            JoinEvent event = join_event(op, inbox);
            inboxes[event.client_id] = std::move(inbox);
            folder.written = true;  // key and kit files
            handle_session_event(state, std::move(event), now);
        } else {
            if (at == size) break;
            const uint8_t which = data[at++];
            if ((which & 0xFC) == kLeave) {
                if (leaves++ >= kMostLeaves) continue;
                folder.written = true;  // the leaver's files
                handle_session_event(state, LeaveEvent{(which & 3u) + 1}, now);
            } else if (which == kSave) {
                if (saves++ >= kMostSaves) continue;
                whole = folder.written = true;
                save_world(state);
            }
        }
        check(state, whole);
        for (const auto& inbox : inboxes)
            if (inbox)
                while (inbox->try_receive()) {
                }
    }
    check(state, true);
    keep_sections(state.world);
    return 0;
}
