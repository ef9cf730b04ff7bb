// What the section mesher reads: a section, its 26 neighbours and the levels above it.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "common/chunk.h"

namespace quervel {

// A section shared read-only with running mesh jobs; empty when the section is not loaded.
using SharedSection = std::shared_ptr<const DecodedChunk>;

struct MeshJob {
    // One level per section row from pos.y + 2 up to the top row, upward;
    // index (dx + 1) + 3 (dz + 1).
    std::vector<std::array<SharedSection, 9>> above;
    // Index (dx + 1) + 3 (dy + 1) + 9 (dz + 1); 13 is the section itself.
    std::array<SharedSection, 27> neighbours;
    ChunkPos pos;
};

constexpr int neighbour_index(int dx, int dy, int dz) { return (dx + 1) + 3 * (dy + 1) + 9 * (dz + 1); }
constexpr int level_index(int dx, int dz) { return (dx + 1) + 3 * (dz + 1); }

}  // namespace quervel
