// Test helper: generated sections read back by world position, each section built once.
#pragma once
#include <functional>
#include <map>

#include "common/chunk.h"

namespace quervel::testing {

class SectionMap {
public:
    using Generate = std::function<DecodedChunk(ChunkPos)>;
    explicit SectionMap(Generate generate) : generate_(std::move(generate)) {}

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
    Generate generate_;
    std::map<ChunkPos, DecodedChunk> cache_;
};

}  // namespace quervel::testing
