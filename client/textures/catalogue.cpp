// The painted picture set of the game: every block face, plant and item, by tile index.
#include "client/textures/catalogue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "client/textures/item_pictures.h"
#include "client/textures/painters.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

// Coordinates enter the hash as 32-bit values: -7 as 4294967289.
float h(uint32_t seed, int x, int y) { return tile_hash(seed, static_cast<uint32_t>(x), static_cast<uint32_t>(y)); }
// The x is cut to eight bits while y stays an int, so x arrives unchanged only from 0 to 255; an x
// of -1 would reach the noise as 255. The painters below pass pixel columns, 0 to 15.
float vn(uint32_t seed, int x, int y, uint8_t cell) { return lattice_noise(seed, static_cast<uint8_t>(x), y, cell); }
// A plain C++ cast of a float that does not fit an int is undefined, so float-to-int conversions
// in this file go through saturating_cast.
int trunc_int(float v) { return saturating_cast<int>(v); }
float f(int v) { return static_cast<float>(v); }

// Distance of the pixel from the tile centre (7.5, 7.5).
float centre_distance(int x, int y) {
    const float dx = f(x) - 7.5f;
    const float dy = f(y) - 7.5f;
    // The centre lies between pixels, so no pixel gives 0: the four middle ones give about 0.71
    // and the corners about 10.61. The divisors and limits used with this distance depend on that
    // range.
    return std::sqrt(dx * dx + dy * dy);
}

// The literal 15 is the last row or column of a 16-pixel tile and does not follow kTileSize.
bool on_border(int x, int y) { return x == 0 || x == 15 || y == 0 || y == 15; }

// Sets the pixels where test(x, y) holds to one colour.
template <typename Test>
void recolour(Tile& tile, Test test, uint32_t colour) {
    // The test sees coordinates only, not the colour already there. It therefore paints over
    // whatever earlier steps drew, and with several calls on one tile the last match wins.
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            if (test(x, y)) set_pixel(tile, x, y, colour);
        }
    }
}

template <typename Test>
void clear_alpha(Tile& tile, Test test) {
    // Only the alpha is written here, so this has to run after the colours of the tile are
    // painted.
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            if (test(x, y)) set_alpha(tile, x, y, 0);
        }
    }
}

// One factor for all three channels darkens or lightens the row without shifting its hue.
void scale_row(Tile& tile, int y, float factor) {
    for (int x = 0; x < kTileSize; ++x) scale_pixel(tile, x, y, factor, factor, factor);
}

// Both ends are inclusive: columns 3 to 12 make ten pixels, and x0 equal to x1 makes a single
// column. Nothing is clipped, so callers must keep the corners within 0 to 15.
void fill_rect(Tile& tile, int x0, int x1, int y0, int y1, uint32_t colour) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) set_pixel(tile, x, y, colour);
    }
}

void overlay(Tile& tile, const std::array<std::string_view, 16>& rows, std::initializer_list<PaletteEntry> palette) {
    // The span only borrows the list's array, which lives until the end of the caller's full
    // expression. It is good for this call but must not be stored.
    overlay_pattern(tile, rows, std::span<const PaletteEntry>(palette.begin(), palette.size()));
}

// Fixed overlays: "." keeps the pixel below.
constexpr std::array<std::string_view, 16> kMenhirGlyph{
    "................", "......G..G......", ".......GG.......", ".......GG.......",
    "......G..G......", ".....G....G.....", ".....G....G.....", "......G..G......",
    ".......GG.......", ".......GG.......", "......G..G......", ".....G....G.....",
    ".....G....G.....", "......G..G......", ".......GG.......", "................",
};
// One pixel per row, swinging between columns 3 and 11. The pattern of rows 1 to 7 repeats in rows
// 8 to 14.
constexpr std::array<std::string_view, 16> kTideZigzag{
    "................", "..........G.....", "...........G....", ".........G......",
    ".....G..........", "...G............", "....G...........", ".......G........",
    "..........G.....", "...........G....", ".........G......", ".....G..........",
    "...G............", "....G...........", ".......G........", "................",
};
// Two diagonals and an upright in column 7 meet a bar on row 7. Rows 2 to 6 return in reverse
// order as rows 9 to 13, so an edit to one arm needs the same edit in its mirror row.
constexpr std::array<std::string_view, 16> kTableRune{
    "................", "................", "..V....V.....V..", "...V...V....V...",
    "....V..V...V....", ".....V.V..V.....", "......VV.V......", "..VVVVVVVVVVVV..",
    ".......VV.......", "......VV.V......", ".....V.V..V.....", "....V..V...V....",
    "...V...V....V...", "..V....V.....V..", "................", "................",
};
// The stick runs from (5, 4) to its pivot at (8, 11) inside the base. The base pixels are the same
// in both lever pictures, so only knob and stick seem to move when one replaces the other.
constexpr std::array<std::string_view, 16> kLeverOff{
    "................", "................", "................", "...KK...........",
    "...KKS..........", ".....S..........", "......S.........", "......S.........",
    ".......S........", ".......S........", "........S.......", "....PPPPSPPP....",
    "....PPPPPPPP....", "....PPPPPPPP....", "....PPPPPPPP....", "................",
};
// The knob mirrored to columns 11 and 12; the stick leans from (11, 5) down to the same pivot (8, 11).
constexpr std::array<std::string_view, 16> kLeverOn{
    "................", "................", "................", "...........KK...",
    "...........KK...", "...........S....", "..........S.....", "..........S.....",
    ".........S......", ".........S......", "........S.......", "....PPPPSPPP....",
    "....PPPPPPPP....", "....PPPPPPPP....", "....PPPPPPPP....", "................",
};

