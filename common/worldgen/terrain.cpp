// Continents, ridges and climate give each column its height and biome; depth gives its layers.
#include "common/worldgen/terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/util/numeric.h"
#include "common/worldgen/cave_rows.h"
#include "common/util/vector_isa.h"

QUERVEL_VECTOR_KERNELS_NO_ABI_WARNING

namespace quervel {

namespace {

constexpr double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

// Rounds halves away from zero, then saturates to i32.
inline int32_t round_i32(double v) { return saturating_cast<int32_t>(std::round(v)); }

Biome choose_biome(int32_t h, double t, double m, double w) {
    if (w > 0.5 && h > 34) return Biome::Badlands;
    if (h <= 30) return Biome::Ocean;
    if (t > -0.3 && h <= 33) return Biome::Beach;
    if (h > 70) return Biome::Mountains;
    if (t > 0.25 && m < 0.05) return Biome::Desert;
    if (t < -0.25) return Biome::SnowyForest;
    if (m > 0.3 && h < 38) return Biome::Swamp;
    if (m > 0) return t > 0.12 ? Biome::AutumnForest : Biome::Forest;
    return Biome::Plains;
}

// Ores come in 2 x 2 x 2 clusters; about a third of the cells stay plain stone whatever the cluster.
// The cluster draw is v = unit(block_hash(x >> 1, y >> 1, z >> 1, 0xe5)) and the cell's own draw
// unit(block_hash(x, y, z, 0xe6)); the cell's draw matters only where the cluster holds an ore.
Block ore_of_cluster(int32_t y, double v) {
    if (y <= -17 && v < 0.0012) return Block::MoonstoneOre;
    if (y < 0 && v < 0.0037) return Block::GoldOre;
    if (y <= 39 && v < 0.01) return Block::IronOre;
    if (v < 0.022) return Block::CoalOre;
    return Block::Stone;
}

template <typename CellHash>
Block stone_or_ore(int32_t y, double cluster, CellHash&& cell_hash) {
    const Block ore = ore_of_cluster(y, cluster);
    if (ore == Block::Stone || unit(cell_hash()) > 0.66) return Block::Stone;
    return ore;
}

// The lattice positions of the three cave noises at one block.
struct CaveAxes {
    const NoiseAxis &tx, &ty, &tz;  // tunnels: x/48, y/32, z/48
    const NoiseAxis &cx, &cy, &cz;  // chambers: x/70, y/40, z/70
};

bool is_cave(const WorldGen& gen, int32_t y, const CaveAxes& a) {
    const double p = perlin3(gen.overworld[5], a.tx, a.ty, a.tz);
    // p * p at or above the limit keeps p² + q² there too: q is not needed.
    if (p * p < 0.0045) {
        const double q = perlin3(gen.overworld[6], a.tx, a.ty, a.tz);
        if (p * p + q * q < 0.0045) return true;
    }
    const double k = perlin3(gen.overworld[7], a.cx, a.cy, a.cz);
    return k > 0.42 - std::min(0.25, std::max(0.0, (32 - static_cast<double>(y)) / 80));
}

// The biome's surface layers; Air here means "no layer: stone or ore".
Block surface_layer(const WorldGen& gen, int32_t x, int32_t y, int32_t z, int32_t height, Biome biome,
                    int64_t d) {
    switch (biome) {
        case Biome::Ocean:
            if (d <= 2) {
                if (unit(hash2(gen.seed ^ 0xc1a, x >> 2, z >> 2)) < 0.2) return Block::Clay;
                return height < 24 ? Block::Gravel : Block::Sand;
            }
            return d == 3 ? Block::Dirt : Block::Air;
        case Biome::Beach: return d <= 3 ? Block::Sand : Block::Air;
        case Biome::Desert:
            if (d <= 3) return Block::Sand;
            return d <= 7 ? Block::Sandstone : Block::Air;
        case Biome::SnowyForest:
            if (d == 0) return Block::SnowGrass;
            return d <= 3 ? Block::Dirt : Block::Air;
        case Biome::Mountains:
            if (d == 0) {
                if (y > 102) return Block::Snow;
                if (y < 85) return Block::Grass;
                return Block::Air;
            }
            return d <= 3 ? Block::Dirt : Block::Air;
        case Biome::Swamp:
            if (d <= 2) return Block::Mud;
            return d == 3 ? Block::Dirt : Block::Air;
        case Biome::Badlands:
            if (d <= 40) return floor_mod(y, 7) == 0 ? Block::Sandstone : Block::RedRock;
            return Block::Air;
        case Biome::Plains:
        case Biome::Forest:
        case Biome::AutumnForest:
            if (d == 0) return height < 32 ? Block::Dirt : Block::Grass;
            return d <= 3 ? Block::Dirt : Block::Air;
    }
    return Block::Air;
}

// Everything but the cave noise and the stone hashes, which the caller gives (for one block, or
// with a section's shared work).
template <typename CaveTest, typename Stone>
Block overworld_block_with(const WorldGen& gen, int32_t x, int32_t y, int32_t z, int32_t height, Biome biome,
                           CaveTest&& cave, Stone&& stone) {
    if (y == -48) return Block::Bedrock;
    if (y >= -47 && y <= -45 && 0.5 / (y + 48) > unit(block_hash(gen, x, y, z, 0xbed))) return Block::Bedrock;
    if (y > height) return y <= kSeaLevel ? Block::Water : Block::Air;
    const int64_t d = int64_t{height} - y;
    // Low columns keep a solid floor of at least 6 blocks under the sea.
    if (y >= -43 && (height >= 35 || d >= 6) && cave()) return Block::Air;
    // No biome has layers deeper than 40 blocks.
    const Block layer = d <= 40 ? surface_layer(gen, x, y, z, height, biome, d) : Block::Air;
    return layer != Block::Air ? layer : stone();
}

TerrainColumn column_from_noise(double c, double d, double r, double t, double m) {
    const double base = 10 * d + (36 + 26 * c);
    const double mask = std::min(1.0, std::max(0.0, 0.1 + c) * 1.6);
    const double peak = std::max(0.0, (1 - 2 * std::abs(r)) - 0.35);
    int32_t h = round_i32(peak * mask * 120 + base);

    const double w = clamp01(8 * (t - 0.25)) * clamp01(8 * (-0.12 - m));
    // The badlands rise in steps of 5 blocks.
    if (w > 0 && h >= 35 && h <= 70) h = h + 5 * round_i32((d + 0.6) * 34 * w / 5);

    return {h, choose_biome(h, t, m, w)};
}

// Octave counts of the continent, detail, ridge, temperature and moisture noises (tables T0..T4).
constexpr std::array<int, 5> kOctaves{4, 5, 4, 3, 3};

// The noise inputs of one axis before octave scaling, for T0..T4.
std::array<double, 5> x_inputs(double X) { return {X / 700, X / 160, X / 320, 300 + X / 900, X / 700}; }
std::array<double, 5> z_inputs(double Z) { return {Z / 700, Z / 160, Z / 320, Z / 900, Z / 700 - 500}; }

// Lattice positions along one axis for every noise and octave: [table][octave].
using OctaveAxes = std::array<std::array<NoiseAxis, 5>, 5>;

OctaveAxes octave_axes(const std::array<double, 5>& inputs) {
    OctaveAxes out{};
    for (int n = 0; n < 5; ++n)
        for (int k = 0; k < kOctaves[n]; ++k) out[n][k] = noise_axis(inputs[n] * octave_scale(k));
    return out;
}

TerrainColumn column_from_axes(const WorldGen& gen, const OctaveAxes& ax, const OctaveAxes& az) {
    std::array<double, 5> v{};
    for (int n = 0; n < 5; ++n)
        v[n] = fractal_sum(kOctaves[n], [&](int k) { return perlin2(gen.overworld[n], ax[n][k], az[n][k]); });
    return column_from_noise(v[0], v[1], v[2], v[3], v[4]);
}

// The columns of a section side by side, W at a time (as wide as the vector unit): perlin2's
// operations in perlin2's order on each lane, so the bits are those of one column at a time.
template <int W>
struct Wide {
    typedef double Lanes __attribute__((vector_size(8 * W)));
    typedef uint64_t Bits __attribute__((vector_size(8 * W)));

