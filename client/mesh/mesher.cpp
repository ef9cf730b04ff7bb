// Section meshing: padded copy, sky light, block-light flood fill, then cube faces and small shapes.
#include "client/mesh/mesher.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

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

// Four floats (or four lane masks) at a time; the padded rows of 18 are worked as five of them.
typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef char B16 __attribute__((vector_size(16)));

F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void store4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }
// Lanes 16 and 17 of a padded row, with two zero lanes: one 8-byte move each way.
F4 load2(const float* p) { return reinterpret_cast<F4>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); }
void store2(float* p, F4 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), reinterpret_cast<__m128i>(v)); }
// (a1, a2, a3, b0) and (a3, b0, b1, b2): a row of vectors moved by one lane, in registers.
F4 next_lanes(F4 a, F4 b) {
    return reinterpret_cast<F4>(_mm_or_si128(_mm_srli_si128(reinterpret_cast<__m128i>(a), 4), _mm_slli_si128(reinterpret_cast<__m128i>(b), 12)));
}
F4 previous_lanes(F4 a, F4 b) {
    return reinterpret_cast<F4>(_mm_or_si128(_mm_srli_si128(reinterpret_cast<__m128i>(a), 12), _mm_slli_si128(reinterpret_cast<__m128i>(b), 4)));
}
B16 load16(const uint8_t* p) {
    B16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// std::max lane by lane: a unless a < b. MAXPS (b, a) gives b when b > a and a otherwise, NaN and
// signed zeros included; written as a select, the compiler makes a compare and three logic ops of it.
F4 max4(F4 a, F4 b) { return _mm_max_ps(b, a); }
F4 select4(I4 mask, F4 yes, F4 no) {
    return reinterpret_cast<F4>((mask & reinterpret_cast<I4>(yes)) | (~mask & reinterpret_cast<I4>(no)));
}
bool any4(I4 mask) { return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0; }
uint32_t bit_mask(B16 v) { return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v))); }

// Lane masks of four cells from their four bits.
constexpr std::array<std::array<int32_t, 4>, 16> kLaneMasks = [] {
    std::array<std::array<int32_t, 4>, 16> t{};
    for (int m = 0; m < 16; ++m)
        for (int l = 0; l < 4; ++l) t[m][l] = m >> l & 1 ? -1 : 0;
    return t;
}();
I4 lanes_of(uint32_t bits) {
    I4 m;
    std::memcpy(&m, kLaneMasks[bits & 15].data(), sizeof m);
    return m;
}

// The working grids of one call, indexed like the padded grid. About 64 KiB: they live on the stack.
struct Grids {
    alignas(16) uint8_t blocks[kPadCells];
    alignas(16) uint8_t cell_class[kPadCells];
    alignas(16) uint8_t opaque[kPadCells];  // 1 for an opaque cube
    alignas(16) float sky[kPadCells];    // zeroed in opaque cells once lit
    alignas(16) float light[kPadCells];  // only written when something emits nearby
    uint32_t open_row[kLayer];           // per padded row, bit i set for an open cell
    bool lit = false;
};

// Which neighbour section (offset) and which local coordinate a padded index falls in.
struct AxisCell {
    int d;
    int local;
};
constexpr AxisCell axis_cell(int i) { return i == 0 ? AxisCell{-1, 15} : i == kPad - 1 ? AxisCell{1, 0} : AxisCell{0, i - 1}; }

uint8_t section_byte(const DecodedChunk& s, int x, int y, int z) {
    return static_cast<uint8_t>(s.chunk.blocks[chunk_index(x, y, z)]);
}

bool all_air(const uint8_t* bytes16) { return bit_mask(load16(bytes16) == B16{}) == 0xFFFF; }

// Whether the 18 bytes of a padded row are all the same.
bool uniform(const uint8_t* row) {
    const B16 first = B16{} + static_cast<char>(row[0]);
    return bit_mask(load16(row) == first) == 0xFFFF && row[16] == row[0] && row[17] == row[0];
}

