// The world view's per-frame work on a generated surface: animation with a crowd and rain,
// the minimap rebuild, the map's six rows, and the creatures' boxes.
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/tests/game_fixtures.h"
#include "client/world_view/entity_geometry.h"
#include "client/game/world_animation.h"
#include "client/game/world_pictures.h"
#include "common/worldgen/generate.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// A session standing on the generated surface at the spawn point, with the sections of the
// minimap's reach, a crowd of creatures and dropped items around it, in the rain.
struct Surface {
    testing::LinkedSession linked;
    GameSession& s = linked.session;
    Instant now = s.started + 10s;

    explicit Surface(int32_t reach) {
        const WorldGen gen = worldgen_new(20261226);
        const SpawnPoint spawn = find_spawn_point(gen);
        s.position = {spawn.x, spawn.y, spawn.z};
        s.movement_enabled = true;
        s.weather = 1;
        s.rain = 1;
        s.time_of_day = 0.5f;
        const ChunkPos centre = chunk_pos_of(block_of(s.position).x, 0, block_of(s.position).z);
        for (int32_t cx = centre.x - reach; cx <= centre.x + reach; ++cx)
            for (int32_t cz = centre.z - reach; cz <= centre.z + reach; ++cz)
                for (int32_t cy = kMinChunkY; cy <= kMaxChunkY; ++cy)
                    s.world.sections[{cx, cy, cz}] = std::make_shared<DecodedChunk>(generate_chunk(gen, {cx, cy, cz}));
    }

    void crowd(uint32_t creatures, uint32_t items) {
        for (uint32_t i = 0; i < creatures; ++i) {
            ClientMob& mob = s.mobs[i];
            mob.kind = static_cast<MobKind>(i % kMobKinds);
            mob.position = {s.position[0] + static_cast<float>(i % 12) * 2 - 12, s.position[1],
                            s.position[2] + static_cast<float>(i / 12) * 2 - 10};
            mob.target_position = {mob.position[0] + 1, mob.position[1], mob.position[2]};
            mob.target_yaw = 1.5f;
            mob.walk_phase = 0.3f * static_cast<float>(i);
            mob.call_timer = 3 + static_cast<float>(i % 10);
        }
        for (uint32_t i = 0; i < items; ++i) {
            DroppedItem& item = s.items[i];
            item.item = static_cast<Block>(1 + i % 150);
            item.count = static_cast<uint8_t>(1 + i % 64);
            item.position = {s.position[0] + static_cast<float>(i % 25) - 12, s.position[1],
                             s.position[2] + static_cast<float>(i / 25) - 12};
            item.target_position = item.position;
        }
    }
};

// One frame after another at 60 a second: the rain columns and the minimap come round every half second.
void BM_animate_world_120_creatures_600_items_rain(benchmark::State& state) {
    Surface world(3);
    world.crowd(120, 600);
    for (auto _ : state) {
        world.now += 16667us;
        animate_world(world.s, 1.0f / 60, world.now);
        world.s.sounds.clear();
    }
    state.counters["creatures"] = static_cast<double>(world.s.mobs.size());
}
BENCHMARK(BM_animate_world_120_creatures_600_items_rain)->Unit(benchmark::kMicrosecond);

void BM_update_minimap_surface(benchmark::State& state) {
    Surface world(3);
    for (auto _ : state) {
        world.s.minimap_timer = 0;
        update_minimap(world.s);
        benchmark::DoNotOptimize(world.s.minimap.data());
    }
}
BENCHMARK(BM_update_minimap_surface)->Unit(benchmark::kMicrosecond);

// Six rows of 113 samples three blocks apart; most of them reach sections that have not arrived.
void BM_update_map_image_surface(benchmark::State& state) {
    Surface world(3);
    world.s.panel_open = true;
    world.s.panel = kMapPanel;
    for (auto _ : state) {
        update_map_image(world.s);
        benchmark::DoNotOptimize(world.s.map_image.data());
    }
}
BENCHMARK(BM_update_map_image_surface)->Unit(benchmark::kMicrosecond);

void BM_build_entity_geometry_120_creatures(benchmark::State& state) {
    Surface world(0);
    world.crowd(120, 0);
    size_t vertices = 0;
    for (auto _ : state) {
        const auto out = build_entity_geometry(world.s, world.now);
        vertices = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_build_entity_geometry_120_creatures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quervel
