// Tests of the pixel hash, the value noise and the tile painters.
#include "client/textures/painters.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "client/tests/tile_pixels.h"

namespace quervel {
namespace {

using namespace quervel::test;

// Clamping has to come before the conversion, because converting a NaN or an out-of-range float to
// uint8_t is undefined in C++. Truncation then drops the fraction: 254.999 gives 254, not 255. NaN
// counts as 0.
TEST(ChannelByte, ClampsThenTruncates) {
    struct Case {
        float v;
        uint8_t want;
    };
    const Case cases[] = {{199.99f, 199}, {-3.0f, 0},   {300.0f, 255}, {0.99f, 0},
                          {255.0f, 255},  {254.999f, 254}, {std::numeric_limits<float>::quiet_NaN(), 0},
                          {INFINITY, 255}, {-INFINITY, 0}};
    for (const Case& c : cases) EXPECT_EQ(channel_byte(c.v), c.want) << c.v;
}

// Reference values computed independently (64-bit SplitMix64, rounded to f32).
TEST(TileHash, MatchesReferenceValues) {
    struct Case {
        uint32_t seed, x, y;
        float want;
    };
    // Results are compared bit for bit, since the tiles are built from these draws: any change in
    // the hash changes the textures. 4294967289 is 2^32 - 7, the form a coordinate of -7 takes
    // once converted to uint32_t.
    const Case cases[] = {
        {0, 0, 0, 0x1.27441ap-2f},             // salt 13, key splitmix(0) ^ 13
        {1, 0, 0, 0x1.bf46f4p-5f},             // seed + 1: an unrelated stream
        {51, 4294967289u, 3, 0x1.618eccp-1f},  // -7 widened as unsigned 32-bit
        {4294967295u, 15, 15, 0x1.b57c4ap-1f}, // the salt wraps in 32 bits
        {12, 3, 9, 0x1.591072p-1f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tile_hash(c.seed, c.x, c.y), c.want) << c.seed << " " << c.x << " " << c.y;
        // The second call must repeat the first, so the hash depends on its arguments alone and
        // tiles can be painted in any order.
        EXPECT_EQ(tile_hash(c.seed, c.x, c.y), tile_hash(c.seed, c.x, c.y));
    }
    // A sign-extended -7 would give 0x1.dfb532p-1.
    EXPECT_NE(tile_hash(51, static_cast<uint32_t>(-7), 3), 0x1.dfb532p-1f);
}

TEST(LatticeNoise, MatchesReferenceValues) {
    struct Case {
        uint32_t seed;
        uint8_t x;
        int32_t y;
        uint8_t cell;
        float want;
    };
    // With cell 4 the lattice has 16 / 4 = 4 columns. Column 15 lies at 3.75, between lattice
    // column 3 and column 4, which wraps to 0; this lets the tile repeat without a seam.
    const Case cases[] = {
        {7, 5, 6, 4, 0x1.133acp-1f},
        {42, 15, 3, 4, 0x1.4f6e5ep-2f},  // column 15 blends lattice column 3 with column 0
        {301, 13, 14, 3, 0x1.5dc922p-1f},
        {9, 11, 7, 16, 0x1.f4d158p-1f},
    };
    for (const Case& c : cases) EXPECT_EQ(lattice_noise(c.seed, c.x, c.y, c.cell), c.want);
}

TEST(LatticeNoise, CellSixteenIsFlatAndCellThreeWraps) {
    // A cell of 16 leaves a single lattice point. Neighbours wrap back to it on both axes, so the
    // blend is between equal values and the whole tile has one value.
    const float flat = lattice_noise(9, 0, 0, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) EXPECT_EQ(lattice_noise(9, static_cast<uint8_t>(x), y, 16), flat);
    }
    // With cell 3 the lattice has 5 columns: x = 15 is lattice column 5 mod 5 = 0 again.
    for (int y = 0; y < 16; y += 3) EXPECT_EQ(lattice_noise(5, 15, y, 3), lattice_noise(5, 0, y, 3));
    // On lattice points the noise is the hash of the lattice cell.
    EXPECT_EQ(lattice_noise(5, 8, 12, 4), tile_hash(5, 2, 3));
}

TEST(NoiseTile, JitterZeroPaintsThePureRamp) {
    // The colours are passed as middle, low and high. With no jitter a pixel depends on the noise
    // alone, so the loop can work out its exact value.
    const Tile t = noise_tile(77, 0x808080, 0x000000, 0xFFFFFF, 4, 0.0f);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float v = lattice_noise(77, static_cast<uint8_t>(x), y, 4);
            // Below 0.5 the ramp runs from low to middle, above it from middle to high, each half
            // stretched to the full range. v = 0.25 gives 128 * 0.5 = 64; v = 0.75 gives 127 * 0.5
            // + 128 = 191.5, cut to 191. The truncation makes rounding matter, so a reordered sum
            // could land one byte off.
            const float c = v < 0.5f ? (128.0f - 0.0f) * (v + v) : (255.0f - 128.0f) * ((v - 0.5f) + (v - 0.5f)) + 128.0f;
            EXPECT_EQ(px(t, x, y)[0], channel_byte(c));
            EXPECT_EQ(px(t, x, y)[3], 255);
        }
    }
    // Equal ramp ends: every pixel is the one colour whatever v is.
    const Tile flat = noise_tile(3, 0x123456, 0x123456, 0x123456, 2, 0.0f);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(px(flat, i % 16, i / 16), opaque(0x123456));
}