// The padded copy, then each cell's class, opacity and the open cells of each row.
void fill_padded(const MeshJob& job, const KindTables& kinds, Grids& g) {
    uint8_t* blocks = g.blocks;
    for (int j = 0; j < kPad; ++j) {
        const AxisCell ay = axis_cell(j);
        for (int k = 0; k < kPad; ++k) {
            const AxisCell az = axis_cell(k);
            uint8_t* row = blocks + pad_index(0, j, k);
            const SharedSection& west = job.neighbours[neighbour_index(-1, ay.d, az.d)];
            const SharedSection& mid = job.neighbours[neighbour_index(0, ay.d, az.d)];
            const SharedSection& east = job.neighbours[neighbour_index(1, ay.d, az.d)];
            row[0] = west ? section_byte(*west, 15, ay.local, az.local) : kAir;
            if (mid) std::memcpy(row + 1, &mid->chunk.blocks[chunk_index(0, ay.local, az.local)], 16);
            else std::memset(row + 1, kAir, 16);
            row[kPad - 1] = east ? section_byte(*east, 0, ay.local, az.local) : kAir;
        }
    }
    for (int c = 0; c < kPadCells; ++c) blocks[c] = blocks[c] < kBlockKinds ? blocks[c] : kAir;
    // Nothing exists above the top row of the world.
    if (job.pos.y == kMaxChunkY) std::memset(blocks + pad_index(0, kPad - 1, 0), kAir, kLayer);

    for (int r = 0; r < kLayer; ++r) {
        const int c0 = r * kRow;
        // Air is class 0: most rows above the ground need no lookups.
        if (all_air(blocks + c0) && blocks[c0 + 16] == kAir && blocks[c0 + 17] == kAir) std::memset(g.cell_class + c0, 0, kRow);
        else if (uniform(blocks + c0)) std::memset(g.cell_class + c0, kinds.cell_class[blocks[c0]], kRow);  // deep stone
        else
            for (int i = 0; i < kRow; i += 6) {
                // Six lookups stored at once (a run of byte stores read back as one vector stalls).
                uint64_t word = 0;
                for (int n = 0; n < 6; ++n) word |= uint64_t{kinds.cell_class[blocks[c0 + i + n]]} << 8 * n;
                std::memcpy(g.cell_class + c0 + i, &word, 6);
            }
    }
    for (int c = 0; c < kPadCells; ++c) g.opaque[c] = g.cell_class[c] & kOpaqueBit;
    for (int r = 0; r < kLayer; ++r) {
        const uint8_t* shut = g.opaque + r * kRow;
        g.open_row[r] = (~bit_mask(load16(shut) != B16{}) & 0xFFFFu) | uint32_t{!shut[16]} << 16 | uint32_t{!shut[17]} << 17;
    }
}

// Multiplies the light `a` of `count` neighbouring columns (local x from x0, local z) by the
// transmittance of section `s` from y 15 down to y_low. Row by row, so that the columns' products
// run side by side; a column at 0 stays at 0, and the walk stops once all are.
void attenuate(float* a, int count, const SharedSection& s, int x0, int z, int y_low, const float* trans) {
    if (!s || s->non_air == 0) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(s->chunk.blocks.data());
    for (int y = 15; y >= y_low; --y) {
        const uint8_t* row = bytes + chunk_index(x0, y, z);
        if (count == 16 && all_air(row)) continue;  // air lets everything through
        bool any = false;
        for (int n = 0; n < count; ++n) {
            a[n] *= trans[row[n]];
            any |= a[n] > 0.0f;
        }
        if (!any) return;
    }
}

// One padded row of floats as five vectors, lanes 18 and 19 zero.
struct RowVectors {
    F4 v[5];
};
RowVectors load_row(const float* row) {
    return {{load4(row), load4(row + 4), load4(row + 8), load4(row + 12), load2(row + 16)}};
}
void store_row(float* row, const RowVectors& r) {
    for (int v = 0; v < 4; ++v) store4(row + 4 * v, r.v[v]);
    store2(row + 16, r.v[4]);
}

// One pass of the sky spread over padded row (j, k), in place: each open cell takes the largest of
// its value and each face neighbour's value less the loss, in i order, so that a cell already sees
// its updated i - 1 neighbour (and the rows before it, updated earlier in the pass). Returns whether
// the row changed. Lanes 18 and 19 are spare: closed, and never written back.
bool spread_row(Grids& g, int j, int k) {
    const int r = j * kPad + k;
    float* row = g.sky + r * kRow;
    const uint32_t open = g.open_row[r];
    const RowVectors cur = load_row(row);
    // Everything but the i - 1 neighbour is read before the row is written: gather it first. Past
    // i = 17 come zeros, which lose to any sky value once lessened.
    // The loss is taken once, from the brightest neighbour: rounding keeps the order of values, so
    // the bits are those of taking it from each.
    F4 brightest[5];
    for (int v = 0; v < 5; ++v) brightest[v] = next_lanes(cur.v[v], v < 4 ? cur.v[v + 1] : F4{});
    const float* around[4] = {k > 0 ? row - kRow : nullptr, k < kPad - 1 ? row + kRow : nullptr,
                              j > 0 ? row - kLayer : nullptr, j < kPad - 1 ? row + kLayer : nullptr};
    for (const float* nb : around)
        if (nb) {
            const RowVectors n = load_row(nb);
            for (int v = 0; v < 5; ++v) brightest[v] = max4(brightest[v], n.v[v]);
        }
    F4 t[5];
    for (int v = 0; v < 5; ++v) t[v] = max4(cur.v[v], brightest[v] - kSpreadLoss);
    // u: the row once each open cell has taken t. When no open cell would gain from its i - 1
    // neighbour in u, the i - 1 chain changes nothing and u is the answer; else walk the chain.
    RowVectors u;
    I4 opened[5];
    for (int v = 0; v < 5; ++v) {
        opened[v] = lanes_of(open >> 4 * v);
        u.v[v] = select4(opened[v], t[v], cur.v[v]);
    }
    bool gains = false, changed = false;
    for (int v = 0; v < 5; ++v) {
        // Before i = 0 stands -1: never a gain.
        const F4 before = previous_lanes(v > 0 ? u.v[v - 1] : F4{-1.0f, -1.0f, -1.0f, -1.0f}, u.v[v]);
        gains |= any4(opened[v] & (before - kSpreadLoss > u.v[v]));
    }
    if (gains) {
        alignas(16) float tt[20], uu[20];
        for (int v = 0; v < 5; ++v) store4(tt + 4 * v, t[v]), store4(uu + 4 * v, u.v[v]);
        for (int i = 1; i < kPad; ++i)
            if (open >> i & 1) uu[i] = std::max(tt[i], uu[i - 1] - kSpreadLoss);
        u = load_row(uu);
    }
    for (int v = 0; v < 5; ++v) changed |= any4(u.v[v] != cur.v[v]);
    if (changed) store_row(row, u);
    return changed;
}

