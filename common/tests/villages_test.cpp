/*
 * Checks where villages stand and what they build. Layout tests repeat the hash draws of a cell
 * and compare centre, lamps, houses, doors and paths with village_layout. Block tests then take
 * those layouts and read the built world through a SectionMap, comparing wells, houses and paths
 * with the positions the layout promises. Further tests cover the limits: cells far out in x, the
 * 32-bit edge in z, centres with too few houses, and the reach of the nearest-village search. The
 * last test repeats the well check through generate_chunk.
 */
#include "common/worldgen/villages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/tests/worldgen_sections.h"
#include "common/worldgen/generate.h"
#include "common/worldgen/terrain.h"

namespace quervel {
namespace {

using testing::SectionMap;

// gen has to stay declared before map, because members are built in that order and the initialiser
// of map uses gen.
struct VillagesTest : ::testing::Test {
    WorldGen gen = worldgen_new(4242);
    SectionMap map{testing::counted_terrain_with_places(gen, true)};

    // The first villages of the plains and of the desert, in cell order.
    std::vector<VillageLayout> some_villages(size_t plains, size_t deserts) {
        std::vector<VillageLayout> out;
        // Index 0 counts plains villages still wanted and index 1 desert ones, so the desert flag
        // picks the counter.
        size_t wanted[2] = {plains, deserts};
        for (int32_t cz = -20; cz < 20; ++cz) {
            for (int32_t cx = -20; cx < 20; ++cx) {
                auto v = village_layout(gen, cx, cz);
                // Skips empty cells and villages of a kind that is already complete; the scan
                // still goes on for the other kind.
                if (!v || wanted[v->desert] == 0) continue;
                --wanted[v->desert];
                out.push_back(*v);
            }
        }
        // Reports a shortfall but still returns the shorter list. An ASSERT would not compile
        // here, since it returns without a value.
        EXPECT_EQ(wanted[0] + wanted[1], 0u);
        return out;
    }
};

int32_t height_at(const WorldGen& gen, int32_t x, int32_t z) { return terrain_column(gen, x, z).height; }

bool apart(const VillageHouse& a, const VillageHouse& b) {
    // The maxima are inclusive, so a house ending at x 10 and one starting at 13 have 11 and 12
    // free between them. A gap along one axis is enough, and it leaves room for both one-block
    // clearings.
    return a.x_min >= b.x_max() + 3 || b.x_min >= a.x_max() + 3 || a.z_min >= b.z_max() + 3 ||
           b.z_min >= a.z_max() + 3;
}

// Every cell of a square of cells, against the rules worked out from the hashes here.
TEST_F(VillagesTest, LayoutsFollowTheirRules) {
    // These counters show at the end that the cells reached the branches for built villages,
    // dropped houses and failed layouts.
    int villages = 0, dropped_houses = 0, too_few_houses = 0;
    for (int32_t cz = -12; cz <= 12; ++cz) {
        for (int32_t cx = -12; cx <= 12; ++cx) {
            const auto v = village_layout(gen, cx, cz);
            const uint64_t h = column_hash(gen, cx, cz, 0xb571de5);
            // Cells are 288 blocks wide. The centre starts 48 inside and adds a share of 192,
            // which keeps 48 free at the far edge too: in cell 1 a draw of 0.5 gives 288 + 48 + 96
            // = 432. Each draw mixes its own constant into the cell's hash.
            const int32_t x = 288 * cx + 48 + int32_t(unit(splitmix(h ^ 0x85ee0422e0b2fa49)) * 192);
            const int32_t z = 288 * cz + 48 + int32_t(unit(splitmix(h ^ 0xd704f2f8044b916)) * 192);
            const TerrainColumn c = terrain_column(gen, x, z);
            const bool centre_ok = unit(h) <= 0.6 && (c.biome == Biome::Plains || c.biome == Biome::Desert) && c.height >= 34;
            if (!centre_ok) {
                ASSERT_FALSE(v) << cx << " " << cz;
                continue;
            }
            // The centre passed here, so a missing layout is put down to too few houses.
            if (!v) {
                ++too_few_houses;
                continue;
            }
            ++villages;
            // The centre's y is the first block above the ground, not the surface block itself.
            EXPECT_EQ(v->centre, (BlockPos{x, c.height + 1, z}));
            EXPECT_EQ(v->desert, c.biome == Biome::Desert);
            // Gives 5 to 8 attempts; a draw of 0.5 gives 5 + 2 = 7.
            const int attempts = 5 + int(unit(splitmix(h ^ 0x22451a4d5eee8eb3)) * 4);
            ASSERT_GE(v->houses.size(), 3u);
            ASSERT_LE(v->houses.size(), size_t(attempts));
            // Attempts that became no house are counted, so the rejection rules below are known to
            // have been at work.
            dropped_houses += attempts - int(v->houses.size());
            ASSERT_EQ(v->paths.size(), v->houses.size());
            const std::array<VillageColumn, 4> lamps = {VillageColumn{x + 4, z + 4}, VillageColumn{x - 4, z + 4},
                                                        VillageColumn{x + 4, z - 4}, VillageColumn{x - 4, z - 4}};
            // The arrays are compared in order, so the order of the lamps is part of the layout.
            EXPECT_EQ(v->lamps, lamps);
            for (size_t i = 0; i < v->houses.size(); ++i) {
                const VillageHouse& house = v->houses[i];
                EXPECT_GE(house.width, 5);
                EXPECT_LE(house.width, 7);
                EXPECT_GE(house.depth, 5);
                EXPECT_LE(house.depth, 7);
                EXPECT_TRUE(house.wall_height == 3 || house.wall_height == 4);
                // For an even width the middle is the upper one of the two: width 6 gives x_min +
                // 3. The floor takes the terrain height of this column.
                const int32_t hx = house.x_min + house.width / 2, hz = house.z_min + house.depth / 2;
                EXPECT_EQ(house.floor_y, height_at(gen, hx, hz));
                EXPECT_GE(house.floor_y, 33);
                for (int32_t qx : {house.x_min, house.x_max()}) {
                    for (int32_t qz : {house.z_min, house.z_max()}) {
                        const int32_t q = height_at(gen, qx, qz);
                        EXPECT_GE(q, 33);
                        // The corners may lie at most 3 blocks above or below the floor, and none
                        // may be lower than 33, the first height above the water.
                        EXPECT_LE(std::abs(q - house.floor_y), 3);
                    }
                }
                // The door faces the centre.
                const int32_t dx = hx - x, dz = hz - z;
                // The longer distance picks the axis, and a tie goes to z. A house at dx 10, dz
                // -14 lies at lower z than the centre, so its door is on side 1, the z_max wall.
                const uint8_t side = std::abs(dx) <= std::abs(dz) ? (dz < 0 ? 1 : 0) : (dx < 0 ? 2 : 3);
                EXPECT_EQ(house.door_side, side);
                // Indexed by door_side: the blocks just outside the z_min, z_max, x_max and x_min
                // walls, at floor height. Path i starts at the door of house i, so both lists keep
                // the same order.
                const BlockPos doors[4] = {{house.mid_x(), house.floor_y, house.z_min - 1},
                                           {house.mid_x(), house.floor_y, house.z_max() + 1},
                                           {house.x_max() + 1, house.floor_y, house.mid_z()},
                                           {house.x_min - 1, house.floor_y, house.mid_z()}};
                EXPECT_EQ(v->paths[i], (VillagePath{doors[side], v->centre}));
                for (size_t j = 0; j < i; ++j) EXPECT_TRUE(apart(house, v->houses[j])) << cx << " " << cz;
            }
        }
    }
    EXPECT_GT(villages, 30);
    EXPECT_GT(dropped_houses, 0);
    EXPECT_GT(too_few_houses, 0);
}

// In the last row of cells before the 32-bit edge, x_min + x_max leaves the range; the middles must not.
TEST(Villages, HouseMiddlesNearTheWorldEdge) {
    const WorldGen gen = worldgen_new(0);
    // Cell -7456540 starts at z -2147483520, just 128 blocks above the lowest 32-bit value.
    const auto v = village_layout(gen, -100, -7456540);
    ASSERT_TRUE(v);
    ASSERT_LT(v->centre.z, -2147483000);
    for (const VillageHouse& house : v->houses) {
        EXPECT_GE(house.mid_z(), house.z_min);
        EXPECT_LE(house.mid_z(), house.z_max());
    }
    for (size_t i = 0; i < v->houses.size(); ++i) {
        // Widened to 64 bits so that taking one block off z_min cannot leave the range.
        const int64_t z = v->paths[i].from.z;
        EXPECT_GE(z, int64_t{v->houses[i].z_min} - 1);
        EXPECT_LE(z, int64_t{v->houses[i].z_max()} + 1);
    }
}

TEST_F(VillagesTest, OnlyCellsUpTo100InXHoldVillages) {
    int at_limit = 0;
    for (int32_t cz = -300; cz < 300; ++cz) {
        // Both outermost columns of cells are searched along 600 rows, and the count must end
        // above zero; otherwise a limit set too tight would pass unnoticed.
        at_limit += village_layout(gen, 100, cz).has_value() + village_layout(gen, -100, cz).has_value();
        // The extreme cells have corners far outside 32-bit block coordinates and must still just
        // give no village. The lowest value is written as a difference because 2147483648 does not
        // fit an int.
        for (int32_t cx : {101, -101, 5000, 2147483647, -2147483647 - 1}) ASSERT_FALSE(village_layout(gen, cx, cz));
    }
    EXPECT_GT(at_limit, 0);
}

// A cell whose centre passes but whose houses are fewer than three leaves the ground untouched.
TEST_F(VillagesTest, TooFewHousesMeansNoVillage) {
    for (int32_t cz = -12; cz <= 12; ++cz) {
        for (int32_t cx = -12; cx <= 12; ++cx) {
            const uint64_t h = column_hash(gen, cx, cz, 0xb571de5);
            const int32_t x = 288 * cx + 48 + int32_t(unit(splitmix(h ^ 0x85ee0422e0b2fa49)) * 192);
            const int32_t z = 288 * cz + 48 + int32_t(unit(splitmix(h ^ 0xd704f2f8044b916)) * 192);
            const TerrainColumn c = terrain_column(gen, x, z);
            // Looks for a plains cell whose centre passes its own rules but which still has no
            // layout.
            if (unit(h) > 0.6 || c.biome != Biome::Plains || c.height < 34 || village_layout(gen, cx, cz)) continue;
            EXPECT_TRUE(villages_in_area(gen, x, z, x, z).empty());
            const ChunkPos p = chunk_pos_of(x, c.height, z);
            // Compares the section of the surface and its neighbours above and below, since a well
            // would reach down to four blocks under the centre and up past the surface.
            for (int dy = -1; dy <= 1; ++dy) {
                const ChunkPos q{p.x, p.y + dy, p.z};
                EXPECT_EQ(testing::terrain_with_places(gen, q).chunk, testing::terrain_with_places(gen, q, false).chunk);
            }
            // One such cell is enough; the test fails below if the whole square has none.
            return;
        }
    }
    FAIL() << "no cell with too few houses";
}

TEST_F(VillagesTest, NearestVillageAndItsWell) {
    // A negative radius must find nothing. Its square, 331776, is positive, so comparing squared
    // distances alone would treat it as 576.
    EXPECT_FALSE(nearest_village(gen, 0, 0, -576));
    const std::vector<std::pair<int32_t, int32_t>> points = {{0, 0}, {-3000, 2000}, {1500, -1500}, {28000, 5}};
    for (auto [px, pz] : points) {
        const auto v = nearest_village(gen, px, pz, 4000);
        ASSERT_TRUE(v) << px << " " << pz;
        const auto dist = [&](const VillageLayout& l, int32_t x, int32_t z) {
            // Squared distance, widened to 64 bits before the multiplication. Squares keep the
            // comparison exact, with no rounding at the 4000 limit.
            return (int64_t{l.centre.x} - x) * (l.centre.x - x) + (int64_t{l.centre.z} - z) * (l.centre.z - z);
        };
        EXPECT_LE(dist(*v, px, pz), 4000 * 4000);
        // The area is a square, so its corners lie beyond the radius and are left out. A tie is
        // allowed, because two villages may be equally far.
        for (const VillageLayout& other : villages_in_area(gen, px - 4000, pz - 4000, px + 4000, pz + 4000))
            if (dist(other, px, pz) <= 4000 * 4000) {
                EXPECT_GE(dist(other, px, pz), dist(*v, px, pz));
            }
        // Standing 4001 blocks east of it the village is out of reach; 4000 blocks east it counts.
        const auto far = nearest_village(gen, v->centre.x + 4001, v->centre.z, 4000);
        // Another village may be within reach from there, so an empty result and a different
        // village are both right.
        if (far) {
            EXPECT_NE(far->centre, v->centre);
            EXPECT_LE(dist(*far, v->centre.x + 4001, v->centre.z), 4000 * 4000);
        }
        const auto edge = nearest_village(gen, v->centre.x - 4000, v->centre.z, 4000);
        // This point lies exactly 4000 from the village, so the search must find something, though
        // perhaps a nearer one.
        ASSERT_TRUE(edge);
        EXPECT_LE(dist(*edge, v->centre.x - 4000, v->centre.z), 4000 * 4000);

        // The well stands at the centre the search reports.
        const int32_t X = v->centre.x, Y = v->centre.y, Z = v->centre.z;
        const Block stone = v->desert ? Block::Sandstone : Block::Cobblestone;
        const Block path = v->desert ? Block::Sandstone : Block::Gravel;
        for (int dz = -2; dz <= 2; ++dz) {
            for (int dx = -2; dx <= 2; ++dx) {
                // The ring is the outer edge of the 5 * 5 square, the corners are its four ends,
                // and the posts stand diagonally next to the centre.
                const bool ring = std::abs(dx) == 2 || std::abs(dz) == 2;
                const bool corner = std::abs(dx) == 2 && std::abs(dz) == 2;
                const bool post = std::abs(dx) == 1 && std::abs(dz) == 1;
                const int32_t x = X + dx, z = Z + dz;
                // From the bottom up: two full stone layers, then two layers with 3 * 3 water
                // inside a ring. The upper ring, at Y - 1, is paved like the paths.
                for (int32_t y = Y - 4; y <= Y - 3; ++y) EXPECT_EQ(map.at(x, y, z), stone);
                EXPECT_EQ(map.at(x, Y - 2, z), ring ? stone : Block::Water);
                EXPECT_EQ(map.at(x, Y - 1, z), ring ? path : Block::Water);
                // The rim at Y leaves out the corners, and this test does not check what stands
                // there.
                if (ring && !corner) {
                    EXPECT_EQ(map.at(x, Y, z), stone);
                }
                for (int32_t y = Y + 1; y <= Y + 2; ++y) EXPECT_EQ(map.at(x, y, z), post ? Block::OakLog : Block::Air);
                if (post) {
                    EXPECT_EQ(map.at(x, Y, z), Block::OakLog);
                }
                const bool roof = std::abs(dx) <= 1 && std::abs(dz) <= 1;
                // The roof covers the 3 * 3 middle on top of the posts, and the ring around it
                // stays open.
                EXPECT_EQ(map.at(x, Y + 3, z), roof ? (v->desert ? Block::Sandstone : Block::Brick) : Block::Air);
                for (int32_t y = Y + 4; y <= Y + 5; ++y) EXPECT_EQ(map.at(x, y, z), Block::Air);
            }
        }
        for (const VillageColumn& lamp : v->lamps) {
            // Each lamp stands on the ground of its own column, which may be higher or lower than
            // the centre.
            const int32_t e = height_at(gen, lamp.x, lamp.z);
            EXPECT_EQ(map.at(lamp.x, e + 1, lamp.z), Block::OakLog);
            EXPECT_EQ(map.at(lamp.x, e + 2, lamp.z), Block::OakLog);
            EXPECT_EQ(map.at(lamp.x, e + 3, lamp.z), Block::Torch);
        }
    }
}

// Whole houses over whatever sections they straddle, with their clearing, walls and roof.
TEST_F(VillagesTest, HousesAcrossSections) {
    int edge_only_sections = 0, houses = 0;
    for (const VillageLayout& v : some_villages(4, 4)) {
        const Block wall = v.desert ? Block::Sandstone : Block::OakPlanks;
        const Block corner = v.desert ? Block::Sandstone : Block::OakLog;
        const Block base = v.desert ? Block::Sandstone : Block::Cobblestone;
        for (const VillageHouse& house : v.houses) {
            ++houses;
            const int32_t u = house.floor_y, h = house.wall_height;
            // A gable rises one layer for each block it steps in. A shorter side of 5 or 6 gives 4
            // layers and one of 7 gives 5, while the flat desert roof has one.
            const int32_t layers = v.desert ? 1 : (std::min(house.width, house.depth) + 1) / 2 + 1;
            // With floor 40, walls 3 and 4 roof layers, the clearing is checked up to y 51.
            const int32_t top = u + h + layers + 4;
            // The clearing around the footprint, one block wide.
            for (int32_t z = house.z_min - 1; z <= house.z_max() + 1; ++z) {
                for (int32_t x = house.x_min - 1; x <= house.x_max() + 1; ++x) {
                    const bool inside = x >= house.x_min && x <= house.x_max() && z >= house.z_min && z <= house.z_max();
                    if (inside) continue;
                    for (int32_t y = u + 1; y <= top; ++y) {
                        const Block b = map.at(x, y, z);
                        // Only the gable's overhang stands in the clearing.
                        if (!(b == Block::Brick && y > u + h)) {
                            ASSERT_EQ(b, Block::Air) << x << " " << y << " " << z;
                        }
                    }
                    // When x_min is a multiple of 16, the clearing column belongs to the section
                    // before it, which holds no part of the house. With x_min 32 that is column
                    // 31, and 31 & 15 is 15. That section must still cut the clearing. The count
                    // is of columns, not of sections.
                    if (x == house.x_min - 1 && (x & 15) == 15) ++edge_only_sections;
                    if (x == house.x_max() + 1 && (x & 15) == 0) ++edge_only_sections;
                    if (z == house.z_min - 1 && (z & 15) == 15) ++edge_only_sections;
                    if (z == house.z_max() + 1 && (z & 15) == 0) ++edge_only_sections;
                }
            }
            // The door sits in the middle of its wall: sides 2 and 3 fix x at a wall, sides 0 and
            // 1 fix z.
            const int32_t door_x = house.door_side == 2 ? house.x_max() : house.door_side == 3 ? house.x_min : house.mid_x();
            const int32_t door_z = house.door_side == 0 ? house.z_min : house.door_side == 1 ? house.z_max() : house.mid_z();
            for (int32_t z = house.z_min; z <= house.z_max(); ++z) {
                for (int32_t x = house.x_min; x <= house.x_max(); ++x) {
                    for (int32_t y = u - 4; y < u; ++y) {
                        const Block b = map.at(x, y, z);
                        // The four layers under the floor must be solid, with grass replaced, so a
                        // house on a slope does not hang over a gap.
                        EXPECT_TRUE(is_solid(b) && b != Block::Grass) << x << " " << y << " " << z;
                    }
                    EXPECT_EQ(map.at(x, u, z), wall);
                    const bool edge_x = x == house.x_min || x == house.x_max();
                    const bool edge_z = z == house.z_min || z == house.z_max();
                    for (int32_t y = u + 1; y <= u + h; ++y) {
                        Block want = Block::Air;
                        // Later lines override earlier ones, so their order matters. Corners come
                        // before walls, glass replaces the middle of a wall at the second layer,
                        // and the doorway then clears that glass on the door side.
                        if (edge_x && edge_z) want = corner;
                        else if (edge_x || edge_z) want = y == u + 1 ? base : wall;
                        // The two edge flags differ just on walls without corners, so neither a
                        // corner nor the inside can turn to glass.
                        if (y == u + 2 && (edge_x != edge_z) && (x == house.mid_x() || z == house.mid_z()))
                            want = Block::Glass;
                        if (x == door_x && z == door_z && y <= u + 2) want = Block::Air;
                        if (x == house.mid_x() && z == house.mid_z() && y == u + 1) want = Block::Torch;
                        ASSERT_EQ(map.at(x, y, z), want) << x << " " << y << " " << z;
                    }
                    const bool outline = edge_x || edge_z;
                    if (v.desert) {
                        EXPECT_EQ(map.at(x, u + h + 1, z), Block::Sandstone);
                        // The desert roof has a raised border one block high around an open top.
                        EXPECT_EQ(map.at(x, u + h + 2, z), outline ? Block::Sandstone : Block::Air);
                    }
                }
            }
            if (v.desert) continue;
            // The gable: eaves at the first layer, a brick ridge at the top, air above it.
            const bool along_z = house.width < house.depth;
            // The ridge follows the longer side, or x for a square house. Here a runs across the
            // ridge and r along it, so one set of checks serves both directions.
            const int32_t a0 = along_z ? house.x_min : house.z_min, a1 = along_z ? house.x_max() : house.z_max();
            const int32_t r0 = along_z ? house.z_min : house.x_min, r1 = along_z ? house.z_max() : house.x_max();
            auto at = [&](int32_t a, int32_t y, int32_t r) { return along_z ? map.at(a, y, r) : map.at(r, y, a); };
            const int32_t ridge_y = u + h + layers;
            // The roof sticks out one block past both gable ends, hence r0 - 1 and r1 + 1.
            for (int32_t r = r0 - 1; r <= r1 + 1; ++r) {
                EXPECT_EQ(at(a0 - 1, u + h + 1, r), Block::Brick);
                EXPECT_EQ(at(a1 + 1, u + h + 1, r), Block::Brick);
                // Each layer moves in by one from the eaves at a0 - 1, so the last one starts at
                // a0 + layers - 2. A span of 5 leaves one ridge column and a span of 6 leaves two.
                for (int32_t a = a0 + layers - 2; a <= a1 - layers + 2; ++a) {
                    EXPECT_EQ(at(a, ridge_y, r), Block::Brick) << a << " " << r;
                    EXPECT_EQ(at(a, ridge_y + 1, r), Block::Air);
                }
            }
            for (int32_t a = a0; a <= a1; ++a) {
                // The gable ends are closed with planks, while the space under the roof stays
                // hollow, as checked halfway along the ridge.
                EXPECT_EQ(at(a, u + h + 1, r0), Block::OakPlanks);
                EXPECT_EQ(at(a, u + h + 1, r1), Block::OakPlanks);
                EXPECT_EQ(at(a, u + h + 1, (r0 + r1) / 2), Block::Air);
            }
        }
    }
    EXPECT_GT(houses, 30);
    // Needs at least one house whose clearing crosses into a section that the house itself does
    // not enter.
    EXPECT_GT(edge_only_sections, 0);
}

// Paths pave every grass, dirt, sand or snowy grass surface they cross, in sandstone in the desert.
TEST_F(VillagesTest, PathsAreLaidOnTheSurface) {
    // desert_over_green counts desert paths over grass or dirt, so that sandstone is also seen
    // replacing green ground.
    int paved = 0, desert_over_green = 0;
    for (const VillageLayout& v : some_villages(3, 12)) {
        const Block path = v.desert ? Block::Sandstone : Block::Gravel;
        auto near_building = [&](int32_t x, int32_t z) {
            // Leaves out the well's square and the houses with their clearings, where building
            // blocks may have replaced the path or the ground.
            if (std::abs(x - v.centre.x) <= 2 && std::abs(z - v.centre.z) <= 2) return true;
            for (const VillageHouse& h : v.houses)
                if (x >= h.x_min - 1 && x <= h.x_max() + 1 && z >= h.z_min - 1 && z <= h.z_max() + 1) return true;
            return false;
        };
        for (const VillagePath& p : v.paths) {
            const int32_t ex = p.to.x - p.from.x, ez = p.to.z - p.from.z;
            // One step for each block of the longer axis. The 1 avoids a division by zero when
            // both ends share a column.
            const int32_t e = std::max({std::abs(ex), std::abs(ez), 1});
            for (int32_t j = 0; j <= e; ++j) {
                const float t = float(j) / float(e);
                // With ex 10 and ez 4 there are 10 steps, and step 3 lands on x + 3 and z + 1,
                // since 1.2 rounds to 1. The test keeps the arithmetic in float, where another
                // precision could round to a neighbouring column.
                const int32_t x = p.from.x + int32_t(std::round(t * float(ex)));
                const int32_t z = p.from.z + int32_t(std::round(t * float(ez)));
                // Every step covers three columns in an L shape, which keeps a diagonal path
                // connected.
                for (auto [qx, qz] : {std::pair{x, z}, std::pair{x + 1, z}, std::pair{x, z + 1}}) {
                    if (near_building(qx, qz)) continue;
                    const TerrainColumn c = terrain_column(gen, qx, qz);
                    // The ground comes from the bare terrain, so it shows what lay there before
                    // the path. Surfaces such as mud or rock must come through unchanged.
                    const Block ground = overworld_block(gen, qx, c.height, qz, c.height, c.biome);
                    const Block now = map.at(qx, c.height, qz);
                    const bool pavable = ground == Block::Grass || ground == Block::Dirt || ground == Block::Sand ||
                                         ground == Block::SnowGrass;
                    EXPECT_EQ(now, pavable ? path : ground) << qx << " " << qz;
                    // Neighbouring steps overlap, so this counts checks rather than different
                    // columns.
                    paved += pavable;
                    desert_over_green += v.desert && (ground == Block::Grass || ground == Block::Dirt);
                }
            }
        }
    }
    EXPECT_GT(paved, 500);
    EXPECT_GT(desert_over_green, 0);
}

// Through the whole section generation: the well's posts and roof stand at the reported centre.
TEST_F(VillagesTest, GeneratedSectionsHoldTheWellAtTheCentre) {
    // Uses generate_chunk in place of the fixture's map, so a later stage of generation that
    // overwrote the well would show here.
    SectionMap generated{[this](ChunkPos p) { return generate_chunk(gen, p); }};
    for (auto [x, z] : {std::pair{0, 0}, std::pair{-6000, 300}, std::pair{4000, 4000}, std::pair{-20000, -9000}}) {
        const auto v = nearest_village(gen, x, z, 4000);
        ASSERT_TRUE(v) << x << " " << z;
        const BlockPos c = v->centre;
        const Block roof = v->desert ? Block::Sandstone : Block::Brick;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                const bool post = dx != 0 && dz != 0;
                // Posts are checked from c.y, the columns between them from one block higher,
                // because the block inside the rim at c.y is not part of this check.
                for (int32_t y = post ? c.y : c.y + 1; y <= c.y + 2; ++y)
                    EXPECT_EQ(generated.at(c.x + dx, y, c.z + dz), post ? Block::OakLog : Block::Air);
                EXPECT_EQ(generated.at(c.x + dx, c.y + 3, c.z + dz), roof);
                EXPECT_EQ(generated.at(c.x + dx, c.y - 1, c.z + dz), Block::Water);
            }
        }
    }
}

}  // namespace
}  // namespace quervel
