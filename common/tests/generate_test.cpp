/*
 * Generates sections of the world and checks them against rules restated here, against each other
 * and against a pinned digest. Tests that look at features read single blocks by world position
 * through a section map, which generates the sections they fall in, and take the expected block
 * from the terrain column and the position's hashes. The thresholds and offsets written here
 * therefore mirror the generator's, and a deliberate change to world generation has to be made in
 * both. Most tests share one generator for seed 0. The sample positions feed both the determinism
 * test and the digest.
 */
#include "common/worldgen/generate.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "common/tests/worldgen_sections.h"
#include "common/util/numeric.h"
#include "common/worldgen/column_cache.h"
#include "common/worldgen/structures.h"
#include "common/worldgen/terrain.h"
#include "common/util/vector_isa.h"
#include "common/worldgen/villages.h"

namespace quervel {
namespace {

const WorldGen& gen0() {
    // Built on first use and kept until the process ends; the language makes that first use safe
    // from several threads. Its address stays valid, which the section list of the digest test
    // relies on.
    static const WorldGen g = worldgen_new(0);
    return g;
}

// Whole generated sections, read by world position.
testing::SectionMap world_of(const WorldGen& g) {
    // The lambda holds the generator by reference, so the generator must outlive the map.
    return testing::SectionMap([&g](ChunkPos p) { return generate_chunk(g, p); });
}

bool is_leaves(Block b) { return b == Block::OakLeaves || b == Block::PineLeaves || b == Block::AutumnLeaves; }
bool is_log(Block b) { return b == Block::OakLog || b == Block::PineLog; }

// Returns 377 positions, repeats possible, in a fixed order. The digest test hashes them in this
// order, so adding, removing or moving one changes the pinned value.
std::vector<ChunkPos> sample_positions() {
    std::vector<ChunkPos> out;
    for (int cy = -3; cy <= 8; ++cy)
        for (int c = -3; c <= 3; ++c) out.push_back({c * 37 + 5, cy, -c * 23 + 1});
    for (int cy = 1; cy <= 5; ++cy)
        for (int cz = -2; cz <= 2; ++cz)
            for (int cx = -2; cx <= 2; ++cx) out.push_back({cx + 40, cy, cz - 17});
    // Around a village and around a structure, where several generators write into one section.
    const auto v = nearest_village(gen0(), 0, 0, 4000);
    const auto site = nearest_place(gen0(), 0, 0, 8);
    // When no village or structure is found, the origin takes its place, so the list keeps its
    // length. The layers from two below to one above cover what is dug under the ground as well as
    // what stands on it.
    for (const BlockPos c : {v ? v->centre : BlockPos{}, site ? BlockPos{site->x, site->y, site->z} : BlockPos{}})
        for (int dy = -2; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    const ChunkPos p = chunk_pos_of(c.x, c.y, c.z);
                    out.push_back({p.x + dx, p.y + dy, p.z + dz});
                }
    // 1906 is the last overworld column of sections and 1907 the first of a realm, with the same
    // on the negative side. The columns at 2000 lie well inside the realms.
    for (int cy = -3; cy <= 8; ++cy) {
        out.push_back({1906, cy, 0});
        out.push_back({1907, cy, 0});
        out.push_back({-1906, cy, 0});
        out.push_back({-1907, cy, 0});
        out.push_back({2000, cy, 0});
        out.push_back({-2000, cy, 0});
        out.push_back({2000, cy, 14});
        out.push_back({-2000, cy, 10});
    }
    return out;
}

TEST(Generate, DeterministicInAnyOrderAndInParallel) {
    const auto positions = sample_positions();
    std::vector<DecodedChunk> forward(positions.size()), backward(positions.size()), parallel(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) forward[i] = generate_chunk(gen0(), positions[i]);
    // Reverses the order and builds a new generator for each section, so anything that depended on
    // earlier calls or on state kept in a generator would differ from the forward pass. The test
    // in the loop head decrements after comparing, which lets an unsigned index stop at 0.
    for (size_t i = positions.size(); i-- > 0;) backward[i] = generate_chunk(worldgen_new(0), positions[i]);
    // Each task writes only its own element of a vector sized beforehand, so no lock is needed.
    tbb::parallel_for(size_t{0}, positions.size(), [&](size_t i) { parallel[i] = generate_chunk(gen0(), positions[i]); });
    int non_empty = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        const auto& p = positions[i];
        ASSERT_EQ(forward[i].chunk, backward[i].chunk) << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(forward[i].chunk, parallel[i].chunk) << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(forward[i].non_air, backward[i].non_air);
        ASSERT_EQ(forward[i].non_air, parallel[i].non_air);
        // The stored count must match a recount of the blocks, as callers may take a section with
        // a count of 0 for empty.
        ASSERT_EQ(forward[i].non_air, count_non_air(forward[i].chunk)) << p.x << " " << p.y << " " << p.z;
        non_empty += forward[i].non_air > 0;
    }
    // Without this, a generator that returned nothing but air would pass all the comparisons
    // above.
    EXPECT_GT(non_empty, 50);
    // Another seed gives another world.
    EXPECT_NE(generate_chunk(worldgen_new(1), {0, 2, 0}).chunk, generate_chunk(gen0(), {0, 2, 0}).chunk);
}

// Sections through every biome from the sea floor to above its surface, plus the sample positions
// (villages, structures, both realms), for two seeds.
std::vector<std::pair<const WorldGen*, ChunkPos>> digest_sections(const WorldGen& other) {
    std::vector<std::pair<const WorldGen*, ChunkPos>> out;
    for (const ChunkPos p : sample_positions()) out.push_back({&gen0(), p});
    // Where 16 * cz wraps.
    for (int32_t cy = -3; cy <= 4; ++cy)
        for (const int32_t cz : {134217727, -134217728}) out.push_back({&gen0(), {7, cy, cz}});
    for (const WorldGen* g : {&gen0(), &other}) {
        // One flag for each of the ten biomes, started afresh for each seed.
        std::array<bool, 10> seen{};
        for (int32_t i = 0; i < 4000; ++i) {
            // Walks outwards on both sides of x = 0 while z climbs: i = 2 and 3 give x = 23 and
            // -23 at z = -2983, and the last step reaches x = -45977, z = 30983.
            const int32_t x = (i % 2 ? -1 : 1) * (i / 2) * 23, z = (i / 2) * 17 - 3000;
            const TerrainColumn c = terrain_column(*g, x, z);
            // The exchange sets the flag and returns its old value, so just the first column met
            // of each biome goes on to add sections.
            if (std::exchange(seen[static_cast<int>(c.biome)], true)) continue;
            const ChunkPos at = chunk_pos_of(x, c.height, z);
            // With a surface at height 48, in layer 3, this adds layers -3 to 4: everything below
            // the ground and one layer for what grows above it.
            for (int32_t cy = -3; cy <= at.y + 1; ++cy) out.push_back({g, {at.x, cy, at.z}});
        }
        // Fails if 4000 columns did not show all ten biomes, since the digest would then quietly
        // cover less.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 10);
    }
    return out;
}

// FNV-1a over the bytes and counts of whole sections: pinned, so that faster code keeps every byte,
// whichever vector code runs and whether an area's columns were remembered or not.
TEST(Generate, KnownSectionDigest) {
    // The section list keeps a pointer to this generator, so it has to live until the last digest
    // is taken.
    const WorldGen other = worldgen_new(0x5eed5eed12345ull);
    const auto sections = digest_sections(other);
    EXPECT_GT(sections.size(), 400u) << sections.size();
    const auto digest = [&] {
        uint64_t h = 0xcbf29ce484222325ull;
        const auto mix = [&](uint8_t b) { h = (h ^ b) * 0x100000001b3ull; };
        for (const auto& [g, p] : sections) {
            const DecodedChunk s = generate_chunk(*g, p);
            // The count can reach 4096, which does not fit in one byte, so it goes in as two, the
            // low one first.
            mix(static_cast<uint8_t>(s.non_air));
            mix(static_cast<uint8_t>(s.non_air >> 8));
            for (Block b : s.chunk.blocks) mix(static_cast<uint8_t>(b));
        }
        return h;
    };
    const VectorIsa widest = widest_vector_isa();
    // Runs every level from the plainest up to the widest this machine has. The limit is global,
    // so it is set before each pair of digests.
    for (int isa = 0; isa <= static_cast<int>(widest); ++isa) {
        limit_vector_isa(static_cast<VectorIsa>(isa));
        // Empties the column memory, so the first digest computes its columns afresh and the
        // second finds some of them already there. Both must give the same value.
        forget_terrain_columns();
        EXPECT_EQ(digest(), 0x6ca6455c9711d591ull) << "isa " << isa;
        EXPECT_EQ(digest(), 0x6ca6455c9711d591ull) << "isa " << isa << ", columns remembered";
    }
    // Puts the global limit back for the tests that run later in this process. The loop uses
    // EXPECT, so a wrong digest does not skip this.
    limit_vector_isa(widest);
}

TEST(Generate, RealmBoundaries) {
    // cx = 1906 (x0 = 30496) and -1906 are overworld; 1907 and -1907 (x0 = +-30512) belong to the realms,
    // which hold nothing below y = -16.
    struct Case { int32_t cx; bool overworld; };
    for (const Case c : {Case{1906, true}, Case{1907, false}, Case{-1906, true}, Case{-1907, false}}) {
        // Layer -3 spans y = -48 to -33 and carries the overworld's bedrock at its lowest row, so
        // that one block tells the two sides apart.
        const DecodedChunk s = generate_chunk(gen0(), {c.cx, -3, 5});
        EXPECT_EQ(s.chunk.at(0, 0, 0) == Block::Bedrock, c.overworld) << c.cx;
        if (!c.overworld) {
            EXPECT_EQ(s.non_air, 0) << c.cx;
        }
    }
    // The reef's outer wall at x0 = -30512: bedrock under solid sea rock, 4096 blocks.
    const DecodedChunk wall = generate_chunk(gen0(), {-1907, 0, 0});
    EXPECT_EQ(wall.non_air, 4096);
    EXPECT_EQ(wall.chunk.at(3, 0, 3), Block::Bedrock);
    EXPECT_EQ(wall.chunk.at(3, 1, 3), Block::SeaRock);
    // The pale lands' first section lies beyond the islands' reach: empty, even at island height.
    EXPECT_EQ(generate_chunk(gen0(), {1907, 2, 0}).non_air, 0);
}

TEST(Generate, BedrockFloorOfTheLowestLayer) {
    // The last two values are the ends of the 32-bit range: 16 * 134217727 + 15 is 2147483647, the
    // largest int32_t, and 16 * -134217728 is the smallest. One step further would overflow.
    const int32_t czs[] = {0, -1, 7, -9000, 134217727, -134217728};
    for (int32_t cx : {0, 1, -1, 55, -777, 1906, -1906})
        for (int32_t cz : czs) {
            const DecodedChunk s = generate_chunk(gen0(), {cx, -3, cz});
            for (int z = 0; z < 16; ++z)
                for (int x = 0; x < 16; ++x) ASSERT_EQ(s.chunk.at(x, 0, z), Block::Bedrock) << cx << " " << cz;
            // The floor alone is 16 * 16 = 256 blocks.
            EXPECT_GE(s.non_air, 256);
            EXPECT_EQ(s.non_air, count_non_air(s.chunk));
        }
}

TEST(Generate, EmptyFarAboveTheTerrain) {
    for (int32_t cx = -5; cx <= 5; ++cx) {
        // Layer 8 starts at y = 128. The steps of 11 and 3 sections are the 176 and 48 blocks used
        // for the columns below.
        const DecodedChunk s = generate_chunk(gen0(), {cx * 11, 8, cx * 3});
        int max_h = std::numeric_limits<int>::min();
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) max_h = std::max(max_h, terrain_column(gen0(), cx * 176 + x, cx * 48 + z).height);
        // Sections with high ground are passed over. The margin of 20 leaves room for what stands
        // on the surface: a pine's tip reaches at most 12 above it, at 2 * 2 + 8.
        if (128 > max_h + 20) {
            EXPECT_EQ(s.non_air, 0);
            EXPECT_EQ(s.chunk, Chunk{});
        }
    }
    // Positions far outside the world layers are still pure and do not overflow.
    for (int32_t cy : {1 << 20, 134217727})
        EXPECT_EQ(generate_chunk(gen0(), {3, cy, 4}).non_air, 0) << cy;
    // This is layer -134217728, whose lowest y is exactly the smallest int32_t. The test asks no
    // particular content of it, just a count that agrees with the blocks.
    const DecodedChunk deep = generate_chunk(gen0(), {3, std::numeric_limits<int32_t>::min() / 16, 4});
    EXPECT_EQ(deep.non_air, count_non_air(deep.chunk));
}