void compute_sky(const MeshJob& job, const float* trans, Grids& g) {
    // The light that enters each padded column at its top: through the levels above (highest first)
    // and the upper neighbour row's y 15 to 1 (its y 0 is the padded grid's top layer).
    const bool top_row = job.pos.y == kMaxChunkY;
    alignas(16) float entering[kLayer];
    std::fill(entering, entering + kLayer, 1.0f);
    struct Span {
        int i0, count, dx, x0;
    };
    static constexpr Span kSpans[3] = {{0, 1, -1, 15}, {1, 16, 0, 0}, {kPad - 1, 1, 1, 0}};
    for (int k = 0; k < kPad; ++k) {
        const AxisCell az = axis_cell(k);
        for (const Span& sp : kSpans) {
            float* a = entering + k * kPad + sp.i0;
            for (auto level = job.above.rbegin(); level != job.above.rend(); ++level)
                attenuate(a, sp.count, (*level)[level_index(sp.dx, az.d)], sp.x0, az.local, 0, trans);
            if (!top_row) attenuate(a, sp.count, job.neighbours[neighbour_index(sp.dx, 1, az.d)], sp.x0, az.local, 1, trans);
        }
    }
    // Down through the padded grid, one layer at a time: a cell holds the light that reaches it.
    for (int j = kPad - 1; j >= 0; --j) {
        float* layer = g.sky + j * kLayer;
        const uint8_t* blocks = g.blocks + j * kLayer;
        std::memcpy(layer, entering, sizeof entering);
        for (int r = 0; r < kPad; ++r) {
            const int c0 = r * kRow;
            // Air changes nothing, and light that is gone stays gone.
            if (all_air(blocks + c0) && blocks[c0 + 16] == kAir && blocks[c0 + 17] == kAir) continue;
            const RowVectors e = load_row(entering + c0);
            if (!any4(reinterpret_cast<I4>((e.v[0] != 0.0f) | (e.v[1] != 0.0f) | (e.v[2] != 0.0f) | (e.v[3] != 0.0f) | (e.v[4] != 0.0f)))) continue;
            for (int i = 0; i < kRow; ++i) entering[c0 + i] *= trans[blocks[c0 + i]];
        }
    }
    // Spread sideways and into overhangs: four in-place passes in j, k, i order over the open cells.
    // A row whose open cells are all at 1 never changes (a spread value is at most 0.84). A row whose
    // inputs (itself and its four neighbour rows) have not changed since it was last worked gives
    // the same result again, so it is skipped too.
    bool dim[kLayer];
    bool any_dim = false;
    for (int r = 0; r < kLayer; ++r) {
        const RowVectors row = load_row(g.sky + r * kRow);
        bool d = false;
        for (int v = 0; v < 5; ++v) d |= any4(lanes_of(g.open_row[r] >> 4 * v) & (row.v[v] < 1.0f));
        dim[r] = d;
        any_dim |= d;
    }
    if (!any_dim) return;
    // changed[r]: the last pass (1 to 4) in which row r changed, 0 when it never did.
    uint8_t changed[kLayer] = {};
    for (int pass = 1; pass <= 4; ++pass)
        for (int j = 0; j < kPad; ++j)
            for (int k = 0; k < kPad; ++k) {
                const int r = j * kPad + k;
                if (!dim[r]) continue;
                if (pass > 1) {
                    // Since row r's turn in the previous pass, it and the rows after it may have
                    // changed in that pass, and the rows before it in this one.
                    bool stale = changed[r] == pass - 1;
                    if (k < kPad - 1) stale |= changed[r + 1] == pass - 1;
                    if (j < kPad - 1) stale |= changed[r + kPad] == pass - 1;
                    if (k > 0) stale |= changed[r - 1] == pass;
                    if (j > 0) stale |= changed[r - kPad] == pass;
                    if (!stale) continue;
                }
                if (spread_row(g, j, k)) changed[r] = static_cast<uint8_t>(pass);
            }
}

// Opaque cells never count in a vertex mean, and every shape other than a cube reads only its own
// open cell: zeroing them keeps the means free of tests.
void zero_opaque(const Grids& g, float* grid) {
    for (int r = 0; r < kLayer; ++r) {
        const uint32_t open = g.open_row[r];
        if (open == 0x3FFFFu) continue;
        float* row = grid + r * kRow;
        RowVectors v = load_row(row);
        for (int n = 0; n < 5; ++n) v.v[n] = select4(lanes_of(open >> 4 * n), v.v[n], F4{});
        store_row(row, v);
    }
}

