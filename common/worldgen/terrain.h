// Terrain columns (surface height and biome) and the overworld block at any position.
#pragma once
#include <array>
#include <cstdint>

#include "common/block.h"
#include "common/chunk.h"
#include "common/worldgen/noise.h"

namespace quervel {

enum class Biome : uint8_t {
    Ocean = 0,
    Beach = 1,
    Plains = 2,
    Forest = 3,
    Desert = 4,
    SnowyForest = 5,
    Mountains = 6,
    Swamp = 7,
    Badlands = 8,
    AutumnForest = 9,
};

// Water fills every air position at or below this height.
inline constexpr int32_t kSeaLevel = 32;

struct TerrainColumn {
    int32_t height = 0;
    Biome biome = Biome::Ocean;
    friend constexpr bool operator==(const TerrainColumn&, const TerrainColumn&) = default;
};

// Reads the overworld tables T0..T4 only.
TerrainColumn terrain_column(const WorldGen& gen, int32_t x, int32_t z);

// The terrain block at (x, y, z) of a column with the given height and biome (from terrain_column).
Block overworld_block(const WorldGen& gen, int32_t x, int32_t y, int32_t z, int32_t height, Biome biome);

// The 16 x 16 columns from (x0, z0), at index (z - z0) * 16 + (x - x0): terrain_column of each,
// sharing the noise lattice work along rows and columns.
using SectionColumns = std::array<TerrainColumn, 256>;
SectionColumns terrain_columns(const WorldGen& gen, int32_t x0, int32_t z0);

// overworld_block for every cell of the section at (x0, y0, z0), y outer, z, x inner: stores each
// non-air block into `chunk` (which starts as Air) and counts it.
void fill_overworld(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0, const SectionColumns& columns,
                    Chunk& chunk, uint16_t& count);

}  // namespace quervel