TEST(Generate, NoTreesOrPlantsBelowTheSea) {
    for (int32_t cz = -6; cz <= 6; ++cz)
        for (int32_t cx = -6; cx <= 6; ++cx) {
            // Layer 1 spans y = 16 to 31. Trees and plants need ground at 33 or higher, so none of
            // their blocks can come this low.
            const DecodedChunk s = generate_chunk(gen0(), {cx * 7, 1, cz * 5});
            for (Block b : s.chunk.blocks) {
                ASSERT_FALSE(is_leaves(b) || is_log(b) || b == Block::TallGrass || b == Block::RedFlower ||
                             b == Block::YellowFlower || b == Block::Reeds || b == Block::Mushroom);
            }
        }
}

// L is the height of the ground the tree stands on. P, from 0 to 2, lengthens it: by one block per
// step for an oak and by two for a pine.
struct Tree {
    int32_t x, z, L;
    int P;
    Biome biome;
};

// Trees of the documented rule rooted within 2 columns of a section border, so that their crown
// (radius 2 or 3) lies in two or four sections, each generated alone.
std::vector<Tree> border_trees(const WorldGen& g, int want) {
    std::vector<Tree> out;
    // Scans in a fixed order and stops at the wanted number, so every run tests the same trees.
    for (int32_t z = -1200; z < 1200 && int(out.size()) < want; ++z)
        for (int32_t x = -1200; x < 1200 && int(out.size()) < want; ++x) {
            const int lx = floor_mod(x, 16), lz = floor_mod(z, 16);
            // Keeps columns whose local x or z is 0, 1, 14 or 15. A column at (5, 9) is skipped,
            // one at (5, 15) stays.
            if (lx < 14 && lz < 14 && lx > 1 && lz > 1) continue;
            const uint64_t T = column_hash(g, x, z, 0x7ee);
            // 0.045 is the highest chance in the switch below, so no biome could accept a larger
            // draw, and the terrain lookup is spared for about 95 columns in 100.
            if (unit(T) >= 0.045) continue;
            const auto c = terrain_column(g, x, z);
            double chance = 0;
            switch (c.biome) {
                case Biome::Plains: chance = 0.004; break;
                case Biome::Forest: case Biome::AutumnForest: chance = 0.045; break;
                case Biome::SnowyForest: chance = 0.03; break;
                case Biome::Mountains: chance = c.height < 84 ? 0.008 : 0; break;
                case Biome::Swamp: chance = 0.008; break;
                default: break;
            }
            // The chance is still 0 for biomes without trees and for mountains from height 84 up.
            // No draw is below 0, so those drop out here, as does ground lower than 33.
            if (!(unit(T) < chance) || c.height < 33) continue;
            // The surface block itself may have been hollowed out, and a tree does not root in
            // air.
            if (overworld_block(g, x, c.height, z, c.height, c.biome) == Block::Air) continue;
            // P comes from the same hash as the draw, but from bit 20 upwards, and has to be taken
            // exactly as the generator takes it or the crowns are looked for at the wrong height.
            out.push_back({x, z, c.height, int((T >> 20) % 3), c.biome});
        }
    return out;
}