Tile dirt_picture() {
    Tile tile = noise_tile(21, 0x86593A, 0x60402A, 0x9E7048, 4, 0.2f);
    // Both recolour steps read the same hash, seed 22. A value cannot be above 0.93 and below 0.05
    // at once, so no pixel is picked twice and the order of the two steps does not matter.
    recolour(tile, [](int x, int y) { return h(22, x, y) > 0.93f; }, 0xB08A64);
    recolour(tile, [](int x, int y) { return h(22, x, y) < 0.05f; }, 0x4C3220);
    return tile;
}

Tile snow_picture() { return noise_tile(101, 0xF0F5FA, 0xD9E3EE, 0xFFFFFF, 4, 0.05f); }

// There is no input and the seeds are fixed, so the top face and the side face, which both call
// this, work from the same grass.
Tile grass_top() {
    Tile tile = noise_tile(11, 0x62B043, 0x3F8A35, 0x86C75A, 4, 0.18f);
    recolour(tile, [](int x, int y) { return h(12, x, y) > 0.86f; }, 0x9AD66A);
    return tile;
}

Tile water() {
    Tile tile = noise_tile(41, 0x3C7FD0, 0x2E64B0, 0x5C9BE0, 8, 0.06f);
    recolour(
        tile,
        [](int x, int y) {
            // The sine is moved from -1..1 to 0..1 and multiplied by noise, so slanted waves show
            // only where the noise is high too. A wave of 0.9 with noise 0.8 gives 0.72 and is
            // lit; with noise 0.6 it gives 0.54 and is not.
            const float w = (sin_f32(f(y) * 1.6f + f(x) * 0.8f) * 0.5f + 0.5f) * vn(42, x, y, 4);
            return w > 0.62f;
        },
        0x8CC2F0);
    // Alpha comes last and covers the whole tile, so ripples and plain water end with the same
    // 175.
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) set_alpha(tile, x, y, 175);
    }
    return tile;
}

Tile log_end() {
    return each_pixel([](int x, int y) {
        const float dx = f(x) - 7.5f;
        const float dy = f(y) - 7.5f;
        // The offsets are half steps, so the larger one is 7.5 on the outermost ring and at most
        // 6.5 inside it. The limit 6.6 thus makes a bark rim exactly one pixel wide.
        if (std::max(std::fabs(dx), std::fabs(dy)) > 6.6f) return Rgb{107.0f, 74.0f, 43.0f};
        // Rings follow the fraction of the scaled distance, one ring for each 1/0.9, or about
        // 1.11, pixels of radius. Pixel (10, 10) is 3.54 from the centre, which gives 3.18; its
        // fraction 0.18 is below 0.28, so it is a ring pixel.
        const float u = std::sqrt(dx * dx + dy * dy) * 0.9f;
        const bool ring = u - std::floor(u) < 0.28f;
        // The hash is keyed by the offset from the centre rather than by the pixel, so negative
        // numbers do reach h here.
        const float b = (h(51, trunc_int(dx), trunc_int(dy)) - 0.5f) * 0.08f + 1.0f;
        return ring ? scaled(Rgb{156.0f, 116.0f, 68.0f}, b) : scaled(Rgb{196.0f, 154.0f, 98.0f}, b);
    });
}

// The holes have a seed of their own, so they do not follow the light and dark patches of the leaf
// colours. For an evenly spread hash, `hole` is the share of pixels cut out: 0.2 clears about 51
// of 256.
Tile leaves(uint32_t seed, uint32_t mid, uint32_t low, uint32_t high, uint32_t hole_seed, float hole) {
    Tile tile = noise_tile(seed, mid, low, high, 2, 0.25f);
    clear_alpha(tile, [&](int x, int y) { return h(hole_seed, x, y) < hole; });
    return tile;
}

Tile glass() {
    Tile tile;
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            // The streaks stay within 2 to 13, which leaves a one-pixel ring of faint glass
            // between them and the frame. Sum 6 then gives three pixels, sum 7 four, and sum 20 a
            // line of seven from (7, 13) to (13, 7).
            const bool inner = x >= 2 && x <= 13 && y >= 2 && y <= 13;
            const int sum = x + y;
            if (on_border(x, y)) {
                set_pixel(tile, x, y, 0xD8ECF2, 230);
            } else if (inner && (sum == 6 || sum == 7 || sum == 20)) {
                set_pixel(tile, x, y, 0xFFFFFF, 150);
            } else {
                // Each of the three branches gives an alpha of its own: the frame is nearly solid
                // at 230, the streaks are at 150 and the pane lets most of the background through
                // at 28.
                set_pixel(tile, x, y, 0xC8E6F0, 28);
            }
        }
    }
    return tile;
}

Tile brick() {
    return each_pixel([](int x, int y) {
        const Rgb mortar{203.0f, 191.0f, 174.0f};
        if (y % 4 == 3) return mortar;
        // Adding y & 4 shifts every second course by half a brick. Upright joints fall at columns
        // 7 and 15 in rows 0 to 2, and at columns 3 and 11 in rows 4 to 6.
        const int t = x + (y & 4);
        if (t % 8 == 7) return mortar;
        // The key is one number per brick, so a whole brick shares one tint. In a course t / 8
        // runs from 0 to 2, hence the factor 3: pixel (12, 5) has t = 16 and gets 2 + 1 * 3 = 5, a
        // number no other brick has.
        const float w = h(71, t / 8 + (y / 4) * 3, 0);
        float u = (h(72, x, y) - 0.5f) * 0.14f + 1.0f;
        // The top row of each brick is raised by 0.08 as a lit edge.
        if (y % 4 == 0) u = u + 0.08f;
        return scaled(Rgb{169.0f - 27.0f * w, 80.0f - 18.0f * w, 61.0f - 13.0f * w}, u);
    });
}