// Flood fill of block light over the 27 sections; fills `g.light` and sets `g.lit` only when
// something emits nearby.
//
// Each cell ends with the largest (emission - steps) over the emitters that reach it through open
// cells, whatever the order of the fill, so the fill goes level by level from the brightest and
// works each cell once, at its final level. Only the padded cells are read at the end: a cell whose
// level is no more than its distance to them can light none of them, nor can any cell it would
// light, so it is neither seeded nor spread from.
void compute_block_light(const MeshJob& job, const KindTables& kinds, Grids& g) {
    const uint8_t* emission = light_emission_table().data();
    // A grid byte is the level (bits 0-3) with kShut set for an opaque cube: a shut cell compares
    // at least as bright as any spreading level, so it is never lit from outside.
    constexpr uint8_t kShut = 0x80;
    std::vector<uint8_t> grid;
    std::array<std::vector<uint32_t>, 16> by_level;  // cells as x | y << 8 | z << 16
    // Steps from an emission coordinate to the padded cells (15 to 32) along one axis.
    static constexpr std::array<uint8_t, kEmit> kReach = [] {
        std::array<uint8_t, kEmit> t{};
        for (int v = 0; v < kEmit; ++v) t[v] = static_cast<uint8_t>(v < 15 ? 15 - v : v > 32 ? v - 32 : 0);
        return t;
    }();
    auto reach = [](int x, int y, int z) { return kReach[x] + kReach[y] + kReach[z]; };
    for (int s = 0; s < 27; ++s) {
        const SharedSection& sec = job.neighbours[s];
        if (!sec || sec->non_air == 0 || !sec->may_hold_light_sources) continue;
        const auto* bytes = reinterpret_cast<const uint8_t*>(sec->chunk.blocks.data());
        const EmitterRuns runs = find_emitters(bytes);
        if ((runs[0] | runs[1]) == 0) continue;
        if (grid.empty()) {
            // Which cells are shut, from every present section (whatever its count); absent ones are open.
            grid.assign(kEmitCells, 0);
            for (int t = 0; t < 27; ++t) {
                const SharedSection& other = job.neighbours[t];
                if (!other) continue;
                const auto* src = reinterpret_cast<const uint8_t*>(other->chunk.blocks.data());
                const int ox = 16 * (t % 3), oy = 16 * (t / 3 % 3), oz = 16 * (t / 9);
                for (int y = 0; y < 16; ++y)
                    for (int z = 0; z < 16; ++z) {
                        const uint8_t* row = src + chunk_index(0, y, z);
                        if (all_air(row)) continue;
                        uint8_t* dst = grid.data() + emit_index(ox, oy + y, oz + z);
                        for (int x = 0; x < 16; ++x) dst[x] = kinds.cell_class[row[x]] & kOpaqueBit ? kShut : 0;
                    }
            }
        }
        const int ox = 16 * (s % 3), oy = 16 * (s / 3 % 3), oz = 16 * (s / 9);
        for (int w = 0; w < 2; ++w)
            for (uint64_t todo = runs[w]; todo != 0; todo &= todo - 1)
                for (int c = 32 * (64 * w + std::countr_zero(todo)), end = c + 32; c < end; ++c) {
                    const uint8_t e = emission[bytes[c]];
                    if (e == 0) continue;
                    const int x = ox + c % 16, y = oy + c / 256, z = oz + c / 16 % 16;
                    if (e <= reach(x, y, z)) continue;
                    uint8_t& cell = grid[emit_index(x, y, z)];
                    cell = static_cast<uint8_t>((cell & kShut) | e);
                    by_level[e].push_back(static_cast<uint32_t>(x | y << 8 | z << 16));
                }
    }
    if (grid.empty()) return;

    for (int level = 15; level >= 2; --level) {
        const uint8_t next = static_cast<uint8_t>(level - 1);
        std::vector<uint32_t>& dimmer = by_level[next];
        for (const uint32_t p : by_level[level]) {
            const int x = p & 0xFF, y = p >> 8 & 0xFF, z = p >> 16;
            const int at = emit_index(x, y, z);
            if ((grid[at] & 0x0F) != level || level <= reach(x, y, z)) continue;  // since lit brighter, or too far
            // +x, -x, +y, -y, +z, -z, inside the grid: an open neighbour below level - 1 takes it.
            auto light = [&](bool inside, int step, uint32_t q) {
                if (!inside || grid[at + step] >= next) return;
                grid[at + step] = next;
                dimmer.push_back(q);
            };
            light(x < kEmit - 1, 1, p + 1);
            light(x > 0, -1, p - 1);
            light(y < kEmit - 1, kEmit * kEmit, p + (1 << 8));
            light(y > 0, -kEmit * kEmit, p - (1 << 8));
            light(z < kEmit - 1, kEmit, p + (1 << 16));
            light(z > 0, -kEmit, p - (1 << 16));
        }
    }
    for (int j = 0; j < kPad; ++j)
        for (int k = 0; k < kPad; ++k)
            for (int i = 0; i < kPad; ++i)
                g.light[pad_index(i, j, k)] = std::min(1.0f, (grid[emit_index(15 + i, 15 + j, 15 + k)] & 0x0F) / 14.0f);
    g.lit = true;
}