TEST(Generate, TreesCrossSectionBorders) {
    const auto trees = border_trees(gen0(), 60);
    ASSERT_GE(trees.size(), 40u);
    int pines = 0, oaks = 0, autumn = 0;
    for (const Tree& t : trees) {
        // A fresh map for each tree, so its sections are generated again instead of being taken
        // over from the tree before.
        auto w = world_of(gen0());
        const bool pine = t.biome == Biome::SnowyForest || t.biome == Biome::Mountains;
        const Block leaf = pine ? Block::PineLeaves : t.biome == Biome::AutumnForest ? Block::AutumnLeaves
                                                                                      : Block::OakLeaves;
        // A crown cell holds this tree's leaf, a trunk, or a block that stood there first; never another leaf.
        auto crown = [&](Block b) { return b != Block::Air && (b == leaf || !is_leaves(b)); };
        // The trunk stands whole unless something other than leaves was already there.
        const int trunk_top = pine ? t.L + 2 * t.P + 6 : t.L + t.P + 4;
        int trunk = 0;
        for (int y = t.L + 1; y <= trunk_top; ++y) trunk += is_log(w.at(t.x, y, t.z));
        EXPECT_GE(trunk, 1) << t.x << " " << t.z;
        // Every crown cell holds a leaf, a log, or whatever solid block stood there first; never air.
        if (pine) {
            ++pines;
            // Radius of each crown layer from the tip down. There are 2 * P + 6 layers, at most
            // 10, which is the length of this table; a longer pine would need more entries.
            static const int radii[] = {0, 1, 2, 3, 1, 2, 3, 1, 2, 3};
            for (int i = 0; i < 2 * t.P + 6; ++i) {
                // For ground at 50 and P = 1 the layers run from y = 60 down to 53, so the two
                // topmost rise above the trunk, which ends at 58.
                const int y = t.L + 2 * t.P + 8 - i, S = radii[i];
                for (int dz = -S; dz <= S; ++dz)
                    for (int dx = -S; dx <= S; ++dx) {
                        // Trims the square to a blunt diamond. At radius 3 the limit is 3 + 1 = 4,
                        // so (2, 2) and (3, 1) belong to the crown while (3, 2) and (3, 3) do not.
                        if (std::abs(dx) + std::abs(dz) > S + S / 2) continue;
                        EXPECT_TRUE(crown(w.at(t.x + dx, y, t.z + dz))) << t.x << " " << t.z << " " << dx << " " << y;
                    }
            }
        } else {
            ++oaks;
            autumn += leaf == Block::AutumnLeaves;
            for (int y = t.L + t.P + 3; y <= t.L + t.P + 5; ++y)
                for (int dz = -2; dz <= 2; ++dz)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const bool corner = std::abs(dx) == 2 && std::abs(dz) == 2;
                        // The corners of the wide layers depend on a hash of the cell. Those below
                        // 0.6 may be bare and are not checked; the rest must be filled.
                        if (corner && unit(block_hash(gen0(), t.x + dx, y, t.z + dz, 0)) < 0.6) continue;
                        EXPECT_TRUE(crown(w.at(t.x + dx, y, t.z + dz))) << t.x << " " << t.z << " " << dx << " " << y;
                    }
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Leaves a plus of five cells, the centre and its four neighbours, below the
                    // single leaf at the top.
                    if (std::abs(dx) + std::abs(dz) > 1) continue;
                    EXPECT_TRUE(crown(w.at(t.x + dx, t.L + t.P + 6, t.z + dz)));
                }
            EXPECT_TRUE(crown(w.at(t.x, t.L + t.P + 7, t.z)));
        }
    }
    // Each kind must have turned up, or its branch above would have checked nothing. The oaks
    // include the autumn trees.
    EXPECT_GT(pines, 0);
    EXPECT_GT(oaks, 0);
    EXPECT_GT(autumn, 0);
}

