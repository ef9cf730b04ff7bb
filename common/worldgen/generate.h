// Section generation, the one entry of world generation, and the default spawn point.
#pragma once
#include <cstdint>

#include "common/chunk.h"
#include "common/worldgen/noise.h"

namespace quervel {

// The section at `pos` and its non-air count. Pure: reads only the immutable generator,
// so any number may run at once.
DecodedChunk generate_chunk(const WorldGen& gen, ChunkPos pos);

struct SpawnPoint {
    float x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const SpawnPoint&, const SpawnPoint&) = default;
};

SpawnPoint find_spawn_point(const WorldGen& gen);

}  // namespace quervel