uint32_t light_byte(float v) { return static_cast<uint32_t>(v * 255.0f); }

struct FaceDef {
    int normal[3];
    int tangent1, tangent2;  // the two axes along the face
    int corners[4][3];
};
constexpr FaceDef kFaces[6] = {
    {{1, 0, 0}, 1, 2, {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
    {{-1, 0, 0}, 1, 2, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {{0, 1, 0}, 0, 2, {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}},
    {{0, -1, 0}, 0, 2, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{0, 0, 1}, 0, 1, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 0, -1}, 0, 1, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
};
constexpr int kStride[3] = {1, kLayer, kRow};  // padded index step along x, y, z
constexpr float kQuadUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

constexpr int face_step(const FaceDef& f) {
    return f.normal[0] * kStride[0] + f.normal[1] * kStride[1] + f.normal[2] * kStride[2];
}

// Per face and vertex, the padded-index steps from N (the cell across the face) to side1, side2 and
// the corner. The light means add N, side1, side2 and the corner in this order.
struct VertexSamples {
    int side1, side2, corner;
};
constexpr std::array<std::array<VertexSamples, 4>, 6> kSamples = [] {
    std::array<std::array<VertexSamples, 4>, 6> t{};
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v) {
            const FaceDef& face = kFaces[f];
            const int s1 = (face.corners[v][face.tangent1] ? 1 : -1) * kStride[face.tangent1];
            const int s2 = (face.corners[v][face.tangent2] ? 1 : -1) * kStride[face.tangent2];
            t[f][v] = {s1, s2, s1 + s2};
        }
    return t;
}();

// The eight cells around N in the face's plane, in an order shared by all faces: bit e (0-3) is the
// side shared by vertices e and e + 1, bit 4 + v the corner of vertex v. Vertex v's sides are thus
// bits v - 1 and v, whatever the face: occlusion, sample counts and the split need one table.
constexpr std::array<std::array<int, 8>, 6> kRing = [] {
    std::array<std::array<int, 8>, 6> t{};
    for (int f = 0; f < 6; ++f)
        for (int e = 0; e < 4; ++e) {
            const VertexSamples a = kSamples[f][e], b = kSamples[f][(e + 1) % 4];
            if (a.side1 == b.side1 || a.side1 == b.side2) t[f][e] = a.side1;
            else if (a.side2 == b.side1 || a.side2 == b.side2) t[f][e] = a.side2;
            else throw "face vertices are not in order around the quad";
            t[f][4 + e] = a.corner;
        }
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v) {
            const int before = t[f][(v + 3) % 4], after = t[f][v];
            const VertexSamples s = kSamples[f][v];
            if (!((s.side1 == before && s.side2 == after) || (s.side1 == after && s.side2 == before)))
                throw "ring does not match the vertex samples";
        }
    return t;
}();

// By the opaque cubes of the ring: per vertex, the occlusion byte in place (bits 8-15) and the number
// of open samples (N, never opaque when its face is drawn, and the open ones of its ring), and
// whether the quad is split along 1-3. Dividing by 1, 2 or 4 is multiplying by its inverse exactly,
// so only a quad with a count of 3 (`thirds`) needs the slow division.
struct RingShade {
    alignas(16) int32_t occlusion[4];
    alignas(16) float open_count[4];
    alignas(16) float inverse_count[4];
    bool split_13, thirds;
};
constexpr std::array<RingShade, 256> kRingShade = [] {
    constexpr int kOcclusionByte[4] = {107, 158, 209, 255};  // trunc(255 x 0.42, 0.62, 0.82, 1.0)
    std::array<RingShade, 256> t{};
    for (int m = 0; m < 256; ++m) {
        int level[4];
        for (int v = 0; v < 4; ++v) {
            const int side_a = m >> ((v + 3) % 4) & 1, side_b = m >> v & 1, corner = m >> (4 + v) & 1;
            const int shut = side_a + side_b + corner;
            level[v] = side_a && side_b ? 0 : 3 - shut;
            t[m].occlusion[v] = kOcclusionByte[level[v]] << 8;
            t[m].open_count[v] = static_cast<float>(4 - shut);
            t[m].inverse_count[v] = 1.0f / static_cast<float>(4 - shut);
            t[m].thirds |= shut == 1;
        }
        t[m].split_13 = level[0] + level[2] < level[1] + level[3];
    }
    return t;
}();

// Writes quads into storage sized beforehand.
struct QuadWriter {
    TerrainVertex* vertex;
    uint32_t* index;
    uint32_t base = 0;

    explicit QuadWriter(MeshData& m) : vertex(m.vertices.data()), index(m.indices.data()) {}
    // The two triangles from the quad's first vertex: (0, 1, 2), (0, 2, 3), or split along 1-3,
    // (1, 2, 3), (1, 3, 0); the back faces add (0, 2, 1), (0, 3, 2). Six indices as one vector of four
    // and one of two.
    void add_indices(bool split_13, bool double_sided) {
        alignas(16) static constexpr int32_t kTriangles[3][8] = {
            {0, 1, 2, 0, 2, 3}, {1, 2, 3, 1, 3, 0}, {0, 2, 1, 0, 3, 2}};
        const I4 b = I4{} + static_cast<int32_t>(base);
        auto put = [&](const int32_t* t) {
            I4 first, last;
            std::memcpy(&first, t, sizeof first);
            std::memcpy(&last, t + 4, sizeof last);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index), reinterpret_cast<__m128i>(first + b));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(index + 4), reinterpret_cast<__m128i>(last + b));
            index += 6;
        };
        put(kTriangles[split_13]);
        if (double_sided) put(kTriangles[2]);
        base += 4;
    }
    void add(const TerrainVertex (&v)[4], bool split_13, bool double_sided) {
        std::memcpy(vertex, v, sizeof v);
        vertex += 4;
        add_indices(split_13, double_sided);
    }
};