TEST(Generate, GroundCoverFollowsBiomeAndGround) {
    // Every plant stands right above its column's surface, on grass or mud, and is the one that the
    // column's hash names for its biome.
    auto w = world_of(gen0());
    std::map<Block, int> found;
    for (int32_t cz = -8; cz < 8; ++cz)
        for (int32_t cx = -8; cx < 8; ++cx)
            for (int lz = 0; lz < 16; ++lz)
                for (int lx = 0; lx < 16; ++lx) {
                    const int32_t x = cx * 16 + lx, z = cz * 16 + lz;
                    const auto [J, b] = terrain_column(gen0(), x, z);
                    // Nothing grows on ground below 33, the same limit as for trees, and skipping
                    // it early saves reading the block above.
                    if (J < 33) continue;
                    const Block p = w.at(x, J + 1, z);
                    const bool plant = p == Block::TallGrass || p == Block::RedFlower || p == Block::YellowFlower ||
                                       p == Block::Reeds || p == Block::Mushroom;
                    // Checks run from the plant to the rule: a plant that is there must be the
                    // right one, while a bare column asks for nothing, since something else may
                    // hold its place.
                    if (!plant) continue;
                    ++found[p];
                    const Block ground = w.at(x, J, z);
                    EXPECT_TRUE(ground == Block::Grass || ground == Block::Mud) << x << " " << z;
                    // One draw decides both whether a plant grows and which one, so the ranges
                    // below must not overlap.
                    const double u = unit(column_hash(gen0(), x, z, 0x91a));
                    switch (b) {
                        case Biome::Swamp: EXPECT_EQ(p, Block::Reeds); EXPECT_LT(u, 0.3); break;
                        case Biome::Plains:
                            // A draw of 0.005 gives a red flower, 0.012 a yellow one and 0.1 tall
                            // grass. From 0.238 up the column stays bare.
                            EXPECT_EQ(p, u < 0.009 ? Block::RedFlower : u < 0.018 ? Block::YellowFlower
                                                                                   : Block::TallGrass);
                            EXPECT_LT(u, 0.238);
                            break;
                        case Biome::Forest:
                        case Biome::AutumnForest:
                            // Mushrooms take the top of the range, so a draw of 0.98 gives one,
                            // and between 0.192 and 0.97 nothing grows.
                            EXPECT_EQ(p, u > 0.97 ? Block::Mushroom : u < 0.006 ? Block::RedFlower
                                                                  : u < 0.012 ? Block::YellowFlower
                                                                              : Block::TallGrass);
                            EXPECT_TRUE(u > 0.97 || u < 0.192);
                            break;
                        default: ADD_FAILURE() << "plant in biome " << int(b);
                    }
                }
    // Guards against a world without plants, in which the loop would have had nothing to check.
    EXPECT_GT(found[Block::TallGrass], 50);
    EXPECT_GT(found[Block::RedFlower] + found[Block::YellowFlower], 0);
}

