// The seeded pixel hash, tileable value noise and the reusable tile painters.
#include "client/textures/painters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/util/numeric.h"
#include "common/util/utf8.h"
#include "common/worldgen/noise.h"

namespace quervel {

namespace {

// Paints block and item tiles from a hash of a seed and two coordinates, with no generator state,
// so equal arguments give equal pixels. Lattice noise blends four hashes into a wrapping field,
// and the noise painter maps that to colours. Some painters build on others: ore is drawn over
// stone, runes go through the pattern painter, and grass sides copy one tile onto another. Seed
// offsets such as seed + 5 keep the random choices within a tile apart; changing one changes the
// picture.
float h(uint32_t seed, uint32_t x, uint32_t y) { return tile_hash(seed, x, y); }

uint32_t u32(int v) { return static_cast<uint32_t>(v); }

// Painters truncate toward zero (the byte rule's sense of "trunc").
int trunc_int(float v) { return saturating_cast<int>(v); }

// The factor is not clamped, so callers keep t within 0 to 1 to stay between the two colours.
Rgb lerp(Rgb from, Rgb to, float t) {
    return {(to.r - from.r) * t + from.r, (to.g - from.g) * t + from.g, (to.b - from.b) * t + from.b};
}

}  // namespace

float tile_hash(uint32_t seed, uint32_t x, uint32_t y) {
    const uint32_t salt = seed * 7919u + 13u;
    // The coordinates are mixed differently, so swapping x and y gives another key and the picture
    // is not mirrored along its diagonal.
    const uint64_t key = splitmix(static_cast<uint64_t>(x)) ^ (static_cast<uint64_t>(y) * 0x2545F4914F6CDD1Dull) ^
                         static_cast<uint64_t>(salt);
    return static_cast<float>(unit(splitmix(key)));
}

float lattice_noise(uint32_t seed, uint8_t x, int32_t y, uint8_t cell) {
    // The clamp prevents a division by zero for cell 0 and keeps the period at 1 or more.
    const int32_t c = std::clamp<int32_t>(cell, 1, 16);
    const int32_t period = 16 / c;
    const int32_t qx = x / c;
    const float fx = static_cast<float>(x % c) / static_cast<float>(c);
    // Floor division keeps negative rows continuous: y = -1 with cell 4 gives qy = -1 and fy =
    // 0.75, which blends lattice row 3 into row 0.
    const int32_t qy = floor_div(y, c);
    const float fy = static_cast<float>(floor_mod(y, c)) / static_cast<float>(c);
    const uint32_t c0 = u32(qx % period);
    const uint32_t c1 = u32((qx + 1) % period);
    const uint32_t r0 = u32(floor_mod(qy, period));
    const uint32_t r1 = u32(floor_mod(qy + 1, period));
    const float top = h(seed, c0, r0) * (1.0f - fx) + h(seed, c1, r0) * fx;
    const float bottom = h(seed, c0, r1) * (1.0f - fx) + h(seed, c1, r1) * fx;
    return top * (1.0f - fy) + bottom * fy;
}

// The double results are correctly rounded in all but the rarest cases, so rounding them to
// float gives the same bytes whichever libm variant or compile-time folding produced them.
float sin_f32(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float atan2_f32(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

Tile noise_tile(uint32_t seed, uint32_t mid, uint32_t low, uint32_t high, uint8_t cell, float jitter) {
    const Rgb m = rgb(mid), lo = rgb(low), hi = rgb(high);
    return each_pixel([&](int x, int y) {
        const float v = lattice_noise(seed, static_cast<uint8_t>(x), y, cell);
        // Each half of the noise range is stretched to 0 to 1, so v = 0.25 lies halfway from low
        // to mid and v = 0.75 halfway from mid to high. Both halves meet at mid.
        const Rgb c = v < 0.5f ? lerp(lo, m, v + v) : lerp(m, hi, (v - 0.5f) + (v - 0.5f));
        const float b = (h(seed + 1, u32(x), u32(y)) - 0.5f) * jitter + 1.0f;
        return scaled(c, b);
    });
}

void overlay_pattern(Tile& tile, PatternRows rows, Palette palette) {
    const Palette used = palette.first(std::min<size_t>(palette.size(), 7));
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string_view row = rows[r];
        // Every row starts at its own offset, so a short row leaves the rest of its line untouched
        // and does not shift later rows. The index counts characters, not bytes, so a multi-byte
        // symbol still takes one pixel.
        size_t index = r * kTileSize;
        for_each_utf8_char(row, [&](UChar32 code, std::string_view) {
            if (index >= 256) {
                std::fprintf(stderr, "pattern row %zu runs past the tile\n", r);
                std::abort();
            }
            // The first matching entry wins. A character without an entry keeps the pixel below
            // it, which is what lets a pattern be laid over a finished tile.
            for (const PaletteEntry& entry : used) {
                if (code >= 0 && static_cast<char32_t>(code) == entry.code) {
                    set_pixel(tile, static_cast<int>(index % kTileSize), static_cast<int>(index / kTileSize),
                              entry.colour);
                    break;
                }
            }
            ++index;
        });
    }
}

Tile pattern_tile(PatternRows rows, Palette palette) {
    Tile tile;
    overlay_pattern(tile, rows, palette);
    return tile;
}

Tile rune_tile(PatternRows rows, uint32_t colour) {
    constexpr std::string_view blank = "................";
    constexpr std::string_view rim = "...kkkkkkkkkk...";
    constexpr std::string_view stone = "..kSSSSSSSSSSk..";
    std::array<std::string_view, 16> full{blank, rim, stone};
    for (size_t i = 0; i < 8; ++i) full[3 + i] = i < rows.size() ? rows[i] : std::string_view{};
    full[11] = stone;
    full[12] = rim;
    full[13] = full[14] = full[15] = blank;
    const std::array<PaletteEntry, 3> palette{{{U'k', 0x241E2E}, {U'S', 0x6E687E}, {U'R', colour}}};
    return pattern_tile(full, palette);
}

Tile planks_tile() {
    return each_pixel([](int x, int y) {
        const int board = y / 4;
        // Joints step 7 pixels per board, wrapped at 16: boards 0 to 3 get x = 3, 10, 1 and 8, so
        // no two line up.
        const int joint = board < 2 ? 7 * board + 3 : 7 * board - 13;
        // The seam is tested before the joint, so it runs unbroken across the tile.
        if (y % 4 == 3) return Rgb{110.0f, 79.0f, 45.0f};
        if (x == joint) return Rgb{138.0f, 99.0f, 57.0f};
        Rgb base{198.2f, 154.4f, 102.0f};
        // The top row of a board skips the grain and keeps the lighter base colour, which reads as
        // a lit edge.
        if (y % 4 != 0) {
            const float wave = sin_f32(static_cast<float>(board) * 3.1f + static_cast<float>(x) * 0.9f);
            const float w = (h(61, u32(x), u32(y)) * 0.3f + (wave * 0.5f + 0.5f) * 0.5f) * 0.6f;
            base = {w * 22.0f + 185.0f, w * 24.0f + 140.0f, w * 25.0f + 87.0f};
        }
        // Hashing the board number alone gives the whole board one shade, between 0.94 and 1.06.
        const float shade = h(62, u32(board), 0) * 0.12f + 0.94f;
        return scaled(base, shade);
    });
}

Tile grass_side_tile(const Tile& top, const Tile& base, uint32_t seed) {
    Tile tile = base;
    for (int x = 0; x < kTileSize; ++x) {
        // The fringe is 3 to 7 pixels deep: a hash of 0.5 adds 1, and the second hash adds 2 more
        // in about a fifth of the columns.
        const int overhang = trunc_int(h(seed, u32(x), 0) * 2.6f) + (h(seed + 1, u32(x), 0) > 0.8f ? 2 : 0) + 3;
        for (int y = 0; y < overhang; ++y) {
            const int o = pixel_offset(x, y);
            std::copy_n(top.rgba.begin() + o, 4, tile.rgba.begin() + o);
        }
        // The base pixel just under the fringe is darkened as its shadow and forced opaque.
        scale_pixel(tile, x, overhang, 0.78f, 0.78f, 0.78f);
        set_alpha(tile, x, overhang, 255);
    }
    return tile;
}

Tile stone_tile(uint32_t seed) {
    Tile tile = noise_tile(seed, 0x8E9196, 0x6E7176, 0xA4A7AC, 4, 0.12f);
    for (uint32_t k = 0; k < 3; ++k) {
        // The mask turns a product of exactly 16 into 0 and, further down, carries a crack over
        // the edge to the opposite side, so the tile still repeats.
        int c = trunc_int(h(seed + 5, k, 0) * 16.0f) & 15;
        const int r = trunc_int(h(seed + 6, k, 0) * 16.0f) & 15;
        set_pixel(tile, c, r, 0x5E6166);
        for (int j = 1; j <= 3; ++j) {
            // Each of the three steps goes down one row and, about half the time, one column to
            // the right.
            if (h(seed + 7, k, u32(j - 1)) > 0.5f) c = (c + 1) & 15;
            set_pixel(tile, c, (r + j) & 15, 0x5E6166);
        }
    }
    return tile;
}

Tile ore_tile(uint32_t seed, uint32_t colour, uint32_t highlight) {
    struct Offset {
        int dx, dy;
    };
    constexpr std::array<Offset, 6> offsets{{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {-1, 0}, {0, -1}}};
    Tile tile = stone_tile(seed);
    for (uint32_t k = 0; k < 5; ++k) {
        // Centres start at 2 and stay far enough from the far edge that offsets of -1 to 1 remain
        // inside the tile.
        const int cx = trunc_int(h(seed + 20, k, 0) * 12.0f) + 2;
        const int cy = trunc_int(h(seed + 21, k, 0) * 12.0f) + 2;
        for (const Offset& o : offsets) {
            const bool origin = o.dx == 0 && o.dy == 0;
            // The centre pixel is always drawn, and each neighbour is dropped about a quarter of
            // the time. Multiplying k by 10 keeps clusters from sharing hash inputs, even when dx
            // = -1 wraps around.
            if (!origin && h(seed + 22, k * 10 + u32(o.dx), u32(o.dy)) >= 0.75f) continue;
            const bool edge = o.dx < 0 || o.dy < 0;
            set_pixel(tile, cx + o.dx, cy + o.dy, edge ? highlight : colour);
        }
    }
    return tile;
}

Tile cobble_tile(uint32_t seed, uint32_t stone, uint32_t mortar) {
    std::array<float, 9> px{}, py{}, shade{};
    for (uint32_t k = 0; k < 9; ++k) {
        // Stone centres sit on a 3 x 3 grid 5.33 pixels apart, each moved by up to 4 pixels so the
        // grid does not show.
        px[k] = h(seed, k, 1) * 4.0f + static_cast<float>(k % 3) * 5.33f;
        py[k] = h(seed, k, 2) * 4.0f + static_cast<float>(k / 3) * 5.33f;
        shade[k] = h(seed, k, 3) * 0.3f + 0.82f;
    }
    // Each centre is also tried one tile away in every direction, so stones continue across the
    // edges.
    constexpr std::array<float, 3> shifts{0.0f, -16.0f, 16.0f};
    const Rgb stone_rgb = rgb(stone);
    Tile tile;
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            const float cx = static_cast<float>(x) + 0.5f;
            const float cy = static_cast<float>(y) + 0.5f;
            float d1 = INFINITY, d2 = INFINITY, g = 1.0f;
            for (size_t k = 0; k < 9; ++k) {
                for (float sy : shifts) {
                    for (float sx : shifts) {
                        const float dx = cx - (px[k] + sx);
                        const float dy = cy - (py[k] + sy);
                        const float d = std::sqrt(dx * dx + dy * dy);
                        if (d < d1) {
                            // The old nearest distance must move to d2 before d1 is replaced, or
                            // the gap would be wrong.
                            d2 = d1;
                            d1 = d;
                            g = shade[k];
                        } else if (d < d2) {
                            d2 = d;
                        }
                    }
                }
            }
            // The gap is near 0 where two stones are equally close and grows towards a centre: 0.5
            // is mortar, 1.2 a darkened rim, 2.0 plain stone.
            const float gap = d2 - d1;
            if (gap < 0.9f) {
                set_pixel(tile, x, y, mortar);
                continue;
            }
            float s = ((h(seed + 9, u32(x), u32(y)) - 0.5f) * 0.12f + 1.0f) * g;
            if (gap < 1.8f) s = s * 0.85f;
            set_pixel(tile, x, y, scaled(stone_rgb, s));
        }
    }
    return tile;
}

