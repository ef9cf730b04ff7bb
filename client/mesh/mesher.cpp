// Section meshing: padded copy, sky light, block-light flood fill, then cube faces and small shapes.
#include "client/mesh/mesher.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/util/vector_isa.h"

namespace quervel {
namespace {

constexpr int kPad = 18;  // padded grid edge: the section and a one-block shell
constexpr int kPadCells = kPad * kPad * kPad;
constexpr int kRow = kPad;
constexpr int kLayer = kPad * kPad;
constexpr int kEmit = 48;  // emission grid edge: all 27 sections
constexpr int kEmitCells = kEmit * kEmit * kEmit;

constexpr int pad_index(int i, int j, int k) { return (j * kPad + k) * kPad + i; }
constexpr int emit_index(int x, int y, int z) { return (y * kEmit + z) * kEmit + x; }

constexpr uint8_t kAir = to_byte(Block::Air);
constexpr uint8_t kWater = to_byte(Block::Water);

constexpr float kSpreadLoss = 0.16f;  // sky light lost per block of sideways spread

struct Emitter {
    Block kind;
    uint8_t level;
};
constexpr Emitter kEmitters[] = {
    {Block::Lantern, 15}, {Block::LampOn, 15}, {Block::Torch, 14}, {Block::LightCrystal, 12}, {Block::Coral, 11},
    {Block::GlowCap, 10}, {Block::Menhir, 8},  {Block::Altar, 8},  {Block::TideStone, 8},     {Block::Conch, 8},
};

// Where a section holds light sources: bit n of word n / 64 marks one among bytes 32 n to 32 n + 31.
// Most sections hold none, so this is a fast scan of 4096 bytes.
using EmitterRuns = std::array<uint64_t, 2>;

[[maybe_unused]] __attribute__((target("default"))) EmitterRuns find_emitters(const uint8_t* bytes) {
    typedef uint8_t Bytes32 __attribute__((vector_size(32)));
    auto any_in = [&](int n) {
        Bytes32 v, found{};
        std::memcpy(&v, bytes + 32 * n, 32);
        for (const Emitter& e : kEmitters) found |= reinterpret_cast<Bytes32>(v == to_byte(e.kind));
        uint64_t words[4];
        std::memcpy(words, &found, 32);
        return (words[0] | words[1] | words[2] | words[3]) != 0;
    };
    EmitterRuns runs{};
    for (int n = 0; n < kChunkVolume / 32; ++n) runs[n / 64] |= uint64_t{any_in(n)} << n % 64;
    return runs;
}

// Nibble tables for the AVX2 scan: low[b & 15] & high[b >> 4] is non-zero exactly for an emitter byte.
// Each distinct high nibble of an emitter gets one bit; the low table sets that bit for its low nibbles.
struct NibbleTables {
    uint8_t low[16]{}, high[16]{};
};
constexpr NibbleTables kEmitterNibbles = [] {
    NibbleTables t;
    int bits = 0;
    for (const Emitter& e : kEmitters) {
        const uint8_t b = to_byte(e.kind);
        if (t.high[b >> 4] == 0) t.high[b >> 4] = static_cast<uint8_t>(1u << bits++);
        t.low[b & 15] |= t.high[b >> 4];
    }
    if (bits > 8) throw "more than eight high nibbles";
    return t;
}();

// The bytes of a 32-byte run that are light sources, non-zero there.
__attribute__((target("avx2"))) inline __m256i emitter_bytes(const uint8_t* run) {
    const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kEmitterNibbles.low)));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kEmitterNibbles.high)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(run));
    const __m256i lo = _mm256_shuffle_epi8(low, _mm256_and_si256(v, nibble));
    const __m256i hi = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    return _mm256_and_si256(lo, hi);
}

__attribute__((target("avx2"))) EmitterRuns find_emitters(const uint8_t* bytes) {
    // First whether there is any, which is the common answer; then where.
    __m256i found = _mm256_setzero_si256();
    for (int n = 0; n < kChunkVolume / 32; ++n) found = _mm256_or_si256(found, emitter_bytes(bytes + 32 * n));
    EmitterRuns runs{};
    if (_mm256_testz_si256(found, found)) return runs;
    for (int n = 0; n < kChunkVolume / 32; ++n) {
        const __m256i f = emitter_bytes(bytes + 32 * n);
        runs[n / 64] |= uint64_t{!_mm256_testz_si256(f, f)} << n % 64;
    }
    return runs;
}

enum class Draw : uint8_t { Nothing, Torch, Cross, DoorOpen, Cube };

// What the face pass needs of a cell, one lookup per padded cell.
constexpr uint8_t kOpaqueBit = 1;    // opaque cube: hides faces, blocks light, occludes
constexpr uint8_t kCubeBit = 2;      // drawn as a cube
constexpr uint8_t kSelfCullBit = 4;  // hides its faces towards its own kind (water, glass)
constexpr uint8_t kWaterBit = 8;     // goes to the water mesh
constexpr uint8_t kShapeBit = 16;    // a small fixed shape: torch, crossed plant, open door

// Everything the mesher asks of a kind byte, looked up once per cell instead of through the property calls.
struct KindTables {
    std::array<Draw, 256> draw{};
    std::array<uint8_t, 256> cell_class{};
    std::array<bool, 256> sway{};  // crossed shapes whose tops move
    std::array<uint8_t, 256> cube_flags{};
    std::array<float, 256> transmittance{};
    std::array<float, 256> reef_transmittance{};
    std::array<std::array<uint32_t, 6>, 256> tiles{};
};

