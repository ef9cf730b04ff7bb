/*
 * Generates sections of the pale lands for one fixed seed and checks the blocks in them. The
 * fixture hands the generator to a SectionMap as a callback, so most tests can read blocks by
 * world coordinates without caring about section borders. The sanctuary around x = 32000, z = 0
 * has a fixed layout and is compared block by block. The islands further out depend on the seed,
 * so there the test first searches for mushrooms and then checks their shape, with minimum counts
 * to show that it found enough.
 */
#include "common/worldgen/pale_lands.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/tests/worldgen_sections.h"

namespace quervel {
namespace {

using testing::SectionMap;

// The callback captures this and reads gen, so gen must be declared before map: members are built
// in that order and destroyed in reverse. Each test gets its own fixture.
struct PaleTest : ::testing::Test {
    WorldGen gen = worldgen_new(77);
    SectionMap map{[this](ChunkPos p) { return gen_pale_lands_chunk(gen.pale, p); }};
};

TEST_F(PaleTest, EmptyFarAwayAndOutsideTheLayers) {
    // Section x = 2000 starts at block 32000, the centre of the sanctuary, so those entries are
    // empty because of their layer or their distance in z. The last two lie at the edge of the
    // block range: 134217727 * 16 is just below 2^31, and squared distances from there do not fit
    // in 32 bits.
    for (ChunkPos p : {ChunkPos{1907, 2, 0}, ChunkPos{2000, 7, 0}, ChunkPos{2000, 8, 0}, ChunkPos{2000, -2, 0},
                       ChunkPos{2000, -3, 0}, ChunkPos{2000, 3, 80},
                       ChunkPos{134217727, 3, -134217728}, ChunkPos{134217727, 3, 134217727}}) {
        const DecodedChunk& s = map.section(p);
        EXPECT_EQ(s.non_air, 0) << p.x << " " << p.y << " " << p.z;
        // A zero count is not enough; the blocks themselves must equal those of a default section.
        EXPECT_EQ(s.chunk, Chunk{});
    }
}

TEST_F(PaleTest, CountsMatchTheBlocksAndRepeat) {
    int non_empty = 0;
    for (int cz = -6; cz <= 6; cz += 3) {
        for (int cy = -1; cy <= 6; ++cy) {
            // cz shifts x and z together, so the samples run diagonally through the centre: five
            // columns of eight layers.
            const ChunkPos p{1990 + cz, cy, cz};
            const DecodedChunk a = gen_pale_lands_chunk(gen.pale, p);
            ASSERT_EQ(a.non_air, count_non_air(a.chunk));
            ASSERT_EQ(a.chunk, gen_pale_lands_chunk(gen.pale, p).chunk);
            non_empty += a.non_air > 0;
        }
    }
    // Empty sections would satisfy the checks above as well, so some of the samples must hold
    // blocks.
    EXPECT_GT(non_empty, 5);
}

TEST_F(PaleTest, PlazaCourtAndCauseway) {
    for (int32_t z = -40; z <= 244; ++z) {
        for (int32_t dx = -40; dx <= 40; ++dx) {
            const int32_t x = 32000 + dx;
            // The plaza reaches 40 blocks from its centre (1600 < 1601) and the court 14 blocks
            // from z = 230 (196 < 197). The causeway is three blocks wide and counts only where
            // neither circle covers it.
            const bool plaza = dx * dx + z * z < 1601, court = dx * dx + (z - 230) * (z - 230) < 197;
            const bool causeway = !plaza && !court && dx >= -1 && dx <= 1 && z >= 0 && z <= 230;
            if (!plaza && !court && !causeway) continue;
            const Block surface = map.at(x, 64, z);
            if (plaza) { EXPECT_EQ(surface, Block::PaleBricks) << dx << " " << z; }
            if (court) { EXPECT_EQ(surface, Block::GloomMoss) << dx << " " << z; }
            if (causeway) {
                // Two of every 28 rows are open. The gaps at 28 and 224 fall inside the plaza and
                // the court, where the paving is unbroken, so the first one on the causeway is at
                // 56 and the last at 196.
                const bool gap = z % 28 < 2;
                EXPECT_EQ(surface == Block::PaleBricks, !gap) << dx << " " << z;
            }
            // The causeway is checked for 4 free layers above its surface, the plaza and the court
            // for 24.
            const int32_t clear_top = causeway ? 68 : 88;
            for (int32_t y = 65; y <= clear_top; ++y) {
                const Block b = map.at(x, y, z);
                const bool landmark = b == Block::PaleBricks || b == Block::LightCrystal || b == Block::Altar ||
                                      b == Block::Menhir;
                // Pillars, altar and menhir may stand on the plaza or in the court. On the
                // causeway the same blocks would count as an obstacle.
                if ((!plaza && !court) || !landmark) {
                    ASSERT_EQ(b, Block::Air) << dx << " " << y << " " << z;
                }
            }
        }
    }
    // Under the plaza centre the dome holds 20 blocks of pale stone below the bricks.
    for (int32_t y = 44; y <= 63; ++y) EXPECT_EQ(map.at(32000, y, 0), Block::PaleStone) << y;
    // The gaps of the causeway, listed.
    for (int32_t z : {56, 57, 84, 85, 112, 113, 140, 141, 168, 169, 196, 197})
        EXPECT_NE(map.at(32000, 64, z), Block::PaleBricks) << z;
}

TEST_F(PaleTest, PillarsAltarAndMenhir) {
    struct Pillar { int32_t dx, z, n; };
    // The eight pillars stand about 31 blocks from the centre. Each has a shaft of two by two
    // columns whose n layers of brick start at y = 65.
    const Pillar pillars[] = {{31, 0, 8},    {22, 22, 11},   {0, 31, 14},  {-22, 22, 8},
                              {-31, 0, 11},  {-22, -22, 14}, {0, -31, 8},  {22, -22, 11}};
    for (const Pillar& p : pillars) {
        const int32_t x = 32000 + p.dx;
        for (int32_t y = 65; y <= 64 + p.n; ++y)
            for (int32_t ez = 0; ez <= 1; ++ez)
                for (int32_t ex = 0; ex <= 1; ++ex)
                    EXPECT_EQ(map.at(x + ex, y, p.z + ez), Block::PaleBricks) << p.dx << " " << p.z << " " << y;
        // The crystal sits on one of the four columns only. On the tallest pillars, with n = 14,
        // the bricks end at 78 and the crystal is at 79, the last layer of its section.
        EXPECT_EQ(map.at(x, 65 + p.n, p.z), Block::LightCrystal);
        EXPECT_EQ(map.at(x + 1, 65 + p.n, p.z), Block::Air);
        EXPECT_LE(65 + p.n, 79);
    }
    EXPECT_EQ(map.at(32000, 65, 0), Block::Altar);
    EXPECT_EQ(map.at(32000, 66, 0), Block::Air);
    EXPECT_EQ(map.at(32000, 65, 230), Block::Menhir);
    EXPECT_EQ(map.at(32000, 66, 230), Block::Menhir);
    EXPECT_EQ(map.at(32000, 67, 230), Block::Air);
}

// Over a stretch of islands away from the sanctuary: every lone stem carries its whole cap, also
// across section borders, and nothing stands above a top that lies on a section's last layer.
TEST_F(PaleTest, MushroomsAndSectionTops) {
    // foot and top are the heights of the lowest and the highest log.
    struct Stem { int32_t x, foot, top, z; };
    std::vector<Stem> stems;
    int tops_on_border = 0;
    const int32_t x_from = 32300, z_from = 200, size = 160;
    for (int32_t z = z_from; z < z_from + size; ++z) {
        for (int32_t x = x_from; x < x_from + size; ++x) {
            // The heights 15, 31 and so on up to 95 are the last layers of their sections, so the
            // block above comes from a separately generated section.
            for (int32_t y = 15; y < 111; y += 16) {
                if (map.at(x, y, z) != Block::GloomMoss) continue;
                ++tops_on_border;
                const Block above = map.at(x, y + 1, z);
                EXPECT_TRUE(above == Block::Air || above == Block::GlowCap || above == Block::PaleLog)
                    << x << " " << y << " " << z;
            }
            for (int32_t y = 21; y <= 100; ++y) {
                // A log with another log below it is not a foot, so each stem is recorded once,
                // from its lowest block.
                if (map.at(x, y, z) != Block::PaleLog || map.at(x, y - 1, z) == Block::PaleLog) continue;
                int32_t top = y;
                while (map.at(x, top + 1, z) == Block::PaleLog) ++top;
                stems.push_back({x, y, top, z});
            }
        }
    }
    // Caps of mushrooms closer than 7 columns overlap; check the others.
    auto lone = [&](const Stem& s) {
        // A cap reaches three columns from its stem, so this margin keeps the checked caps inside
        // the scanned patch.
        if (s.x < x_from + 3 || s.x >= x_from + size - 3 || s.z < z_from + 3 || s.z >= z_from + size - 3) return false;
        // Two caps with a reach of 3 can share a column only when their stems are less than 7
        // apart. Stems whose tops differ by 10 layers or more do not disturb each other, even when
        // one is above the other.
        for (const Stem& o : stems)
            if (&o != &s && std::abs(o.x - s.x) < 7 && std::abs(o.z - s.z) < 7 && std::abs(o.top - s.top) < 10)
                return false;
        return true;
    };
    int checked = 0, crossing = 0;
    for (const Stem& s : stems) {
        if (!lone(s)) continue;
        ++checked;
        // The difference leaves out the first log, so stems are 3 to 7 logs high.
        EXPECT_GE(s.top - s.foot, 2);
        EXPECT_LE(s.top - s.foot, 6);
        for (int dz = -3; dz <= 3; ++dz) {
            for (int dx = -3; dx <= 3; ++dx) {
                // The lowest cap layer is a five by five square without its corners, level with
                // the top log, which takes the middle.
                const bool ring = std::abs(dx) <= 2 && std::abs(dz) <= 2 && (std::abs(dx) != 2 || std::abs(dz) != 2);
                const Block expect_low = dx == 0 && dz == 0 ? Block::PaleLog : Block::GlowCap;
                if (ring) {
                    EXPECT_EQ(map.at(s.x + dx, s.top, s.z + dz), expect_low) << s.x << " " << s.top << " " << s.z;
                }
                // The widest layer lies one above the stem. The limit of 10 lets in (3, 1) and
                // leaves out (3, 2), which gives 13.
                if (dx * dx + dz * dz <= 10) {
                    EXPECT_EQ(map.at(s.x + dx, s.top + 1, s.z + dz), Block::GlowCap);
                }
                if (std::abs(dx) <= 1 && std::abs(dz) <= 1) {
                    EXPECT_EQ(map.at(s.x + dx, s.top + 2, s.z + dz), Block::GlowCap);
                }
            }
        }
        // Shifting by 4 turns a block coordinate into its section. A mushroom crosses when the two
        // ends of its cap, or its foot and the crown two above the top, lie in different sections.
        const bool crosses = ((s.x - 3) >> 4) != ((s.x + 3) >> 4) || ((s.z - 3) >> 4) != ((s.z + 3) >> 4) ||
                             (s.foot >> 4) != ((s.top + 2) >> 4);
        crossing += crosses;
    }
    // These minimum counts keep the test from passing because the patch held no suitable mushroom.
    EXPECT_GT(checked, 10);
    EXPECT_GT(crossing, 5);
    EXPECT_GT(tops_on_border, 0);
}

}  // namespace
}  // namespace quervel