Tile torch() {
    struct Row {
        int y;
        uint32_t left, right;
    };
    // Rows go from the base of the flame upwards and get paler towards the tip at row 3. The left
    // pixel is the lighter one in each row, as it is on the stick.
    constexpr std::array<Row, 3> flame{{{5, 0xFFB43C, 0xF59A2C}, {4, 0xFFE27A, 0xFFD050}, {3, 0xFFF4C0, 0xFFE27A}}};
    Tile tile;
    for (int y = 6; y <= 15; ++y) {
        set_pixel(tile, 7, y, 0x8A6339);
        set_pixel(tile, 8, y, 0x6B4A2B);
    }
    for (const Row& r : flame) {
        set_pixel(tile, 7, r.y, r.left);
        set_pixel(tile, 8, r.y, r.right);
    }
    return tile;
}

Tile wool() {
    Tile tile = noise_tile(111, 0xEEEDE6, 0xD6D4CA, 0xFFFFFA, 2, 0.06f);
    // Marks sit four columns apart on even rows and move one column right every two rows. The
    // difference can be negative, but a multiple of 4 still leaves remainder 0 in C++: at (3, 14)
    // it is -4, and the pixel is marked.
    recolour(tile, [](int x, int y) { return y % 2 == 0 && (x - y / 2) % 4 == 0; }, 0xCFCBBE);
    return tile;
}

Tile crafting_top() {
    Tile tile = planks_tile();
    // Lines at 0, 5, 10 and 15 leave a three by three grid of cells, each showing four by four
    // pixels of plank.
    recolour(tile, [](int x, int y) { return x % 5 == 0 || y % 5 == 0; }, 0x5C3D22);
    return tile;
}

Tile crafting_side() {
    Tile tile = planks_tile();
    for (int y = 0; y <= 4; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            // The top band takes its own brown with a brightness between 0.9 and 1.1 per pixel,
            // and it hides the planks in rows 0 to 4.
            set_pixel(tile, x, y, scaled(Rgb{110.0f, 74.0f, 42.0f}, h(231, x, y) * 0.2f + 0.9f));
        }
    }
    fill_rect(tile, 2, 6, 7, 8, 0x8A9098);   // hammer head
    fill_rect(tile, 4, 4, 9, 13, 0x4A3018);  // hammer handle
    fill_rect(tile, 11, 11, 7, 13, 0xA8AEB5);
    fill_rect(tile, 12, 12, 7, 13, 0x8A9098);
    return tile;
}

// The front starts from this tile too, so a change of colour here reaches both furnace pictures.
Tile furnace_side() { return noise_tile(241, 0x7E8084, 0x66686C, 0x929498, 4, 0.1f); }

Tile furnace_front() {
    Tile tile = furnace_side();
    fill_rect(tile, 3, 12, 3, 3, 0x4A4C50);
    fill_rect(tile, 2, 13, 7, 7, 0x4A4C50);
    fill_rect(tile, 2, 13, 14, 14, 0x4A4C50);
    fill_rect(tile, 3, 12, 8, 11, 0x1C1A1A);
    for (int y = 12; y <= 13; ++y) {
        for (int x = 3; x <= 12; ++x) {
            // One hash value drives green and blue together while red stays at 255. Each pixel
            // therefore lies on a line from orange (255, 138, 42) to yellow (255, 212, 90).
            const float fire = h(242, x, y);
            set_pixel(tile, x, y, Rgb{255.0f, 74.0f * fire + 138.0f, 48.0f * fire + 42.0f});
        }
    }
    return tile;
}

Tile chest_side() {
    return each_pixel([](int x, int y) {
        // Row 6 is the seam below the lid. The lock plate of chest_front covers rows 5 to 8 and
        // crosses it, so the two must move together.
        if (x == 0 || x == 15 || y == 0 || y == 6 || y == 15) return rgb(0x4A2F18);
        // Dividing y by 3 gives three neighbouring rows the same noise, which draws the grain out
        // into thicker bands.
        return scaled(Rgb{154.0f, 106.0f, 54.0f}, vn(251, x, y / 3, 4) * 0.2f + 0.9f);
    });
}

Tile chest_front() {
    Tile tile = chest_side();
    // The plate is drawn over the finished side and the keyhole over the plate; in any other order
    // the later fill would hide the earlier one.
    fill_rect(tile, 6, 9, 5, 8, 0xD8B24A);
    fill_rect(tile, 7, 8, 7, 7, 0x4A3510);
    return tile;
}

Tile chest_top() {
    return each_pixel([](int x, int y) {
        if (on_border(x, y)) return rgb(0x4A2F18);
        return scaled(Rgb{168.0f, 117.0f, 64.0f}, vn(252, x, y / 3, 4) * 0.2f + 0.9f);
    });
}

constexpr Rgb kPillow{240.0f, 235.0f, 223.0f};
constexpr Rgb kBlanket{181.0f, 53.0f, 46.0f};

Tile bed_top() {
    return each_pixel([](int x, int y) {
        if (on_border(x, y)) return rgb(0x6E4A2A);
        const float b = h(261, x, y) * 0.12f + 0.94f;
        // Inside the frame, rows 1 to 5 are pillow and 6 to 14 blanket. The per-pixel brightness
        // of 0.94 to 1.06 is applied to both alike.
        return scaled(y <= 5 ? kPillow : kBlanket, b);
    });
}

Tile bed_side() {
    return each_pixel([](int x, int y) {
        // From row 10 down the bed shows two legs, three columns wide each, with a darker gap
        // between them.
        if (y >= 10) return (x <= 2 || x >= 13) ? rgb(0x6E4A2A) : rgb(0x3A2614);
        const float b = h(262, x, y) * 0.12f + 0.94f;
        return scaled(y <= 2 ? kPillow : kBlanket, b);
    });
}

