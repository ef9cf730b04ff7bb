// The living world's share of a tick (dropped items, the world tick, projectiles) with 32 players,
// 120 creatures and 600 dropped items; and the creature loop alone, per creature.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "common/worldgen/generate.h"
#include "server/game/creature_behaviour.h"
#include "server/game/creatures.h"
#include "server/game/dropped_items.h"
#include "server/game/entity_math.h"
#include "server/game/projectiles.h"
#include "server/game/world_tick.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kSeed = 4242;
constexpr int kPlayers = 32;
constexpr int kCreatures = 120;
constexpr int kItems = 600;

// Dealt out in turn by index, so the 120 creatures are 12 of each of these ten kinds.
constexpr MobKind kMix[] = {MobKind::Zombie, MobKind::Spider, MobKind::Pig,     MobKind::Cow,
                            MobKind::Sheep,  MobKind::Stalker, MobKind::Chicken, MobKind::Wisp,
                            MobKind::Boar,   MobKind::Scarecrow};

// The folder is declared before the state, so it is destroyed after it. Each inbox is the
// receiving end of one player's sender.
struct World {
    testing::TempDir dir;
    ServerState state;
    std::vector<ChannelPtr<ServerMessage>> inboxes;
};

// A night on generated land: 32 Survival players standing on the ground, either side by side or
// 512 blocks apart, creatures and items spread around them, the sections near each player loaded.
std::unique_ptr<World> make_world(bool far_apart) {
    auto w = std::make_unique<World>();
    ServerConfig config = server_config_default();
    config.world = w->dir.path;
    w->state = server_state_new(std::move(config), world_store_new(w->dir.path, kSeed));
    ServerState& state = w->state;
    state.time_of_day = 0.85f;
    const SpawnPoint spawn = find_spawn_point(state.world.generator);

    std::vector<ChunkPos> wanted;
    for (int i = 0; i < kPlayers; ++i) {
        // Side by side means rows of eight, two blocks apart: player index 9 stands at +2, +2. Far
        // apart, index 31 stands 15872 blocks from the spawn point.
        const float x = far_apart ? spawn.x + 512.0f * static_cast<float>(i) : spawn.x + 2.0f * static_cast<float>(i % 8);
        const float z = far_apart ? spawn.z : spawn.z + 2.0f * static_cast<float>(i / 8);
        // Rounding down at both steps keeps negative positions right: x = -0.5 becomes block -1
        // and section -1, where plain truncation would give section 0.
        const ChunkPos c{floor_div(static_cast<int32_t>(std::floor(x)), 16), 0, floor_div(static_cast<int32_t>(std::floor(z)), 16)};
        for (int32_t y = kMinChunkY; y <= kMaxChunkY; ++y)
            for (int32_t dz = -2; dz <= 2; ++dz)
                for (int32_t dx = -2; dx <= 2; ++dx) wanted.push_back(ChunkPos{c.x + dx, y, c.z + dz});
        auto channel = make_channel<ServerMessage>();
        Player p;
        p.id = static_cast<uint32_t>(i + 1);
        p.sender = ClientSender(channel);
        p.name = fmt::format("Joueur{}", i + 1);
        p.pos = EntityPos{x, 0, z};
        p.health = 255;
        state.players.emplace(p.id, std::move(p));
        w->inboxes.push_back(channel);
    }
    // Neighbouring players want many of the same sections. std::unique drops only adjacent
    // duplicates, hence the sort first.
    std::ranges::sort(wanted);
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    load_missing_chunks(state.world, wanted);

    // Scans down from y = 140 to -47 and returns the top face of the first solid block: a block at
    // 63 gives 64. A column with none gives 0.
    auto ground = [&](float x, float z) {
        for (int32_t y = 140; y > -48; --y)
            if (is_solid(get_or_load_chunk(state.world, BlockPos{cell_of(x), y, cell_of(z)})))
                return static_cast<float>(y + 1);
        return 0.0f;
    };
    // Heights can be set only now, once the sections around the players are loaded; until here y
    // was 0.
    for (auto& [id, p] : state.players) p.pos.y = ground(p.pos.x, p.pos.z);

    // A fixed seed, so that every run places the creatures and items alike.
    uint64_t rng = 99;
    std::vector<EntityPos> centres;
    for (const auto& [id, p] : state.players) centres.push_back(p.pos);
    for (int i = 0; i < kCreatures; ++i) {
        // Creatures go round the players in turn: 120 over 32 gives four to each of the first 24
        // centres and three to the others.
        const EntityPos& c = centres[static_cast<size_t>(i) % centres.size()];
        // A random angle and distance around the player: a draw of 0.5 for the distance gives 6 +
        // 10 = 16 blocks.
        const float a = next_random(rng) * kTwoPi, r = 6 + 20 * next_random(rng);
        const float x = c.x + std::cos(a) * r, z = c.z + std::sin(a) * r;
        spawn_mob(state, kMix[i % std::size(kMix)], Vec3f{x, ground(x, z), z});
    }
    // The same instant as the first tick in world_ticks and as the fixed time of the creature
    // loop, so the items are no older than the clock that steps them.
    const Instant now = Instant{} + 1000s;
    for (int i = 0; i < kItems; ++i) {
        const EntityPos& c = centres[static_cast<size_t>(i) % centres.size()];
        const float a = next_random(rng) * kTwoPi, r = 3 + 12 * next_random(rng);
        const float x = c.x + std::cos(a) * r, z = c.z + std::sin(a) * r;
        spawn_item(state, ItemStack{Block::Cobblestone, 1, 0, 0}, Vec3f{x, ground(x, z) + 1.5f, z}, Vec3f{0, 2, 0}, 0.3f,
                   now);
    }
    return w;
}

