// "Le Récif englouti": a walled sea around (-32000, 0) with its plaza and court.
#pragma once
#include "common/chunk.h"
#include "common/worldgen/noise.h"

namespace quervel {

// A whole section of the sunken reef and its non-air count.
DecodedChunk gen_reef_chunk(const ReefNoise& reef, ChunkPos pos);

}  // namespace quervel
