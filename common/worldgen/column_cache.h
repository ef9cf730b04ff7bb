// A small memory of the terrain columns of recent sections, so that the sections stacked over one
// 16 x 16 area compute its heights and biomes once.
#pragma once
#include <cstdint>

#include "common/worldgen/noise.h"
#include "common/worldgen/terrain.h"

namespace quervel {

// terrain_columns(gen, x0, z0), remembered for the last thousand or so areas asked. Safe to call from
// any number of threads; the answer is the same as terrain_columns' whatever was asked before.
SectionColumns cached_terrain_columns(const WorldGen& gen, int32_t x0, int32_t z0);

// Drops every remembered area (benchmarks use this to measure fresh areas).
void forget_terrain_columns();

}  // namespace quervel
