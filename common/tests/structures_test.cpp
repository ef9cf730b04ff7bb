/*
 * Checks where structures stand and which blocks they consist of, in a world with one fixed seed.
 * The placement tests work out each cell's anchor again from its hashes and compare the
 * nearest-place search with a plain scan. The block tests pick a structure lying across section
 * borders and compare it with a layout restated here, reading blocks through a map of generated
 * sections. The last tests cover build order, the outermost sections and the complete generation.
 */
#include "common/worldgen/structures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/tests/worldgen_sections.h"
#include "common/worldgen/generate.h"
#include "common/worldgen/terrain.h"
#include "common/worldgen/villages.h"

namespace quervel {
namespace {

using testing::SectionMap;

// gtest builds a new fixture for each test. gen must stay declared before map, whose initializer
// uses it, since members are initialised in declaration order.
struct StructuresTest : ::testing::Test {
    WorldGen gen = worldgen_new(4242);
    SectionMap map{testing::counted_terrain_with_places(gen, false)};

    // The first structure of a kind whose footprint straddles a section border in x and in z.
    PlaceSite find(PlaceKind kind) {
        // x stays within 20 cells of the origin, inside the limit of 178 beyond which cells are
        // empty; z has room for a long search.
        for (int32_t cz = 0; cz < 400; ++cz) {
            for (int32_t cx = -20; cx <= 20; ++cx) {
                const auto s = structure_in_cell(gen, cx, cz);
                if (!s || s->kind != kind) continue;
                // v & 15 is the offset within a 16-block section, for negative v too: -1 gives 15.
                // From offsets 0, 1, 14 and 15, a footprint reaching two blocks each way crosses a
                // border.
                const auto near_border = [](int32_t v) { return (v & 15) <= 1 || (v & 15) >= 14; };
                if (near_border(s->x) && near_border(s->z)) return *s;
            }
        }
        // This marks the test as failed but does not stop it, so a default site is still returned.
        ADD_FAILURE() << "no structure of kind " << int(kind);
        return {};
    }
};

// Walls mix two blocks, and the tests accept either rather than predict which one a position gets.
bool is_wall(Block b) { return b == Block::StoneBricks || b == Block::MossyCobble; }

// The anchor and kind of a cell straight from its hashes, without the terrain test.
struct RawCell {
    int32_t ax, az;
    bool hash_allows;
};
// Restates the placement arithmetic so that a change in hashing or spacing shows up as a mismatch.
// Cells are 160 blocks wide and the anchor keeps 8 blocks from each edge, as long as unit stays
// below 1: in cell 2, x runs from 328 to 471.
RawCell raw_cell(const WorldGen& gen, int32_t cx, int32_t cz) {
    const uint64_t c = column_hash(gen, cx, cz, 0x2545f4914f69caf8);
    return {160 * cx + 8 + int32_t(unit(splitmix(c ^ 0x1ed6e5440c5faec9)) * 144),
            160 * cz + 8 + int32_t(unit(splitmix(c ^ 0x75d27d04e1437046)) * 144), unit(c) <= 0.5};
}

TEST_F(StructuresTest, CellsFollowTheirRules) {
    int held = 0, refused_by_ground = 0;
    for (int32_t cz = -30; cz < 30; ++cz) {
        for (int32_t cx = -30; cx < 30; ++cx) {
            const RawCell raw = raw_cell(gen, cx, cz);
            const TerrainColumn t = terrain_column(gen, raw.ax, raw.az);
            // The ground must agree with the hash: height 34 or more at the anchor, and none of
            // these four biomes.
            const bool ground = t.height >= 34 && t.biome != Biome::Ocean && t.biome != Biome::Beach &&
                                t.biome != Biome::Mountains && t.biome != Biome::Swamp;
            const auto site = structure_in_cell(gen, cx, cz);
            ASSERT_EQ(site.has_value(), raw.hash_allows && ground) << cx << " " << cz;
            if (raw.hash_allows && !ground) {
                ++refused_by_ground;
                // nearest_place from the anchor itself, in its own cell only, sees nothing.
                EXPECT_FALSE(nearest_place(gen, raw.ax, raw.az, 0));
            }
            if (!site) continue;
            ++held;
            EXPECT_EQ(site->x, raw.ax);
            EXPECT_EQ(site->z, raw.az);
            EXPECT_EQ(site->y, t.height);
        }
    }
    // Both outcomes have to be common among the 3600 cells, or the comparisons above would show
    // little.
    EXPECT_GT(held, 100);
    EXPECT_GT(refused_by_ground, 100);
}

TEST_F(StructuresTest, OnlyCellsUpTo178InXHoldStructures) {
    int at_limit = 0;
    for (int32_t cz = -300; cz < 300; ++cz) {
        // Cells at the limit are only counted, since hash and ground may leave them empty; one
        // structure among the 1200 is enough.
        at_limit += structure_in_cell(gen, 178, cz).has_value() + structure_in_cell(gen, -178, cz).has_value();
        // The extreme values would overflow 32 bits when multiplied by 160, so the answer has to
        // come without computing their anchor that way.
        for (int32_t cx : {179, -179, 180, -181, 1000, -100000, 2147483647, -2147483647 - 1})
            ASSERT_FALSE(structure_in_cell(gen, cx, cz)) << cx << " " << cz;
    }
    EXPECT_GT(at_limit, 0);
    // No limit on z, up to the cells that still have 32-bit coordinates.
    int far_z = 0;
    for (int32_t cz = 13421000; cz < 13421771; ++cz) far_z += structure_in_cell(gen, 3, cz).has_value();
    EXPECT_GT(far_z, 0);
    // Cell 13421772 starts at 2147483520, and its 160 blocks run past 2147483647. Cell -13421773
    // would start at -2147483680, below the smallest 32-bit value.
    for (int32_t cz : {13421772, 2147483647, -13421773, -2147483647 - 1}) EXPECT_FALSE(structure_in_cell(gen, 3, cz));
}

TEST_F(StructuresTest, NearestPlaceSearch) {
    // A negative radius covers no cell at all.
    EXPECT_FALSE(nearest_place(gen, 0, 0, -1));
    // Negative points need rounding down: -1 belongs to cell -1, where plain division would give
    // 0. The point at x = 28610 is in cell 178, so half of its search lies beyond the limit in x.
    const std::vector<std::pair<int32_t, int32_t>> points = {{0, 0}, {-1, -1}, {5000, -7000}, {-28000, 123456},
                                                             {28610, 40}, {-159, 161}};
    for (auto [x, z] : points) {
        // Radius 0: exactly the cell holding (x, z).
        const int32_t cx = floor_div(x, 160), cz = floor_div(z, 160);
        EXPECT_EQ(nearest_place(gen, x, z, 0), structure_in_cell(gen, cx, cz));
        // Radius 8: no structure of the 17 x 17 cells is strictly nearer, and ties go to the first visited.
        const auto best = nearest_place(gen, x, z, 8);
        ASSERT_TRUE(best) << x << " " << z;
        // Squared distances are enough for comparing, and widening before the subtraction keeps
        // them from overflowing.
        const auto dist = [&](const PlaceSite& s) {
            return (int64_t{s.x} - x) * (int64_t{s.x} - x) + (int64_t{s.z} - z) * (int64_t{s.z} - z);
        };
        bool seen_best = false;
        // z is the outer loop and x the inner, both ascending. The order matters, as it decides
        // which of two equally near structures counts as first.
        for (int32_t c2 = cz - 8; c2 <= cz + 8; ++c2) {
            for (int32_t c1 = cx - 8; c1 <= cx + 8; ++c1) {
                const auto s = structure_in_cell(gen, c1, c2);
                if (!s) continue;
                EXPECT_GE(dist(*s), dist(*best));
                if (!seen_best && dist(*s) == dist(*best)) {
                    EXPECT_EQ(*s, *best);  // the first visited at the smallest distance
                    seen_best = true;
                }
            }
        }
        // Without this, a result from outside the searched cells could pass just by being nearer
        // than all of them.
        EXPECT_TRUE(seen_best);
    }
}

TEST_F(StructuresTest, TowerAcrossSections) {
    const PlaceSite s = find(PlaceKind::Tower);
    ASSERT_EQ(nearest_place(gen, s.x, s.z, 0), s);
    const int32_t g = s.y;
    EXPECT_EQ(map.at(s.x, g + 1, s.z - 1), Block::LootChest);
    EXPECT_EQ(map.at(s.x + 1, g + 1, s.z - 1), Block::Torch);
    int crumbled_low = 0, crumbled_high = 0;
    for (int dz = -3; dz <= 3; ++dz) {
        for (int dx = -3; dx <= 3; ++dx) {
            // Squared distance from the centre splits the plan: below 6 is the interior, 6 to 11
            // the wall, 12 and more is outside. So (2, 1) with 5 is inside, (2, 2) with 8 is wall
            // and (3, 2) with 13 is skipped.
            const int q = dx * dx + dz * dz;
            const int32_t x = s.x + dx, z = s.z + dz;
            if (q >= 12) continue;
            EXPECT_EQ(map.at(x, g, z), Block::StoneBricks) << dx << " " << dz;
            for (int n = 1; n <= 11; ++n) {
                const Block b = map.at(x, g + n, z);
                if (q < 6) {
                    const bool furniture = n == 1 && dz == -1 && (dx == 0 || dx == 1);
                    if (!furniture) {
                        EXPECT_EQ(b, Block::Air) << dx << " " << n << " " << dz;
                    }
                } else if (dx == 0 && dz == 3 && n <= 2) {
                    EXPECT_EQ(b, Block::Air);  // the doorway
                } else if (n <= 3) {
                    // The three lowest layers are whole apart from the doorway; only above them
                    // may wall blocks be missing.
                    EXPECT_TRUE(is_wall(b)) << dx << " " << n << " " << dz;
                } else {
                    EXPECT_TRUE(is_wall(b) || b == Block::Air);
                    (n <= 7 ? crumbled_low : crumbled_high) += b == Block::Air;
                }
            }
        }
    }
    // Layers 4 to 7 are set against 8 to 11, so both totals cover the same number of positions.
    EXPECT_LE(crumbled_low, crumbled_high);  // the ruin deepens with height
}

TEST_F(StructuresTest, CampAcrossSections) {
    const PlaceSite s = find(PlaceKind::Camp);
    ASSERT_EQ(nearest_place(gen, s.x, s.z, 0), s);
    const int32_t g = s.y;
    // Two tents, centred 5 blocks either side of the anchor; the wool colour also tells which one
    // holds the bed and which the chest.
    for (auto [centre, wool] : {std::pair{s.x - 5, Block::RedWool}, std::pair{s.x + 5, Block::BlueWool}}) {
        for (int32_t z = s.z - 2; z <= s.z + 2; ++z) {
            for (int v = 0; v <= 2; ++v) {
                // Each layer is one block narrower on both sides: at v = 0, dx runs from -2 to 2
                // with wool at the ends, and at v = 2 only the wool ridge at dx = 0 is left.
                for (int dx = -(2 - v); dx <= 2 - v; ++dx) {
                    Block want = std::abs(dx) == 2 - v ? wool : Block::Air;
                    if (v == 0 && dx == 0 && z == s.z) want = wool == Block::RedWool ? Block::Bed : Block::LootChest;
                    EXPECT_EQ(map.at(centre + dx, g + 1 + v, z), want) << dx << " " << v << " " << z;
                }
            }
        }
    }
    EXPECT_EQ(map.at(s.x, g + 1, s.z), Block::Cobblestone);
    EXPECT_EQ(map.at(s.x, g + 2, s.z), Block::Torch);
}

TEST_F(StructuresTest, MineAcrossSections) {
    const PlaceSite s = find(PlaceKind::Mine);
    ASSERT_EQ(nearest_place(gen, s.x, s.z, 0), s);
    const int32_t g = s.y;
    // The positions around the middle of the shaft, in walking order. The stair drops one level
    // per entry and comes full circle after eight.
    const int steps[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    // The collar with its gap.
    for (int dz = -2; dz <= 2; ++dz) {
        for (int dx = -2; dx <= 2; ++dx) {
            const bool outline = std::abs(dx) == 2 || std::abs(dz) == 2;
            if (!outline) continue;
            // The gap at (0, -2) lies next to the first step at (0, -1).
            EXPECT_EQ(map.at(s.x + dx, g + 1, s.z + dz), dx == 0 && dz == -2 ? Block::Air : Block::OakPlanks);
        }
    }
    // The shaft: air, the steps of levels g - 1 to g - 21 and the lanterns in the middle.
    for (int32_t y = g - 21; y <= g + 2; ++y) {
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The step number, 0 at g - 1 and negative in the open levels above. The lowest
                // level here, g - 21, gives 20, and 20 % 8 = 4 selects (0, 1).
                const int i = g - 1 - y;
                Block want = Block::Air;
                if (i >= 0 && steps[i % 8][0] == dx && steps[i % 8][1] == dz) want = Block::OakPlanks;
                // This gives lanterns at g + 1, g - 5, g - 11 and g - 17.
                if (dx == 0 && dz == 0 && (g + 1 - y) % 6 == 0 && g + 1 - y <= 18) want = Block::Lantern;
                EXPECT_EQ(map.at(s.x + dx, y, s.z + dz), want) << dx << " " << (y - g) << " " << dz;
            }
        }
    }
    // The tunnel, 25 blocks down: it also takes the three lowest steps.
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -6; dx <= 6; ++dx) {
            EXPECT_EQ(map.at(s.x + dx, g - 25, s.z + dz), Block::OakPlanks);
            // Steps 21 to 23 would fall on these three levels, where the tunnel's air is expected
            // instead.
            for (int32_t y = g - 24; y <= g - 22; ++y) {
                Block want = Block::Air;
                if (dz == 0 && dx == 5 && y == g - 24) want = Block::LootChest;
                if (dz == 0 && dx == 4 && y == g - 22) want = Block::Lantern;
                EXPECT_EQ(map.at(s.x + dx, y, s.z + dz), want) << dx << " " << (y - g) << " " << dz;
            }
        }
    }
}

