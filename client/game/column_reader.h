// Reading one column of the client's world from the top down, in 64-bit heights.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

#include "client/game/client_world.h"

namespace quervel {

// A 64-bit cell coordinate saturated to the 32 bits that block positions hold.
constexpr int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Finds each section once rather than once per cell; sections not here, and heights beyond 32
// bits, read as Air. The world must outlive the reader and stay unchanged meanwhile.
class ColumnReader {
public:
    ColumnReader(const ClientWorld& world, int64_t x, int64_t z)
        : world_(world), x_(saturate32(x)), z_(saturate32(z)) {}

    Block at(int64_t y) {
        if (y < std::numeric_limits<int32_t>::min() || y > std::numeric_limits<int32_t>::max()) return Block::Air;
        if (y < low_ || y > low_ + 15) find(static_cast<int32_t>(y));
        if (!section_) return Block::Air;
        return block_from_byte(to_byte(section_->chunk.at(x_ & 15, static_cast<int>(y - low_), z_ & 15)));
    }

    // Whether any of the cells from y + 1 to y + 47 holds an opaque cube: a roof over y.
    bool roofed_above(int64_t y) {
        for (int64_t dy = 1; dy <= 47; ++dy)
            if (render_shape(at(y + dy)) == 1) return true;
        return false;
    }

private:
    void find(int32_t y) {
        const ChunkPos pos = chunk_pos_of(x_, y, z_);
        auto it = world_.sections.find(pos);
        section_ = it == world_.sections.end() ? nullptr : it->second.get();
        low_ = int64_t{pos.y} * 16;
    }

    const ClientWorld& world_;
    int32_t x_, z_;
    int64_t low_ = std::numeric_limits<int64_t>::min();  // bottom cell of the section at hand
    const DecodedChunk* section_ = nullptr;
};

}  // namespace quervel