Tile bark_tile(uint32_t light, uint32_t dark, uint32_t seed) {
    const Rgb lo = rgb(dark), hi = rgb(light);
    return each_pixel([&](int x, int y) {
        // About a fifth of the pixels (0.28 x 0.75) become dark flecks.
        if (h(seed + 2, u32(x), u32(y)) > 0.72f && h(seed + 3, u32(x), u32(y)) > 0.25f) return scaled(lo, 0.85f);
        // The phase hash uses y / 4, so each column keeps its wave value for four rows and forms
        // vertical streaks.
        const float wave = sin_f32(2.0f * h(seed, u32(x), u32(y / 4)) + 1.7f * static_cast<float>(x));
        const float q = (wave * 0.5f + 0.5f) * 0.6f;
        const float t = 0.4f * h(seed + 1, u32(x), u32(y)) + q;
        return lerp(lo, hi, t);
    });
}

Tile wheat_tile(uint32_t stage) {
    constexpr std::array<int, 4> heights{4, 7, 11, 14};
    constexpr std::array<uint32_t, 4> stalk_colours{0x6FB23C, 0x7FB640, 0x9DB544, 0xB99F3A};
    stage = std::min<uint32_t>(stage, 3);
    const int height = heights[stage];
    Tile tile;
    for (uint32_t i = 0; i < 5; ++i) {
        const int column = 1 + 3 * static_cast<int>(i) + trunc_int(2.0f * h(stage + 211, i, 0));
        // Taller stages start higher: stage 0 begins near row 12, stage 3 near row 2.
        const int top = 16 - height + trunc_int(2.0f * h(212, i, stage));
        if (column > 15) continue;
        for (int y = top; y < kTileSize; ++y) set_pixel(tile, column, y, stalk_colours[stage]);
        if (stage != 3) continue;
        for (int y = top; y <= top + 4; ++y) {
            for (int x = column - 1; x <= column + 1; ++x) {
                if (x < 0 || x > 15) continue;
                // Parity comes from tile coordinates, not from the ear, so neighbouring ears that
                // overlap agree on the colour.
                set_pixel(tile, x, y, (x + y) % 2 == 0 ? 0xE3BE48u : 0xC89F30u);
            }
        }
    }
    return tile;
}

Tile metal_block_tile(uint32_t base, uint32_t light, uint32_t dark) {
    const Rgb b = rgb(base), l = rgb(light), d = rgb(dark);
    return each_pixel([&](int x, int y) {
        const bool rivet = (x == 2 || x == 13) && (y == 2 || y == 13);
        // Light edges are tested first, so the top right and bottom left corners are light.
        if (y == 0 || x == 0) return l;
        if (y == 15 || x == 15 || rivet) return d;
        // The factor stays between about 0.05 and 0.31, giving a faint diagonal sheen because the
        // wave depends on x + y.
        const float f = h(431, u32(x), u32(y)) * 0.06f + sin_f32(static_cast<float>(x + y) * 0.5f) * 0.1f + 0.15f;
        return lerp(b, l, f);
    });
}

}  // namespace quervel