Tile tall_grass() {
    Tile tile;
    for (int i = 0; i < 7; ++i) {
        // For a hash below 1, g is 0 to 7 and the blade is 13 to 6 pixels long. A hash of 0.5
        // gives g = 4 and length 9, so the tip is at row 7 and the root at row 15.
        const int g = trunc_int(h(201, i, 0) * 8.0f);
        const int length = 13 - g;
        const float sway = (h(202, i, 0) - 0.5f) * 3.0f;
        for (int k = length; k >= 1; --k) {
            const int row = 16 - k;
            const float t = f(k) / f(length);
            // The sway grows with the square of the height t: almost nothing at the root, the full
            // amount, up to 1.5 pixels either way, at the tip. The roots stand at columns 2 to 14
            // in steps of two. The lower limit here and the check below keep the pixel inside the
            // tile.
            const int column = std::max(0, trunc_int(sway * t * t + f(2 * i + 2)));
            if (column > 15) continue;
            const float shade = h(203, column, row) * 0.16f + 0.92f;
            set_pixel(tile, column, row, scaled(Rgb{80.0f * t + 63.0f, 70.0f * t + 138.0f, 44.0f * t + 46.0f}, shade));
        }
    }
    return tile;
}

Tile farmland_top() {
    Tile tile = noise_tile(221, 0x5A3C24, 0x452C1A, 0x6C4A2E, 2, 0.16f);
    // Rows 3, 7, 11 and 15 are darkened to 60 percent as furrows. The step of four carries on
    // evenly into the next tile.
    for (int y = 3; y < kTileSize; y += 4) scale_row(tile, y, 0.6f);
    return tile;
}

Tile stone_bricks() {
    return each_pixel([](int x, int y) {
        // The upper course has its upright joint at column 15 and the lower one at column 7.
        // Placed side by side, both give stones 15 pixels wide, set off by half a stone.
        if (y == 7 || y == 15 || (x == 15 && y <= 7) || (x == 7 && y >= 8)) return rgb(0x55585C);
        const float d = (h(302, x, y) - 0.5f) * 0.06f + vn(301, x, y, 4) * 0.16f + 0.92f;
        return scaled(Rgb{147.0f, 150.0f, 160.0f}, d);
    });
}

Tile mossy_cobble() {
    Tile tile = cobble_tile(303, 0x8C8F94, 0x55585C);
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            // The coarse noise picks the patches, then the per-pixel hash leaves about a quarter
            // of each patch bare, so the moss has ragged edges and the cobble shows through.
            if (vn(304, x, y, 4) > 0.55f && h(305, x, y) > 0.25f) {
                set_pixel(tile, x, y, scaled(Rgb{94.0f, 143.0f, 58.0f}, h(306, x, y) * 0.3f + 0.85f));
            }
        }
    }
    return tile;
}

Tile dark_planks() {
    Tile tile = planks_tile();
    for (int y = 0; y < kTileSize; ++y) {
        // Red is cut less than green and blue, so the planks get warmer as they darken. The rune
        // table is drawn on this tile as well.
        for (int x = 0; x < kTileSize; ++x) scale_pixel(tile, x, y, 0.5f, 0.42f, 0.4f);
    }
    return tile;
}

Tile thatch() {
    return each_pixel([](int x, int y) {
        // The tint is drawn per column and per four-row course, so each straw is one pixel wide
        // and four long. The last row of a course has the fixed factor 0.72, the shadow under the
        // layer above.
        const float s = h(311, x, y / 4);
        const float u = y % 4 == 3 ? 0.72f : (h(312, x, y) - 0.5f) * 0.12f + 1.0f;
        return scaled(Rgb{216.0f - 48.0f * s, 184.0f - 46.0f * s, 90.0f - 32.0f * s}, u);
    });
}

Tile lantern() {
    return each_pixel([](int x, int y) {
        // Bars at 0, 7, 8 and 15 in both directions leave four panes of six by six pixels.
        const auto frame = [](int v) { return v == 0 || v == 7 || v == 8 || v == 15; };
        if (frame(x) || frame(y)) return rgb(0x3A3A40);
        // Pane pixels lie between 2.12 and 9.19 from the centre, so c runs from about 0.21 to
        // 0.92. Blue falls fastest, which turns the glow from pale yellow to orange.
        const float c = std::min(centre_distance(x, y) / 10.0f, 1.0f);
        return Rgb{255.0f - 13.0f * c, 240.0f - 80.0f * c, 176.0f - 128.0f * c};
    });
}

Tile bookshelf() {
    constexpr std::array<uint32_t, 6> books{0xA8342C, 0x2F6C8E, 0x4E8A3A, 0xC89A2E, 0x6E3F8A, 0xD8D0C0};
    struct Shelf {
        // `key_row` feeds only the hashes, so that the two shelves get different books; `first`
        // and `last` are the rows that are painted.
        int key_row, first, last;
    };
    constexpr std::array<Shelf, 2> shelves{{{1, 1, 6}, {9, 9, 14}}};
    Tile tile = planks_tile();
    for (const Shelf& s : shelves) {
        for (int x = 1; x <= 14; ++x) {
            // For a hash below 1 this is 0 or 1, and the book starts that many rows lower, so it
            // stands six or five pixels tall.
            const int n = trunc_int(h(322, x, s.key_row) * 2.0f);
            // The minimum keeps the index inside the six colours even if the hash reached 1.
            const int entry = std::min(trunc_int(h(321, x, s.key_row) * 6.0f), 5);
            // Even columns are dimmed, so two neighbouring books of the same colour can still be
            // told apart.
            const Rgb colour = scaled(rgb(books[entry]), x % 2 == 1 ? 1.0f : 0.82f);
            for (int y = n + s.first; y <= s.last; ++y) set_pixel(tile, x, y, colour);
        }
    }
    return tile;
}

Tile pale_grass() {
    Tile tile;
    for (int i = 0; i < 6; ++i) {
        const int g = trunc_int(h(361, i, 0) * 8.0f);
        for (int y = g + 4; y < kTileSize; ++y) {
            // This is 1 at the tip in row g + 4 and falls towards the root. With g = 4 the tip is
            // in row 8 with 8 / 8, and row 15 has 1 / 8. Since g is at most 8 for a hash up to 1,
            // the divisor stays at 4 or more.
            const float w = f(16 - y) / f(12 - g);
            set_pixel(tile, 2 + 2 * i, y, Rgb{72.0f * w + 84.0f, 176.0f * w + 64.0f, 102.0f * w + 126.0f});
        }
    }
    return tile;
}