    [[gnu::always_inline]] static Lanes load(const double* p) {
        Lanes r;
        std::memcpy(&r, p, sizeof r);
        return r;
    }
    [[gnu::always_inline]] static Bits load(const uint64_t* p) {
        Bits r;
        std::memcpy(&r, p, sizeof r);
        return r;
    }
    [[gnu::always_inline]] static Bits pick(Bits mask, Bits yes, Bits no) { return (yes & mask) | (no & ~mask); }

    // grad2 of the hashes h at (a, b): the first term (±a, or ±b for h 6 and 7), plus ±b below h 4.
    [[gnu::always_inline]] static Lanes grad2(Bits h, Lanes a, double b) {
        h &= 7;
        const Lanes bb = Lanes{} + b;
        const Bits first = pick((Bits)(h < 6), (Bits)a, (Bits)bb) ^ ((h & 1) << 63);
        const Bits second = (Bits)bb ^ ((h & 2) << 62);
        const Lanes sum = (Lanes)first + (Lanes)second;
        return (Lanes)pick((Bits)(h < 4), (Bits)sum, first);
    }
};

// One table and octave along the section's x: the lattice of each column and P[X], P[X + 1]. The
// columns fall into runs that share a cell (at most 3 runs at every terrain scale); run r > 0 is
// marked in in_run[r - 1], so that a row's hashes are looked up once per run.
struct OctaveLanes {
    alignas(64) double frac[16], frac_less_one[16], fade[16];
    alignas(64) uint64_t in_run[2][16];
    int px[16], px1[16];
    int runs = 0;  // 0: more than 3 runs, hashes looked up per column
    int run_px[3], run_px1[3];
};

void mark_runs(OctaveLanes& o, const std::array<int, 16>& cells) {
    int runs = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 0 || cells[i] != cells[i - 1]) {
            if (++runs > 3) {
                o.runs = 0;
                return;
            }
            o.run_px[runs - 1] = o.px[i], o.run_px1[runs - 1] = o.px1[i];
        }
        for (int r = 1; r < 3; ++r) o.in_run[r - 1][i] = runs - 1 == r ? ~0ull : 0;
    }
    o.runs = runs;
}

