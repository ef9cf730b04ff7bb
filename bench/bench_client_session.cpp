// From joining a solo world to every section within view distance 8 meshed, headless.
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/tests/solo_game.h"

namespace quervel {
namespace {

using Clock = std::chrono::steady_clock;

// range(0): frames paced at 60 a second (as on screen) or back to back; range(1): a world
// generated now or one saved by an earlier visit.
void BM_update_game_session_join_to_meshed(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    const bool saved = state.range(1) != 0;
    size_t frames = 0, sections = 0, meshes = 0;
    for (auto _ : state) {
        testing::SoloGame game;
        if (saved) {
            if (!game.join(8) || !game.run_until([&] { return game.all_meshed(); }, std::chrono::seconds(300))) {
                state.SkipWithError("the first visit did not finish");
                return;
            }
            game.leave();
            game.meshes.clear();
        }
        const auto start = Clock::now();
        size_t n = 0;
        const bool joined = game.join(8).has_value();
        const bool done = joined && game.run_until([&] { return ++n, game.all_meshed(); },
                                                   std::chrono::seconds(300), paced);
        const auto end = Clock::now();
        if (!done) {
            state.SkipWithError("the world was not meshed in time");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        frames = n;
        sections = game.session->world.sections.size();
        meshes = game.meshes.size();
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["sections"] = static_cast<double>(sections);
    state.counters["meshes"] = static_cast<double>(meshes);
}
BENCHMARK(BM_update_game_session_join_to_meshed)
    ->ArgNames({"paced", "saved"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quervel
