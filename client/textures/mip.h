// The alpha-weighted 2 x 2 filter that makes each smaller mip level of a tile.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "client/textures/tile.h"

namespace quervel {

inline constexpr int kTileMipLevels = 5;  // 16, 8, 4, 2, 1

// One level down: `pixels` is size x size RGBA (size even, at least 2); the result is half as wide.
// Transparent pixels give no colour, so cut-out edges do not darken.
std::vector<uint8_t> mip_down(std::span<const uint8_t> pixels, int size);

// Levels 0 (the tile itself) to 4, each made from the one before.
std::array<std::vector<uint8_t>, kTileMipLevels> tile_mip_levels(const Tile& tile);

}  // namespace quervel