struct Corner {
    float x, y, z;
};

struct CellContext {
    float X, Y, Z;  // world corner of the cell
    int c;          // padded index
    uint8_t block;
};

uint32_t block_light_byte(const Grids& g, int c) { return g.lit ? light_byte(g.light[c]) : 0; }

void mesh_torch(QuadWriter& w, const CellContext& cell, const Grids& g, uint32_t tile) {
    const uint32_t sky_b = light_byte(std::max(g.sky[cell.c], 0.5f));
    for (int f : {0, 1, 2, 4, 5}) {
        const float v = f == 2 ? 0.5f : 1.0f;
        const float uv[4][2] = {{0.4375f, v}, {0.5625f, v}, {0.5625f, 0.375f}, {0.4375f, 0.375f}};
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n) {
            const int* o = kFaces[f].corners[n];
            q[n] = {{cell.X + (o[0] ? 0.5625f : 0.4375f), cell.Y + (o[1] ? 0.625f : 0.0f), cell.Z + (o[2] ? 0.5625f : 0.4375f)},
                    {uv[n][0], uv[n][1]},
                    tile,
                    pack_light(sky_b, 255, static_cast<uint32_t>(f), kFlagEmissive, 0)};
        }
        w.add(q, false, false);
    }
    static constexpr Corner kFlames[2][4] = {
        {{0.4375f, 0.625f, 0.5f}, {0.5625f, 0.625f, 0.5f}, {0.5625f, 0.8125f, 0.5f}, {0.4375f, 0.8125f, 0.5f}},
        {{0.5f, 0.625f, 0.5625f}, {0.5f, 0.625f, 0.4375f}, {0.5f, 0.8125f, 0.4375f}, {0.5f, 0.8125f, 0.5625f}},
    };
    static constexpr float kFlameUv[4][2] = {{0.4375f, 0.375f}, {0.5625f, 0.375f}, {0.5625f, 0.1875f}, {0.4375f, 0.1875f}};
    const uint32_t flame_light = pack_light(255, 255, 4, kFlagEmissive, 0);
    for (const auto& flame : kFlames) {
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n)
            q[n] = {{cell.X + flame[n].x, cell.Y + flame[n].y, cell.Z + flame[n].z}, {kFlameUv[n][0], kFlameUv[n][1]}, tile, flame_light};
        w.add(q, false, true);
    }
}

void mesh_cross(QuadWriter& w, const CellContext& cell, const Grids& g, uint32_t tile, bool sway) {
    static constexpr Corner kPlanes[2][4] = {
        {{0.15f, 0, 0.15f}, {0.85f, 0, 0.85f}, {0.85f, 1, 0.85f}, {0.15f, 1, 0.15f}},
        {{0.15f, 0, 0.85f}, {0.85f, 0, 0.15f}, {0.85f, 1, 0.15f}, {0.15f, 1, 0.85f}},
    };
    const uint32_t sky_b = light_byte(g.sky[cell.c]), block_b = block_light_byte(g, cell.c);
    for (const auto& plane : kPlanes) {
        TerrainVertex q[4];
        for (int n = 0; n < 4; ++n) {
            const uint32_t flags = sway && n >= 2 ? kFlagSway : 0;
            q[n] = {{cell.X + plane[n].x, cell.Y + plane[n].y, cell.Z + plane[n].z},
                    {kQuadUv[n][0], kQuadUv[n][1]},
                    tile,
                    pack_light(sky_b, 255, 2, flags, block_b)};
        }
        w.add(q, false, true);
    }
}

void mesh_open_door(QuadWriter& w, const CellContext& cell, const Grids& g, uint32_t tile) {
    static constexpr Corner kPanel[4] = {{0.06f, 0, 0}, {0.06f, 0, 1}, {0.06f, 1, 1}, {0.06f, 1, 0}};
    const uint32_t word = pack_light(light_byte(g.sky[cell.c]), 255, 0, 0, block_light_byte(g, cell.c));
    TerrainVertex q[4];
    for (int n = 0; n < 4; ++n)
        q[n] = {{cell.X + kPanel[n].x, cell.Y + kPanel[n].y, cell.Z + kPanel[n].z}, {kQuadUv[n][0], kQuadUv[n][1]}, tile, word};
    w.add(q, false, true);
}

