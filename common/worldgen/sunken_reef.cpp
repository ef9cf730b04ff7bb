// The sunken reef realm, section by section.
#include "common/worldgen/sunken_reef.h"

namespace quervel {

DecodedChunk gen_reef_chunk(const ReefNoise&, ChunkPos) { return {}; }

}  // namespace quervel
