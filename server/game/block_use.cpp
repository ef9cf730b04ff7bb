// Using blocks: panels of chests and furnaces, levers with the lamps and doors around them, doors,
// tilling, lifts, beds and the end of the night; and the containers' creation, views and removal.
#include "server/game/block_use.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string_view>

#include "common/container.h"
#include "common/mob_table.h"
#include "common/util/numeric.h"
#include "server/game/dropped_items.h"
#include "server/game/entity_math.h"
#include "server/game/cell_math.h"
#include "server/game/levels.h"
#include "server/game/player_messages.h"
#include "server/game/realms.h"
#include "server/game/block_changes.h"
#include "server/game/world_folder.h"

namespace quervel {

namespace {

// Carries out a player's use of a block and looks after the containers, which are kept by
// position. use_block reads the block, loading its chunk if needed, and picks a handler by its
// type. Levers, doors and tilling change the world through world_set_block, which also tells the
// players; lifts and beds act on the player. A container's viewers are the players whose
// open_container equals its position: use_block sets it, send_container_contents sends by it and
// remove_container clears it.
constexpr std::string_view kSpawnSetByDay = "Point de réapparition enregistré. On ne dort que la nuit.";
constexpr std::string_view kSpawnSetMonsters =
    "Point de réapparition enregistré, mais des monstres rôdent trop près pour dormir.";
constexpr std::string_view kWaitForOthers = "Bonne nuit… on attend que les autres joueurs se couchent.";
constexpr std::string_view kDayBreaks = "Le jour se lève.";
constexpr std::string_view kNoSecondLift = "Il faut une deuxième plateforme, à la verticale de celle-ci.";

// Two cells each way on each axis, so a lever acts on a cube of 5 by 5 by 5 cells.
constexpr int kLeverReach = 2;
constexpr int kLiftReach = 48;
constexpr float kMonsterNearBed = 8.0f;
// Sleepers must overlap: a player who went to bed this long ago counts as awake again.
constexpr auto kSleepWindow = std::chrono::seconds(10);
constexpr float kMorning = 0.26f;
constexpr float kSpillPickupDelay = 0.5f;
constexpr uint64_t kLootSalt = 0x1007;

bool is_door(Block b) { return b == Block::DoorClosed || b == Block::DoorOpen; }
bool is_lamp(Block b) { return b == Block::LampOff || b == Block::LampOn; }

// The used lever's own state decides, and lamps and doors in reach are set to it rather than
// toggled. With two levers in reach of one lamp, the last one used wins.
void use_lever(ServerState& state, BlockPos pos, Block lever) {
    const bool on = lever == Block::LeverOff;
    world_set_block(state, pos, on ? Block::LeverOn : Block::LeverOff);
    for (int dy = -kLeverReach; dy <= kLeverReach; ++dy) {
        for (int dz = -kLeverReach; dz <= kLeverReach; ++dz) {
            for (int dx = -kLeverReach; dx <= kLeverReach; ++dx) {
                const BlockPos q = offset_cell(pos, dx, dy, dz);
                if (!in_world_layers(q)) continue;
                const Block b = get_or_load_chunk(state.world, q);
                if (is_lamp(b)) world_set_block(state, q, on ? Block::LampOn : Block::LampOff);
                if (is_door(b)) world_set_block(state, q, on ? Block::DoorOpen : Block::DoorClosed);
            }
        }
    }
}

// The door and the door blocks stacked on it, up and then down, all take the new state.
void use_door(ServerState& state, BlockPos pos, Block door) {
    // Taken from the used door alone, so a stacked door block that was in the other state falls
    // into line with it.
    const Block now_is = door == Block::DoorClosed ? Block::DoorOpen : Block::DoorClosed;
    world_set_block(state, pos, now_is);
    for (int step : {1, -1}) {
        for (BlockPos q = offset_cell(pos, 0, step, 0); q != pos && in_world_layers(q); q = offset_cell(q, 0, step, 0)) {
            if (!is_door(get_or_load_chunk(state.world, q))) break;
            world_set_block(state, q, now_is);
            if (q == offset_cell(q, 0, step, 0)) break;  // the 32-bit edge
        }
    }
}

void till(ServerState& state, Player& p, BlockPos pos, Block ground, uint8_t slot) {
    const BlockPos above = offset_cell(pos, 0, 1, 0);
    // A slot outside the hotbar counts as an empty hand. The conditional yields a temporary copy,
    // which the reference keeps alive to the end of the function.
    const Slot& held = slot < kHotbarSlots ? p.inventory[slot] : Slot{};
    const auto tool = held ? tool_info(held->item) : std::nullopt;
    // At the top edge of the coordinates the cell above is pos itself; it then counts as ground,
    // which is neither air nor tall grass, so tilling is refused.
    const Block over = above == pos ? ground : get_or_load_chunk(state.world, above);
    if (!tool || tool->tool_class != kHoe || (over != Block::Air && over != Block::TallGrass)) {
        // On refusal this player alone is sent the unchanged block, which corrects a client that
        // has already drawn the farmland.
        p.sender.send(server_msg::BlockChange{pos, ground});
        return;
    }
    const uint32_t id = p.id;
    const GameMode mode = p.mode;
    // Removes tall grass before the ground changes; if the cell is already air, world_set_block
    // does nothing.
    world_set_block(state, above, Block::Air);
    world_set_block(state, pos, Block::Farmland);
    if (mode == GameMode::Survival) wear_held_tool(state, id, slot);
}

// The nearest platform above within 48, else the nearest below.
void use_lift(ServerState& state, Player& p, BlockPos pos) {
    for (int step : {1, -1}) {
        for (int d = 1; d <= kLiftReach; ++d) {
            const BlockPos q = offset_cell(pos, 0, int64_t{step} * d, 0);
            // At the edge of the coordinates q can be pos itself, and the lift must not find
            // itself as its own target.
            if (q == pos || get_or_load_chunk(state.world, q) != Block::Lift) continue;
            // Lands in the middle of the column, one above the platform's cell: a platform at y 70
            // puts the player at 71.0.
            teleport_player(p, EntityPos{static_cast<float>(pos.x + 0.5), static_cast<float>(q.y + 1.0),
                                         static_cast<float>(pos.z + 0.5)});
            return;
        }
    }
    send_notice(p, std::string(kNoSecondLift));
}

// Measures from the bed cell's lowest corner; a monster at exactly 8.0 does not count.
bool monsters_near(const ServerState& state, BlockPos bed) {
    const Vec3f at{static_cast<float>(bed.x), static_cast<float>(bed.y), static_cast<float>(bed.z)};
    return std::ranges::any_of(state.mobs, [&](const auto& entry) {
        return is_hostile(entry.second.kind) && distance(entry.second.body.pos, at) < kMonsterNearBed;
    });
}

// Dead players do not hold up the night. A living player counts as asleep only with a bed time
// less than ten seconds old.
bool is_awake(const Player& p, Instant now) {
    return !p.dead && (!p.bed_time || elapsed(*p.bed_time, now) >= kSleepWindow);
}

void use_bed(ServerState& state, Player& p, BlockPos pos, Instant now) {
    // Both ends count as day. kMorning lies inside the range, so a bed used right after the night
    // ends only records the spawn point.
    const bool day = state.time_of_day >= 0.22f && state.time_of_day <= 0.78f;
    p.bed = pos;
    // Saved before the checks below, so the spawn point is kept even when sleep is refused.
    write_file_or_report(player_file_path(state.world.dir, p.name, ".bed"),
                         fmt::format("{} {} {}\n", pos.x, pos.y, pos.z));
    if (day) {
        send_notice(p, std::string(kSpawnSetByDay));
        return;
    }
    if (monsters_near(state, pos)) {
        send_notice(p, std::string(kSpawnSetMonsters));
        return;
    }
    // Set before the test, or this player would count as awake. With two players, beds used at 0
    // and 6 seconds end the night; at 0 and 12 the first is awake again and the second waits.
    p.bed_time = now;
    if (std::ranges::any_of(state.players, [now](const auto& entry) { return is_awake(entry.second, now); })) {
        send_notice(p, std::string(kWaitForOthers));
        return;
    }
    state.time_of_day = kMorning;
    // Cleared so that an old bed time cannot count towards another night.
    for (auto& [id, other] : state.players) other.bed_time.reset();
    broadcast(state.players, server_msg::SetTime{kMorning});
    // weather_timer is left alone, so update_weather picks the next spell when the running
    // countdown ends.
    state.weather = 0;
    broadcast(state.players, server_msg::SetWeather{0});
    send_notice(p, std::string(kDayBreaks));
}

// One SplitMix64 output for the state v.
uint64_t mix(uint64_t v) { return SplitMix64{v}.next(); }

// The same loot for the same world seed and position on every run.
uint64_t loot_seed(uint64_t world_seed, BlockPos pos) {
    // Going through 32 bits keeps a negative coordinate within its half: x = -1 becomes 0xFFFFFFFF
    // and leaves the bits of z untouched, where sign extension would overwrite them.
    const uint64_t x = static_cast<uint32_t>(pos.x), y = static_cast<uint32_t>(pos.y),
                   z = static_cast<uint32_t>(pos.z);
    const uint64_t a = (z << 32) | x;
    const uint64_t b = mix(a) ^ (y * 0x2545F4914F6CDD1Dull) ^ world_seed ^ kLootSalt;
    return mix(b);
}

}  // namespace

// An id with no player is ignored, and a block without a case does nothing.
void use_block(ServerState& state, uint32_t client_id, BlockPos pos, uint8_t slot, Instant now) {
    Player* p = find_player(state, client_id);
    if (p == nullptr) return;
    const Block b = get_or_load_chunk(state.world, pos);
    switch (b) {
        case Block::Furnace:
        case Block::Chest:
        case Block::LootChest:
        case Block::Barrel:
            // The order matters: without a record send_container_contents sends nothing, and it
            // only reaches players whose open_container is already set.
            ensure_container(state, pos, b);
            p->open_container = pos;
            send_container_view(state, client_id, pos);
            break;
        case Block::LeverOff:
        case Block::LeverOn: use_lever(state, pos, b); break;
        case Block::DoorClosed:
        case Block::DoorOpen: use_door(state, pos, b); break;
        case Block::Grass:
        case Block::Dirt: till(state, *p, pos, b, slot); break;
        case Block::Lift: use_lift(state, *p, pos); break;
        case Block::Bed: use_bed(state, *p, pos, now); break;
        case Block::Menhir: use_realm_gate(state, client_id, pos, Realm::PaleLands); break;
        case Block::TideStone: use_realm_gate(state, client_id, pos, Realm::SunkenReef); break;
        case Block::Altar: wake_boss(state, client_id, pos, MobKind::Watcher); break;
        case Block::Conch: wake_boss(state, client_id, pos, MobKind::Tidemother); break;
        default: break;
    }
}

void ensure_container(ServerState& state, BlockPos pos, Block block) {
    // An existing record stays as it is, so using a loot chest again does not refill it.
    if (state.containers.contains(pos)) return;
    Container container;
    switch (block) {
        case Block::Furnace: container = container_new(ContainerKind::Furnace); break;
        case Block::Chest:
        case Block::LootChest:
        case Block::Barrel: container = container_new(ContainerKind::Chest); break;
        default: return;
    }
    if (block == Block::LootChest) {
        const std::vector<ItemStack> loot = roll_loot(loot_seed(state.world.generator.seed, pos));
        // Spreads the loot three slots apart, at 0, 3, 6 and so on; the remainder keeps the index
        // within kChestSlots.
        for (size_t k = 0; k < loot.size(); ++k) container.slots[(3 * k) % kChestSlots] = loot[k];
    }
    state.containers.emplace(pos, std::move(container));
}

// The inventory goes to this client only, but the contents go to each player who has this
// container open.
void send_container_view(ServerState& state, uint32_t client_id, BlockPos pos) {
    if (Player* p = find_player(state, client_id)) send_inventory(*p);
    send_container_contents(state, pos);
}

void send_container_contents(ServerState& state, BlockPos pos) {
    const auto it = state.containers.find(pos);
    if (it == state.containers.end()) return;
    const Container& c = it->second;
    // Sends burning as a share of the total: 20 left of 80 gives 0.25. A furnace that never burned
    // has a total of 0, which is sent as 0 instead of being divided by.
    const server_msg::ContainerContents message{pos, static_cast<uint8_t>(c.kind), c.slots,
                                                c.burn_total > 0 ? c.burn_left / c.burn_total : 0.0f,
                                                c.cook_progress / kCookSeconds};
    for (auto& [id, p] : state.players) {
        if (p.open_container == pos) p.sender.send(message);
    }
}

void remove_container(ServerState& state, BlockPos pos, Instant now) {
    // Takes the record out of the map first, so later lookups no longer find it; the node owns the
    // slots until the function returns.
    auto node = state.containers.extract(pos);
    if (node.empty()) return;
    for (auto& [id, p] : state.players) {
        if (p.open_container != pos) continue;
        // Clears the viewer's state along with the closing message, so a new container at this
        // position is not sent to them unasked.
        p.open_container.reset();
        p.sender.send(server_msg::ContainerClosed{});
    }
    for (const Slot& slot : node.mapped().slots) {
        if (!slot) continue;
        // The same two draws set both place and speed, so an item flies towards the side it starts
        // on: r1 = 0 starts it at x + 0.35 with speed -1.0. Empty slots use no draws.
        const float r1 = next_random(state);
        const float r2 = next_random(state);
        spawn_item(state, *slot,
                   Vec3f{static_cast<float>(pos.x + 0.5 + 0.3 * (r1 - 0.5)), static_cast<float>(pos.y + 0.35),
                         static_cast<float>(pos.z + 0.5 + 0.3 * (r2 - 0.5))},
                   Vec3f{(r1 - 0.5f) * 2.0f, 3.0f, (r2 - 0.5f) * 2.0f}, kSpillPickupDelay, now);
    }
}

}  // namespace quervel
