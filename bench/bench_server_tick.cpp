// One streaming step for a fresh player, whole ticks with players streaming among creatures, and saves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>
#include <filesystem>
#include <string>

#include "server/game/streaming.h"
#include "server/tests/temp_dir.h"
#include "server/game/creatures.h"
#include "server/game/tick.h"
#include "server/game/world_folder.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSeed = 20240601;

ServerState fresh_world(const fs::path& dir, uint32_t view_distance) {
    // As the world folder's opening leaves them, so the saves have somewhere to write.
    fs::create_directories(dir / "chunks");
    fs::create_directories(dir / "players");
    ServerConfig config = server_config_default();
    config.world = dir;
    config.view_distance = view_distance;
    WorldStore world = world_store_new(dir, kSeed);
    reserve_sections(world, config.max_players, view_distance);
    return server_state_new(std::move(config), std::move(world));
}

// A player on open land near the spawn area, `spread` sections apart from the previous one.
ChannelPtr<ServerMessage> add_player(ServerState& state, uint32_t id, int32_t spread) {
    auto channel = make_channel<ServerMessage>();
    Player p;
    p.id = id;
    p.sender = ClientSender(channel);
    p.name = fmt::format("Joueur{}", id);
    p.pos = EntityPos{static_cast<float>(id * spread * 16) + 8.5f, 70.0f, 8.5f};
    state.players.emplace(id, std::move(p));
    return channel;
}

// A fresh player's first step: the wanted list, 40 sections generated on the pool, encoded and sent.
void BM_stream_sections_Fresh(benchmark::State& bench) {
    const uint32_t view_distance = static_cast<uint32_t>(bench.range(0));
    testing::TempDir dir;
    for (auto _ : bench) {
        bench.PauseTiming();
        ServerState state = fresh_world(dir.path, view_distance);
        auto channel = add_player(state, 1, 0);
        bench.ResumeTiming();
        stream_sections(state);
        benchmark::DoNotOptimize(channel->size());
        bench.PauseTiming();
        state = ServerState{};  // the teardown stays out of the figure
        bench.ResumeTiming();
    }
    bench.counters["wanted"] = static_cast<double>(wanted_sections({0, 4, 0}, static_cast<int32_t>(view_distance), {}).size());
}
BENCHMARK(BM_stream_sections_Fresh)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

// Whole ticks while every player of a fresh world streams its 2988 sections at view distance 8.
// Second argument: sections between neighbours. At 20 none shares a section, so every tick
// generates 40 per player; at 1 they stand side by side, as players around a spawn point do.
void BM_run_tick_PlayersStreaming(benchmark::State& bench) {
    const auto players = static_cast<uint32_t>(bench.range(0));
    const auto spread = static_cast<int32_t>(bench.range(1));
    testing::TempDir dir;
    ServerState state;
    std::vector<ChannelPtr<ServerMessage>> channels;
    auto events = make_channel<ServerEvent>();
    Instant now{};
    TickTimes times = tick_times_start(now);
    auto restart = [&] {
        channels.clear();
        state = fresh_world(dir.path, 8);
        for (uint32_t id = 1; id <= players; ++id) channels.push_back(add_player(state, id, spread));
    };
    restart();
    double worst_ms = 0;
    for (auto _ : bench) {
        const auto start = std::chrono::steady_clock::now();
        run_tick(state, *events, times, now);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        worst_ms = std::max(worst_ms, took.count());
        now += kTickPeriod;
        bench.PauseTiming();
        for (auto& c : channels)
            while (c->try_receive()) {
            }
        if (state.players.begin()->second.pending_sections.empty()) restart();
        bench.ResumeTiming();
    }
    bench.counters["worst_ms"] = worst_ms;
    bench.counters["budget_ms"] = 50;
}
BENCHMARK(BM_run_tick_PlayersStreaming)
    ->ArgsProduct({{1, 8, 32}, {20, 1}})
    ->ArgNames({"players", "spread"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(150);

// A save of 2,000 changed sections (the stretch of land a few players dig through between two
// autosaves), every file flushed to the disk before its rename.
void BM_save_world_ChangedSections(benchmark::State& bench) {
    const auto changed = static_cast<size_t>(bench.range(0));
    testing::TempDir dir;
    ServerState state = fresh_world(dir.path, 8);
    std::filesystem::create_directories(dir.path / "chunks");
    std::filesystem::create_directories(dir.path / "players");
    std::vector<ChunkPos> positions;
    for (int32_t x = 0; positions.size() < changed; ++x)
        for (int32_t y = -3; y <= 8 && positions.size() < changed; ++y)
            for (int32_t z = 0; z < 16 && positions.size() < changed; ++z) positions.push_back({x, y, z});
    load_missing_chunks(state.world, positions);
    // The save's console line would land between the figures.
    const int out = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    for (auto _ : bench) {
        for (const ChunkPos& p : positions) state.world.dirty.insert(p);
        ::dup2(null, 1);
        save_world(state);
        ::dup2(out, 1);
    }
    ::close(null);
    ::close(out);
    bench.counters["sections"] = static_cast<double>(changed);
}
BENCHMARK(BM_save_world_ChangedSections)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The 99th percentile of a series, as a counter.
void report_p99(benchmark::State& bench, const char* name, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const size_t p99 = std::min(ms.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(ms.size()))) - 1);
    bench.counters[name] = ms[p99];
}

