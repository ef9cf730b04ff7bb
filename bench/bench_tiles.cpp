// How long painting the whole tile catalogue takes (once per renderer creation).
#include <benchmark/benchmark.h>

#include "client/textures/catalogue.h"
#include "client/textures/mip.h"

namespace {

void BM_build_block_tiles_all(benchmark::State& state) {
    for (auto _ : state) {
        // The vector is built and freed inside the timed loop, so its allocation counts in the
        // figure.
        std::vector<quervel::Tile> tiles = quervel::build_block_tiles();
        benchmark::DoNotOptimize(tiles.data());
    }
}
BENCHMARK(BM_build_block_tiles_all)->Unit(benchmark::kMicrosecond);

void BM_tile_mip_levels_all(benchmark::State& state) {
    // Painted once, before the loop, so only the mip levels are timed.
    const std::vector<quervel::Tile> tiles = quervel::build_block_tiles();
    for (auto _ : state) {
        for (const quervel::Tile& t : tiles) {
            auto levels = quervel::tile_mip_levels(t);
            // Index 4 is read, so each tile must give at least five levels.
            benchmark::DoNotOptimize(levels[4].data());
        }
    }
}
BENCHMARK(BM_tile_mip_levels_all)->Unit(benchmark::kMicrosecond);

}  // namespace
