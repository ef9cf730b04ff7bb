/*
 * Exercises the client's copy of the world: 16-block sections held by shared pointer, with sets
 * naming those to mesh again. Reads and edits go through block_at and set_block, and an edit also
 * keeps the section's non-air count and fills the dirty and urgent sets. The remaining tests cover
 * how those sets are marked and counted, and which sections must have arrived around a position.
 * Most cases turn on section borders, absent sections or the lowest and highest rows.
 */
#include "client/game/client_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/tests/game_fixtures.h"

namespace quervel {
namespace {

using testing::fill_sections;
using testing::put_section;
using testing::set_of;

// Block -1 belongs to section -1 at local 15, the last index 4095, and block -16 to the same
// section at local 0. Division that truncates towards zero would look for -1 in section 0. An
// unknown block byte reads as air, as does a section that is absent.
TEST(ClientWorld, BlockAtReadsTheSectionOfFloorDivision) {
    ClientWorld world;
    auto& s = put_section(world, {-1, -1, -1}, Block::Air);
    s.chunk.blocks[15 * 256 + 15 * 16 + 15] = Block::GoldOre;
    s.chunk.blocks[0] = static_cast<Block>(200);  // a stray byte
    EXPECT_EQ(block_at(world, {-1, -1, -1}), Block::GoldOre);
    EXPECT_EQ(block_at(world, {-16, -16, -16}), Block::Air);
    EXPECT_EQ(block_at(world, {0, 0, 0}), Block::Air);  // not arrived
}

TEST(ClientWorld, SetBlockOnAMissingSectionOrTheSameBlockMarksNothing) {
    ClientWorld world;
    set_block(world, {5, 5, 5}, Block::Stone);
    EXPECT_TRUE(world.sections.empty());

    auto& s = put_section(world, {0, 0, 0}, Block::Air);
    s.chunk.blocks[chunk_index(1, 1, 1)] = static_cast<Block>(200);
    set_block(world, {1, 1, 1}, Block::Air);  // the stray byte already reads as air
    set_block(world, {2, 2, 2}, Block::Air);
    // Block x 40 falls in section 2, which isn't held.
    set_block(world, {40, 2, 2}, Block::Stone);
    EXPECT_TRUE(world.dirty.empty());
    EXPECT_TRUE(world.urgent.empty());
}

// An edit dirties the 27 sections around it, plus the one two rows below in its own column only.
// Urgent is narrower: the block's section and those it touches, so a corner block such as {0, 0,
// 0} gives 8 and {15, 7, 7} gives 2.
TEST(ClientWorld, SetBlockMarksNeighboursDirtyAndTouchedSectionsUrgent) {
    struct Case {
        BlockPos block;
        ChunkPosSet urgent;
    };
    const Case cases[] = {
        {{5, 5, 5}, {{0, 0, 0}}},
        {{0, 0, 0}, set_of(-1, 0, -1, 0, -1, 0)},
        {{15, 7, 7}, {{0, 0, 0}, {1, 0, 0}}},
        {{15, 15, 7}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
    };
    for (const auto& c : cases) {
        ClientWorld world;
        fill_sections(world, set_of(-1, 1, -2, 1, -1, 1), Block::Air);
        set_block(world, c.block, Block::Stone);
        ChunkPosSet dirty = set_of(-1, 1, -1, 1, -1, 1);
        dirty.insert({0, -2, 0});
        EXPECT_EQ(world.dirty, dirty) << c.block.x << " " << c.block.y;
        EXPECT_EQ(world.urgent, c.urgent) << c.block.x << " " << c.block.y;
    }
}

// The dirt is written straight into the array, so non_air is set by hand to match. Air to stone
// then adds one, dirt to stone changes nothing, and each return to air takes one off.
TEST(ClientWorld, SetBlockKeepsTheNonAirCount) {
    ClientWorld world;
    auto& s = put_section(world, {0, 0, 0}, Block::Air);
    s.chunk.blocks[chunk_index(3, 3, 3)] = Block::Dirt;
    s.non_air = 1;
    set_block(world, {1, 1, 1}, Block::Stone);
    EXPECT_EQ(world.sections.at({0, 0, 0})->non_air, 2);
    set_block(world, {3, 3, 3}, Block::Stone);
    EXPECT_EQ(world.sections.at({0, 0, 0})->non_air, 2);
    set_block(world, {3, 3, 3}, Block::Air);
    set_block(world, {1, 1, 1}, Block::Air);
    EXPECT_EQ(world.sections.at({0, 0, 0})->non_air, 0);
}

// A section that someone else still holds is copied before the write, so a job keeps reading the
// blocks it started with: 4096 non-air in its copy, 4095 in the world's.
TEST(ClientWorld, SetBlockCopiesASectionThatAJobHolds) {
    ClientWorld world;
    put_section(world, {0, 0, 0}, Block::Stone);
    const std::shared_ptr<const DecodedChunk> job_copy = world.sections.at({0, 0, 0});
    set_block(world, {1, 2, 3}, Block::Air);
    EXPECT_EQ(job_copy->chunk.at(1, 2, 3), Block::Stone);
    EXPECT_EQ(job_copy->non_air, 4096);
    EXPECT_NE(world.sections.at({0, 0, 0}).get(), job_copy.get());
    EXPECT_EQ(block_at(world, {1, 2, 3}), Block::Air);
    EXPECT_EQ(world.sections.at({0, 0, 0})->non_air, 4095);

    // No longer shared: changed in place.
    const DecodedChunk* own = world.sections.at({0, 0, 0}).get();
    // own must stay a raw pointer: a shared_ptr here would count as a second holder and force
    // another copy.
    set_block(world, {1, 2, 4}, Block::Air);
    EXPECT_EQ(world.sections.at({0, 0, 0}).get(), own);
}

// From row 2 with depth 4 the rows are 1, 0, -1 and -2. The absent row 0 is skipped without ending
// the walk or extending it to -3, and the starting section isn't marked.
TEST(ClientWorld, MarkSectionsBelowDirtyStopsAtTheBottomRow) {
    ClientWorld world;
    fill_sections(world, set_of(0, 0, -3, 2, 0, 0), Block::Stone);
    world.sections.erase({0, 0, 0});
    mark_sections_below_dirty(world, {0, 2, 0}, 4);
    EXPECT_EQ(world.dirty, (ChunkPosSet{{0, 1, 0}, {0, -1, 0}, {0, -2, 0}}));
    world.dirty.clear();
    mark_sections_below_dirty(world, {0, -2, 0}, 4);
    EXPECT_EQ(world.dirty, (ChunkPosSet{{0, -3, 0}}));
}

TEST(ClientWorld, CountMeshableSectionsNeedsTheSideNeighboursButNotRowNine) {
    ClientWorld world;
    fill_sections(world, set_of(-1, 1, 7, 8, -1, 1), Block::Stone);
    // Row 8 is the highest that needs a neighbour above in no case, so {0, 8, 0} counts although
    // nothing is held in row 9.
    world.dirty = {{0, 8, 0}};
    EXPECT_EQ(count_meshable_sections(world), 1u);
    world.dirty.insert({1, 8, 0});  // its +x neighbour has not arrived
    EXPECT_EQ(count_meshable_sections(world), 1u);
    // Sections in flight are added to the total even though the world doesn't hold them: 1 + 2 =
    // 3.
    world.in_flight = {{5, 5, 5}, {6, 5, 5}};
    EXPECT_EQ(count_meshable_sections(world), 3u);
}

// The feet's row and the rows directly above and below must be held, but only between -3 and 8.
// Height 20 is row 1 and needs 0 to 2; 140 is row 8 and needs 7 and 8; 200 is row 12 and needs
// none.
TEST(ClientWorld, PositionSectionsLoadedLooksAtTheRowsAroundTheFeet) {
    struct Case {
        Vec3f position;
        ChunkPosSet held;
        bool loaded;
    };
    // NaN coordinates are treated as 0, which asks for rows -1 to 1 of column 0, 0. Huge ones such
    // as 1e30 must give a plain false, since converting them directly to int is undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0.5f, -48.0f, 0.5f}, {{0, -3, 0}, {0, -2, 0}}, true},
        {{0.5f, -48.0f, 0.5f}, {{0, -3, 0}}, false},
        {{0.5f, 140.0f, 0.5f}, {{0, 7, 0}, {0, 8, 0}}, true},
        {{0.5f, 140.0f, 0.5f}, {{0, 8, 0}}, false},
        {{0.5f, 200.0f, 0.5f}, {}, true},
        {{-0.5f, 20.0f, 17.0f}, {{-1, 0, 1}, {-1, 1, 1}, {-1, 2, 1}}, true},
        {{-0.5f, 20.0f, 17.0f}, {{-1, 0, 1}, {-1, 2, 1}}, false},
        {{nan, nan, nan}, {{0, -1, 0}, {0, 0, 0}, {0, 1, 0}}, true},
        {{1e30f, 20.0f, -1e30f}, {}, false},
    };
    for (const auto& c : cases) {
        ClientWorld world;
        fill_sections(world, c.held, Block::Stone);
        EXPECT_EQ(position_sections_loaded(world, c.position), c.loaded) << c.position[0] << " " << c.position[1];
    }
}

}  // namespace
}  // namespace quervel
