// One streaming step for a fresh player, and whole ticks with several joined players streaming.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "server/world/streaming.h"
#include "server/tests/temp_dir.h"
#include "server/game/tick.h"
#include "server/world/world_folder.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSeed = 20240601;

ServerState fresh_world(const fs::path& dir, uint32_t view_distance) {
    ServerConfig config = server_config_default();
    config.world = dir;
    config.view_distance = view_distance;
    return server_state_new(std::move(config), world_store_new(dir, kSeed));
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

}  // namespace
}  // namespace quervel