bool is_crossed(Block k) {
    switch (k) {
        case Block::TallGrass: case Block::RedFlower: case Block::YellowFlower:
        case Block::Wheat0: case Block::Wheat1: case Block::Wheat2: case Block::Wheat3:
        case Block::Mushroom: case Block::PaleGrass: case Block::Reeds: case Block::Kelp:
        case Block::LeverOff: case Block::LeverOn:
            return true;
        default:
            return false;
    }
}

bool is_leaves(Block k) { return k == Block::OakLeaves || k == Block::PineLeaves || k == Block::AutumnLeaves; }

bool is_emissive_cube(Block k) {
    switch (k) {
        case Block::Lantern: case Block::GlowCap: case Block::LightCrystal: case Block::Menhir: case Block::Altar:
        case Block::LampOn: case Block::TideStone: case Block::Conch: case Block::Coral:
            return true;
        default:
            return false;
    }
}

const KindTables& kind_tables() {
    static const KindTables tables = [] {
        KindTables t;
        for (int b = 0; b < 256; ++b) {
            const Block k = block_from_byte(static_cast<uint8_t>(b));
            const uint8_t shape = render_shape(k);
            Draw d = Draw::Cube;
            if (k == Block::Air || shape == 0 || is_item(k)) d = Draw::Nothing;
            else if (k == Block::Torch) d = Draw::Torch;
            else if (is_crossed(k)) d = Draw::Cross;
            else if (k == Block::DoorOpen) d = Draw::DoorOpen;
            t.draw[b] = d;
            uint8_t cls = shape == 1 ? kOpaqueBit : 0;
            if (d == Draw::Cube) cls |= kCubeBit;
            if (d == Draw::Torch || d == Draw::Cross || d == Draw::DoorOpen) cls |= kShapeBit;
            if (k == Block::Water || k == Block::Glass || k == Block::StainedGlass) cls |= kSelfCullBit;
            if (k == Block::Water) cls |= kWaterBit;
            t.cell_class[b] = cls;
            t.sway[b] = is_crossed(k) && k != Block::LeverOff && k != Block::LeverOn;
            t.cube_flags[b] = k == Block::Water ? kFlagWave : is_leaves(k) ? kFlagSway : is_emissive_cube(k) ? kFlagEmissive : 0;
            float tr = 1.0f;
            if (shape == 1) tr = 0.0f;
            else if (is_leaves(k)) tr = 0.72f;
            t.transmittance[b] = shape == 3 ? 0.82f : tr;
            t.reef_transmittance[b] = shape == 3 ? 0.985f : tr;
            for (uint8_t f = 0; f < 6; ++f) t.tiles[b][f] = block_tile(k, f);
        }
        return t;
    }();
    return tables;
}

// Each cell's class through the kind table, 64 cells at a time with AVX-512 byte permutes: the
// table is four vectors, and one cell is one byte lane instead of one load.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void classify_cells_vbmi(const uint8_t* blocks, uint8_t* classes,
                                                                        int count, const uint8_t* table) {
    const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
    const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
    for (int c = 0; c < count; c += 64) {
        const __mmask64 lanes = count - c >= 64 ? ~__mmask64{0} : (__mmask64{1} << (count - c)) - 1;
        const __m512i b = _mm512_maskz_loadu_epi8(lanes, blocks + c);
        // Bits 0-6 pick a byte of two table vectors; bit 7 picks the pair.
        const __m512i low = _mm512_permutex2var_epi8(t0, b, t1), high = _mm512_permutex2var_epi8(t2, b, t3);
        _mm512_mask_storeu_epi8(classes + c, lanes, _mm512_mask_blend_epi8(_mm512_movepi8_mask(b), low, high));
    }
}

// The byte permutes need AVX-512 VBMI, and the vector limit (which tests lower) at its widest.
bool use_vbmi_classes() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vbmi");
    }();
    return has && current_vector_isa() == VectorIsa::Avx512;
}

// The passes, twice: for any x86-64 CPU, and with the instructions of x86-64-v3 (AVX2, BMI), which
// are a tenth faster. Both give the same bytes: no contraction, no reordered sums.
namespace portable {
#include "client/mesh/mesher_passes.inc"
}  // namespace portable

#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt")
namespace v3 {
#include "client/mesh/mesher_passes.inc"
}  // namespace v3
#pragma GCC pop_options

// Whether the CPU has what the v3 passes use; the tests force the portable ones through the vector limit.
bool use_v3_passes() { return current_vector_isa() >= VectorIsa::Avx2; }

}  // namespace

const std::array<uint8_t, 256>& light_emission_table() {
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (const Emitter& e : kEmitters) t[to_byte(e.kind)] = e.level;
        return t;
    }();
    return table;
}

bool holds_light_sources(const Chunk& chunk) {
    const EmitterRuns runs = find_emitters(reinterpret_cast<const uint8_t*>(chunk.blocks.data()));
    return (runs[0] | runs[1]) != 0;
}

SectionMeshes mesh_section(const MeshJob& job) {
    const KindTables& kinds = kind_tables();
    return use_v3_passes() ? v3::mesh(job, kinds) : portable::mesh(job, kinds);
}

}  // namespace quervel