// Per vertex of face F, the sum N + side1 + side2 + corner of grid `v`, added in that order (another
// order can round differently).
template <int F>
[[gnu::always_inline]] inline F4 vertex_sums(const float* v, int n) {
    constexpr auto s = kSamples[F];
    const F4 mid = {v[n], v[n], v[n], v[n]};
    const F4 side1 = {v[n + s[0].side1], v[n + s[1].side1], v[n + s[2].side1], v[n + s[3].side1]};
    const F4 side2 = {v[n + s[0].side2], v[n + s[1].side2], v[n + s[2].side2], v[n + s[3].side2]};
    const F4 corner = {v[n + s[0].corner], v[n + s[1].corner], v[n + s[2].corner], v[n + s[3].corner]};
    return ((mid + side1) + side2) + corner;
}

// The bytes trunc(mean x 255) of the four vertex means; an opaque sample adds 0 to its sum. The
// count is 1 to 4 (N is open when its face is drawn), and dividing by 1, 2 or 4 is exact.
I4 mean_bytes(F4 sums, const RingShade& shade) {
    F4 mean;
    if (shade.thirds) {
        F4 count;
        std::memcpy(&count, shade.open_count, sizeof count);
        mean = sums / count;
    } else {
        F4 inverse;
        std::memcpy(&inverse, shade.inverse_count, sizeof inverse);
        mean = sums * inverse;
    }
    return __builtin_convertvector(mean * 255.0f, I4);
}

// One face of a cube: smooth light and occlusion from the cells around N, the four vertices and
// their triangles. The four vertices are worked side by side.
template <int F, bool kLit>
void mesh_face(QuadWriter& w, const CellContext& cell, const Grids& g, float top, uint32_t tile, uint32_t flag_bits) {
    constexpr int kStep = face_step(kFaces[F]);
    constexpr auto ring = kRing[F];
    const int n = cell.c + kStep;
    const uint8_t* o = g.opaque + n;
    const unsigned mask = o[ring[0]] | o[ring[1]] << 1 | o[ring[2]] << 2 | o[ring[3]] << 3 | o[ring[4]] << 4 |
                          o[ring[5]] << 5 | o[ring[6]] << 6 | o[ring[7]] << 7;
    const RingShade& shade = kRingShade[mask];
    I4 word;
    std::memcpy(&word, shade.occlusion, sizeof word);
    word |= static_cast<int32_t>(pack_light(0, 0, F, flag_bits, 0));
    word |= mean_bytes(vertex_sums<F>(g.sky, n), shade);
    if constexpr (kLit) word |= mean_bytes(vertex_sums<F>(g.light, n), shade) << 24;
    const float x1 = cell.X + 1.0f, z1 = cell.Z + 1.0f;
    TerrainVertex* out = w.vertex;
    for (int v = 0; v < 4; ++v) {
        const int* corner = kFaces[F].corners[v];
        out[v] = {{corner[0] ? x1 : cell.X, corner[1] ? top : cell.Y, corner[2] ? z1 : cell.Z},
                  {kQuadUv[v][0], kQuadUv[v][1]},
                  tile,
                  static_cast<uint32_t>(word[v])};
    }
    w.vertex += 4;
    w.add_indices(shade.split_13, false);
}

template <bool kLit>
void mesh_cube(QuadWriter& w, const CellContext& cell, const Grids& g, const KindTables& kinds, unsigned faces) {
    const uint8_t b = cell.block;
    const float top = b == kWater && g.blocks[cell.c + kLayer] != kWater ? cell.Y + 1.0f - 0.12f : cell.Y + 1.0f;
    const uint32_t flags = kinds.cube_flags[b];
    const auto& tiles = kinds.tiles[b];
    if (faces & 1) mesh_face<0, kLit>(w, cell, g, top, tiles[0], flags);
    if (faces & 2) mesh_face<1, kLit>(w, cell, g, top, tiles[1], flags);
    if (faces & 4) mesh_face<2, kLit>(w, cell, g, top, tiles[2], flags);
    if (faces & 8) mesh_face<3, kLit>(w, cell, g, top, tiles[3], flags);
    if (faces & 16) mesh_face<4, kLit>(w, cell, g, top, tiles[4], flags);
    if (faces & 32) mesh_face<5, kLit>(w, cell, g, top, tiles[5], flags);
}

// What one row of 16 section cells (fixed y and z) draws: per cell its visible cube faces (bit f
// for face f), and bit masks (bit x for the cell at x) of the cells drawn, of the small shapes and
// of water; with the number of cube faces it shows, all and water.
struct RowFaces {
    alignas(16) uint8_t faces[16];
    uint16_t drawn, shapes, water;
    uint16_t face_count, water_face_count;
};

