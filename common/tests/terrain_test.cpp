/*
 * Checks the overworld terrain: the surface height and biome of a column, the block at a given
 * depth, and the batch fill of a whole section. Many tests hand overworld_block a height and biome
 * of their own choice, so a layer rule can be tried without searching the world for a fitting
 * column. Caves can turn an expected block into air, so tests that could meet one skip or count
 * those blocks. The last tests tie the batch fill to the single-block answers and pin the output
 * with a digest.
 */
#include "common/worldgen/terrain.h"

#include <gtest/gtest.h>

#include "common/util/vector_isa.h"

namespace quervel {
namespace {

// Built on the first call and shared by the tests of this file; it is const, so no test can change
// what the next one sees.
const WorldGen& gen() {
    static const WorldGen g = worldgen_new(0);
    return g;
}

TEST(Terrain, BedrockFloor) {
    // Counts bedrock at y -47 to -45, between the layer that must be bedrock and the one that must
    // not. The share given below comes to about 668 of 729 columns.
    int lower_layers = 0;
    for (int z = -40; z < 40; z += 3)
        for (int x = -40; x < 40; x += 3) {
            const auto c = terrain_column(gen(), x, z);
            EXPECT_EQ(overworld_block(gen(), x, -48, z, c.height, c.biome), Block::Bedrock);
            EXPECT_NE(overworld_block(gen(), x, -44, z, c.height, c.biome), Block::Bedrock);
            for (int y = -47; y <= -45; ++y)
                lower_layers += overworld_block(gen(), x, y, z, c.height, c.biome) == Block::Bedrock;
        }
    // About (1/2 + 1/4 + 1/6) of the 27 * 27 columns.
    EXPECT_GT(lower_layers, 500);
    EXPECT_LT(lower_layers, 850);
}

TEST(Terrain, LowColumnHasWaterAndSolidFloor) {
    for (int z = 0; z < 64; z += 5)
        for (int x = 0; x < 64; x += 7) {
            // The column ends at 20 and the sea fills it up to 32, so 33 is the first air. The top
            // six blocks of the floor must stay closed, with no cave opening into the water.
            for (int y = 21; y <= 32; ++y) EXPECT_EQ(overworld_block(gen(), x, y, z, 20, Biome::Ocean), Block::Water);
            EXPECT_EQ(overworld_block(gen(), x, 33, z, 20, Biome::Ocean), Block::Air);
            for (int y = 15; y <= 20; ++y) EXPECT_NE(overworld_block(gen(), x, y, z, 20, Biome::Ocean), Block::Air);
        }
}

TEST(Terrain, OceanFloorClayGravelSand) {
    int clay = 0, gravel = 0;
    for (int z = -64; z < 64; ++z)
        for (int x = -64; x < 64; ++x) {
            // The shift rounds down for negative numbers too, so x -4 to -1 all give -1 and form
            // one group, as 0 to 3 do. The same hash is worked out here to predict the patch.
            const bool patch = unit(hash2(gen().seed ^ 0xc1a, x >> 2, z >> 2)) < 0.2;
            // Clay patches cover whole 4 x 4 groups of columns.
            EXPECT_EQ(patch, unit(hash2(gen().seed ^ 0xc1a, (x & ~3) >> 2, (z & ~3) >> 2)) < 0.2);
            // The top three blocks share one material. A floor at 20 is gravel and one at 26 is
            // sand, while a clay patch replaces either.
            for (int d = 0; d <= 2; ++d) {
                const Block low = overworld_block(gen(), x, 20 - d, z, 20, Biome::Ocean);
                const Block high = overworld_block(gen(), x, 26 - d, z, 26, Biome::Ocean);
                EXPECT_EQ(low, patch ? Block::Clay : Block::Gravel);
                EXPECT_EQ(high, patch ? Block::Clay : Block::Sand);
            }
            // Depth 3 is dirt even under a clay patch, so patches are three blocks thick.
            EXPECT_EQ(overworld_block(gen(), x, 17, z, 20, Biome::Ocean), Block::Dirt);
            clay += patch;
            gravel += !patch;
        }
    EXPECT_GT(clay, 0);
    // The threshold of 0.2 should make about a fifth of the columns clay, which leaves gravel well
    // ahead.
    EXPECT_GT(gravel, clay);
}

TEST(Terrain, SurfaceLayersByBiome) {
    // (biome, height, depth below the surface, expected block); Air means stone or an ore.
    struct Case { Biome biome; int height; int d; Block want; };
    // Cases come in pairs on both sides of a limit. Desert sand, for example, runs from depth 0 to
    // 3, sandstone from 4 to 7, and rock starts at 8.
    const Case cases[] = {
        {Biome::Beach, 32, 0, Block::Sand},        {Biome::Beach, 32, 3, Block::Sand},
        {Biome::Beach, 32, 4, Block::Air},         {Biome::Desert, 50, 3, Block::Sand},
        {Biome::Desert, 50, 4, Block::Sandstone},  {Biome::Desert, 50, 7, Block::Sandstone},
        {Biome::Desert, 50, 8, Block::Air},        {Biome::SnowyForest, 50, 0, Block::SnowGrass},
        {Biome::SnowyForest, 50, 3, Block::Dirt},  {Biome::SnowyForest, 50, 4, Block::Air},
        {Biome::Swamp, 34, 0, Block::Mud},         {Biome::Swamp, 34, 2, Block::Mud},
        {Biome::Swamp, 34, 3, Block::Dirt},        {Biome::Swamp, 34, 4, Block::Air},
        {Biome::Plains, 40, 0, Block::Grass},      {Biome::Forest, 31, 0, Block::Dirt},
        {Biome::AutumnForest, 32, 0, Block::Grass}, {Biome::Plains, 40, 3, Block::Dirt},
        {Biome::Plains, 40, 4, Block::Air},        {Biome::Mountains, 110, 0, Block::Snow},
        {Biome::Mountains, 84, 0, Block::Grass},   {Biome::Mountains, 90, 0, Block::Air},
        {Biome::Mountains, 102, 0, Block::Air},    {Biome::Mountains, 90, 1, Block::Dirt},
        {Biome::Mountains, 90, 4, Block::Air},
    };
    auto is_rock = [](Block b) {
        return b == Block::Stone || b == Block::CoalOre || b == Block::IronOre || b == Block::GoldOre ||
               b == Block::MoonstoneOre;
    };
    for (const auto& c : cases) {
        int carved = 0;
        for (int x = 0; x < 40; ++x) {
            const Block b = overworld_block(gen(), x, c.height - c.d, 7, c.height, c.biome);
            // Air here is a carved block whatever the case wants, so it is counted before the Air
            // marker of the table is looked at.
            if (b == Block::Air) { ++carved; continue; }  // a cave
            if (c.want == Block::Air) {
                EXPECT_TRUE(is_rock(b)) << int(c.biome) << " d " << c.d << " got " << int(b);
            } else {
                EXPECT_EQ(b, c.want) << int(c.biome) << " d " << c.d;
            }
        }
        // Fewer than 20 of the 40 columns may be carved, so more than half of them really compare
        // a block.
        EXPECT_LT(carved, 20);
    }
}

TEST(Terrain, BadlandsBands) {
    // The loop runs from y 25 to 70. Depth 40 is y 30, so y 30 to 70 must show the bands, with
    // sandstone at 35, 42 and so on up to 70, and y 25 to 29 must hold no red rock.
    const int height = 70;
    for (int x = 0; x < 16; ++x)
        for (int y = height - 45; y <= height; ++y) {
            const Block b = overworld_block(gen(), x, y, 3, height, Biome::Badlands);
            if (b == Block::Air) continue;
            if (height - y <= 40) {
                EXPECT_EQ(b, y % 7 == 0 ? Block::Sandstone : Block::RedRock) << y;
            } else {
                EXPECT_NE(b, Block::RedRock);
            }
        }
    // Floor modulo below zero: -7 and -14 are bands, -6 is not.
    for (int x = 0; x < 16; ++x) {
        // With the surface at 0 these are depths 14, 7 and 6, all inside the 40 blocks of bands.
        for (int y : {-14, -7, -6}) {
            const Block b = overworld_block(gen(), x, y, 0, 0, Biome::Badlands);
            if (b == Block::Air) continue;
            EXPECT_EQ(b, y == -6 ? Block::RedRock : Block::Sandstone) << y;
        }
    }
}

TEST(Terrain, OresStayInTheirDepths) {
    int moon = 0, gold = 0, iron = 0, coal = 0;
    for (int z = 0; z < 48; ++z)
        for (int x = 0; x < 48; ++x)
            for (int y = -47; y <= 60; ++y) {
                // A surface at 120 keeps the tested blocks at least 60 below it, clear of the soil
                // layers, so the ore limits depend on y alone.
                const Block b = overworld_block(gen(), x, y, z, 120, Biome::Mountains);
                if (b == Block::MoonstoneOre) { ++moon; ASSERT_LE(y, -17); }
                if (b == Block::GoldOre) { ++gold; ASSERT_LT(y, 0); }
                if (b == Block::IronOre) { ++iron; ASSERT_LE(y, 39); }
                coal += b == Block::CoalOre;
            }
    // Without these counts the depth checks would also pass in a world with no ore.
    EXPECT_GT(moon, 0);
    EXPECT_GT(gold, 0);
    EXPECT_GT(iron, 0);
    EXPECT_GT(coal, 0);
}

TEST(Terrain, ColumnsAndBiomeRules) {
    // Over a wide area: heights stay inside the world, every biome appears, the shore rule holds,
    // and terraces can lift the badlands above 70 without turning them into mountains.
    std::array<int, 10> seen{};
    int high_badlands = 0;
    // A step of 24 gives 250 * 250 columns.
    for (int z = -3000; z < 3000; z += 24)
        for (int x = -3000; x < 3000; x += 24) {
            const auto c = terrain_column(gen(), x, z);
            ASSERT_GE(c.height, -40);
            // Sections go up to layer 8, whose last block is y 143, so a higher surface would not
            // fit.
            ASSERT_LE(c.height, 143);
            // The biome's value is the index, so the values must run from 0 to 9.
            ++seen[static_cast<int>(c.biome)];
            if (c.height <= 30) {
                EXPECT_EQ(c.biome, Biome::Ocean);
            }
            // A shore column is a beach unless it is cold (t <= -0.3), which makes it a snowy forest.
            if (c.height >= 31 && c.height <= 33) {
                EXPECT_TRUE(c.biome == Biome::Beach || c.biome == Biome::SnowyForest) << x << " " << z;
            }
            if (c.height > 70) {
                EXPECT_TRUE(c.biome == Biome::Mountains || c.biome == Biome::Badlands);
            }
            if (c.biome == Biome::Badlands) {
                EXPECT_GT(c.height, 34);
            }
            if (c.biome == Biome::Swamp) {
                EXPECT_LT(c.height, 38);
            }
            // These columns show that height alone does not decide between mountains and badlands.
            high_badlands += c.biome == Biome::Badlands && c.height > 70;
        }
    for (int b = 0; b < 10; ++b) EXPECT_GT(seen[b], 0) << "biome " << b;
    EXPECT_GT(high_badlands, 0);
    // A second generator from the same seed must give the same column, so the result hangs on the
    // seed and position alone.
    EXPECT_EQ(terrain_column(gen(), 123, -456), terrain_column(worldgen_new(0), 123, -456));
}

TEST(Terrain, SectionBatchMatchesSingleBlocks) {
    // The section fill shares noise work between blocks; it must give exactly the single-block answers,
    // on every vector code. The last origins are not multiples of 16: rows of one half then span two
    // lattice cells, and the ore clusters straddle the section.
    struct Case { int32_t x0, y0, z0; };
    const Case cases[] = {{0, -48, 0}, {48, -16, 32}, {-160, 16, -96}, {30496, 48, 7200}, {-30496, 0, -16},
                          {64, 0, 2147483632}, {0, 32, -2147483648}, {5, 28, -7}, {-21, -47, 13}};
    // Runs the cases once for each vector code up to the widest this machine offers. The limit
    // outlives the call, so it is set back after the loop.
    for (int isa = 0; isa <= static_cast<int>(widest_vector_isa()); ++isa) {
        limit_vector_isa(static_cast<VectorIsa>(isa));
        for (const auto& c : cases) {
            const SectionColumns cols = terrain_columns(gen(), c.x0, c.z0);
            Chunk chunk{};
            uint16_t count = 0;
            fill_overworld(gen(), c.x0, c.y0, c.z0, cols, chunk, count);
            uint16_t recount = 0;
            for (int lz = 0; lz < 16; ++lz)
                for (int lx = 0; lx < 16; ++lx) {
                    // The sum is unsigned because wrapping is defined there. For z0 = 2147483632
                    // the last row is 2147483647, the end of the range.
                    const int32_t x = c.x0 + lx, z = static_cast<int32_t>(static_cast<uint32_t>(c.z0) + lz);
                    const TerrainColumn col = terrain_column(gen(), x, z);
                    // Columns are stored row by row along x, so lz 2 and lx 3 is entry 35. They
                    // must match first, since the block answers below are worked out from the
                    // single column.
                    ASSERT_EQ(cols[lz * 16 + lx], col) << x << " " << z;
                    for (int ly = 0; ly < 16; ++ly) {
                        const Block want = overworld_block(gen(), x, c.y0 + ly, z, col.height, col.biome);
                        ASSERT_EQ(chunk.at(lx, ly, lz), want) << x << " " << c.y0 + ly << " " << z << " isa " << isa;
                        recount += want != Block::Air;
                    }
                }
            // The fill reports its own count of blocks that are not air, and this checks it
            // against the single-block answers.
            EXPECT_EQ(count, recount);
        }
    }
    limit_vector_isa(widest_vector_isa());
}

// FNV-1a over the terrain of a few sections: the same bytes on every machine and build flags.
uint64_t terrain_digest(uint64_t seed) {
    // The loop order and the order of the mixed bytes are part of the result; changing either
    // changes the digest even if the terrain stays the same.
    const WorldGen g = worldgen_new(seed);
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&](uint8_t b) { h = (h ^ b) * 0x100000001b3ull; };
    // Takes sections 160 blocks apart in x, from -320 to 320, over the full height from y -48 to
    // 143.
    for (int32_t cx = -2; cx <= 2; ++cx)
        for (int32_t cy = -3; cy <= 8; cy += 1)
            for (int32_t cz : {-1, 0, 3}) {
                const SectionColumns cols = terrain_columns(g, cx * 160, cz * 160);
                Chunk chunk{};
                uint16_t count = 0;
                fill_overworld(g, cx * 160, cy * 16, cz * 160, cols, chunk, count);
                for (const TerrainColumn& c : cols) {
                    // The cast wraps negative heights, so -40 becomes 216. Heights from -40 to 143
                    // still map to different bytes.
                    mix(static_cast<uint8_t>(c.height));
                    mix(static_cast<uint8_t>(c.biome));
                }
                for (Block b : chunk.blocks) mix(static_cast<uint8_t>(b));
            }
    return h;
}

TEST(Terrain, KnownDigest) {
    // A mismatch means that the same seed now gives other terrain, or that the digest itself was
    // changed.
    EXPECT_EQ(terrain_digest(0), 0x3fd01f9428df67f6ull);
    EXPECT_EQ(terrain_digest(0x123456789abcdefull), 0x24c733c21db010a1ull);
}

}  // namespace
}  // namespace quervel
