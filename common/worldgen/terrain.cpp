// Continents, ridges and climate give each column its height and biome; depth gives its layers.
#include "common/worldgen/terrain.h"

#include <algorithm>
#include <cmath>

#include "common/util/numeric.h"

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
Block stone_or_ore(const WorldGen& gen, int32_t x, int32_t y, int32_t z) {
    if (unit(block_hash(gen, x, y, z, 0xe6)) > 0.66) return Block::Stone;
    const double v = unit(block_hash(gen, x >> 1, y >> 1, z >> 1, 0xe5));
    if (y <= -17 && v < 0.0012) return Block::MoonstoneOre;
    if (y < 0 && v < 0.0037) return Block::GoldOre;
    if (y <= 39 && v < 0.01) return Block::IronOre;
    if (v < 0.022) return Block::CoalOre;
    return Block::Stone;
}

bool is_cave(const WorldGen& gen, int32_t x, int32_t y, int32_t z) {
    const double X = x, Y = y, Z = z;
    const double p = perlin3(gen.overworld[5], X / 48, Y / 32, Z / 48);
    const double q = perlin3(gen.overworld[6], X / 48, Y / 32, Z / 48);
    if (p * p + q * q < 0.0045) return true;
    const double k = perlin3(gen.overworld[7], X / 70, Y / 40, Z / 70);
    return k > 0.42 - std::min(0.25, std::max(0.0, (32 - Y) / 80));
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

}  // namespace

TerrainColumn terrain_column(const WorldGen& gen, int32_t x, int32_t z) {
    const double X = x, Z = z;
    const auto& T = gen.overworld;
    const double c = fractal2(T[0], X / 700, Z / 700, 4);
    const double d = fractal2(T[1], X / 160, Z / 160, 5);
    const double r = fractal2(T[2], X / 320, Z / 320, 4);
    const double t = fractal2(T[3], 300 + X / 900, Z / 900, 3);
    const double m = fractal2(T[4], X / 700, Z / 700 - 500, 3);

    const double base = 10 * d + (36 + 26 * c);
    const double mask = std::min(1.0, std::max(0.0, 0.1 + c) * 1.6);
    const double peak = std::max(0.0, (1 - 2 * std::abs(r)) - 0.35);
    int32_t h = round_i32(peak * mask * 120 + base);

    const double w = clamp01(8 * (t - 0.25)) * clamp01(8 * (-0.12 - m));
    // The badlands rise in steps of 5 blocks.
    if (w > 0 && h >= 35 && h <= 70) h = h + 5 * round_i32((d + 0.6) * 34 * w / 5);

    return {h, choose_biome(h, t, m, w)};
}

Block overworld_block(const WorldGen& gen, int32_t x, int32_t y, int32_t z, int32_t height, Biome biome) {
    if (y == -48) return Block::Bedrock;
    if (y >= -47 && y <= -45 && 0.5 / (y + 48) > unit(block_hash(gen, x, y, z, 0xbed))) return Block::Bedrock;
    if (y > height) return y <= kSeaLevel ? Block::Water : Block::Air;
    const int64_t d = int64_t{height} - y;
    // Low columns keep a solid floor of at least 6 blocks under the sea.
    if (y >= -43 && (height >= 35 || d >= 6) && is_cave(gen, x, y, z)) return Block::Air;
    const Block layer = surface_layer(gen, x, y, z, height, biome, d);
    return layer != Block::Air ? layer : stone_or_ore(gen, x, y, z);
}

}  // namespace quervel
