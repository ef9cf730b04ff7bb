// The world's step: the snapshot, the once-a-second duties, the creatures, and the boss.
#include "server/game/world_tick.h"

#include <algorithm>
#include <vector>

#include "common/worldgen/villages.h"
#include "server/game/creature_behaviour.h"
#include "server/game/entity_math.h"
#include "server/game/quests.h"
#include "server/game/block_changes.h"

namespace quervel {

namespace {

// Runs one step of the world from a single player snapshot taken at the start. Creatures and the
// boss advance on every call, while spawning, villages, crops, quests and weather wait for a
// countdown of about a second. Village filling keeps a record per village centre in the state,
// with its villagers' ids and spawn time, and that record decides when a new group may appear.
constexpr auto kVillageRespawn = std::chrono::seconds(300);
constexpr size_t kVillagersPerVillage = 6;

bool loaded(const WorldStore& world, int64_t x, int64_t y, int64_t z) {
    return read_cell(world, x, y, z).state == CellState::Loaded;
}

}  // namespace

void populate_villages(ServerState& state, std::span<const PlayerSnapshot> players, Instant now) {
    for (const PlayerSnapshot& p : players) {
        const std::optional<VillageLayout> village = nearest_village(
            state.world.generator, saturating_cast<int32_t>(p.pos[0]), saturating_cast<int32_t>(p.pos[2]),
            static_cast<int32_t>(kVillageRadius));
        if (!village) continue;
        const BlockPos centre = village->centre;
        if (!loaded(state.world, centre.x, centre.y, centre.z)) continue;

        // A village with a record is filled again once none of its ids is left among the mobs and
        // 300 s have passed since the last spawn: empty at 120 s it waits, at exactly 300 s it
        // goes on.
        if (const auto rec = state.villages.find(centre); rec != state.villages.end()) {
            const auto& ids = rec->second.villagers;
            const bool alive = std::ranges::any_of(ids, [&](uint32_t id) { return state.mobs.contains(id); });
            // A clock that ran backwards cannot tell 300 s either: the village waits.
            if (alive || now < rec->second.spawned_at || now - rec->second.spawned_at < kVillageRespawn) continue;
        }
        std::vector<uint32_t> villagers;
        const Vec3f home{static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z)};
        // The limit counts houses looked at, not villagers made: with eight houses and the first
        // one unloaded, houses 1 to 5 give five villagers.
        for (size_t i = 0; i < village->houses.size() && i < kVillagersPerVillage; ++i) {
            const VillageHouse& h = village->houses[i];
            const int64_t x = int64_t{h.x_min} + h.width / 2, y = int64_t{h.floor_y} + 1,
                          z = int64_t{h.z_min} + h.depth / 2;
            if (!loaded(state.world, x, y, z)) continue;
            const Vec3f at{static_cast<float>(x) + 0.5f, static_cast<float>(h.floor_y) + 1.05f,
                           static_cast<float>(z) + 0.5f + 0.7f};
            const uint32_t id = spawn_mob(state, MobKind::Villager, at);
            state.mobs.at(id).home = home;
            villagers.push_back(id);
        }
        // Stored inside the player loop, so a second player near the same village finds this fresh
        // record and adds no second group.
        state.villages.insert_or_assign(centre, VillageRecord{std::move(villagers), now});
    }
}

void tick_world(ServerState& state, Instant now) {
    const std::vector<PlayerSnapshot> players = player_snapshot(state);

    state.second_timer -= kTickSeconds;
    if (state.second_timer <= 0) {
        state.second_timer = 1.0f;
        if (!players.empty()) {
            spawn_around_players(state, players);
            populate_villages(state, players, now);
        }
        grow_crops(state);
        // The quest step receives the whole state, so the ids are copied first and no iterator
        // into the player map is held across those calls.
        std::vector<uint32_t> ids;
        ids.reserve(state.players.size());
        for (const auto& [id, p] : state.players) ids.push_back(id);
        for (const uint32_t id : ids) advance_quests(state, id, now);
        update_weather(state);
    }
    tick_mobs(state, players, now);
    tick_boss(state, players, now);
}

}  // namespace quervel