// perlin2 at the columns first .. first + W - 1 of a row.
template <int W>
[[gnu::always_inline]] inline typename Wide<W>::Lanes perlin2_lanes(const PermTable& P, const OctaveLanes& x,
                                                                    int first, const NoiseAxis& az) {
    using V = Wide<W>;
    using Bits = typename V::Bits;
    using Lanes = typename V::Lanes;
    const int Y = az.cell, Y1 = (Y + 1) & 255;
    Bits h00, h10, h01, h11;
    if (x.runs > 0) {
        h00 = Bits{} + P[x.run_px[0] + Y], h10 = Bits{} + P[x.run_px1[0] + Y];
        h01 = Bits{} + P[x.run_px[0] + Y1], h11 = Bits{} + P[x.run_px1[0] + Y1];
        for (int r = 1; r < x.runs; ++r) {
            const Bits in = V::load(x.in_run[r - 1] + first);
            h00 = V::pick(in, Bits{} + P[x.run_px[r] + Y], h00);
            h10 = V::pick(in, Bits{} + P[x.run_px1[r] + Y], h10);
            h01 = V::pick(in, Bits{} + P[x.run_px[r] + Y1], h01);
            h11 = V::pick(in, Bits{} + P[x.run_px1[r] + Y1], h11);
        }
    } else {
        alignas(64) uint64_t g00[W], g10[W], g01[W], g11[W];
        for (int i = 0; i < W; ++i) {
            g00[i] = P[x.px[first + i] + Y], g10[i] = P[x.px1[first + i] + Y];
            g01[i] = P[x.px[first + i] + Y1], g11[i] = P[x.px1[first + i] + Y1];
        }
        h00 = V::load(g00), h10 = V::load(g10), h01 = V::load(g01), h11 = V::load(g11);
    }
    const Lanes u = V::load(x.frac + first), u1 = V::load(x.frac_less_one + first);
    const Lanes su = V::load(x.fade + first);
    const double v = az.frac, sv = az.fade;
    const Lanes g00 = V::grad2(h00, u, v), g10 = V::grad2(h10, u1, v);
    const Lanes g01 = V::grad2(h01, u, v - 1), g11 = V::grad2(h11, u1, v - 1);
    const Lanes lower = g00 + (g10 - g00) * su;
    const Lanes upper = g01 + (g11 - g01) * su;
    return (lower + (upper - lower) * sv) * 1.4;
}

