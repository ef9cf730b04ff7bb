// Tests of the item pictures: shared shapes, material palettes, the runes and the one-off pictures.
#include "client/textures/item_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "client/tests/tile_pixels.h"

namespace quervel {
namespace {

using namespace quervel::test;

// A missing picture fails the test and becomes a blank tile, so callers never read an empty
// optional.
Tile picture(uint32_t index) {
    std::optional<Tile> t = item_picture(index);
    EXPECT_TRUE(t.has_value()) << index;
    return t.value_or(Tile{});
}

TEST(ItemPictures, OnlyItemTilesHavePictures) {
    // 1000 is far above the other tile numbers used here and checks that a large index gives no
    // picture instead of reading out of range.
    for (uint32_t i : {0u, 2u, 25u, 26u, 29u, 38u, 45u, 68u, 88u, 110u, 128u, 141u, 153u, 166u, 1000u}) {
        EXPECT_FALSE(item_picture(i).has_value()) << i;
    }
}

TEST(ItemPictures, ToolsOfOneShapeDifferOnlyInFaceAndEdge) {
    struct Material {
        uint32_t face, edge;
    };
    // tiles and materials run in parallel: materials[m] colours tiles[m]. Wood must stay first in
    // each family, because the comparison below recognises face and edge by the wooden colours.
    struct Family {
        std::vector<uint32_t> tiles;
        std::vector<Material> materials;
    };
    const Material wood{0xA67C48, 0x7E5A30}, stone{0x9A9CA0, 0x6E7074}, iron{0xE4E8EC, 0xA4ACB4},
        gold{0xF8D850, 0xC49A20}, astral{0x9CE8F4, 0x4E9AC4}, tide{0x6AE0D0, 0x2E9AA8};
    const Family families[] = {
        {{55, 56, 57, 107, 159}, {wood, stone, iron, astral, tide}},
        {{58, 59, 60, 108, 160}, {wood, stone, iron, astral, tide}},
        {{61, 62, 63, 158}, {wood, stone, iron, astral}},
        {{64, 65, 157}, {wood, stone, iron}},
        {{66, 67, 161, 109, 136}, {wood, stone, gold, astral, tide}},
    };
    for (const Family& f : families) {
        const Tile first = picture(f.tiles[0]);
        for (size_t m = 0; m < f.tiles.size(); ++m) {
            const Tile t = picture(f.tiles[m]);
            // Walks the 16 x 16 tile row by row. Where the wooden tool has 0xA67C48 the iron one
            // must have 0xE4E8EC, and where it has 0x7E5A30, 0xA4ACB4. For m = 0 the tile is
            // compared with itself, which still proves that it has no colours beyond these four.
            for (int i = 0; i < 256; ++i) {
                const Pixel a = px(first, i % 16, i / 16), b = px(t, i % 16, i / 16);
                const uint32_t ca = colour_of(a);
                if (a[3] == 0 || ca == 0x2A2522 || ca == 0x7A5532) {
                    EXPECT_EQ(a, b) << f.tiles[m] << " pixel " << i;  // outline, handle, background
                } else if (ca == wood.face) {
                    EXPECT_EQ(b, opaque(f.materials[m].face));
                } else {
                    // Only the edge colour is left at this point, so any stray colour in the
                    // wooden tile fails here.
                    EXPECT_EQ(ca, wood.edge);
                    EXPECT_EQ(b, opaque(f.materials[m].edge));
                }
            }
        }
    }
}

TEST(ItemPictures, ShapePixels) {
    struct Case {
        uint32_t tile;
        int x, y;
        uint32_t colour;  // 0xFF000000: transparent
    };
    // Real colours use 24 bits, so a value with the top byte set cannot be mistaken for one;
    // opaque black would be plain 0.
    constexpr uint32_t kTransparent = 0xFF000000;
    // In the quoted rows the column is the position in the string, counted from 0: k is the
    // outline, H the face, D the edge, b the handle and a dot is clear. Tile 57 is the iron
    // pickaxe, so column 3 of row 1, an H, must be 0xE4E8EC, and column 2 of row 3, a D, must be
    // 0xA4ACB4.
    const Case cases[] = {
        // Pickaxe rows 1 and 3: "..kHHHHHHHHkk..." and ".kDkk...kkbDHHk.".
        {57, 2, 1, 0x2A2522}, {57, 3, 1, 0xE4E8EC}, {57, 2, 3, 0xA4ACB4}, {57, 10, 3, 0x7A5532}, {57, 5, 3, kTransparent},
        // Axe row 4 "....kbbkHHHHHHk.", shovel row 2 ".........kHHHHHk", hoe row 2 "....kHDDDDbbHk..".
        {58, 5, 4, 0x7A5532}, {58, 8, 4, 0xA67C48}, {63, 15, 2, 0x2A2522}, {63, 10, 2, 0xE4E8EC},
        {157, 6, 2, 0xA4ACB4}, {157, 10, 2, 0x7A5532},
        // Swords: row 1 ".............kHk", row 15 "kkk.............".
        {161, 14, 1, 0xF8D850}, {161, 14, 2, 0xC49A20}, {161, 2, 15, 0x2A2522}, {161, 3, 15, kTransparent},
        // The plain sword: blade W, edge L and the six guard pixels.
        {27, 14, 1, 0xF4F6F8}, {27, 14, 2, 0xAEB6BE}, {27, 3, 9, 0xD9A93C}, {27, 4, 10, 0xD9A93C},
        {27, 5, 10, 0xD9A93C}, {27, 5, 11, 0xD9A93C}, {27, 6, 11, 0xD9A93C}, {27, 7, 12, 0xD9A93C},
        {27, 4, 11, 0x7A5532}, {27, 2, 14, 0x7A5532},
        // Ingot rows from 4: ".....kkkkkkkk...", "....kTTTTTTTTk..".
        {49, 5, 4, 0x2A2522}, {49, 5, 5, 0xFFEE8A}, {49, 3, 8, 0xF2C934}, {49, 13, 8, 0xB88E1E},
        // Armour rows from 1, dye rows from 1, bowl rows from 5, flower rows from 3.
        {105, 3, 1, 0x241E1A}, {105, 7, 3, 0xF2F4F6}, {97, 7, 2, 0x9A7A4E}, {97, 5, 5, 0xD63A2E},
        {97, 5, 4, 0xD8E8F0}, {94, 2, 6, 0xB8622E}, {93, 2, 6, 0x5A3A20}, {164, 4, 6, 0xC89060},
        {39, 6, 3, 0xD8342C}, {39, 7, 5, 0x2A1A14}, {40, 8, 11, 0x3F8A2E}, {40, 3, 10, 0x55A83C},
        // Runes: tablet rim, stone and the rune colour.
        {137, 3, 1, 0x241E2E}, {137, 3, 2, 0x6E687E}, {137, 7, 3, 0xE84A32}, {138, 9, 3, 0xF2CE2E},
        {139, 4, 3, 0x8CC8F0}, {140, 5, 3, 0x6AE05A}, {140, 5, 10, 0x6E687E}, {140, 2, 0, kTransparent},
    };
    for (const Case& c : cases) {
        // The marker is translated before comparing, so a clear pixel has to match kClear in full.
        const Pixel want = c.colour == kTransparent ? kClear : opaque(c.colour);
        EXPECT_EQ(px(picture(c.tile), c.x, c.y), want) << c.tile << " (" << c.x << ", " << c.y << ")";
    }
}

TEST(ItemPictures, ShapesLeaveTheirEmptyRowsClear) {
    struct Case {
        std::vector<uint32_t> tiles;
        std::vector<int> empty_rows;
    };
    // Tiles in a group are drawn from one shape, so they share its empty rows. The ingot shape
    // fills rows 4 to 11, which leaves four clear rows above and four below.
    const Case cases[] = {
        {{48, 49, 102, 133}, {0, 1, 2, 3, 12, 13, 14, 15}},
        {{104, 105, 106, 135}, {0, 13, 14, 15}},
        {{97, 98, 99, 155, 156}, {0, 12, 13, 14, 15}},
        {{93, 94, 164}, {0, 1, 2, 3, 4, 13, 14, 15}},
        {{39, 40}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        for (uint32_t t : c.tiles) {
            const Tile tile = picture(t);
            for (int y : c.empty_rows) {
                // All four channels must be zero; a colour left behind under zero alpha fails too.
                for (int x = 0; x < 16; ++x) EXPECT_EQ(px(tile, x, y), (Pixel{0, 0, 0, 0})) << t << " row " << y;
            }
        }
    }
}

// Rows 3 to 10 are left out because the glyph may differ there. This test demands only that the
// remaining rows match; the glyph colours themselves are sampled in ShapePixels.
TEST(ItemPictures, RunesDifferOnlyInTheGlyphRows) {
    const Tile first = picture(137);
    for (uint32_t t : {138u, 139u, 140u}) {
        const Tile rune = picture(t);
        for (int y : {0, 1, 2, 11, 12, 13, 14, 15}) {
            for (int x = 0; x < 16; ++x) EXPECT_EQ(px(rune, x, y), px(first, x, y)) << t;
        }
    }
}

// Every picture paints only its palette's colours, opaque, on (0, 0, 0, 0).
TEST(ItemPictures, OneOffPicturesUseTheirPalettes) {
    struct Case {
        uint32_t tile;
        std::set<uint32_t> palette;
    };
    // Colours are listed in any order, since the set sorts them. Every listed colour has to occur
    // in the picture, so removing the last pixel of a shade also means removing it from this
    // table.
    const Case cases[] = {
        {28, {0x4A1E1A, 0xD9534A, 0xF2A39C, 0xF1EDE2}},
        {46, {0x3A2A1A, 0x8E6638}},
        {47, {0x0E0E10, 0x2C2C32, 0x1C1C20, 0x56565E}},
        {50, {0x2E170C, 0x8A5226, 0xB9803F, 0xF1EDE2}},
        {51, {0xA8C25A, 0x6F8A30}},
        {52, {0xDDB63F, 0xA8892F}},
        {53, {0x5A3214, 0xC68A40, 0xEBC27A, 0x95622A}},
        {54, {0x0B3D24, 0x2FBF71, 0x7CE8A8, 0x168A4C, 0xE6FFF0}},
        {77, {0x3A1E14, 0xB84A3A, 0xF6F0E4, 0xF2E8D8}},
        {89, {0x3A1410, 0xD63A2E, 0x9E2820, 0xF6B8A8, 0x55A83C}},
        {90, {0x3E2412, 0x9A6236, 0xB88250}},
        {91, {0x6E6A60, 0xF6F2E8, 0xB8B2A4}},
        {92, {0x8A7A60, 0xF2E6CE, 0xFFFAF0, 0xD4C4A4}},
        {95, {0x4A2C14, 0xFAF4E8, 0xE8DCC8, 0xD63A2E, 0xC68A40, 0x8A3A2E}},
        {96, {0x8A8270, 0xF4EEDC, 0xB0A890, 0xD4CCB8}},
        {100, {0x3A6E8E, 0x8CD8F0, 0xE8FBFF, 0x5AB0D4}},
        {101, {0x1E2E5C, 0xDDEBFF, 0x8FB4F4, 0x4C72C4}},
        {103, {0x1E0E34, 0x8A4AD8, 0xD8B0FF, 0x5A2A9E, 0xFFE27A, 0xFFFFFF, 0x2A1A0E}},
        {129, {0x3A2412, 0x8E6638, 0xE8E4D8}},
        {130, {0x2A2522, 0xA8AEB5, 0x8E6638, 0xF2EFE8}},
        {131, {0xF0EEE6}},
        {132, {0x8A7A8E, 0xF6EEF4, 0xFFFFFF, 0xE8D8E6, 0xC8B4CC}},
        {134, {0x3A2A4A, 0xA482B8, 0xE0CCEE, 0x74588C}},
        {154, {0x241E1A, 0xE4E8EC, 0x7A8088, 0xC8342C}},
        {162, {0x4A2C14, 0xD8A050, 0x8A4A1E, 0xE8BC70, 0xB07A38}},
        {163, {0x4A2C14, 0xC89050}},
        {165, {0x8A8478, 0xFAF6EC, 0xF2B42E, 0xFFE27A}},
    };
    for (const Case& c : cases) {
        const Tile t = picture(c.tile);
        // Collects the colours of the painted pixels, so the comparison after the loop catches
        // both an extra colour and an unused one.
        std::set<uint32_t> used;
        for (int i = 0; i < 256; ++i) {
            const Pixel p = px(t, i % 16, i / 16);
            if (p[3] == 0) {
                EXPECT_EQ(p, (Pixel{0, 0, 0, 0})) << c.tile;
                continue;
            }
            // Alpha is either 0 or 255; a half-transparent pixel passes the test above but fails
            // here.
            EXPECT_EQ(p[3], 255);
            used.insert(colour_of(p));
        }
        EXPECT_EQ(used, c.palette) << c.tile;  // every palette colour shows, and nothing else
    }
    // The cooked steak is the raw one's shape.
    const Tile raw = picture(28), cooked = picture(50);
    // Only alpha is compared, because the two steaks have different palettes. A pixel painted in
    // one and clear in the other breaks the shared outline.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(px(raw, i % 16, i / 16)[3], px(cooked, i % 16, i / 16)[3]);
}

}  // namespace
}  // namespace quervel
