// One 16 x 16 RGBA picture, and the byte rule every painter stores channels with.
#pragma once
#include <array>
#include <cstdint>

namespace quervel {

inline constexpr int kTileSize = 16;

// Row-major from the top-left pixel; each pixel is R, G, B, A with straight alpha.
struct Tile {
    std::array<uint8_t, 1024> rgba{};
};
static_assert(sizeof(Tile) == 1024);

// A colour given to a painter as 0xRRGGBB, its channels as floats.
struct Rgb {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

constexpr Rgb rgb(uint32_t colour) {
    return {static_cast<float>((colour >> 16) & 0xFF), static_cast<float>((colour >> 8) & 0xFF),
            static_cast<float>(colour & 0xFF)};
}

// Clamp to [0, 255], then truncate; NaN stores 0.
constexpr uint8_t channel_byte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

constexpr int pixel_offset(int x, int y) { return (y * kTileSize + x) * 4; }

inline void set_pixel(Tile& tile, int x, int y, Rgb c, uint8_t alpha = 255) {
    const int o = pixel_offset(x, y);
    tile.rgba[o] = channel_byte(c.r);
    tile.rgba[o + 1] = channel_byte(c.g);
    tile.rgba[o + 2] = channel_byte(c.b);
    tile.rgba[o + 3] = alpha;
}

inline void set_pixel(Tile& tile, int x, int y, uint32_t colour, uint8_t alpha = 255) {
    set_pixel(tile, x, y, rgb(colour), alpha);
}

// The colour times one factor per channel, each stored by the byte rule.
constexpr Rgb scaled(Rgb c, float f) { return {c.r * f, c.g * f, c.b * f}; }

// Scales the stored R, G and B bytes of one pixel (byte as float times factor, byte rule).
inline void scale_pixel(Tile& tile, int x, int y, float fr, float fg, float fb) {
    const int o = pixel_offset(x, y);
    tile.rgba[o] = channel_byte(static_cast<float>(tile.rgba[o]) * fr);
    tile.rgba[o + 1] = channel_byte(static_cast<float>(tile.rgba[o + 1]) * fg);
    tile.rgba[o + 2] = channel_byte(static_cast<float>(tile.rgba[o + 2]) * fb);
}

inline void set_alpha(Tile& tile, int x, int y, uint8_t alpha) { tile.rgba[pixel_offset(x, y) + 3] = alpha; }

// A tile whose every pixel is opaque and takes colour_at(x, y), painted row by row.
template <typename ColourAt>
Tile each_pixel(ColourAt colour_at) {
    Tile tile;
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) set_pixel(tile, x, y, colour_at(x, y));
    }
    return tile;
}

}  // namespace quervel