// The five noises of every column: [table][z * 16 + x].
using SectionNoise = std::array<std::array<double, 256>, 5>;

template <int W>
[[gnu::always_inline]] inline void section_noise_body(const WorldGen& gen, const std::array<OctaveLanes, 19>& xs,
                                                      const std::array<OctaveAxes, 16>& az, SectionNoise& out) {
    for (int lz = 0; lz < 16; ++lz)
        for (int first = 0; first < 16; first += W) {
            int octave = 0;
            for (int n = 0; n < 5; ++n) {
                typename Wide<W>::Lanes sum{};
                double weight = 1, total = 0;
                for (int k = 0; k < kOctaves[n]; ++k, ++octave) {
                    sum += weight * perlin2_lanes<W>(gen.overworld[n], xs[octave], first, az[lz][n][k]);
                    total += weight;
                    weight *= 0.5;
                }
                const auto v = sum / total;
                std::memcpy(out[n].data() + lz * 16 + first, &v, sizeof v);
            }
        }
}

void section_noise_portable(const WorldGen& gen, const std::array<OctaveLanes, 19>& xs,
                            const std::array<OctaveAxes, 16>& az, SectionNoise& out) {
    section_noise_body<2>(gen, xs, az, out);
}
[[gnu::target("avx2")]] void section_noise_avx2(const WorldGen& gen, const std::array<OctaveLanes, 19>& xs,
                                                const std::array<OctaveAxes, 16>& az, SectionNoise& out) {
    section_noise_body<4>(gen, xs, az, out);
}
[[gnu::target("avx512f")]] void section_noise_avx512(const WorldGen& gen, const std::array<OctaveLanes, 19>& xs,
                                                     const std::array<OctaveAxes, 16>& az, SectionNoise& out) {
    section_noise_body<8>(gen, xs, az, out);
}

}  // namespace

TerrainColumn terrain_column(const WorldGen& gen, int32_t x, int32_t z) {
    return column_from_axes(gen, octave_axes(x_inputs(x)), octave_axes(z_inputs(z)));
}

SectionColumns terrain_columns(const WorldGen& gen, int32_t x0, int32_t z0) {
    std::array<OctaveLanes, 19> xs;
    std::array<std::array<int, 16>, 19> x_cells;
    std::array<OctaveAxes, 16> az;
    for (int i = 0; i < 16; ++i) {
        const OctaveAxes ax = octave_axes(x_inputs(wrap_add(x0, i)));
        az[i] = octave_axes(z_inputs(wrap_add(z0, i)));
        int octave = 0;
        for (int n = 0; n < 5; ++n)
            for (int k = 0; k < kOctaves[n]; ++k, ++octave) {
                const PermTable& P = gen.overworld[n];
                OctaveLanes& o = xs[octave];
                const NoiseAxis& a = ax[n][k];
                o.frac[i] = a.frac, o.frac_less_one[i] = a.frac - 1, o.fade[i] = a.fade;
                o.px[i] = P[a.cell], o.px1[i] = P[(a.cell + 1) & 255];
                x_cells[octave][i] = a.cell;
            }
    }
    for (int octave = 0; octave < 19; ++octave) mark_runs(xs[octave], x_cells[octave]);
    SectionNoise noise;
    switch (current_vector_isa()) {
        case VectorIsa::Avx512: section_noise_avx512(gen, xs, az, noise); break;
        case VectorIsa::Avx2: section_noise_avx2(gen, xs, az, noise); break;
        case VectorIsa::Portable: section_noise_portable(gen, xs, az, noise); break;
    }
    SectionColumns out;
    for (int i = 0; i < 256; ++i)
        out[i] = column_from_noise(noise[0][i], noise[1][i], noise[2][i], noise[3][i], noise[4][i]);
    return out;
}

