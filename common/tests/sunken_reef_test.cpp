/*
 * Checks the generated reef block by block, from its rock wall through the open sea to the plaza
 * around x -32000. The fixture builds a world from a fixed seed and wraps gen_reef_chunk in a
 * SectionMap, so a test can ask for a whole section or for one block by its world position. A
 * section is 16 blocks on a side, so section x -2000 starts at block -32000. The repeat test goes
 * past the map and calls the generator twice for the same section.
 */
#include "common/worldgen/sunken_reef.h"

#include <gtest/gtest.h>

#include "common/tests/worldgen_sections.h"

namespace quervel {
namespace {

using testing::SectionMap;

struct ReefTest : ::testing::Test {
    WorldGen gen = worldgen_new(20240601);
    SectionMap map{[this](ChunkPos p) { return gen_reef_chunk(gen.reef, p); }};
};

// The far sections touch both ends of the 32-bit range: -134217728 * 16 is -2147483648, and
// 134217727 * 16 + 15 is 2147483647.
TEST_F(ReefTest, WallSectionsAreSolidRockOverBedrock) {
    const DecodedChunk& bottom = map.section({-1907, 0, 0});
    EXPECT_EQ(bottom.non_air, 4096);
    // The first 256 entries are the 16 * 16 blocks of the lowest layer, here y 0, so y is the
    // slowest index of the array.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(bottom.chunk.blocks[i], i < 256 ? Block::Bedrock : Block::SeaRock) << i;
    const DecodedChunk& top = map.section({-1907, 3, 0});
    EXPECT_EQ(top.non_air, 4096);  // the wall reaches y 63
    for (Block b : top.chunk.blocks) ASSERT_EQ(b, Block::SeaRock);
    // The wall goes on to the end of the coordinates.
    for (ChunkPos p : {ChunkPos{-134217728, 2, -134217728}, ChunkPos{-134217728, 1, 134217727}})
        EXPECT_EQ(map.section(p).non_air, 4096);
}

TEST_F(ReefTest, OnlyLayersZeroToThreeHoldAnything) {
    // Layers 0 to 3 cover y 0 to 63; -1 and 4 are the nearest layers outside, ending at y -1 and
    // starting at y 64.
    for (int cy : {-3, -1, 4, 5, 8}) {
        const DecodedChunk& s = map.section({-2000, cy, 0});
        EXPECT_EQ(s.non_air, 0) << cy;
        EXPECT_EQ(s.chunk, Chunk{}) << cy;
    }
}

TEST_F(ReefTest, CountsMatchTheBlocksAndRepeat) {
    for (ChunkPos p : {ChunkPos{-2000, 0, 0}, ChunkPos{-2000, 2, 0}, ChunkPos{-2000, 3, 10}, ChunkPos{-1990, 2, -5},
                       ChunkPos{-1931, 3, 40}, ChunkPos{-2001, 2, -1}}) {
        const DecodedChunk a = gen_reef_chunk(gen.reef, p);
        EXPECT_EQ(a.non_air, count_non_air(a.chunk));
        const DecodedChunk b = gen_reef_chunk(gen.reef, p);
        EXPECT_EQ(a.chunk, b.chunk);
    }
}

// The sea away from the centre: water up to 62, air at 63, growth only right on the floor.
TEST_F(ReefTest, SeaSurfaceAndGrowth) {
    int growth = 0, growth_on_lower_section = 0;
    for (int32_t z = 320; z < 384; ++z) {
        for (int32_t x = -32400; x < -32336; ++x) {
            ASSERT_EQ(map.at(x, 62, z), Block::Water) << x << " " << z;
            ASSERT_EQ(map.at(x, 63, z), Block::Air);
            ASSERT_EQ(map.at(x, 0, z), Block::Bedrock);
            // Climbs from y 1 to the top of the rock; h ends as the floor height and h + 1 is the
            // block resting on it.
            int32_t h = 1;
            while (map.at(x, h + 1, z) == Block::SeaRock) ++h;
            const Block above = map.at(x, h + 1, z);
            ASSERT_TRUE(above == Block::Water || above == Block::Coral || above == Block::Kelp);
            for (int32_t y = h + 2; y <= 62; ++y) ASSERT_EQ(map.at(x, y, z), Block::Water);
            if (above != Block::Water) {
                ++growth;
                // Growth at y 16, 32 or 48 has its floor in the section below, so the generator
                // must place it without that floor in the same section.
                if ((h + 1) % 16 == 0) ++growth_on_lower_section;
            }
        }
    }
    EXPECT_GT(growth, 4096 * 0.15);
    EXPECT_LT(growth, 4096 * 0.30);
    EXPECT_GT(growth_on_lower_section, 0);
}

TEST_F(ReefTest, PlazaPillarsAndLandmarks) {
    // Pillar columns with their heights: angles of 36 degrees on a circle of 27 blocks.
    struct Pillar { int32_t dx, z, n; };
    const Pillar pillars[] = {{27, 0, 5},  {22, 16, 9},   {8, 26, 13},  {-8, 26, 5},  {-22, 16, 9},
                              {-27, 0, 13}, {-22, -16, 5}, {-8, -26, 9}, {8, -26, 13}, {22, -16, 5}};
    for (const Pillar& p : pillars) {
        const int32_t x = -32000 + p.dx;
        EXPECT_EQ(map.at(x, 42, p.z), Block::TideBricks);
        // With n = 5 the bricks fill y 43 to 47, coral caps them at 48 and water follows at 49.
        for (int32_t y = 43; y <= 42 + p.n; ++y) EXPECT_EQ(map.at(x, y, p.z), Block::TideBricks) << p.dx << " " << y;
        EXPECT_EQ(map.at(x, 43 + p.n, p.z), Block::Coral);
        EXPECT_EQ(map.at(x, 44 + p.n, p.z), Block::Water);
    }
    EXPECT_EQ(map.at(-32000, 43, 0), Block::Conch);
    EXPECT_EQ(map.at(-32000, 43, 170), Block::TideStone);
    EXPECT_EQ(map.at(-32000, 44, 170), Block::TideStone);
    EXPECT_EQ(map.at(-32000, 45, 170), Block::Water);

    // Everywhere else on the plaza and the court: bricks at 42, open water above, no growth.
    auto is_pillar = [&](int32_t x, int32_t z) {
        for (const Pillar& p : pillars)
            if (x == -32000 + p.dx && z == p.z) return true;
        return false;
    };
    int columns = 0;
    for (int32_t z = -40; z <= 190; ++z) {
        for (int32_t dx = -40; dx <= 40; ++dx) {
            // Whole numbers below 1157 and 145 are at most 34 * 34 and 12 * 12, so these are discs
            // of radius 34 and 12.
            const bool plaza = dx * dx + z * z < 1157, court = dx * dx + (z - 170) * (z - 170) < 145;
            if (!plaza && !court) continue;
            const int32_t x = -32000 + dx;
            if (is_pillar(x, z) || (dx == 0 && (z == 0 || z == 170))) continue;
            ++columns;
            ASSERT_EQ(map.at(x, 0, z), Block::Bedrock);
            ASSERT_EQ(map.at(x, 41, z), Block::SeaRock);
            ASSERT_EQ(map.at(x, 42, z), Block::TideBricks) << dx << " " << z;
            for (int32_t y = 43; y <= 62; ++y) ASSERT_EQ(map.at(x, y, z), Block::Water) << dx << " " << y << " " << z;
            ASSERT_EQ(map.at(x, 63, z), Block::Air);
        }
    }
    // The discs hold roughly 4000 columns, so this fails if the filters above skip too much.
    EXPECT_GT(columns, 3000);
}

}  // namespace
}  // namespace quervel
