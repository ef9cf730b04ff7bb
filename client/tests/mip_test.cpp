// Tests of the alpha-weighted 2 x 2 mip filter.
#include "client/textures/mip.h"

#include <gtest/gtest.h>

#include <vector>

namespace quervel {
namespace {

TEST(MipDown, OpaqueBlockIsThePlainAverage) {
    const std::vector<uint8_t> level{10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255, 14, 25, 36, 255};
    // (10 + 11 + 12 + 14) / 4 = 11.75, (20 + 21 + 22 + 25) / 4 = 22, (30 + 31 + 32 + 36) / 4 = 32.25.
    EXPECT_EQ(mip_down(level, 2), (std::vector<uint8_t>{11, 22, 32, 255}));
}

TEST(MipDown, TransparentPixelsGiveNoColour) {
    struct Case {
        std::vector<uint8_t> level;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        // One opaque red pixel among three transparent ones: pure red, alpha 255 / 4 truncated.
        {{255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {255, 0, 0, 63}},
        // The transparent pixels' colour bytes count for nothing.
        {{0, 200, 0, 255, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0}, {0, 200, 0, 63}},
        {{0, 0, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(mip_down(c.level, 2), c.want);
}

TEST(MipDown, PicksTheFourPixelsOfEachBlock) {
    std::vector<uint8_t> level(4 * 4 * 4, 0);
    // Only the block at output (1, 0), source pixels (2..3, 0..1), is opaque.
    for (int y = 0; y < 2; ++y) {
        for (int x = 2; x < 4; ++x) {
            uint8_t* p = &level[(y * 4 + x) * 4];
            p[0] = 100;
            p[3] = 255;
        }
    }
    const std::vector<uint8_t> out = mip_down(level, 4);
    ASSERT_EQ(out.size(), 16u);
    EXPECT_EQ(out[4], 100);
    EXPECT_EQ(out[7], 255);
    for (int i : {0, 3, 8, 11, 12, 15}) EXPECT_EQ(out[i], 0);
    EXPECT_TRUE(mip_down(std::vector<uint8_t>(8, 0), 2).empty());  // too few bytes for the size
}

TEST(TileMipLevels, FiveLevelsDownToOnePixel) {
    Tile tile;
    for (int i = 0; i < 256; ++i) set_pixel(tile, i % 16, i / 16, 0x204060);
    const auto levels = tile_mip_levels(tile);
    for (int l = 0; l < kTileMipLevels; ++l) {
        const size_t side = 16u >> l;
        ASSERT_EQ(levels[l].size(), side * side * 4) << l;
        EXPECT_EQ(levels[l][0], 0x20);
        EXPECT_EQ(levels[l][2], 0x60);
        EXPECT_EQ(levels[l][3], 255);
    }
}

}  // namespace
}  // namespace quervel