Block overworld_block(const WorldGen& gen, int32_t x, int32_t y, int32_t z, int32_t height, Biome biome) {
    return overworld_block_with(gen, x, y, z, height, biome, [&] {
        const double X = x, Y = y, Z = z;
        const NoiseAxis tx = noise_axis(X / 48), ty = noise_axis(Y / 32), tz = noise_axis(Z / 48);
        const NoiseAxis cx = noise_axis(X / 70), cy = noise_axis(Y / 40), cz = noise_axis(Z / 70);
        return is_cave(gen, y, {tx, ty, tz, cx, cy, cz});
    }, [&] {
        return stone_or_ore(y, unit(block_hash(gen, x >> 1, y >> 1, z >> 1, 0xe5)),
                            [&] { return block_hash(gen, x, y, z, 0xe6); });
    });
}

void fill_overworld(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0, const SectionColumns& columns,
                    Chunk& chunk, uint16_t& count) {
    const CaveField caves = cave_field(gen, x0, y0, z0);
    // block_hash(x, y, z, salt) = splitmix(column part ^ row part): each part is computed once.
    constexpr uint64_t kRowFactor = 0x2545f4914f6cdd1dull;
    std::array<uint64_t, 16> stone_rows;
    for (int ly = 0; ly < 16; ++ly)
        stone_rows[ly] = static_cast<uint64_t>(static_cast<uint32_t>(wrap_add(y0, ly))) * kRowFactor;
    // The ore clusters' draws, each shared by 8 cells: [z][y][x] from (x0 >> 1, y0 >> 1, z0 >> 1).
    // Only for a section's own origin (a multiple of 16), whose 16 blocks never wrap around i32.
    const bool aligned = ((x0 | y0 | z0) & 15) == 0;
    std::array<double, 8 * 8 * 8> cluster_draws;
    int32_t max_h = std::numeric_limits<int32_t>::min();
    for (const TerrainColumn& c : columns) max_h = std::max(max_h, c.height);
    if (aligned && y0 <= max_h)
        for (int cz = 0; cz < 8; ++cz)
            for (int cx = 0; cx < 8; ++cx) {
                const uint64_t key = splitmix(column_key((x0 >> 1) + cx, (z0 >> 1) + cz)) ^ gen.seed ^ 0xe5;
                for (int cy = 0; cy < 8; ++cy) {
                    const auto row = static_cast<uint64_t>(static_cast<uint32_t>((y0 >> 1) + cy)) * kRowFactor;
                    cluster_draws[(cz * 8 + cy) * 8 + cx] = unit(splitmix(key ^ row));
                }
            }
    for (int lz = 0; lz < 16; ++lz)
        for (int lx = 0; lx < 16; ++lx) {
            const auto [h, b] = columns[lz * 16 + lx];
            const int32_t x = wrap_add(x0, lx), z = wrap_add(z0, lz);
            const uint64_t stone_key = splitmix(column_key(x, z)) ^ gen.seed ^ 0xe6;
            const int cluster_xz = (lz >> 1) * 64 + (lx >> 1);
            // The rows that overworld_block would test for caves: y from -43 up to the surface, and
            // no higher than 6 blocks under it in a column lower than 35.
            const int64_t cave_top = h >= 35 ? int64_t{h} : int64_t{h} - 6;
            uint16_t cave_rows_wanted = 0;
            for (int ly = 0; ly < 16; ++ly) {
                const int64_t y = int64_t{y0} + ly;
                if (y >= -43 && y <= cave_top) cave_rows_wanted |= static_cast<uint16_t>(1u << ly);
            }
            const uint16_t cave = cave_rows_wanted ? cave_rows(caves, lx, lz, cave_rows_wanted) : 0;
            for (int ly = 0; ly < 16; ++ly) {
                const int32_t y = wrap_add(y0, ly);
                const Block block = overworld_block_with(
                    gen, x, y, z, h, b, [&] { return ((cave >> ly) & 1) != 0; },
                    [&] {
                        const double draw = aligned ? cluster_draws[cluster_xz + (ly >> 1) * 8]
                                                    : unit(block_hash(gen, x >> 1, y >> 1, z >> 1, 0xe5));
                        return stone_or_ore(y, draw, [&] { return splitmix(stone_key ^ stone_rows[ly]); });
                    });
                if (block == Block::Air) continue;
                chunk.set(lx, ly, lz, block);
                ++count;
            }
        }
}

}  // namespace quervel