// This thread's CPU time: on a shared machine the wall clock also counts other programs' turns.
double thread_cpu_ms() {
    // Only the difference between two calls is of use. Seconds and nanoseconds are both brought to
    // milliseconds: 2 s and 500000 ns give 2000.5.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Nothing else reads the inboxes, so without this the messages of every tick would pile up in
// them.
void drain(World& w) {
    for (auto& inbox : w.inboxes)
        while (inbox->try_receive()) {
        }
}

// 150 consecutive ticks; the figure is the mean, the worst tick (wall and CPU) are counters.
void world_ticks(benchmark::State& bench, bool far_apart) {
    // One world lives through all the ticks, so each tick starts from what the last one left.
    auto w = make_world(far_apart);
    ServerState& state = w->state;
    drain(*w);
    Instant now = Instant{} + 1000s;
    double worst = 0, worst_cpu = 0;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu_start = thread_cpu_ms();
        // Items, then the world, then projectiles: a projectile launched by tick_world is already
        // stepped in the same tick.
        if (!state.items.empty()) step_dropped_items(state, now);
        tick_world(state, now);
        if (!state.projectiles.empty()) step_projectiles(state, now);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        worst_cpu = std::max(worst_cpu, thread_cpu_ms() - cpu_start);
        bench.PauseTiming();
        drain(*w);
        // The simulated clock moves 50 ms a tick, whatever the tick really took: 150 ticks cover
        // 7.5 seconds.
        now += 50ms;
        bench.ResumeTiming();
    }
    bench.counters["worst_ms"] = worst;
    bench.counters["worst_cpu_ms"] = worst_cpu;
    // Counted after the last tick, so it may differ from the number placed at the start.
    bench.counters["creatures"] = static_cast<double>(state.mobs.size());
    bench.counters["items"] = static_cast<double>(state.items.size());
}

void BM_tick_world_SideBySide(benchmark::State& bench) { world_ticks(bench, false); }
void BM_tick_world_FarApart(benchmark::State& bench) { world_ticks(bench, true); }
// The count is fixed because the world changes as it runs: another number of ticks would average
// over a different stretch of its life.
BENCHMARK(BM_tick_world_SideBySide)->Iterations(150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tick_world_FarApart)->Iterations(150)->Unit(benchmark::kMillisecond);

// The creature loop over the same 120 creatures each time, restored between rounds.
void BM_tick_mobs_PerCreature(benchmark::State& bench) {
    auto w = make_world(bench.range(0) != 0);
    ServerState& state = w->state;
    // A full copy of the creatures as placed, put back after each round.
    const auto mobs = state.mobs;
    // Taken once: every round sees the same players at the same instant.
    const auto players = player_snapshot(state);
    const Instant now = Instant{} + 1000s;
    for (auto _ : bench) {
        tick_mobs(state, players, now);
        bench.PauseTiming();
        state.mobs = mobs;
        state.projectiles.clear();
        // 255 is the health make_world gave, so hurt or killed players do not change the next
        // round.
        for (auto& [id, p] : state.players) p.health = 255, p.dead = false;
        drain(*w);
        bench.ResumeTiming();
    }
    // Counting creatures as items turns the round's time into a rate per creature.
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(mobs.size()));
}
// Argument 0 places the players side by side, 1 far apart.
BENCHMARK(BM_tick_mobs_PerCreature)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quervel