Tile pale_stone() {
    // Pairs are column, row. The lone pixel (14, 15) meets (13, 0) of the tile below it corner to
    // corner, so the short crack runs on across the seam.
    constexpr std::array<std::array<int, 2>, 14> cracks{
        {{13, 0}, {12, 1}, {11, 2}, {12, 3}, {3, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {4, 7}, {3, 8}, {4, 9}, {3, 10}, {14, 15}}};
    Tile tile = noise_tile(333, 0xBDB8C8, 0x9C97AC, 0xD4D0DC, 4, 0.09f);
    for (auto [x, y] : cracks) set_pixel(tile, x, y, 0x807B90);
    return tile;
}

Tile gloom_moss() {
    Tile tile = noise_tile(331, 0x54407E, 0x3C2C60, 0x7458A4, 2, 0.16f);
    recolour(tile, [](int x, int y) { return h(332, x, y) > 0.96f; }, 0x9CF0E4);
    return tile;
}

Tile pale_log() {
    return each_pixel([](int x, int y) {
        const Rgb base = (x == 2 || x == 7 || x == 12) ? rgb(0xB8B2C4) : rgb(0xDAD6E2);
        // y / 5 cuts each column into strips of five rows with one brightness; row 15 forms a
        // strip of its own.
        return scaled(base, h(337, x, y / 5) * 0.12f + 0.94f);
    });
}

Tile glow_cap() {
    return each_pixel([](int x, int y) {
        const int a = 2 - x % 5;
        const int b = 2 - y % 5;
        // Only sums of 0 and 1 pass, so a dot is a centre pixel and its four direct neighbours.
        // The centres lie at 2, 7 and 12 in both directions.
        if (a * a + b * b < 2) return rgb(0xD8FFF6);
        const float v = vn(338, x, y, 4);
        return Rgb{40.0f * v + 46.0f, 60.0f * v + 154.0f, 32.0f * v + 168.0f};
    });
}

Tile light_crystal() {
    constexpr std::array<uint32_t, 3> facets{0xBFF4FF, 0x8FD8F4, 0xE8FBFF};
    return each_pixel([&](int x, int y) {
        // Adding 16 keeps the first sum positive. Multiplying by 205 and dividing by 1024 equals a
        // division by 5 for the sums 0 to 30 found here. At (10, 3) the terms are 23 / 5 = 4 and
        // 13 / 5 = 2, and 6 % 3 picks facet 0.
        const int entry = ((x - y + 16) / 5 + ((x + y) * 205) / 1024) % 3;
        return scaled(rgb(facets[entry]), h(339, x, y) * 0.1f + 0.95f);
    });
}

Tile astral_ore() {
    Tile tile = pale_stone();
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            // The coarse noise gathers the ore into patches, which also cover the cracks of the
            // stone. The one value `a` then moves all three channels, so the pixels differ in
            // brightness along a single colour line.
            if (vn(362, x, y, 4) > 0.56f) {
                const float a = h(363, x, y);
                set_pixel(tile, x, y, Rgb{78.0f + 122.0f * a, 154.0f + 92.0f * a, 196.0f + 59.0f * a});
            }
        }
    }
    return tile;
}

Tile pale_bricks() {
    return each_pixel([](int x, int y) {
        if (x == 7 || x == 15 || y == 7 || y == 15) return rgb(0x6C6580);
        const float c = (h(342, x, y) - 0.5f) * 0.05f + vn(341, x, y, 4) * 0.1f + 0.94f;
        return scaled(Rgb{198.0f, 192.0f, 212.0f}, c);
    });
}

Tile menhir() {
    Tile tile = noise_tile(343, 0x4C4860, 0x34304A, 0x625E78, 4, 0.1f);
    overlay(tile, kMenhirGlyph, {{U'G', 0x8CF0FF}});
    return tile;
}

Tile altar() {
    constexpr std::array<std::array<int, 2>, 5> corners{{{0, 1}, {1, 1}, {0, 15}, {1, 15}, {15, 15}}};
    Tile tile = pale_bricks();
    for (int x = 2; x <= 14; ++x) set_pixel(tile, x, x, 0xB070FF);
    // The second arm is y = 16 - x, because x = 0 would land on row 16, outside the tile. The
    // corner list adds the ends both loops leave out, such as (1, 1) and (1, 15). The arms cross
    // at (8, 8).
    for (int x = 2; x <= 15; ++x) set_pixel(tile, x, 16 - x, 0xB070FF);
    for (auto [x, y] : corners) set_pixel(tile, x, y, 0xB070FF);
    return tile;
}

Tile mud() {
    Tile tile = noise_tile(401, 0x4E3E2C, 0x382C20, 0x5E4C38, 2, 0.14f);
    // The test uses coarse noise instead of the per-pixel hash, so the wet colour comes in puddles
    // and not as single specks.
    recolour(tile, [](int x, int y) { return vn(402, x, y, 4) > 0.68f; }, 0x5E6E78);
    return tile;
}

Tile red_rock() {
    return each_pixel([](int x, int y) {
        // The noise depends on the column only, so each column shifts its dark bands as a whole
        // and the layers look wavy. With a shift of 1 the dark rows are 4, 9 and 14.
        const float k = (y + trunc_int(vn(403, x, 0, 4) * 3.0f)) % 5 == 0 ? 0.82f : 1.0f;
        const float m = (h(404, x, y) * 0.16f + 0.92f) * k;
        return scaled(Rgb{181.0f, 83.0f, 46.0f}, m);
    });
}

