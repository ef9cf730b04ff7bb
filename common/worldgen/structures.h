// Towers, camps and mines: one per cell of a 160-block grid, built into sections and searched for.
#pragma once
#include <cstdint>
#include <optional>

#include "common/chunk.h"
#include "common/mob_kind.h"
#include "common/worldgen/noise.h"

namespace quervel {

inline constexpr int32_t kStructureCellSize = 160;

// A structure's anchor column and the surface height there.
struct PlaceSite {
    int32_t x = 0, y = 0, z = 0;
    PlaceKind kind = PlaceKind::Tower;
    friend constexpr bool operator==(const PlaceSite&, const PlaceSite&) = default;
};

// The structure decided by cell (cx, cz), if the cell holds one.
std::optional<PlaceSite> structure_in_cell(const WorldGen& gen, int32_t cx, int32_t cz);

// Writes every structure block that falls into the section at (x0, y0, z0), keeping `count` exact.
void place_structures(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0, Chunk& chunk, uint16_t& count);

// The nearest structure to (x, z) among the cells within `radius` cells; none when radius < 0.
std::optional<PlaceSite> nearest_place(const WorldGen& gen, int32_t x, int32_t z, int32_t radius);

}  // namespace quervel
