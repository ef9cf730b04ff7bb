// Tests of the tile catalogue: its size, its fixed pixels, the copies between tiles and its digest.
#include "client/textures/catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "client/textures/painters.h"
#include "common/block.h"
#include "client/tests/tile_pixels.h"

namespace quervel {
namespace {

using namespace quervel::test;

class Catalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tiles_ = new std::vector<Tile>(build_block_tiles()); }
    static void TearDownTestSuite() {
        delete tiles_;
        tiles_ = nullptr;
    }
    static const Tile& tile(size_t i) { return tiles_->at(i); }
    static std::vector<Tile>* tiles_;
};
std::vector<Tile>* Catalogue::tiles_ = nullptr;

uint64_t fnv1a(const std::vector<Tile>& tiles) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const Tile& t : tiles) {
        for (uint8_t b : t.rgba) h = (h ^ b) * 0x100000001b3ull;
    }
    return h;
}

// The bytes of every picture, pinned: a contraction, a double-precision slip or a reordered
// sum anywhere in the painters shows here, in the plain build and in the -march=x86-64-v3 build.
TEST_F(Catalogue, DigestOfAllTilesIsFixed) {
    ASSERT_EQ(tiles_->size(), kTileCount);
    EXPECT_EQ(fnv1a(*tiles_), 9110783209917243678ull);
}

TEST_F(Catalogue, HasExactlyTheTileCountAndRepaintsIdentically) {
    EXPECT_EQ(tiles_->size(), 166u);
    EXPECT_EQ(tiles_->capacity(), 166u);
    const std::vector<Tile> again = build_block_tiles();
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].rgba, tile(i).rgba) << i;
    EXPECT_EQ(tile(116).rgba, tile(117).rgba);
}

TEST_F(Catalogue, GrassSidesHangOverTheDirtPicture) {
    struct Case {
        size_t side, top;
    };
    for (const Case c : {Case{1, 0}, Case{17, 16}}) {
        for (int x = 0; x < 16; ++x) {
            int g = 0;
            while (g < 16 && px(tile(c.side), x, g) == px(tile(c.top), x, g)) ++g;
            ASSERT_GE(g, 3) << c.side;
            ASSERT_LE(g, 7) << c.side;
            const Pixel dirt = px(tile(2), x, g);
            const auto dark = [](uint8_t v) { return channel_byte(static_cast<float>(v) * 0.78f); };
            EXPECT_EQ(px(tile(c.side), x, g), (Pixel{dark(dirt[0]), dark(dirt[1]), dark(dirt[2]), 255}));
            for (int y = g + 1; y < 16; ++y) EXPECT_EQ(px(tile(c.side), x, y), px(tile(2), x, y));
        }
    }
}

TEST_F(Catalogue, AlphaOfWaterLeavesAndGlass) {
    for (int i = 0; i < 256; ++i) EXPECT_EQ(px(tile(7), i % 16, i / 16)[3], 175);
    struct Leaves {
        size_t index;
        uint32_t seed;
        float below;
    };
    for (const Leaves& l : {Leaves{10, 50, 0.2f}, Leaves{23, 90, 0.16f}, Leaves{112, 418, 0.2f}}) {
        int holes = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool hole = tile_hash(l.seed, x, y) < l.below;
                holes += hole;
                EXPECT_EQ(px(tile(l.index), x, y)[3], hole ? 0 : 255) << l.index << " " << x << " " << y;
                if (hole) {
                    EXPECT_NE(px(tile(l.index), x, y)[0] + px(tile(l.index), x, y)[1], 0);  // colour stays
                }
            }
        }
        EXPECT_GT(holes, 0) << l.index;
    }
    // Glass: border 230, the two streaks 150 (white), the rest 28.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool border = x == 0 || x == 15 || y == 0 || y == 15;
            const bool streak = !border && x >= 2 && x <= 13 && y >= 2 && y <= 13 && (x + y == 6 || x + y == 7 || x + y == 20);
            const Pixel want = border ? Pixel{0xD8, 0xEC, 0xF2, 230} : streak ? Pixel{255, 255, 255, 150} : Pixel{0xC8, 0xE6, 0xF0, 28};
            EXPECT_EQ(px(tile(12), x, y), want) << x << " " << y;
        }
    }
    std::set<uint8_t> alphas;
    for (size_t t : {12u, 149u}) {
        for (int i = 0; i < 256; ++i) alphas.insert(px(tile(t), i % 16, i / 16)[3]);
    }
    EXPECT_EQ(alphas, (std::set<uint8_t>{28, 150, 200, 230, 255}));
}

