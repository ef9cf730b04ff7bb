// Section meshing on hand-built neighbourhoods: air, a grassy surface (also lit by torches), a cave, leaves and open water.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "client/mesh/mesher.h"

namespace quervel {
namespace {

using WorldFn = std::function<Block(int x, int y, int z)>;

SharedSection make_section(ChunkPos p, const WorldFn& world) {
    auto s = std::make_shared<DecodedChunk>();
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) s->chunk.set(x, y, z, world(16 * p.x + x, 16 * p.y + y, 16 * p.z + z));
    s->non_air = count_non_air(s->chunk);
    s->may_hold_light_sources = holds_light_sources(s->chunk);  // as the client's copy learns it
    return s;
}

// The job of section `pos` with every neighbour and level above filled from `world`.
MeshJob make_job(ChunkPos pos, const WorldFn& world) {
    MeshJob job;
    job.pos = pos;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                job.neighbours[neighbour_index(dx, dy, dz)] = make_section({pos.x + dx, pos.y + dy, pos.z + dz}, world);
    for (int row = pos.y + 2; row <= kMaxChunkY; ++row) {
        std::array<SharedSection, 9> level;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) level[level_index(dx, dz)] = make_section({pos.x + dx, row, pos.z + dz}, world);
        job.above.push_back(level);
    }
    return job;
}

int surface_height(int x, int z) {
    return 8 + static_cast<int>(std::lround(3.0 * std::sin(x * 0.21) + 2.0 * std::cos(z * 0.17 + x * 0.05)));
}

// Rolling grass with dirt and stone under it, a few small oaks and tufts of grass.
Block surface(int x, int y, int z) {
    const int h = surface_height(x, z);
    const bool tree = (((x * 7 + z * 13) % 11 + 11) % 11) == 0 && ((x ^ z) & 3) == 0;
    if (y < h - 3) return Block::Stone;
    if (y < h) return Block::Dirt;
    if (y == h) return Block::Grass;
    for (int tx = x - 2; tx <= x + 2; ++tx)
        for (int tz = z - 2; tz <= z + 2; ++tz) {
            if ((((tx * 7 + tz * 13) % 11 + 11) % 11) != 0 || ((tx ^ tz) & 3) != 0) continue;
            const int th = surface_height(tx, tz);
            if (tx == x && tz == z && y <= th + 4) return Block::OakLog;
            if (y >= th + 3 && y <= th + 5 && std::abs(tx - x) + std::abs(tz - z) <= 3 - (y - th - 3)) return Block::OakLeaves;
        }
    if (y == h + 1 && !tree && ((x * 31 + z * 17) % 9) == 0) return Block::TallGrass;
    return Block::Air;
}

// The same surface with a torch on the ground every eight blocks, as in a village: block light.
Block lit_surface(int x, int y, int z) {
    if (y == surface_height(x, z) + 1 && (x & 7) == 3 && (z & 7) == 5) return Block::Torch;
    return surface(x, y, z);
}

// Deep stone with winding tunnels and a few ores.
Block cave(int x, int y, int z) {
    const double v = std::sin(x * 0.31) + std::sin(y * 0.43 + z * 0.11) + std::sin(z * 0.37 + x * 0.07);
    if (v > 1.25) return Block::Air;
    const uint32_t h = static_cast<uint32_t>(x * 73856093) ^ static_cast<uint32_t>(y * 19349663) ^ static_cast<uint32_t>(z * 83492791);
    if (h % 97 == 0) return Block::CoalOre;
    if (h % 211 == 0) return Block::IronOre;
    return Block::Stone;
}

Block leaves(int, int, int) { return Block::OakLeaves; }

// Open sea: water down to a sand floor well below the meshed section.
Block sea(int, int y, int) { return y < -20 ? Block::Sand : y < 16 ? Block::Water : Block::Air; }

Block air(int, int, int) { return Block::Air; }

void run(benchmark::State& state, const MeshJob& job) {
    size_t quads = 0;
    for (auto _ : state) {
        SectionMeshes m = mesh_section(job);
        quads = (m.opaque.vertices.size() + m.water.vertices.size()) / 4;
        benchmark::DoNotOptimize(m);
    }
    state.counters["quads"] = static_cast<double>(quads);
}

void BM_mesh_section_air(benchmark::State& state) { run(state, make_job({0, 0, 0}, air)); }
void BM_mesh_section_surface(benchmark::State& state) { run(state, make_job({0, 0, 0}, surface)); }
void BM_mesh_section_lit(benchmark::State& state) { run(state, make_job({0, 0, 0}, lit_surface)); }
void BM_mesh_section_cave(benchmark::State& state) { run(state, make_job({0, -2, 0}, cave)); }
void BM_mesh_section_leaves(benchmark::State& state) { run(state, make_job({0, 0, 0}, leaves)); }
void BM_mesh_section_water(benchmark::State& state) { run(state, make_job({0, 0, 0}, sea)); }

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

#define MESH_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true)->ComputeStatistics("min", smallest)
MESH_BENCH(BM_mesh_section_air);
MESH_BENCH(BM_mesh_section_surface);
MESH_BENCH(BM_mesh_section_lit);
MESH_BENCH(BM_mesh_section_cave);
MESH_BENCH(BM_mesh_section_leaves);
MESH_BENCH(BM_mesh_section_water);

}  // namespace
}  // namespace quervel
