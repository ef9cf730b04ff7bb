// The seeded generator state of a world: permutation tables, gradient noise and coordinate hashes.
#pragma once
#include <array>
#include <cstdint>

#include "common/util/numeric.h"

namespace quervel {

// Entries 0..255 are a permutation; 256..511 repeat them so that an index up to 511 needs no mask.
using PermTable = std::array<uint8_t, 512>;

// The floating islands' tables P0 (height), P1 (thickness), P2 (density), and the world seed.
struct PaleNoise {
    std::array<PermTable, 3> tables{};
    uint64_t seed = 0;
};

// The sunken reef's sea-floor table R0, and the world seed.
struct ReefNoise {
    PermTable table{};
    uint64_t seed = 0;
};

// Built once per world, then only read (by any number of threads at once).
struct WorldGen {
    std::array<PermTable, 8> overworld{};  // T0..T7
    uint64_t seed = 0;
    PaleNoise pale;
    ReefNoise reef;
};

PermTable build_perm_table(uint64_t table_seed);
WorldGen worldgen_new(uint64_t seed);
PaleNoise realm_noise_new(uint64_t seed);

double perlin2(const PermTable& table, double x, double y);
double perlin3(const PermTable& table, double x, double y, double z);

// One coordinate's lattice cell, fraction and fade, computed once when many samples share it.
struct NoiseAxis {
    int cell = 0;  // 0..255
    double frac = 0;
    double fade = 0;
};
NoiseAxis noise_axis(double v);
double perlin2(const PermTable& table, const NoiseAxis& x, const NoiseAxis& y);
double perlin3(const PermTable& table, const NoiseAxis& x, const NoiseAxis& y, const NoiseAxis& z);

// Octaves k = 0..n-1 weighted 0.5^k and added in order, divided by the sum of the weights.
template <typename Octave>
double fractal_sum(int octaves, Octave&& octave) {
    double sum = 0, weight = 1, total = 0;
    for (int k = 0; k < octaves; ++k) {
        sum += weight * octave(k);
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

// The octave scale 2^k.
constexpr double octave_scale(int k) { return static_cast<double>(1u << k); }

// fractal_sum of perlin2 at (a, b) * 2^k.
double fractal2(const PermTable& table, double a, double b, int octaves);

// The SplitMix64 output for state v.
inline uint64_t splitmix(uint64_t v) { return splitmix64_mix(v + 0x9e3779b97f4a7c15ull); }

// (h >> 11) * 2^-53, in [0, 1).
constexpr double unit(uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

constexpr uint64_t column_key(int32_t x, int32_t z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(z)) << 32) | static_cast<uint32_t>(x);
}

uint64_t hash2(uint64_t key, int32_t x, int32_t z);

// Hashes keyed by a world seed; the realm generators pass the seed copy of their noise record.
uint64_t column_hash(uint64_t seed, int32_t x, int32_t z, uint64_t salt);
uint64_t block_hash(uint64_t seed, int32_t x, int32_t y, int32_t z, uint64_t salt);

inline uint64_t column_hash(const WorldGen& gen, int32_t x, int32_t z, uint64_t salt) {
    return column_hash(gen.seed, x, z, salt);
}
inline uint64_t block_hash(const WorldGen& gen, int32_t x, int32_t y, int32_t z, uint64_t salt) {
    return block_hash(gen.seed, x, y, z, salt);
}

}  // namespace quervel
