// The painted picture set of the game: every block face, plant and item, by tile index.
#pragma once
#include <cstdint>
#include <vector>

#include "client/textures/tile.h"

namespace quervel {

inline constexpr uint32_t kTileCount = 166;

// All kTileCount tiles in tile-index order (the layer order of the tile texture).
std::vector<Tile> build_block_tiles();

}  // namespace quervel
