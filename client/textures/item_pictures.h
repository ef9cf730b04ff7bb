// The flat pixel-art pictures of tools, weapons, armour, materials, food and runes.
#pragma once
#include <cstdint>
#include <optional>

#include "client/textures/tile.h"

namespace quervel {

// The picture of tile `index` when it is one of the item pictures; none for block faces.
std::optional<Tile> item_picture(uint32_t index);

}  // namespace quervel