// The torch as painted: rows 6 to 15 of the stick plus three flame rows, 26 pixels in columns 7 and 8.
TEST_F(Catalogue, TorchPixels) {
    int lit = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Pixel p = px(tile(25), x, y);
            if (p[3] == 0) {
                EXPECT_EQ(p, (Pixel{0, 0, 0, 0}));
                continue;
            }
            ++lit;
            EXPECT_TRUE(x == 7 || x == 8);
        }
    }
    EXPECT_EQ(lit, 26);
    struct Case {
        int y;
        uint32_t left, right;
    };
    const Case rows[] = {{3, 0xFFF4C0, 0xFFE27A}, {4, 0xFFE27A, 0xFFD050}, {5, 0xFFB43C, 0xF59A2C},
                         {6, 0x8A6339, 0x6B4A2B}, {15, 0x8A6339, 0x6B4A2B}};
    for (const Case& c : rows) {
        EXPECT_EQ(px(tile(25), 7, c.y), opaque(c.left));
        EXPECT_EQ(px(tile(25), 8, c.y), opaque(c.right));
    }
}

// Tiles painted over another tile's picture keep it wherever the overlay does not reach.
TEST_F(Catalogue, CopiesBetweenTiles) {
    struct Case {
        size_t tile, base;
        int changed;  // pixels the overlay repaints
    };
    const Case cases[] = {
        {33, 34, 16},   // the latch, 4 x 4
        {88, 86, 31},   // the violet X: 13 + 14 - 1 shared + 5 corners
        {115, 70, 44},  // the rune
        {85, 80, -1},   // ore where the noise is high
        {114, 34, -1},  // moss and gold border
    };
    for (const Case& c : cases) {
        int changed = 0;
        for (int i = 0; i < 256; ++i) changed += px(tile(c.tile), i % 16, i / 16) != px(tile(c.base), i % 16, i / 16);
        if (c.changed >= 0) {
            EXPECT_EQ(changed, c.changed) << c.tile;
        }
        EXPECT_GT(changed, 0) << c.tile;
        EXPECT_LT(changed, 256) << c.tile;
    }
    EXPECT_EQ(px(tile(33), 7, 7), opaque(0x4A3510));
    EXPECT_EQ(px(tile(33), 6, 5), opaque(0xD8B24A));
    EXPECT_EQ(px(tile(88), 8, 8), opaque(0xB070FF));
    EXPECT_EQ(px(tile(88), 15, 1), opaque(0xB070FF));
    for (int i = 0; i < 256; ++i) {
        const int x = i % 16, y = i / 16;
        // Dark planks are the planks scaled per channel.
        const Pixel p = px(tile(11), x, y);
        EXPECT_EQ(px(tile(70), x, y), (Pixel{channel_byte(p[0] * 0.5f), channel_byte(p[1] * 0.42f),
                                             channel_byte(p[2] * 0.4f), 255}));
        // The astral ore keeps the pale stone (cracks included) where the noise is low.
        if (lattice_noise(362, static_cast<uint8_t>(x), y, 4) <= 0.56f) {
            EXPECT_EQ(px(tile(85), x, y), px(tile(80), x, y));
        }
        // The crafting table top is the planks outside its grid.
        if (x % 5 != 0 && y % 5 != 0) {
            EXPECT_EQ(px(tile(29), x, y), px(tile(11), x, y));
        }
    }
}

