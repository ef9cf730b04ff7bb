// Section blob encoding and decoding per section, beside raw liblz4 on the same bytes.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "common/chunk.h"
#include "common/util/numeric.h"
#include "common/util/vector_isa.h"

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

// decode_chunk beside LZ4_decompress_safe on the same blob: both read one 64-byte aligned copy of
// it and write the same 64-byte aligned 4 KiB, in turns within each iteration, so that layout and
// load fall on both alike. Time is decode_chunk's (a short minimum: each iteration also runs
// liblz4); `vs_lz4` is its time over liblz4's. Argument: the widest vector code the decoder may use.
void BM_decode_chunk(benchmark::State& state, int which) {
    limit_vector_isa(static_cast<VectorIsa>(state.range(0)));
    const std::vector<uint8_t> blob = encode_chunk(section_for(which));
    struct alignas(64) Buffers {
        uint8_t blob[LZ4_COMPRESSBOUND(kChunkVolume) + 4];
        alignas(64) unsigned char out[sizeof(std::optional<DecodedChunk>)];
    };
    auto buffers = std::make_unique<Buffers>();
    std::copy(blob.begin(), blob.end(), buffers->blob);
    const std::span<const uint8_t> in(buffers->blob, blob.size());
    const char* lz4_in = reinterpret_cast<const char*>(buffers->blob + 4);
    const int lz4_size = int(blob.size() - 4);
    char* lz4_out = reinterpret_cast<char*>(buffers->out);  // where the section's bytes sit

    constexpr int kBatch = 8;  // calls per clock reading
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, raw{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int b = 0; b < kBatch; ++b) {
            auto* decoded = new (buffers->out) std::optional<DecodedChunk>(decode_chunk(in));
            benchmark::DoNotOptimize(decoded->has_value());
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int b = 0; b < kBatch; ++b) {
            int n = LZ4_decompress_safe(lz4_in, lz4_out, lz4_size, kChunkVolume);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / kBatch);
        ours += t1 - t0;
        raw += t2 - t1;
    }
    state.counters["lz4_ns"] = std::chrono::duration<double, std::nano>(raw).count() / (double(state.iterations()) * kBatch);
    state.counters["vs_lz4"] = double(ours.count()) / double(raw.count());
    state.SetBytesProcessed(int64_t(state.iterations()) * kChunkVolume);
    limit_vector_isa(widest_vector_isa());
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

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK_CAPTURE(BM_encode_chunk, air, 0);
BENCHMARK_CAPTURE(BM_encode_chunk, surface, 1);
BENCHMARK_CAPTURE(BM_encode_chunk, random, 2);
BENCHMARK_CAPTURE(BM_LZ4_compress_default, air, 0);
BENCHMARK_CAPTURE(BM_LZ4_compress_default, surface, 1);
BENCHMARK_CAPTURE(BM_LZ4_compress_default, random, 2);
#define DECODE_BENCH(which, n)                                                                          \
    BENCHMARK_CAPTURE(BM_decode_chunk, which, n)                                                        \
        ->ArgName("isa")->DenseRange(0, 2)->UseManualTime()->MinTime(0.05)->Repetitions(5)           \
        ->ReportAggregatesOnly(true)                                                                    \
        ->ComputeStatistics("min", smallest)
DECODE_BENCH(air, 0);
DECODE_BENCH(surface, 1);
DECODE_BENCH(random, 2);

}  // namespace
}  // namespace quervel