TEST(PatternTile, PaintsPaletteLettersOnly) {
    // The last row is written as two literals because a hex escape takes every hex digit that
    // follows: joined, the letter a would become part of \xA9. The two bytes are the UTF-8 form of
    // the character U+00E9 in the palette.
    const std::array<std::string_view, 4> rows{"ab.Z", "", "a", "\xC3\xA9" "a"};
    // Eight entries: only the first 7 count, and the first equal entry wins.
    const std::array<PaletteEntry, 9> palette{{{U'a', 0x112233},
                                               {U'b', 0x445566},
                                               {U'a', 0xFFFFFF},
                                               {U'1', 1},
                                               {U'2', 2},
                                               {U'3', 3},
                                               {U'\u00E9', 0x778899},
                                               {U'Z', 0xABCDEF},
                                               {U'.', 0}}};
    const Tile t = pattern_tile(rows, palette);
    EXPECT_EQ(px(t, 0, 0), opaque(0x112233));
    EXPECT_EQ(px(t, 1, 0), opaque(0x445566));
    EXPECT_EQ(px(t, 2, 0), kClear);  // '.' sits after the seventh entry
    EXPECT_EQ(px(t, 3, 0), kClear);  // 'Z' too
    EXPECT_EQ(px(t, 0, 2), opaque(0x112233));
    // A two-byte character is one character: it takes pixel 0 and 'a' pixel 1.
    EXPECT_EQ(px(t, 0, 3), opaque(0x778899));
    EXPECT_EQ(px(t, 1, 3), opaque(0x112233));
    int painted = 0;
    // Counts the opaque pixels: two in row 0, one in row 2 and two in row 3.
    for (int i = 0; i < 256; ++i) painted += px(t, i % 16, i / 16)[3] == 255;
    EXPECT_EQ(painted, 5);  // short rows and the empty row leave the rest clear
}

TEST(PatternTile, LongRowRunsIntoTheNextRowAndPastTheEndStops) {
    // Characters fill the tile by running index, not by row: after sixteen dots the two x have
    // indices 16 and 17, which are the first two pixels of row 1.
    const std::array<std::string_view, 1> rows{"................xx"};
    const std::array<PaletteEntry, 1> palette{{{U'x', 0xFF0000}}};
    const Tile t = pattern_tile(rows, palette);
    EXPECT_EQ(px(t, 0, 1), opaque(0xFF0000));
    EXPECT_EQ(px(t, 1, 1), opaque(0xFF0000));
    std::array<std::string_view, 16> full{};
    // Row 15 starts at index 240, so its seventeenth character would be index 256, one past the
    // last pixel. The painter ends the program there instead of writing outside the tile. The
    // death test runs in a child process, so this one survives it.
    full[15] = "................x";
    EXPECT_DEATH(pattern_tile(full, palette), "runs past the tile");
}