// The calling thread's time on a core, and its time ready to run without one (the second
// figure of its schedstat line, zero where the kernel does not keep it), in milliseconds.
struct CoreTimes {
    double ran = 0, waited = 0;
};
CoreTimes core_times() {
    CoreTimes times;
    timespec ran{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ran) == 0)
        times.ran = static_cast<double>(ran.tv_sec) * 1e3 + static_cast<double>(ran.tv_nsec) / 1e6;
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long on_core = 0, waited = 0;
        if (std::fscanf(f, "%llu %llu", &on_core, &waited) == 2) times.waited = static_cast<double>(waited) / 1e6;
        std::fclose(f);
    }
    return times;
}

// Figures of a series of ticks: mean, 99th percentile and worst, in milliseconds; and every tick
// longer than the period, with the step that took its time, on the error stream and as a label.
void report_ticks(benchmark::State& bench, std::vector<double> ms, const std::vector<std::string>& slow = {}) {
    bench.counters["slow_ticks"] = static_cast<double>(slow.size());
    for (const std::string& line : slow) fmt::print(stderr, "slow {}\n", line);
    if (slow.size() == 1) bench.SetLabel(slow.front());
    if (slow.size() > 1) bench.SetLabel(fmt::format("{} (and {} more)", slow.front(), slow.size() - 1));
    if (ms.empty()) return;
    double sum = 0;
    for (double t : ms) sum += t;
    bench.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    bench.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    report_p99(bench, "p99_ms", std::move(ms));
}

long resident_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// Creatures among the players, a few blocks around each, as the world's spawning leaves them.
void add_creatures(ServerState& state, size_t count) {
    std::vector<EntityPos> around;
    for (const auto& [id, p] : state.players) around.push_back(p.pos);
    const MobKind kinds[] = {MobKind::Pig, MobKind::Zombie, MobKind::Sheep, MobKind::Spider, MobKind::Cow};
    for (size_t i = 0; i < count; ++i) {
        const EntityPos& c = around[i % around.size()];
        const float dx = static_cast<float>(static_cast<int>(i * 7 % 24) - 12);
        const float dz = static_cast<float>(static_cast<int>(i * 13 % 24) - 12);
        spawn_mob(state, kinds[i % std::size(kinds)], Vec3f{c.x + dx, c.y, c.z + dz});
    }
}

// A server's world with players streaming and creatures about, ticked at the loop's own pace:
// each tick is followed by the sleep to its 50 ms deadline, when the pool works ahead.
struct PacedWorld {
    testing::TempDir dir;
    ServerState state;
    std::vector<ChannelPtr<ServerMessage>> channels;
    std::shared_ptr<Channel<ServerEvent>> events = make_channel<ServerEvent>();
    Instant now{};
    TickTimes times = tick_times_start(now);
    uint32_t players;
    int32_t spread;
    bool ahead, writer;
    size_t ticks = 0;
    std::vector<std::string> slow;  // each tick over the period: its time and the step that took it
    // Per tick: the streaming step, the other steps together, the server thread's time ready
    // to run without a core, and its time asleep (waiting for the pool, or for a lock); whether
    // a slow tick waited, ran its other steps slowly, or lost its core to the machine's work.
    // And its time on a core: what a busy machine can stretch.
    std::vector<double> streaming_ms, other_ms, no_core_ms, asleep_ms, on_core_ms;

    PacedWorld(uint32_t players, int32_t spread, bool ahead, bool writer)
        : players(players), spread(spread), ahead(ahead), writer(writer) {
        restart();
    }
    void restart() {
        channels.clear();
        state = fresh_world(dir.path, 8);
        if (ahead)
            state.world.ahead =
                std::make_unique<SectionsAhead>(dir.path, state.world.generator, kSectionsAheadLimit, kStreamingWait);
        if (writer) state.world.writer = std::make_unique<WorldWriter>();
        for (uint32_t id = 1; id <= players; ++id) channels.push_back(add_player(state, id, spread));
        add_creatures(state, 120);
    }
    // One paced tick; its own time in milliseconds.
    double tick() {
        const CoreTimes before = core_times();
        const auto start = std::chrono::steady_clock::now();
        TickStepTimes steps{};
        run_tick(state, *events, times, now, &steps);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        const CoreTimes after = core_times();
        no_core_ms.push_back(after.waited - before.waited);
        on_core_ms.push_back(after.ran - before.ran);
        asleep_ms.push_back(std::max(0.0, took.count() - (after.ran - before.ran) - (after.waited - before.waited)));
        const std::chrono::duration<double, std::milli> streaming = steps[static_cast<size_t>(TickStep::Streaming)];
        streaming_ms.push_back(streaming.count());
        other_ms.push_back(took.count() - streaming.count());
        ++ticks;
        if (took >= kTickPeriod) {
            const size_t worst = static_cast<size_t>(std::max_element(steps.begin(), steps.end()) - steps.begin());
            const std::chrono::duration<double, std::milli> in_step = steps[worst];
            slow.push_back(fmt::format("tick {} took {:.1f} ms, {:.1f} of them in {}; {:.1f} without a core, {:.1f} asleep",
                                       ticks, took.count(), in_step.count(), tick_step_name(static_cast<TickStep>(worst)),
                                       no_core_ms.back(), asleep_ms.back()));
        }
        now += kTickPeriod;
        for (auto& c : channels)
            while (c->try_receive()) {
            }
        std::this_thread::sleep_until(start + kTickPeriod);
        return took.count();
    }
};