TEST(Generate, StructuresAndVillagesAtEveryHeight) {
    // Whole sections carry each structure's loot chest (a mine's lies 24 blocks under the surface) and
    // each village's well posts and roof, and the lamp posts' torches.
    auto w = world_of(gen0());
    int chests = 0, mines = 0, villages = 0;
    for (int32_t cz = -6; cz <= 6; ++cz)
        for (int32_t cx = -6; cx <= 6; ++cx) {
            const auto site = structure_in_cell(gen0(), cx, cz);
            if (!site) continue;
            // The offsets are measured from the structure's own position: one block up for a tower
            // or a camp, 24 down for the remaining kind. They have to move together with the code
            // that places the chests.
            const BlockPos chest = site->kind == PlaceKind::Tower  ? BlockPos{site->x, site->y + 1, site->z - 1}
                                   : site->kind == PlaceKind::Camp ? BlockPos{site->x + 5, site->y + 1, site->z}
                                                                   : BlockPos{site->x + 5, site->y - 24, site->z};
            EXPECT_EQ(w.at(chest.x, chest.y, chest.z), Block::LootChest) << cx << " " << cz;
            ++chests;
            mines += site->kind == PlaceKind::Mine;
        }
    for (int32_t cz = -3; cz <= 3; ++cz)
        for (int32_t cx = -3; cx <= 3; ++cx) {
            const auto v = village_layout(gen0(), cx, cz);
            if (!v) continue;
            ++villages;
            const auto [X, Y, Z] = v->centre;
            const Block roof = v->desert ? Block::Sandstone : Block::Brick;
            // Looks at one of the well's posts, three blocks high from Y to Y + 2. The roof lies
            // on the next block up and the water one below Y.
            for (int d = 0; d <= 2; ++d) EXPECT_EQ(w.at(X + 1, Y + d, Z - 1), Block::OakLog);
            EXPECT_EQ(w.at(X, Y + 3, Z), roof);
            EXPECT_EQ(w.at(X, Y - 1, Z), Block::Water);
            for (const auto& lamp : v->lamps) {
                // A lamp stands on the ground of its own column, which may be higher or lower than
                // the village centre, so its torch is looked for 3 above that height and not above
                // Y.
                const int32_t e = terrain_column(gen0(), lamp.x, lamp.z).height;
                EXPECT_EQ(w.at(lamp.x, e + 3, lamp.z), Block::Torch);
            }
        }
    EXPECT_GT(chests, 20);
    EXPECT_GT(mines, 0);
    EXPECT_GT(villages, 0);
}