Tile reeds() {
    Tile tile;
    for (int i = 0; i < 5; ++i) {
        const int x = 2 + 3 * i;
        const int a = trunc_int(h(405, i, 0) * 4.0f);
        for (int y = a + 1; y < kTileSize; ++y) {
            // The four rows from a + 1 are the brown head; everything below is stalk. The stalk
            // colour depends on the row alone, so reeds of different height match at the same
            // level.
            if (y <= a + 4) {
                set_pixel(tile, x, y, 0x5A3A20);
                continue;
            }
            const float g = f(16 - y) / 16.0f;
            set_pixel(tile, x, y, Rgb{94.0f + 74.0f * g, 138.0f + 46.0f * g, 58.0f + 32.0f * g});
        }
    }
    return tile;
}

Tile loot_chest() {
    Tile tile = chest_side();
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            if (vn(406, x, y, 4) > 0.55f) {
                set_pixel(tile, x, y, scaled(Rgb{94.0f, 122.0f, 74.0f}, h(407, x, y) * 0.3f + 0.85f));
            }
        }
    }
    // The gold edge goes on last, so that no moss patch can cover it.
    recolour(tile, on_border, 0xC8A040);
    return tile;
}

Tile rune_table() {
    Tile tile = dark_planks();
    overlay(tile, kTableRune, {{U'V', 0xB070FF}});
    return tile;
}

Tile door() {
    return each_pixel([](int x, int y) {
        // The handle is tested before the frame and the middle rail; otherwise rows 7 and 8 of
        // column 13 would be drawn as rail.
        if (x == 13 && y >= 6 && y <= 9) return rgb(0xC8C0B0);
        if (x == 0 || x == 15 || y == 0 || y == 7 || y == 8 || y == 15) return rgb(0x4E3218);
        const float b = h(408, x, y) * 0.12f + 0.94f;
        return scaled((x / 5) % 2 == 1 ? Rgb{138.0f, 94.0f, 46.0f} : Rgb{154.0f, 106.0f, 54.0f}, b);
    });
}

Tile lever(bool on) {
    Tile tile;
    overlay(tile, on ? kLeverOn : kLeverOff,
            {{U'K', on ? 0xE84A32u : 0x6E2A22u}, {U'S', 0x8E6638}, {U'P', 0x7E8084}});
    return tile;
}

Tile lamp(Rgb centre, Rgb fall) {
    return each_pixel([=](int x, int y) {
        if (on_border(x, y)) return rgb(0x4A4C50);
        // `fall` is taken off in full from a distance of 9 on, which inside the border only the
        // four inner corners at 9.19 reach. Each channel of `fall` must not exceed that of
        // `centre`, or the colour would go below zero there.
        const float c = std::min(centre_distance(x, y) / 9.0f, 1.0f);
        return Rgb{centre.r - fall.r * c, centre.g - fall.g * c, centre.b - fall.b * c};
    });
}

Tile lift() {
    return each_pixel([](int x, int y) {
        if (on_border(x, y)) return rgb(0x55585C);
        // The distance from the middle pair of columns: 0 for 7 and 8, 1 for 6 and 9. Using it
        // keeps the sign symmetric on an even tile width.
        const int c = x < 8 ? 7 - x : x - 7;
        const bool head = c <= 4 && y >= 2 && y + c <= 8;
        const bool shaft = (x == 7 || x == 8) && y >= 6 && y <= 13;
        if (head || shaft) return rgb(0x8CF0FF);
        return scaled(Rgb{142.0f, 145.0f, 150.0f}, h(409, x, y) * 0.12f + 0.94f);
    });
}

Tile tide_stone() {
    Tile tile = noise_tile(410, 0x2E5A6E, 0x1E4050, 0x3E7288, 4, 0.1f);
    overlay(tile, kTideZigzag, {{U'G', 0x8CF0FF}});
    return tile;
}

Tile conch() {
    return each_pixel([](int x, int y) {
        const float dx = f(x) - 7.5f;
        const float dy = f(y) - 7.5f;
        // Adding the radius to the angle bends the two halves of the sine into one light and one
        // dark spiral arm. The jump of atan2 by a full turn leaves no seam, because the sine
        // repeats there.
        const float s = sin_f32(atan2_f32(dy, dx) + std::sqrt(dx * dx + dy * dy) * 0.7f);
        const float b = h(411, x, y) * 0.1f + 0.94f;
        return scaled(s > 0.0f ? Rgb{242.0f, 200.0f, 180.0f} : Rgb{216.0f, 138.0f, 122.0f}, b);
    });
}

Tile coral() {
    return each_pixel([](int x, int y) {
        if (x % 4 == 1 && y % 4 == 1) return rgb(0xFFF0F8);
        const float v = vn(412, x, y, 4);
        // Red and green rise with the noise while blue falls, so the coral shifts in hue as well
        // as in brightness.
        return Rgb{232.0f + 10.0f * v, 90.0f + 64.0f * v, 154.0f - 60.0f * v};
    });
}

Tile kelp() {
    constexpr std::array<float, 3> roots{3.0f, 8.0f, 13.0f};
    Tile tile;
    for (int y = 0; y < kTileSize; ++y) {
        const float shade = f(y) / 16.0f;
        const Rgb colour{30.0f + 48.0f * shade, 106.0f + 70.0f * shade, 78.0f + 44.0f * shade};
        for (int k = 0; k < 3; ++k) {
            // Each strand sways up to 1.4 columns about its root, and adding k puts the three out
            // of step. Columns c and c + 1 are both painted, so a strand is two pixels wide; in
            // row 0 the first one covers columns 3 and 4.
            const int c = trunc_int(sin_f32(f(y) * 0.8f + f(k)) * 1.4f + roots[k]);
            if (c >= 0 && c <= 15) set_pixel(tile, c, y, colour);
            if (c + 1 >= 0 && c + 1 <= 15) set_pixel(tile, c + 1, y, colour);
        }
    }
    return tile;
}