TEST(RuneTile, FramesTheGlyphRowsOnATablet) {
    // Glyph row i lands on tile row i + 3: the first row's R at column 7 shows at (7, 3), the last
    // row's R at column 3 shows at (3, 10). R takes the colour passed in, while k and S have fixed
    // colours.
    const std::array<std::string_view, 8> glyph{"..kSSSSRRSSSSk..", "", "", "", "", "", "", "..kRSSSSSSSSRk.."};
    const Tile t = rune_tile(glyph, 0xE84A32);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(px(t, x, 0), kClear);
        // The tablet's top edge covers columns 3 to 12 only, one less on each side than the k
        // columns 2 and 13 below it, which leaves its corners cut. Row 12 repeats it as the bottom
        // edge.
        EXPECT_EQ(px(t, x, 1), x >= 3 && x <= 12 ? opaque(0x241E2E) : kClear);
        EXPECT_EQ(px(t, x, 12), px(t, x, 1));
        for (int y = 13; y < 16; ++y) EXPECT_EQ(px(t, x, y), kClear);
    }
    EXPECT_EQ(px(t, 2, 2), opaque(0x241E2E));
    EXPECT_EQ(px(t, 3, 2), opaque(0x6E687E));
    EXPECT_EQ(px(t, 7, 3), opaque(0xE84A32));
    EXPECT_EQ(px(t, 3, 10), opaque(0xE84A32));
    EXPECT_EQ(px(t, 4, 4), kClear);  // an empty glyph row stays clear
    EXPECT_EQ(px(t, 13, 11), opaque(0x241E2E));
}

TEST(PlanksTile, SeamsAndJointsAreFixed) {
    const Tile t = planks_tile();
    // One joint column for each board of four rows, found with y / 4.
    constexpr std::array<int, 4> joints{3, 10, 1, 8};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The seam is tested before the joint because the two cross: at (3, 3) the seam colour
            // wins.
            if (y % 4 == 3) {
                EXPECT_EQ(px(t, x, y), (std::array<uint8_t, 4>{110, 79, 45, 255}));
            } else if (x == joints[y / 4]) {
                EXPECT_EQ(px(t, x, y), (std::array<uint8_t, 4>{138, 99, 57, 255}));
            } else {
                EXPECT_EQ(px(t, x, y)[3], 255);
            }
        }
    }
    // The top row of a board is the plain base colour times the board shade.
    const float k = tile_hash(62, 0, 0) * 0.12f + 0.94f;
    EXPECT_EQ(px(t, 0, 0)[0], channel_byte(198.2f * k));
}

TEST(GrassSideTile, OverhangOfThreeToSevenWithOneShadowPixel) {
    // The two inputs differ in colour and in alpha, so each output pixel reveals its source:
    // opaque white is the top, grey 100 with alpha 40 is the base, and an opaque darker grey can
    // only be the shadow.
    Tile top, base;
    for (int i = 0; i < 256; ++i) {
        set_pixel(top, i % 16, i / 16, 0xFFFFFF);
        set_pixel(base, i % 16, i / 16, 0x646464, 40);
    }
    for (uint32_t seed : {13u, 59u, 1000u, 4242u}) {
        const Tile t = grass_side_tile(top, base, seed);
        for (int x = 0; x < 16; ++x) {
            // g ends as the length of the white overhang in this column. With g = 5, rows 0 to 4
            // are white, row 5 is the shadow and rows 6 to 15 are the base unchanged, alpha
            // included.
            int g = 0;
            while (g < 16 && px(t, x, g) == opaque(0xFFFFFF)) ++g;
            EXPECT_GE(g, 3);
            EXPECT_LE(g, 7);
            EXPECT_EQ(px(t, x, g), (std::array<uint8_t, 4>{78, 78, 78, 255}));  // 100 x 0.78, opaque
            for (int y = g + 1; y < 16; ++y) EXPECT_EQ(px(t, x, y), px(base, x, y));
        }
    }
}

