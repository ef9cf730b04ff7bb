// One fresh client at view distance 8 over loopback: from connecting to its last section.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdio>
#include <optional>
#include <unordered_set>

#include "server/server.h"
#include "server/game/streaming.h"
#include "server/tests/net_client.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

// Both benchmarks use this seed, so the fresh and the warm world have the same terrain.
constexpr uint64_t kSeed = 20240601;
constexpr uint32_t kViewDistance = 8;

// Starts a server on loopback with port 0, which lets the system choose a free port; callers read
// the real one from local_addr. The reason for a failed start is dropped, and only an empty result
// comes back.
std::optional<ServerHandle> start(const std::filesystem::path& world) {
    ServerConfig config = server_config_default();
    config.world = world;
    config.bind_addr = testing::loopback(0);
    config.seed = kSeed;
    config.view_distance = kViewDistance;
    auto handle = start_server(std::move(config));
    if (!handle) return std::nullopt;
    return std::move(*handle);
}

// Joins under `name` and reads until every wanted section has come; the count, or 0 on failure.
size_t join_and_receive_all(uint16_t port, const std::string& name) {
    auto client = testing::NetClient::to(port);
    // The token is derived from the name, so the same name presents the same token each time.
    if (!client.hello(name, PROTOCOL_VERSION, "", "jeton-" + name)) return 0;
    auto welcome = client.read_until<server_msg::Welcome>();
    if (!welcome) return 0;
    const ChunkPos centre = player_section(EntityPos{welcome->x, welcome->y, welcome->z});
    // The expected count is worked out on the client, from the welcome position and the view
    // distance given to the server. Were the two distances to differ, the loop below could wait
    // for sections that are not coming, or stop early.
    const size_t wanted = wanted_sections(centre, static_cast<int32_t>(kViewDistance), {}).size();
    // A set, so a section sent twice counts once. Only the number of distinct positions is
    // compared with the wanted list, not the positions themselves.
    std::unordered_set<ChunkPos, ChunkPosHash> got;
    while (got.size() < wanted) {
        auto data = client.read_until<server_msg::ChunkData>();
        if (!data) return 0;
        got.insert(ChunkPos{data->pos.x, data->pos.y, data->pos.z});
    }
    return got.size();
}

// Every iteration a new world: the sections are generated while the client waits.
void BM_server_join_view8_fresh_world(benchmark::State& state) {
    std::fflush(stdout);
    size_t sections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the server so that it outlives it: the folder goes only after the handle
        // is destroyed.
        testing::TempDir dir;
        auto server = start(dir.path / "monde");
        if (!server) {
            state.SkipWithError("start_server failed");
            return;
        }
        // The clock covers the connection, the greeting and every section up to the last; starting
        // and stopping the server happen while it is paused.
        state.ResumeTiming();
        sections = join_and_receive_all(server->local_addr().port(), "Ana");
        state.PauseTiming();
        server->stop();
        state.ResumeTiming();
        if (sections == 0) {
            state.SkipWithError("the join did not deliver every section");
            return;
        }
    }
    state.counters["sections"] = static_cast<double>(sections);
    // Fewest ticks that can deliver the sections, by division rounded up: at 40 a tick, 2988
    // sections give 3027 / 40 = 75.
    state.counters["ticks_floor"] = static_cast<double>((sections + kSectionsPerTick - 1) / kSectionsPerTick);
}
// Real time, because the work happens on the server's threads while this one mostly waits on the
// socket.
BENCHMARK(BM_server_join_view8_fresh_world)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// One server for all iterations: the sections are already in memory after the first join.
void BM_server_join_view8_warm_world(benchmark::State& state) {
    testing::TempDir dir;
    auto server = start(dir.path / "monde");
    if (!server) {
        state.SkipWithError("start_server failed");
        return;
    }
    (void)join_and_receive_all(server->local_addr().port(), "Premier");
    size_t sections = 0;
    int n = 0;
    for (auto _ : state) {
        // A new name on each round, Joueur0, Joueur1 and so on, so no round returns as a player
        // who has joined before.
        sections = join_and_receive_all(server->local_addr().port(), fmt::format("Joueur{}", n++));
        if (sections == 0) {
            state.SkipWithError("the join did not deliver every section");
            return;
        }
    }
    state.counters["sections"] = static_cast<double>(sections);
}
BENCHMARK(BM_server_join_view8_warm_world)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace quervel
