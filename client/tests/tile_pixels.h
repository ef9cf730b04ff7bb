// Pixel readers shared by the picture tests.
#pragma once
#include <array>
#include <cstdint>

#include "client/textures/tile.h"

namespace quervel::test {

using Pixel = std::array<uint8_t, 4>;

// Copies the four bytes in stored order, so the result outlives changes to the tile.
inline Pixel px(const Tile& t, int x, int y) {
    const int o = pixel_offset(x, y);
    return {t.rgba[o], t.rgba[o + 1], t.rgba[o + 2], t.rgba[o + 3]};
}

// Takes 0xRRGGBB and ignores the top byte: 0x102030 gives {16, 32, 48, 255}.
inline Pixel opaque(uint32_t c) {
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 255};
}

// Reverses `opaque`; alpha is dropped.
inline uint32_t colour_of(Pixel p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }

inline constexpr Pixel kClear{0, 0, 0, 0};

}  // namespace quervel::test