TEST(OreTile, EveryClusterOriginIsPainted) {
    for (uint32_t seed : {53u, 55u, 57u, 355u, 9000u}) {
        const Tile t = ore_tile(seed, 0x00FF00, 0x0000FF);
        for (uint32_t k = 0; k < 5; ++k) {
            // Repeats the painter's own draws, salted with seed + 20 for the column and seed + 21
            // for the row. A draw of 0.5 gives 6 + 2 = 8. The range is 2 to 13, which keeps
            // origins two pixels off the tile's edges. Changing a salt or the scale in the painter
            // breaks this test.
            const int cx = static_cast<int>(tile_hash(seed + 20, k, 0) * 12.0f) + 2;
            const int cy = static_cast<int>(tile_hash(seed + 21, k, 0) * 12.0f) + 2;
            // A later cluster's highlight may land on this origin; the ore or highlight colour is there.
            const auto p = px(t, cx, cy);
            EXPECT_TRUE(p == opaque(0x00FF00) || p == opaque(0x0000FF)) << seed << " " << k;
        }
    }
}

TEST(StoneTile, CracksAreFourPixelsEach) {
    const Tile t = stone_tile(31);
    for (uint32_t k = 0; k < 3; ++k) {
        // The start comes from salts 36 and 37, and salt 38 decides the steps. The mask keeps both
        // coordinates within 0 to 15.
        int c = static_cast<int>(tile_hash(36, k, 0) * 16.0f) & 15;
        const int r = static_cast<int>(tile_hash(37, k, 0) * 16.0f) & 15;
        EXPECT_EQ(px(t, c, r), opaque(0x5E6166));
        for (uint32_t j = 1; j <= 3; ++j) {
            // Each step goes down one row and also right one column when its draw is above 0.5.
            // Both wrap, so a crack starting at (15, 14) with one step right continues at (0, 15),
            // then on row 0. All cracks share one colour, so crossings do no harm.
            if (tile_hash(38, k, j - 1) > 0.5f) c = (c + 1) & 15;
            EXPECT_EQ(px(t, c, (r + static_cast<int>(j)) & 15), opaque(0x5E6166));
        }
    }
}

TEST(WheatTile, StalkHeightsAndRipeEars) {
    constexpr std::array<int, 4> heights{4, 7, 11, 14};
    for (uint32_t stage = 0; stage < 4; ++stage) {
        const Tile t = wheat_tile(stage);
        // Starts one below the last row, so a blank tile would keep 16 and fail the upper bound,
        // which is at most 13.
        int top_row = 16;
        std::set<uint32_t> colours;
        for (int i = 0; i < 256; ++i) {
            const auto p = px(t, i % 16, i / 16);
            if (p[3] == 0) {
                EXPECT_EQ(p, kClear);
                continue;
            }
            // Rows count downwards, so the smallest row is the tip of the tallest stalk. At stage
            // 0 the height is 4, and the tip must be on row 12 or 13.
            top_row = std::min(top_row, i / 16);
            colours.insert(static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]);
        }
        // Each stalk drops 0 or 1 rows below the full height.
        EXPECT_GE(top_row, 16 - heights[stage]);
        EXPECT_LE(top_row, 17 - heights[stage]);
        // Only the last stage has ears. Comparing whole sets means a ripe tile holds exactly these
        // three colours, while younger stages use a single one.
        if (stage == 3) {
            EXPECT_EQ(colours, (std::set<uint32_t>{0xB99F3A, 0xE3BE48, 0xC89F30}));
        } else {
            EXPECT_EQ(colours.size(), 1u);
        }
    }
}

TEST(MetalBlockTile, EdgesAndRivets) {
    const Tile t = metal_block_tile(0xC8CED4, 0xF2F4F6, 0x7E868E);
    EXPECT_EQ(px(t, 0, 0), opaque(0xF2F4F6));
    // Where a light and a dark edge meet, the light one wins, here and at (0, 15). Of the four
    // corners only (15, 15) is dark, so the order in which the edges are painted matters.
    EXPECT_EQ(px(t, 15, 0), opaque(0xF2F4F6));
    EXPECT_EQ(px(t, 0, 15), opaque(0xF2F4F6));
    EXPECT_EQ(px(t, 15, 15), opaque(0x7E868E));
    // The rivets sit two pixels in from each side, at 2 and 15 - 2 = 13. The check at (3, 3) shows
    // that a rivet does not spread diagonally inwards.
    for (auto [x, y] : {std::pair{2, 2}, {13, 2}, {2, 13}, {13, 13}}) EXPECT_EQ(px(t, x, y), opaque(0x7E868E));
    EXPECT_NE(px(t, 3, 3), opaque(0x7E868E));
}

}  // namespace
}  // namespace quervel