// Whatever order the sections come in, each one holds the same blocks.
TEST_F(StructuresTest, SectionsAgreeInAnyOrder) {
    const PlaceSite s = find(PlaceKind::Mine);
    const ChunkPos c = chunk_pos_of(s.x, s.y, s.z);
    std::vector<ChunkPos> around;
    // A mine goes down 25 blocks, which can reach two sections below its anchor.
    for (int dy = -2; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) around.push_back({c.x + dx, c.y + dy, c.z + dz});
    std::vector<DecodedChunk> forward, backward(around.size());
    for (ChunkPos p : around) forward.push_back(testing::terrain_with_places(gen, p, false));
    // Built from last to first but stored by index, so each entry pairs with the same position in
    // forward.
    for (size_t i = around.size(); i-- > 0;) backward[i] = testing::terrain_with_places(gen, around[i], false);
    for (size_t i = 0; i < around.size(); ++i) {
        EXPECT_EQ(forward[i].chunk, backward[i].chunk);
        EXPECT_EQ(forward[i].non_air, backward[i].non_air);
    }
}

// Sections at the far ends of the 32-bit coordinates build without overflow and keep their count.
TEST_F(StructuresTest, FarSectionsStayConsistent) {
    // 134217727 * 16 + 15 = 2147483647 and -134217728 * 16 = -2147483648, so these sections touch
    // both ends of the range.
    constexpr int32_t kMax = 134217727, kMin = -134217728;  // the outermost section indices
    for (ChunkPos p : {ChunkPos{0, 3, kMax}, ChunkPos{0, 3, kMin}, ChunkPos{kMax, 3, kMax}, ChunkPos{kMin, 2, kMin},
                       ChunkPos{-1906, 2, 7}, ChunkPos{1906, 2, 7}}) {
        const DecodedChunk s = testing::terrain_with_places(gen, p);
        // The count is stored beside the blocks, so whatever places or removes a block must also
        // adjust it; a fresh count reveals any drift.
        EXPECT_EQ(s.non_air, count_non_air(s.chunk));
    }
    EXPECT_FALSE(nearest_place(gen, 2147483647, 2147483647, 8));
    EXPECT_FALSE(nearest_village(gen, -2147483647 - 1, -2147483647 - 1, 4000));
}

