// Fuzzes a joined player's message stream through the server's rules: every frame of the input
// that decodes is handled as that player's action, next to a second player, over a small built
// patch of world. Nothing may crash, and every section's count of non-air cells must stay true.
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/protocol/client_message.h"
#include "server/game/player_actions.h"
#include "server/game/state.h"

namespace {

using namespace quervel;

constexpr size_t kMaxActions = 256;

// One folder for every input: bed files and the like land there.
struct FuzzFolder {
    std::filesystem::path path;
    FuzzFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quervel-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) path = tmpl;
        std::filesystem::create_directories(path / "players");
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void put(ServerState& state, BlockPos p, Block b) {
    auto& section = state.world.chunks[chunk_pos_of(p.x, p.y, p.z)];
    if (!section) section = std::make_unique<StoredChunk>();
    const BlockPos l = local_pos(p.x, p.y, p.z);
    section->chunk.set(l.x, l.y, l.z, b);
    section->non_air = count_non_air(section->chunk);
}

// Air around the origin with a stone floor at 63 and one of every block that does something when used.
void build_patch(ServerState& state) {
    for (int32_t cy = 3; cy <= 4; ++cy)
        for (int32_t cz = -1; cz <= 0; ++cz)
            for (int32_t cx = -1; cx <= 0; ++cx) state.world.chunks[ChunkPos{cx, cy, cz}] = std::make_unique<StoredChunk>();
    for (int32_t z = -6; z <= 6; ++z)
        for (int32_t x = -6; x <= 6; ++x) put(state, {x, 63, z}, Block::Grass);
    const std::pair<BlockPos, Block> blocks[] = {
        {{1, 64, 0}, Block::Chest},       {{-1, 64, 0}, Block::Furnace},   {{0, 64, 1}, Block::LootChest},
        {{2, 64, 2}, Block::LeverOff},    {{3, 64, 2}, Block::LampOff},    {{2, 64, 3}, Block::DoorClosed},
        {{2, 65, 3}, Block::DoorClosed},  {{-2, 63, -2}, Block::Lift},     {{-2, 70, -2}, Block::Lift},
        {{-3, 64, 0}, Block::Bed},        {{0, 64, -3}, Block::Menhir},    {{3, 64, -3}, Block::Altar},
        {{-3, 64, 3}, Block::CraftingTable}, {{3, 64, 0}, Block::RuneTable}, {{1, 64, -1}, Block::Farmland},
        {{1, 65, -1}, Block::Wheat3},     {{-1, 64, 2}, Block::TallGrass}, {{4, 64, 4}, Block::Bedrock},
    };
    for (const auto& [pos, block] : blocks) put(state, pos, block);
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

void check_sections(const ServerState& state) {
    for (const auto& [pos, section] : state.world.chunks)
        if (count_non_air(section->chunk) != section->non_air) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder;
    ServerConfig config = server_config_default();
    config.world = folder.path;
    ServerState state = server_state_new(config, world_store_new(folder.path, 7));
    build_patch(state);
    Instant now = Instant{} + std::chrono::hours(1);
    auto actor = join(state, 1, "Ana", {0.5f, 64, 0.5f}, now);
    auto other = join(state, 2, "Bob", {-0.5f, 64, -0.5f}, now);

    size_t at = 0, actions = 0;
    while (size - at >= 4 && actions < kMaxActions) {
        const uint32_t length = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16 |
                                uint32_t{data[at + 3]} << 24;
        at += 4;
        if (length > size - at) break;
        auto message = decode_client_message(std::span(data + at, length));
        at += length;
        if (!message) continue;
        handle_player_action(state, 1, std::move(*message), now);
        ++actions;
        now += std::chrono::milliseconds(60);
        check_sections(state);
        while (actor->try_receive()) {
        }
        while (other->try_receive()) {
        }
    }
    return 0;
}