Tile tide_bricks() {
    return each_pixel([](int x, int y) {
        if (x == 7 || x == 15 || y == 7 || y == 15) return rgb(0x1E3640);
        return scaled(Rgb{78.0f, 138.0f, 154.0f}, vn(414, x, y, 4) * 0.14f + 0.92f);
    });
}

Tile hay_bale() {
    return each_pixel([](int x, int y) {
        if (y == 4 || y == 11) return rgb(0x7A5A24);
        const float b = h(432, (x / 2) % 8, y * 3 + x % 3);
        return Rgb{184.0f + 50.0f * b, 150.0f + 58.0f * b, 46.0f + 54.0f * b};
    });
}

Tile crate() {
    Tile tile = planks_tile();
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            // The frame is two pixels wide and is tested first, so the two-pixel diagonal brace
            // ends where the frame begins.
            if (x < 2 || x > 13 || y < 2 || y > 13) {
                set_pixel(tile, x, y, scaled(Rgb{126.0f, 90.0f, 48.0f}, h(433, x, y) * 0.2f + 0.9f));
            } else if (x == y || x == y - 1) {
                set_pixel(tile, x, y, 0x8E6A3A);
            }
        }
    }
    return tile;
}

Tile polished_stone() {
    return each_pixel([](int x, int y) {
        // The light edge is tested before the dark one, so the corners (15, 0) and (0, 15) come
        // out light.
        if (y == 0 || x == 0) return rgb(0xCDCFD2);
        if (y == 15 || x == 15) return rgb(0x85878B);
        return scaled(Rgb{170.0f, 172.0f, 176.0f}, h(436, x, y) * 0.06f + 0.97f);
    });
}

Tile pale_planks() {
    Tile tile = planks_tile();
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            const int o = pixel_offset(x, y);
            // The brightness of the pixel is read before set_pixel replaces it, so the tile can be
            // changed in place. The 765 below is three full channels: a sum of 459 gives 0.6 * 1.2
            // = 0.72 and a red of about 185.
            const float sum = f(tile.rgba[o] + tile.rgba[o + 1] + tile.rgba[o + 2]);
            const float l = sum / 765.0f * 1.2f;
            set_pixel(tile, x, y, Rgb{104.0f * l + 110.0f, 104.0f * l + 106.0f, 88.0f * l + 142.0f});
        }
    }
    return tile;
}

Tile roof_tiles() {
    return each_pixel([](int x, int y) {
        const Rgb shadow = rgb(0x6A2A1E);
        if (y % 4 == 3) return shadow;
        const int course = y / 4;
        // Courses 1 and 3 move by half a tile: gaps lie at columns 0, 4, 8 and 12 in even courses
        // and at 2, 6, 10 and 14 in odd ones. The next line leaves the gap out in the top row of a
        // course.
        const int d = (course == 1 || course == 3) ? x + 2 : x;
        if (d % 4 == 0 && y % 4 != 0) return shadow;
        const float e = h(437, d / 4, course) * 0.22f + 0.9f - 0.03f * f(y % 4);
        return scaled(Rgb{181.0f, 85.0f, 58.0f}, e);
    });
}

Tile stained_glass() {
    constexpr std::array<uint32_t, 4> panes{0xC8342C, 0x2F5CC8, 0xE2B42E, 0x3A9A5A};
    Tile tile;
    for (int y = 0; y < kTileSize; ++y) {
        for (int x = 0; x < kTileSize; ++x) {
            if (on_border(x, y) || (x - y) % 8 == 0 || (x + y) % 8 == 7) {
                set_pixel(tile, x, y, 0x24242A);
                continue;
            }
            // The bit test on the unsigned difference also alternates correctly below zero, where
            // a division would round towards zero. (6, 4) has difference 2 and k = 0, so it takes
            // pane 1; (4, 6) has -2 and k = 2, so it takes pane 3.
            const int k = (static_cast<uint32_t>(x - y) & 8u) != 0 ? 2 : 0;
            set_pixel(tile, x, y, panes[((x + y) / 8 + k) % 4], 200);
        }
    }
    return tile;
}

Tile barrel_side() {
    return each_pixel([](int x, int y) {
        // The hoops, a light row over a dark one, are tested before the stave seams and so run
        // unbroken around the barrel.
        if (y == 3 || y == 11) return rgb(0x8E949A);
        if (y == 4 || y == 12) return rgb(0x5E6268);
        if (x % 4 == 3) return rgb(0x4E3218);
        return scaled(Rgb{150.0f, 104.0f, 58.0f}, h(434, (x / 4) % 4, y) * 0.22f + 0.88f);
    });
}

Tile barrel_top() {
    return each_pixel([](int x, int y) {
        // Everything more than 6.2 from the centre is hoop colour, so the corners outside the
        // round lid are filled too.
        if (centre_distance(x, y) > 6.2f) return rgb(0x5E6268);
        if (x % 4 == 3) return rgb(0x5E3E20);
        return scaled(Rgb{168.0f, 122.0f, 72.0f}, h(435, (x / 4) % 4, y) * 0.2f + 0.9f);
    });
}

Tile wool_noise(uint32_t seed, uint32_t mid, uint32_t low, uint32_t high) {
    return noise_tile(seed, mid, low, high, 4, 0.08f);
}

