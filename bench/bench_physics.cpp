// One movement step of a creature: walking a circle on grass, and swimming in a lake.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "common/physics.h"

namespace quervel {
namespace {

// Nine columns of sections around the origin: stone up to y = 47, then `layer` in y 48..63, then air.
struct World {
    std::unordered_map<ChunkPos, Chunk, ChunkPosHash> sections;
    explicit World(Block layer) {
        Chunk stone, top, air;
        stone.blocks.fill(Block::Stone);
        top.blocks.fill(layer);
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) top.set(x, 15, z, layer == Block::Water ? Block::Water : Block::Grass);
        for (int32_t cz = -1; cz <= 1; ++cz)
            for (int32_t cx = -1; cx <= 1; ++cx)
                for (int32_t cy = -3; cy <= 8; ++cy)
                    sections[{cx, cy, cz}] = cy < 3 ? stone : cy == 3 ? top : air;
    }
    Block operator()(int32_t x, int32_t y, int32_t z) const {
        return block_in_sections(
            [this](ChunkPos p) -> const Chunk* {
                auto it = sections.find(p);
                return it == sections.end() ? nullptr : &it->second;
            },
            x, y, z);
    }
};

void run(benchmark::State& state, const World& world, Body body, bool swim) {
    MoveInput in;
    in.forward = 1.0f;
    in.walk_speed = 4.4f;
    int64_t step = 0;
    for (auto _ : state) {
        in.yaw += 0.01f;  // a circle of about 11 blocks, inside the loaded sections
        in.jump = swim ? (step / 20) % 2 == 0 : body.blocked_sideways;
        step_body(body, in, 0.025f, world);
        benchmark::DoNotOptimize(body);
        ++step;
    }
}

void BM_step_body_walking(benchmark::State& state) {
    World world(Block::Dirt);
    Body body;
    body.pos = {8.0f, 64.0f, 8.0f};
    body.on_ground = true;
    run(state, world, body, false);
}
BENCHMARK(BM_step_body_walking);

void BM_step_body_swimming(benchmark::State& state) {
    World world(Block::Water);
    Body body;
    body.pos = {8.0f, 56.0f, 8.0f};
    run(state, world, body, true);
}
BENCHMARK(BM_step_body_swimming);

}  // namespace
}  // namespace quervel
