// Block cells near the 32-bit edge of the world: neighbours summed in 64 bits and saturated, never wrapped.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/chunk.h"
#include "common/util/numeric.h"
#include "server/game/state.h"

namespace quervel {

inline BlockPos offset_cell(BlockPos p, int64_t dx, int64_t dy, int64_t dz) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return BlockPos{static_cast<int32_t>(std::clamp(p.x + dx, lo, hi)),
                    static_cast<int32_t>(std::clamp(p.y + dy, lo, hi)),
                    static_cast<int32_t>(std::clamp(p.z + dz, lo, hi))};
}

// The cell holding a position; NaN gives 0 and values beyond the 32-bit range saturate.
inline BlockPos cell_containing(EntityPos p) {
    return BlockPos{saturating_cast<int32_t>(std::floor(p.x)), saturating_cast<int32_t>(std::floor(p.y)),
                    saturating_cast<int32_t>(std::floor(p.z))};
}

inline bool in_world_layers(BlockPos p) { return chunk_y_in_range(chunk_pos_of(p.x, p.y, p.z)); }

}  // namespace quervel