// Through the whole section generation: the chest stands where the search says, for each kind.
TEST_F(StructuresTest, GeneratedSectionsHoldTheChestWhereTheSearchSays) {
    // Reads from generate_chunk here, not from the fixture's own map, so later generation stages
    // are included.
    SectionMap generated{[this](ChunkPos p) { return generate_chunk(gen, p); }};
    int seen[3] = {};
    for (int32_t z = -8000; z <= 8000; z += 1600) {
        for (int32_t x = -8000; x <= 8000; x += 1600) {
            const auto s = nearest_place(gen, x, z, 8);
            ASSERT_TRUE(s);
            // A village may be built over a structure; those are not this test's business.
            if (!villages_in_area(gen, s->x - 8, s->z - 8, s->x + 8, s->z + 8).empty()) continue;
            ++seen[int(s->kind)];
            // The tower's chest is the default. The camp keeps its chest in the blue tent, the
            // mine near the end of its tunnel.
            BlockPos chest{s->x, s->y + 1, s->z - 1};
            if (s->kind == PlaceKind::Camp) chest = {s->x + 5, s->y + 1, s->z};
            if (s->kind == PlaceKind::Mine) chest = {s->x + 5, s->y - 24, s->z};
            EXPECT_EQ(generated.at(chest.x, chest.y, chest.z), Block::LootChest) << int(s->kind) << " " << s->x << " " << s->z;
        }
    }
    // A kind that never turned up would leave its chest position unchecked.
    for (int k = 0; k < 3; ++k) EXPECT_GT(seen[k], 0) << k;
}

}  // namespace
}  // namespace quervel
