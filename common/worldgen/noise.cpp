// Permutation tables shuffled from the seed, gradient noise and the SplitMix64 coordinate hashes.
#include "common/worldgen/noise.h"

#include <cmath>
#include <utility>

#include "common/util/numeric.h"

namespace quervel {

namespace {

// Turns a world seed into shuffled tables, and computes the noise and the hashes that world
// generation draws on. The tables are filled once by worldgen_new and only read afterwards. A
// noise sample splits each coordinate with noise_axis, chains table lookups over the cells to
// choose a gradient at each corner, and blends the corners by the fades. The hashes use no table,
// just the key or seed, the coordinates and a salt.
constexpr uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ull;

// Lattice index of one axis: floor, saturate to i32, keep the low 8 bits.
inline int lattice(double floored) {
    // Going through unsigned makes negative cells wrap in step with the others: -1 becomes 255,
    // the neighbour below 0, so the lattice repeats every 256 cells without a seam at zero.
    return static_cast<int>(static_cast<uint32_t>(saturating_cast<int32_t>(floored)) & 255u);
}

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells meet without a crease;
// fade(0.5) is 0.5.
inline double fade(double t) { return t * t * t * (t * (6 * t - 15) + 10); }

inline double grad2(int h, double a, double b) {
    switch (h & 7) {
        case 0: return a + b;
        case 1: return -a + b;
        case 2: return a - b;
        case 3: return -a - b;
        case 4: return a;
        case 5: return -a;
        case 6: return b;
        default: return -b;
    }
}

// The low four bits choose two of the three axes, and bits 0 and 1 their signs: h = 5 gives -a +
// c.
inline double grad3(int hash, double a, double b, double c) {
    const int h = hash & 15;
    const double u = h < 8 ? a : b;
    const double v = h < 4 ? b : (h == 12 || h == 14 ? a : c);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

inline double lerp(double t, double a, double b) { return a + (b - a) * t; }

}  // namespace

uint64_t hash2(uint64_t key, int32_t x, int32_t z) { return splitmix(key ^ splitmix(column_key(x, z))); }

uint64_t column_hash(uint64_t seed, int32_t x, int32_t z, uint64_t salt) { return hash2(seed ^ salt, x, z); }

uint64_t block_hash(uint64_t seed, int32_t x, int32_t y, int32_t z, uint64_t salt) {
    const uint64_t yk = static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0x2545f4914f6cdd1dull;
    // Seed and salt are simply XORed in, so two draws at one block need different salts to differ,
    // as with 0x70e and 0x70f in the towers.
    return splitmix(splitmix(column_key(x, z)) ^ yk ^ seed ^ salt);
}

PermTable build_perm_table(uint64_t table_seed) {
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    uint64_t state = table_seed ^ kGoldenGamma;
    // A Fisher-Yates shuffle from the top down: j may equal i, which leaves the entry in place.
    // Each state feeds the next, so the order of steps fixes the table.
    for (int i = 255; i >= 1; --i) {
        state = splitmix(state);
        const uint64_t j = state % static_cast<uint64_t>(i + 1);
        std::swap(p[i], p[j]);
    }
    PermTable table{};
    for (int i = 0; i < 512; ++i) table[i] = p[i & 255];
    return table;
}

PaleNoise realm_noise_new(uint64_t seed) {
    PaleNoise pale;
    for (int k = 0; k < 3; ++k) pale.tables[k] = build_perm_table(seed + 20 + static_cast<uint64_t>(k));
    pale.seed = seed;
    return pale;
}

WorldGen worldgen_new(uint64_t seed) {
    WorldGen gen;
    for (int k = 0; k < 8; ++k) gen.overworld[k] = build_perm_table(seed + static_cast<uint64_t>(k));
    gen.seed = seed;
    gen.pale = realm_noise_new(seed);
    gen.reef.table = build_perm_table(seed + 30);
    gen.reef.seed = seed;
    return gen;
}

// For v = -0.25 the floor is -1, so the cell is 255 and the fraction 0.75, measured upwards from
// the lower lattice point.
NoiseAxis noise_axis(double v) {
    const double f = std::floor(v);
    const double t = v - f;
    return {lattice(f), t, fade(t)};
}

double perlin2(const PermTable& P, const NoiseAxis& ax, const NoiseAxis& ay) {
    const int X = ax.cell, Y = ay.cell;
    const int X1 = (X + 1) & 255, Y1 = (Y + 1) & 255;
    const double u = ax.frac, v = ay.frac;
    const int h00 = P[P[X] + Y], h10 = P[P[X1] + Y], h01 = P[P[X] + Y1], h11 = P[P[X1] + Y1];
    const double g00 = grad2(h00, u, v), g10 = grad2(h10, u - 1, v);
    const double g01 = grad2(h01, u, v - 1), g11 = grad2(h11, u - 1, v - 1);
    const double su = ax.fade, sv = ay.fade;
    const double lower = g00 + (g10 - g00) * su;
    const double upper = g01 + (g11 - g01) * su;
    return (lower + (upper - lower) * sv) * 1.4;
}

double perlin2(const PermTable& P, double x, double y) { return perlin2(P, noise_axis(x), noise_axis(y)); }

double perlin3(const PermTable& P, const NoiseAxis& ax, const NoiseAxis& ay, const NoiseAxis& az) {
    const int X = ax.cell, Y = ay.cell, Z = az.cell;
    const double x = ax.frac, y = ay.frac, z = az.frac;
    const double u = ax.fade, v = ay.fade, w = az.fade;
    // These sums go unmasked: a table value and a cell are at most 255 each, so even with the + 1
    // for the far corner the index stops at 511, the last entry.
    const int A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    const int B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    return lerp(w,
                lerp(v, lerp(u, grad3(P[AA], x, y, z), grad3(P[BA], x - 1, y, z)),
                     lerp(u, grad3(P[AB], x, y - 1, z), grad3(P[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad3(P[AA + 1], x, y, z - 1), grad3(P[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad3(P[AB + 1], x, y - 1, z - 1), grad3(P[BB + 1], x - 1, y - 1, z - 1))));
}

double perlin3(const PermTable& P, double x, double y, double z) {
    return perlin3(P, noise_axis(x), noise_axis(y), noise_axis(z));
}

double fractal2(const PermTable& table, double a, double b, int octaves) {
    return fractal_sum(octaves, [&](int k) { return perlin2(table, a * octave_scale(k), b * octave_scale(k)); });
}

}  // namespace quervel