// Sum of the 16 byte lanes.
int lane_sum(B16 v) {
    const __m128i s = _mm_sad_epu8(reinterpret_cast<__m128i>(v), _mm_setzero_si128());
    return _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4);
}

// A face shows unless the cell across it is an opaque cube, or is the same kind for water and glass.
// The row's 16 cells are tested at once.
void row_faces(const Grids& g, int c0, RowFaces& m) {
    const B16 zero{};
    const B16 cls = load16(g.cell_class + c0);
    if (bit_mask(cls == zero) == 0xFFFF) {
        m = RowFaces{};
        return;
    }
    const B16 blocks = load16(g.blocks + c0);
    const B16 cube = (cls & kCubeBit) != zero, self_cull = (cls & kSelfCullBit) != zero;
    const B16 water = (cls & kWaterBit) != zero;
    B16 faces{}, count{};
    for (int f = 0; f < 6; ++f) {
        const int n = c0 + face_step(kFaces[f]);
        const B16 hidden = ((load16(g.cell_class + n) & kOpaqueBit) != zero) | (self_cull & (load16(g.blocks + n) == blocks));
        const B16 shown = (cube & ~hidden) & 1;
        faces |= shown << f;
        count += shown;
    }
    std::memcpy(m.faces, &faces, sizeof faces);
    m.shapes = static_cast<uint16_t>(bit_mask((cls & kShapeBit) != zero));
    m.water = static_cast<uint16_t>(bit_mask(water));
    m.drawn = static_cast<uint16_t>(bit_mask(faces != zero) | m.shapes);
    m.face_count = static_cast<uint16_t>(lane_sum(count));
    m.water_face_count = static_cast<uint16_t>(lane_sum(count & water));
}

template <bool kLit>
void emit(const MeshJob& job, const Grids& g, const KindTables& kinds, const RowFaces* rows, QuadWriter& solid,
          QuadWriter& water) {
    // Positions come from the network: scale them in 64 bits.
    const int64_t base_x = int64_t{job.pos.x} * 16, base_y = int64_t{job.pos.y} * 16, base_z = int64_t{job.pos.z} * 16;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z) {
            const RowFaces& m = rows[y * 16 + z];
            const int c0 = pad_index(1, y + 1, z + 1);
            for (unsigned todo = m.drawn; todo != 0; todo &= todo - 1) {
                const int x = std::countr_zero(todo);
                const int c = c0 + x;
                const uint8_t b = g.blocks[c];
                const CellContext cell{static_cast<float>(base_x + x), static_cast<float>(base_y + y),
                                       static_cast<float>(base_z + z), c, b};
                switch (kinds.draw[b]) {
                    case Draw::Torch: mesh_torch(solid, cell, g, kinds.tiles[b][2]); break;
                    case Draw::Cross: mesh_cross(solid, cell, g, kinds.tiles[b][2], kinds.sway[b]); break;
                    case Draw::DoorOpen: mesh_open_door(solid, cell, g, kinds.tiles[b][4]); break;
                    case Draw::Cube: mesh_cube<kLit>(m.water >> x & 1 ? water : solid, cell, g, kinds, m.faces[x]); break;
                    case Draw::Nothing: break;
                }
            }
        }
}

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
    const float* trans = int64_t{job.pos.x} * 16 < -30499 ? kinds.reef_transmittance.data() : kinds.transmittance.data();

    Grids g;
    fill_padded(job, kinds, g);
    compute_sky(job, trans, g);
    compute_block_light(job, kinds, g);
    zero_opaque(g, g.sky);
    if (g.lit) zero_opaque(g, g.light);

    // First what is drawn and how much, so that each mesh is allocated once.
    RowFaces rows[256];
    size_t quads[2] = {0, 0}, indices[2] = {0, 0};  // opaque, water
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z) {
            const int c0 = pad_index(1, y + 1, z + 1);
            RowFaces& m = rows[y * 16 + z];
            row_faces(g, c0, m);
            quads[0] += m.face_count - m.water_face_count;
            quads[1] += m.water_face_count;
            for (unsigned s = m.shapes; s != 0; s &= s - 1) switch (kinds.draw[g.blocks[c0 + std::countr_zero(s)]]) {
                    case Draw::Torch: quads[0] += 7, indices[0] += 5 * 6 + 2 * 12 - 7 * 6; break;
                    case Draw::Cross: quads[0] += 2, indices[0] += 2 * 12 - 2 * 6; break;
                    case Draw::DoorOpen: quads[0] += 1, indices[0] += 12 - 6; break;
                    default: break;
                }
        }
    indices[0] += 6 * quads[0];
    indices[1] += 6 * quads[1];

    SectionMeshes out;
    out.opaque.vertices.resize(4 * quads[0]);
    out.opaque.indices.resize(indices[0]);
    out.water.vertices.resize(4 * quads[1]);
    out.water.indices.resize(indices[1]);
    QuadWriter solid(out.opaque), water(out.water);
    if (g.lit) emit<true>(job, g, kinds, rows, solid, water);
    else emit<false>(job, g, kinds, rows, solid, water);
    return out;
}

}  // namespace quervel