TEST_F(Catalogue, FixedPixelsOfBlockFaces) {
    struct Case {
        size_t tile;
        int x, y;
        uint32_t colour;
    };
    const Case cases[] = {
        {72, 7, 3, 0x3A3A40},  {29, 5, 3, 0x5C3D22},  {30, 4, 10, 0x4A3018}, {30, 11, 7, 0xA8AEB5},
        {31, 3, 3, 0x4A4C50},  {31, 5, 9, 0x1C1A1A},  {36, 0, 0, 0x6E4A2A},  {37, 1, 12, 0x6E4A2A},
        {37, 5, 12, 0x3A2614}, {68, 15, 3, 0x55585C}, {68, 7, 12, 0x55585C}, {80, 13, 0, 0x807B90},
        {80, 14, 15, 0x807B90}, {83, 2, 2, 0xD8FFF6}, {87, 6, 1, 0x8CF0FF},  {116, 13, 7, 0xC8C0B0},
        {116, 0, 3, 0x4E3218}, {118, 3, 3, 0x6E2A22}, {118, 8, 11, 0x8E6638}, {119, 11, 3, 0xE84A32},
        {119, 12, 4, 0xE84A32}, {119, 11, 5, 0x8E6638}, {119, 8, 11, 0x8E6638}, {119, 4, 14, 0x7E8084},
        {120, 0, 5, 0x4A4C50}, {122, 7, 8, 0x8CF0FF}, {122, 3, 2, 0x8CF0FF}, {122, 7, 13, 0x8CF0FF},
        {123, 10, 1, 0x8CF0FF}, {125, 1, 1, 0xFFF0F8}, {128, 7, 0, 0x1E3640}, {144, 6, 4, 0x7A5A24},
        {145, 5, 5, 0x8E6A3A}, {145, 5, 6, 0x8E6A3A}, {146, 15, 0, 0xCDCFD2}, {146, 0, 15, 0xCDCFD2},
        {146, 15, 15, 0x85878B}, {148, 0, 3, 0x6A2A1E}, {148, 2, 5, 0x6A2A1E}, {149, 0, 8, 0x24242A},
        {149, 4, 4, 0x24242A}, {152, 0, 3, 0x8E949A}, {152, 3, 0, 0x4E3218}, {153, 0, 0, 0x5E6268},
        {141, 2, 2, 0x7E868E}, {142, 0, 7, 0xFFE88A},
    };
    for (const Case& c : cases) EXPECT_EQ(px(tile(c.tile), c.x, c.y), opaque(c.colour)) << c.tile << " " << c.x << " " << c.y;
    // The lever's empty pixels and the lantern's glow at the centre of a pane.
    EXPECT_EQ(px(tile(118), 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(px(tile(72), 3, 3)[3], 255);
    // Stained glass panes: 200 alpha, colour by diagonal band.
    EXPECT_EQ(px(tile(149), 2, 1), (Pixel{0xC8, 0x34, 0x2C, 200}));
    EXPECT_EQ(px(tile(149), 1, 4), (Pixel{0xE2, 0xB4, 0x2E, 200}));
}

// Every kind and face names a painted tile; a few faces pinned to the pictures they show.
TEST_F(Catalogue, BlockTilesReferToPaintedTiles) {
    for (int kind = 0; kind < kBlockKinds; ++kind) {
        for (uint8_t face = 0; face < 6; ++face) EXPECT_LT(block_tile(static_cast<Block>(kind), face), kTileCount) << kind;
    }
    struct Case {
        Block kind;
        uint8_t face;
        uint32_t tile;
    };
    const Case cases[] = {
        {Block::Grass, 2, 0},     {Block::Grass, 0, 1},      {Block::Grass, 3, 2},       {Block::Water, 0, 7},
        {Block::Glass, 5, 12},    {Block::Torch, 0, 25},     {Block::Furnace, 4, 31},    {Block::Furnace, 0, 32},
        {Block::Chest, 4, 33},    {Block::DoorOpen, 0, 116}, {Block::LeverOn, 0, 119},   {Block::FriedEgg, 0, 165},
    };
    for (const Case& c : cases) EXPECT_EQ(block_tile(c.kind, c.face), c.tile) << static_cast<int>(c.kind);
}

}  // namespace
}  // namespace quervel
