// Towers, camps and mines: cell decisions, building into sections and the place search.
#include "common/worldgen/structures.h"

namespace quervel {

std::optional<PlaceSite> structure_in_cell(const WorldGen&, int32_t, int32_t) { return std::nullopt; }

void place_structures(const WorldGen&, int32_t, int32_t, int32_t, Chunk&, uint16_t&) {}

std::optional<PlaceSite> nearest_place(const WorldGen&, int32_t, int32_t, int32_t) { return std::nullopt; }

}  // namespace quervel
