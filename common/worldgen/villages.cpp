// Village layouts from the seed, building them into sections, and the village search.
#include "common/worldgen/villages.h"

namespace quervel {

std::optional<VillageLayout> village_layout(const WorldGen&, int32_t, int32_t) { return std::nullopt; }

std::vector<VillageLayout> villages_in_area(const WorldGen&, int32_t, int32_t, int32_t, int32_t) { return {}; }

void place_villages(const WorldGen&, int32_t, int32_t, int32_t, Chunk&, uint16_t&) {}

std::optional<VillageLayout> nearest_village(const WorldGen&, int32_t, int32_t, int32_t) { return std::nullopt; }

}  // namespace quervel
