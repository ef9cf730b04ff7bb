// Section blob encoding and decoding per section, beside raw liblz4 on the same bytes.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <vector>

#include "common/chunk.h"
#include "common/util/numeric.h"

namespace quervel {
namespace {

Chunk air_section() { return Chunk{}; }

// Rolling ground: stone with a few ores, three layers of dirt, grass, then air; a pond.
Chunk surface_section() {
    Chunk c;
    uint64_t rng = 0x1234567u;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            int top = 7 + ((x * 3 + z * 5) % 7) / 2;
            for (int y = 0; y <= top; ++y) {
                Block b = y == top ? Block::Grass : y >= top - 3 ? Block::Dirt : Block::Stone;
                if (b == Block::Stone) {
                    rng = xorshift64(rng);
                    if (rng % 40 == 0) b = Block::CoalOre;
                }
                c.set(x, y, z, b);
            }
            if (x > 10 && z > 10) c.set(x, top, z, Block::Water);
            else if ((x * 7 + z * 13) % 23 == 0) c.set(x, top + 1, z, Block::TallGrass);
        }
    return c;
}

Chunk random_section() {
    Chunk c;
    uint64_t rng = 0x9E3779B97F4A7C15ull;
    for (Block& b : c.blocks) {
        rng = xorshift64(rng);
        b = static_cast<Block>(rng % kBlockKinds);
    }
    return c;
}

Chunk section_for(int which) {
    switch (which) {
        case 0: return air_section();
        case 1: return surface_section();
        default: return random_section();
    }
}

void BM_encode_chunk(benchmark::State& state, int which) {
    const Chunk c = section_for(which);
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<uint8_t> blob = encode_chunk(c);
        bytes = blob.size();
        benchmark::DoNotOptimize(blob.data());
    }
    state.counters["blob_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunkVolume);
}

void BM_decode_chunk(benchmark::State& state, int which) {
    const std::vector<uint8_t> blob = encode_chunk(section_for(which));
    for (auto _ : state) {
        auto decoded = decode_chunk(blob);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunkVolume);
}

void BM_LZ4_compress_default(benchmark::State& state, int which) {
    const Chunk c = section_for(which);
    std::vector<char> out(LZ4_compressBound(kChunkVolume));
    for (auto _ : state) {
        int n = LZ4_compress_default(reinterpret_cast<const char*>(c.blocks.data()), out.data(), kChunkVolume,
                                     int(out.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunkVolume);
}

void BM_LZ4_decompress_safe(benchmark::State& state, int which) {
    const std::vector<uint8_t> blob = encode_chunk(section_for(which));
    const char* src = reinterpret_cast<const char*>(blob.data() + 4);
    const int src_size = int(blob.size() - 4);
    std::vector<char> out(kChunkVolume);
    for (auto _ : state) {
        int n = LZ4_decompress_safe(src, out.data(), src_size, kChunkVolume);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunkVolume);
}

BENCHMARK_CAPTURE(BM_encode_chunk, air, 0);
BENCHMARK_CAPTURE(BM_encode_chunk, surface, 1);
BENCHMARK_CAPTURE(BM_encode_chunk, random, 2);
BENCHMARK_CAPTURE(BM_LZ4_compress_default, air, 0);
BENCHMARK_CAPTURE(BM_LZ4_compress_default, surface, 1);
BENCHMARK_CAPTURE(BM_LZ4_compress_default, random, 2);
BENCHMARK_CAPTURE(BM_decode_chunk, air, 0);
BENCHMARK_CAPTURE(BM_decode_chunk, surface, 1);
BENCHMARK_CAPTURE(BM_decode_chunk, random, 2);
BENCHMARK_CAPTURE(BM_LZ4_decompress_safe, air, 0);
BENCHMARK_CAPTURE(BM_LZ4_decompress_safe, surface, 1);
BENCHMARK_CAPTURE(BM_LZ4_decompress_safe, random, 2);

}  // namespace
}  // namespace quervel
