// Villages: houses around a covered well, decided by one cell of a 288-block grid.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/chunk.h"
#include "common/worldgen/noise.h"

namespace quervel {

inline constexpr int32_t kVillageCellSize = 288;

struct VillageHouse {
    int32_t x_min = 0, floor_y = 0, z_min = 0;
    int32_t width = 5, depth = 5;  // along x and z, 5 to 7
    int32_t wall_height = 3;
    uint8_t door_side = 0;  // 0 -z wall, 1 +z wall, 2 +x wall, 3 -x wall

    int32_t x_max() const { return x_min + width - 1; }
    int32_t z_max() const { return z_min + depth - 1; }
    // The sum can leave the 32-bit range near the world's edge; the middle cannot.
    int32_t mid_x() const { return static_cast<int32_t>((int64_t{x_min} + x_max()) / 2); }
    int32_t mid_z() const { return static_cast<int32_t>((int64_t{z_min} + z_max()) / 2); }
    friend bool operator==(const VillageHouse&, const VillageHouse&) = default;
};

// From the cell just outside a house's door to the village centre.
struct VillagePath {
    BlockPos from, to;
    friend bool operator==(const VillagePath&, const VillagePath&) = default;
};

struct VillageColumn {
    int32_t x = 0, z = 0;
    friend bool operator==(const VillageColumn&, const VillageColumn&) = default;
};

struct VillageLayout {
    BlockPos centre;  // y is the centre column's terrain height + 1
    bool desert = false;
    std::vector<VillageHouse> houses;  // in the order they were accepted
    std::vector<VillagePath> paths;    // one per house, same order
    std::array<VillageColumn, 4> lamps{};
    friend bool operator==(const VillageLayout&, const VillageLayout&) = default;
};

std::optional<VillageLayout> village_layout(const WorldGen& gen, int32_t cx, int32_t cz);

// The villages whose centre lies within 40 blocks of the rectangle.
std::vector<VillageLayout> villages_in_area(const WorldGen& gen, int32_t x_min, int32_t z_min, int32_t x_max,
                                            int32_t z_max);

// Writes every village block that falls into the section at (x0, y0, z0), keeping `count` exact.
void place_villages(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0, Chunk& chunk, uint16_t& count);

// The village whose centre is nearest to (x, z), if it lies within `radius` blocks (inclusive).
std::optional<VillageLayout> nearest_village(const WorldGen& gen, int32_t x, int32_t z, int32_t radius);

}  // namespace quervel
