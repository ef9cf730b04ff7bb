// Test helper: generated sections read back by world position, each section built once.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/chunk.h"
#include "common/util/numeric.h"
#include "common/worldgen/structures.h"
#include "common/worldgen/terrain.h"
#include "common/worldgen/villages.h"

namespace quervel::testing {

// Lets a test read blocks at any world position, across section borders, without generating a
// section again for each block. Nothing is evicted and nothing is locked, so one map belongs to
// one thread.
class SectionMap {
public:
    using Generate = std::function<DecodedChunk(ChunkPos)>;
    explicit SectionMap(Generate generate) : generate_(std::move(generate)) {}

    // The reference stays valid as later sections are added, because std::map does not move its
    // elements.
    const DecodedChunk& section(ChunkPos pos) {
        auto it = cache_.find(pos);
        if (it == cache_.end()) it = cache_.emplace(pos, generate_(pos)).first;
        return it->second;
    }
    Block at(int32_t x, int32_t y, int32_t z) {
        const BlockPos l = local_pos(x, y, z);
        return section(chunk_pos_of(x, y, z)).chunk.at(l.x, l.y, l.z);
    }

private:
    // Whatever the generator captured by reference must outlive this map.
    Generate generate_;
    std::map<ChunkPos, DecodedChunk> cache_;
};

// Overworld terrain without trees or plants, then the structures and (optionally) the villages.
inline DecodedChunk terrain_with_places(const WorldGen& gen, ChunkPos pos, bool villages = true) {
    // The non_air count is kept by hand beside each set, so the two must change together.
    DecodedChunk out;
    const int32_t x0 = wrap_mul(pos.x, 16), y0 = wrap_mul(pos.y, 16), z0 = wrap_mul(pos.z, 16);
    for (int lz = 0; lz < 16; ++lz) {
        for (int lx = 0; lx < 16; ++lx) {
            // Worked out once per column, then shared by its 16 heights.
            const TerrainColumn c = terrain_column(gen, x0 + lx, z0 + lz);
            for (int ly = 0; ly < 16; ++ly) {
                const Block b = overworld_block(gen, x0 + lx, y0 + ly, z0 + lz, c.height, c.biome);
                if (b == Block::Air) continue;
                out.chunk.set(lx, ly, lz, b);
                ++out.non_air;
            }
        }
    }
    place_structures(gen, x0, y0, z0, out.chunk, out.non_air);
    if (villages) place_villages(gen, x0, y0, z0, out.chunk, out.non_air);
    return out;
}

// The same, for a SectionMap, checking every section's count against its blocks.
inline SectionMap::Generate counted_terrain_with_places(const WorldGen& gen, bool villages) {
    // Holds gen by reference, so gen must outlive the returned function and the map that stores
    // it.
    return [&gen, villages](ChunkPos p) {
        DecodedChunk s = terrain_with_places(gen, p, villages);
        EXPECT_EQ(s.non_air, count_non_air(s.chunk)) << p.x << " " << p.y << " " << p.z;
        return s;
    };
}

}  // namespace quervel::testing
