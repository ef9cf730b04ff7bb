// Section generation speed: typical sections one at a time, and a player's whole view area.
#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <vector>

#include "common/worldgen/column_cache.h"
#include "common/worldgen/generate.h"
#include "common/worldgen/terrain.h"
#include "common/util/vector_isa.h"
#include "common/worldgen/villages.h"

namespace quervel {
namespace {

const WorldGen& world() {
    static const WorldGen g = worldgen_new(0);
    return g;
}

// The section holding the surface of a forest column near the origin (trees and plants).
ChunkPos forest_surface() {
    for (int32_t r = 0; r < 4000; r += 16)
        for (int32_t x : {r, -r}) {
            const TerrainColumn c = terrain_column(world(), x, 8);
            if (c.biome == Biome::Forest && c.height % 16 > 4 && c.height % 16 < 12) return {x / 16, c.height / 16, 0};
        }
    return {0, 4, 0};
}

ChunkPos village_section() {
    if (auto v = nearest_village(world(), 0, 0, 4000))
        return chunk_pos_of(v->centre.x, v->centre.y, v->centre.z);
    return {0, 4, 0};
}

void run_section(benchmark::State& state, ChunkPos pos) {
    for (auto _ : state) benchmark::DoNotOptimize(generate_chunk(world(), pos));
    state.counters["sections/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Each time a section of an area not generated before: its terrain columns are computed too, as
// for the first of the 12 sections over an area. (The others above find them remembered.)
void BM_generate_chunk_SurfaceFreshArea(benchmark::State& state) {
    const ChunkPos pos = forest_surface();
    for (auto _ : state) {
        forget_terrain_columns();
        benchmark::DoNotOptimize(generate_chunk(world(), pos));
    }
    state.counters["sections/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same section again and again: its area's columns are remembered, as for 11 of the 12
// sections over an area.
void BM_generate_chunk_Surface(benchmark::State& state) { run_section(state, forest_surface()); }


// The heights and biomes of one section's 256 columns, as computed once per area; argument: the
// vector code (0 portable, 1 AVX2, 2 AVX-512, as far as the CPU has it).
void BM_terrain_columns(benchmark::State& state) {
    const ChunkPos pos = forest_surface();
    limit_vector_isa(static_cast<VectorIsa>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(terrain_columns(world(), pos.x * 16, pos.z * 16));
    limit_vector_isa(widest_vector_isa());
}

// Argument: the vector code, as for BM_terrain_columns.
void BM_generate_chunk_Cave(benchmark::State& state) {
    limit_vector_isa(static_cast<VectorIsa>(state.range(0)));
    run_section(state, {3, -1, 2});
    limit_vector_isa(widest_vector_isa());
}

void BM_generate_chunk_Village(benchmark::State& state) { run_section(state, village_section()); }
// The pale lands' sanctuary: islands, plaza, pillars and the altar.
void BM_generate_chunk_PaleRealm(benchmark::State& state) { run_section(state, {2000, 4, 0}); }
void BM_generate_chunk_ReefRealm(benchmark::State& state) { run_section(state, {-2000, 2, 0}); }

// The 17 x 17 x 12 sections that a player at view distance 8 needs, in a world where none was
// generated before; argument: worker threads.
void BM_generate_chunk_ViewArea(benchmark::State& state) {
    std::vector<ChunkPos> area;
    for (int32_t cy = kMinChunkY; cy <= kMaxChunkY; ++cy)
        for (int32_t cz = -8; cz <= 8; ++cz)
            for (int32_t cx = -8; cx <= 8; ++cx) area.push_back({cx, cy, cz});
    std::vector<DecodedChunk> out(area.size());
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        forget_terrain_columns();
        state.ResumeTiming();
        tbb::parallel_for(size_t{0}, area.size(), [&](size_t i) { out[i] = generate_chunk(world(), area[i]); });
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sections/s"] =
        benchmark::Counter(double(state.iterations() * area.size()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_terrain_columns)->ArgName("isa")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_generate_chunk_Surface);
BENCHMARK(BM_generate_chunk_SurfaceFreshArea);
BENCHMARK(BM_generate_chunk_Cave)->ArgName("isa")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_generate_chunk_Village);
BENCHMARK(BM_generate_chunk_PaleRealm);
BENCHMARK(BM_generate_chunk_ReefRealm);
BENCHMARK(BM_generate_chunk_ViewArea)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quervel
