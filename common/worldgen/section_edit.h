// Writing into one section being generated, by world position, with its non-air count kept exact.
#pragma once
#include <cstdint>

#include "common/chunk.h"

namespace quervel {

// World positions are 64-bit here so that offsets from a structure never overflow;
// positions outside the section are ignored.
struct SectionEdit {
    Chunk& chunk;
    uint16_t& count;
    int64_t x0, y0, z0;

    bool contains(int64_t x, int64_t y, int64_t z) const {
        return x >= x0 && x < x0 + 16 && y >= y0 && y < y0 + 16 && z >= z0 && z < z0 + 16;
    }
    bool contains_column(int64_t x, int64_t z) const { return x >= x0 && x < x0 + 16 && z >= z0 && z < z0 + 16; }

    // Only for positions inside the section.
    Block get(int64_t x, int64_t y, int64_t z) const {
        return chunk.at(static_cast<int>(x - x0), static_cast<int>(y - y0), static_cast<int>(z - z0));
    }

    // Unconditional write: +1 for a non-air block over Air, -1 for Air over a non-air block.
    void put(int64_t x, int64_t y, int64_t z, Block b) {
        if (!contains(x, y, z)) return;
        Block& cell = chunk.blocks[chunk_index(static_cast<int>(x - x0), static_cast<int>(y - y0),
                                               static_cast<int>(z - z0))];
        if (cell == Block::Air && b != Block::Air) ++count;
        else if (cell != Block::Air && b == Block::Air) --count;
        cell = b;
    }
};

// dx² + dz² without overflow for any pair of 32-bit coordinate differences.
constexpr uint64_t square_sum(int64_t dx, int64_t dz) {
    return static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dz * dz);
}

}  // namespace quervel