// Maps a tile index to its painter. Indexes that item_picture knows do not arrive here, since
// build_block_tiles asks it first. Among the indexes below kTileCount only 25 reaches the default,
// so a new index without a case would show up as a torch.
Tile paint_block_tile(uint32_t index, const Tile& dirt, const Tile& snow) {
    switch (index) {
        case 0: return grass_top();
        case 1: return grass_side_tile(grass_top(), dirt, 13);
        case 2: return dirt;
        case 3: return stone_tile(31);
        case 4: return cobble_tile(33, 0x8C8F94, 0x55585C);
        case 5: return noise_tile(35, 0xE3D49C, 0xD2C084, 0xF0E4B4, 2, 0.1f);
        case 6: return cobble_tile(37, 0x8D8580, 0x5E5854);
        case 7: return water();
        case 8: return bark_tile(0x7A5532, 0x4E3520, 45);
        case 9: return log_end();
        case 10: return leaves(47, 0x4E9A38, 0x2F6E28, 0x74BE4E, 50, 0.2f);
        case 11: return planks_tile();
        case 12: return glass();
        case 13: return ore_tile(53, 0x2A2A2E, 0x4A4A50);
        case 14: return ore_tile(55, 0xD2A27E, 0xEBC7A6);
        case 15: return ore_tile(57, 0xF2C934, 0xFFF08A);
        case 16: return snow;
        // The same side painter as in case 1, with snow in place of grass, so both sides share one
        // dirt tile.
        case 17: return grass_side_tile(snow, dirt, 59);
        case 18: {
            Tile tile = noise_tile(91, 0x55575B, 0x2E3033, 0x7B7E83, 2, 0.3f);
            recolour(tile, [](int x, int y) { return h(92, x, y) > 0.85f; }, 0x1F2022);
            return tile;
        }
        case 19: return brick();
        case 20: {
            Tile tile = noise_tile(81, 0xDCC58D, 0xC7AE74, 0xE8D6A4, 4, 0.08f);
            for (int y : {3, 4, 11}) scale_row(tile, y, 0.86f);
            return tile;
        }
        case 21: return noise_tile(83, 0xE0CB94, 0xCDB57C, 0xEADAAC, 8, 0.06f);
        case 22: return bark_tile(0x5A3D26, 0x37251A, 85);
        case 23: return leaves(87, 0x2F6B48, 0x1E4A33, 0x4A8A60, 90, 0.16f);
        case 24: return noise_tile(89, 0x9EA7B8, 0x8892A4, 0xB2BAC8, 4, 0.06f);
        case 26: return wool();
        case 29: return crafting_top();
        case 30: return crafting_side();
        case 31: return furnace_front();
        case 32: return furnace_side();
        case 33: return chest_front();
        case 34: return chest_side();
        case 35: return chest_top();
        case 36: return bed_top();
        case 37: return bed_side();
        case 38: return tall_grass();
        case 41: return farmland_top();
        case 42: return wheat_tile(0);
        case 43: return wheat_tile(1);
        case 44: return wheat_tile(2);
        case 45: return wheat_tile(3);
        case 68: return stone_bricks();
        case 69: return mossy_cobble();
        case 70: return dark_planks();
        case 71: return thatch();
        case 72: return lantern();
        case 73: return bookshelf();
        case 74: return wool_noise(351, 0xB83A32, 0x962C26, 0xCE5046);
        case 75: return wool_noise(352, 0xE2BC38, 0xC49E28, 0xF0D050);
        case 76: return wool_noise(353, 0x3A5CB8, 0x2C4896, 0x5074CE);
        case 78: return pale_grass();
        case 79: return ore_tile(355, 0x8FB4F4, 0xDDEBFF);
        case 80: return pale_stone();
        case 81: return gloom_moss();
        case 82: return pale_log();
        case 83: return glow_cap();
        case 84: return light_crystal();
        case 85: return astral_ore();
        case 86: return pale_bricks();
        case 87: return menhir();
        case 88: return altar();
        case 110: return mud();
        case 111: return red_rock();
        case 112: return leaves(415, 0xD8742A, 0xA84E1E, 0xF2B23E, 418, 0.2f);
        case 113: return reeds();
        case 114: return loot_chest();
        case 115: return rune_table();
        case 116:
        case 117: return door();
        case 118: return lever(false);
        case 119: return lever(true);
        case 120: return lamp(Rgb{110.0f, 98.0f, 80.0f}, Rgb{48.0f, 44.0f, 36.0f});
        case 121: return lamp(Rgb{255.0f, 246.0f, 200.0f}, Rgb{13.0f, 70.0f, 136.0f});
        case 122: return lift();
        case 123: return tide_stone();
        case 124: return conch();
        case 125: return coral();
        case 126: return kelp();
        case 127: return noise_tile(413, 0x46606E, 0x344A56, 0x587684, 4, 0.1f);
        case 128: return tide_bricks();
        case 141: return metal_block_tile(0xC8CED4, 0xF2F4F6, 0x7E868E);
        case 142: return metal_block_tile(0xE8BE38, 0xFFE88A, 0xA87C18);
        case 143: return metal_block_tile(0x2EA868, 0x8AF0B4, 0x146A40);
        case 144: return hay_bale();
        case 145: return crate();
        case 146: return polished_stone();
        case 147: return pale_planks();
        case 148: return roof_tiles();
        case 149: return stained_glass();
        case 150: return wool_noise(438, 0x4E8A3A, 0x3A6C2C, 0x68A450);
        case 151: return wool_noise(439, 0x7A3FA8, 0x5E2E88, 0x9458C2);
        case 152: return barrel_side();
        case 153: return barrel_top();
        default: return torch();  // 25, and the picture of any index without an entry
    }
}

}  // namespace

std::vector<Tile> build_block_tiles() {
    // Dirt and snow are painted once and shared: each is a tile of its own and also an ingredient
    // of a side face.
    const Tile dirt = dirt_picture();
    const Tile snow = snow_picture();
    std::vector<Tile> tiles;
    tiles.reserve(kTileCount);
    // Each pass adds exactly one tile, so a tile's position in the vector equals its index. A pass
    // that skipped one would shift every picture after it.
    for (uint32_t index = 0; index < kTileCount; ++index) {
        if (std::optional<Tile> item = item_picture(index)) {
            tiles.push_back(*item);
        } else {
            tiles.push_back(paint_block_tile(index, dirt, snow));
        }
    }
    return tiles;
}

}  // namespace quervel