TEST(Generate, SpawnPointRingSearch) {
    for (uint64_t seed = 0; seed < 40; ++seed) {
        const WorldGen g = worldgen_new(seed);
        std::optional<SpawnPoint> want;
        // A second, plain version of the search to compare with: rings 8 apart, six points on
        // each, and the first that fits wins, so the order of the points counts. On ring 0 all six
        // are the origin.
        for (int32_t r = 0; r <= 2040 && !want; r += 8) {
            const int32_t ring[6][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}, {r, r}, {-r, -r}};
            for (const auto& [x, z] : ring) {
                const auto c = terrain_column(g, x, z);
                if (c.height >= 34 && c.biome != Biome::Mountains) {
                    // The halves put the player in the middle of the column and the added 1 on top
                    // of its surface: height 48 gives y = 49.
                    want = SpawnPoint{x + 0.5f, c.height + 1.0f, z + 0.5f};
                    break;
                }
            }
        }
        const SpawnPoint got = find_spawn_point(g);
        // If no ring had a fitting point, both searches must fall back to the same fixed place at
        // y = 72.
        EXPECT_EQ(got, want.value_or(SpawnPoint{0.5f, 72.0f, 0.5f})) << seed;
        // Every noise is 0 on the lattice point (0, 0), so the origin is always plains of height 48.
        EXPECT_EQ(got, (SpawnPoint{0.5f, 49.0f, 0.5f})) << seed;
    }
}

}  // namespace
}  // namespace quervel
