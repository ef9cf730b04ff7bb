// "Les Terres Pâles": floating islands, giant mushrooms and the sanctuary around (32000, 0).
#pragma once
#include "common/chunk.h"
#include "common/worldgen/noise.h"

namespace quervel {

// A whole section of the pale lands and its non-air count.
DecodedChunk gen_pale_lands_chunk(const PaleNoise& pale, ChunkPos pos);

}  // namespace quervel