// Whole ticks at view distance 8 with 120 creatures, paced as the loop paces them. Third
// argument: 1 when the pool makes the next batches ahead, 0 for a tick that makes all its own.
void BM_run_tick_Paced(benchmark::State& bench) {
    PacedWorld world(static_cast<uint32_t>(bench.range(0)), static_cast<int32_t>(bench.range(1)), bench.range(2) != 0,
                     true);
    std::vector<double> ms;
    for (auto _ : bench) {
        ms.push_back(world.tick());
        bench.SetIterationTime(ms.back() / 1000.0);
        if (world.state.players.begin()->second.pending_sections.empty()) world.restart();
    }
    report_ticks(bench, ms, world.slow);
    report_p99(bench, "streaming_p99_ms", world.streaming_ms);
    report_p99(bench, "other_p99_ms", world.other_ms);
    report_p99(bench, "no_core_p99_ms", world.no_core_ms);
    report_p99(bench, "asleep_p99_ms", world.asleep_ms);
    report_p99(bench, "on_core_p99_ms", world.on_core_ms);
    double on_core = 0;
    for (double t : world.on_core_ms) on_core += t;
    if (!world.on_core_ms.empty())
        bench.counters["on_core_mean_ms"] = on_core / static_cast<double>(world.on_core_ms.size());
}
BENCHMARK(BM_run_tick_Paced)
    ->ArgsProduct({{1, 8, 32}, {1, 20}, {0, 1}})
    ->ArgNames({"players", "spread", "ahead"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// The same while autosaves of 2,000 changed sections come every 100 ticks. Second argument:
// 1 when the thread "save" writes them, 0 for a save on the server thread.
void BM_run_tick_Autosaving(benchmark::State& bench) {
    PacedWorld world(static_cast<uint32_t>(bench.range(0)), 20, true, bench.range(1) != 0);
    std::vector<ChunkPos> changed;
    for (int32_t x = -40; changed.size() < 2000; ++x)
        for (int32_t y = -3; y <= 8 && changed.size() < 2000; ++y)
            for (int32_t z = 40; z < 56 && changed.size() < 2000; ++z) changed.push_back({x, y, z});
    load_missing_chunks(world.state.world, changed);
    const int out = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    std::vector<double> ms;
    size_t n = 0;
    for (auto _ : bench) {
        if (n++ % 100 == 10) {
            // Every one changed since the last save; the tick below is due to save.
            for (const ChunkPos& p : changed) world.state.world.dirty.insert(p);
            world.times.last_autosave = world.now - std::chrono::seconds(31);
        }
        ::dup2(null, 1);  // the saves' console lines would land between the figures
        ms.push_back(world.tick());
        ::dup2(out, 1);
        bench.SetIterationTime(ms.back() / 1000.0);
    }
    if (world.state.world.writer) world.state.world.writer->wait_idle();
    ::close(null);
    ::close(out);
    report_ticks(bench, ms, world.slow);
}
BENCHMARK(BM_run_tick_Autosaving)
    ->ArgsProduct({{1, 8, 32}, {0, 1}})
    ->ArgNames({"players", "writer"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// A minute of 32 scattered players walking at view distance 8 (a section every 75 ticks each),
// then the process's resident memory, with and without generation ahead.
void BM_run_tick_MinuteOfStreaming(benchmark::State& bench) {
    PacedWorld world(32, 20, bench.range(0) != 0, true);
    const int out = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    std::vector<double> ms;
    size_t n = 0;
    for (auto _ : bench) {
        // Each at its own pace's phase, as players do not step over borders in the same tick.
        ++n;
        for (auto& [id, p] : world.state.players)
            if ((n + 2 * id) % 75 == 0) p.pos.x += 16.0f;
        ::dup2(null, 1);
        ms.push_back(world.tick());
        ::dup2(out, 1);
        bench.SetIterationTime(ms.back() / 1000.0);
    }
    ::close(null);
    ::close(out);
    report_ticks(bench, ms, world.slow);
    bench.counters["resident_MiB"] = static_cast<double>(resident_kib()) / 1024.0;
    bench.counters["sections"] = static_cast<double>(world.state.world.chunks.size());
    bench.counters["blobs"] = static_cast<double>(world.state.world.blobs.size());
    if (world.state.world.ahead) bench.counters["held_ahead"] = static_cast<double>(world.state.world.ahead->held());
}
BENCHMARK(BM_run_tick_MinuteOfStreaming)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"ahead"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1200);

}  // namespace
}  // namespace quervel
