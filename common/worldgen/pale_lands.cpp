// The pale lands realm, section by section.
#include "common/worldgen/pale_lands.h"

namespace quervel {

DecodedChunk gen_pale_lands_chunk(const PaleNoise&, ChunkPos) { return {}; }

}  // namespace quervel
