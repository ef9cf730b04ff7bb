// The seeded pixel hash, tileable value noise and the reusable tile painters.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "client/textures/tile.h"

namespace quervel {

// One letter of a pattern and the colour it paints.
struct PaletteEntry {
    char32_t code = 0;
    uint32_t colour = 0;
};

// Rows of text, top row first; character n of row r is pixel (n, r).
using PatternRows = std::span<const std::string_view>;
using Palette = std::span<const PaletteEntry>;

// A value in [0, 1] (exactly 1 at the very top of the range).
float tile_hash(uint32_t seed, uint32_t x, uint32_t y);
// Value noise on a lattice of `cell` pixels that wraps every 16 pixels; cell is 1..16.
float lattice_noise(uint32_t seed, uint8_t x, int32_t y, uint8_t cell);

// Single-precision sin and atan2 taken from the double results, so that every machine rounds alike.
float sin_f32(float a);
float atan2_f32(float y, float x);

Tile noise_tile(uint32_t seed, uint32_t mid, uint32_t low, uint32_t high, uint8_t cell, float jitter);
Tile pattern_tile(PatternRows rows, Palette palette);
// Paints the palette letters of `rows` over the tile; every other character keeps the pixel below.
void overlay_pattern(Tile& tile, PatternRows rows, Palette palette);
// `rows` are the eight glyph rows of the tablet.
Tile rune_tile(PatternRows rows, uint32_t colour);
Tile planks_tile();
Tile grass_side_tile(const Tile& top, const Tile& base, uint32_t seed);
Tile stone_tile(uint32_t seed);
Tile ore_tile(uint32_t seed, uint32_t colour, uint32_t highlight);
Tile cobble_tile(uint32_t seed, uint32_t stone, uint32_t mortar);
Tile bark_tile(uint32_t light, uint32_t dark, uint32_t seed);
Tile wheat_tile(uint32_t stage);
Tile metal_block_tile(uint32_t base, uint32_t light, uint32_t dark);

}  // namespace quervel
