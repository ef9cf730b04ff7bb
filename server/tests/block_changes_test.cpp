// Block changes through the world store, wheat growth and the weather spells.
#include "server/game/block_changes.h"

#include <gtest/gtest.h>

#include "common/worldgen/generate.h"
#include "server/tests/state_fixture.h"

namespace quervel {
namespace {

using testing::add_player;
using testing::drain;

struct BlockChanges : testing::StateTest {
    ChannelPtr<ServerMessage> inbox = add_player(state, 1, "Ana");

    // The draw that the next next_random would give, without taking it.
    float peek_random() {
        ServerState probe;
        probe.rng = state.rng;
        return next_random(probe);
    }
};

TEST_F(BlockChanges, ChangeLoadsTheSectionCountsMarksAndTellsEveryone) {
    auto other = add_player(state, 2, "Bob");
    const BlockPos pos{5, 100, -3};  // layer 6: open sky
    const ChunkPos cp = chunk_pos_of(pos.x, pos.y, pos.z);
    const DecodedChunk generated = generate_chunk(state.world.generator, cp);
    ASSERT_EQ(world_block_at(state.world, pos), 255);

    world_set_block(state, pos, Block::Stone);
    ASSERT_TRUE(state.world.chunks.contains(cp));
    EXPECT_EQ(get_or_load_chunk(state.world, pos), Block::Stone);
    EXPECT_EQ(state.world.chunks.at(cp)->non_air, generated.non_air + 1);
    EXPECT_TRUE(state.world.dirty.contains(cp));
    for (auto* ch : {&inbox, &other}) {
        const auto got = drain(*ch);
        ASSERT_EQ(got.size(), 1u);
        const auto& change = std::get<server_msg::BlockChange>(got[0]);
        EXPECT_EQ(change.pos, pos);
        EXPECT_EQ(change.block, Block::Stone);
    }

    // A cached blob is stale after a change; setting the same block again does nothing at all.
    cached_blob(state.world, cp);
    state.world.dirty.clear();
    world_set_block(state, pos, Block::Stone);
    EXPECT_TRUE(state.world.blobs.contains(cp));
    EXPECT_FALSE(state.world.dirty.contains(cp));
    EXPECT_TRUE(drain(inbox).empty());

    world_set_block(state, pos, Block::Air);
    EXPECT_FALSE(state.world.blobs.contains(cp));
    EXPECT_EQ(state.world.chunks.at(cp)->non_air, generated.non_air);
    EXPECT_EQ(count_non_air(state.world.chunks.at(cp)->chunk), generated.non_air);
}

TEST_F(BlockChanges, CropSetFollowsEveryChangeEvenOutsideTheLayers) {
    const BlockPos high{0, 144, 0}, low{0, -49, 0};
    world_set_block(state, high, Block::Wheat1);
    world_set_block(state, low, Block::Wheat0);
    EXPECT_TRUE(state.crops.contains(high));
    EXPECT_TRUE(state.crops.contains(low));
    EXPECT_TRUE(state.world.chunks.empty());
    EXPECT_TRUE(state.world.dirty.empty());
    EXPECT_TRUE(drain(inbox).empty());
    EXPECT_EQ(get_or_load_chunk(state.world, high), Block::Air);
    EXPECT_TRUE(state.world.chunks.empty());

    world_set_block(state, high, Block::Wheat3);
    EXPECT_FALSE(state.crops.contains(high));
}

TEST_F(BlockChanges, CropsGrowOnTheirDrawWaitWhenUnloadedAndLeaveWhenReplaced) {
    const BlockPos crop{1, 70, 1}, replaced{2, 70, 1}, unloaded{900, 70, 900}, outside{0, 300, 0};
    world_set_block(state, crop, Block::Wheat0);
    world_set_block(state, replaced, Block::Wheat0);
    state.world.chunks.at(chunk_pos_of(2, 70, 1))->chunk.set(2, 70 & 15, 1, Block::Dirt);  // dug behind our back
    state.crops.insert(unloaded);
    state.crops.insert(outside);
    drain(inbox);

    // Move the generator to a state whose draws fall on either side of 0.025 for the two
    // crops that draw; the set's order decides which draws first, so try until one grows.
    int grown = 0;
    for (int pass = 0; pass < 400 && grown == 0; ++pass) {
        const uint64_t before = state.rng;
        grow_crops(state);
        EXPECT_FALSE(state.crops.contains(replaced));
        EXPECT_FALSE(state.crops.contains(outside));
        EXPECT_TRUE(state.crops.contains(unloaded));
        EXPECT_FALSE(state.world.chunks.contains(chunk_pos_of(unloaded.x, unloaded.y, unloaded.z)));
        ServerState probe;
        probe.rng = before;
        const bool draw_grows = next_random(probe) < kCropGrowChance;
        EXPECT_EQ(state.rng, probe.rng);  // exactly one draw: only the live crop draws
        if (get_or_load_chunk(state.world, crop) == Block::Wheat1) {
            EXPECT_TRUE(draw_grows);
            ++grown;
        } else {
            EXPECT_FALSE(draw_grows);
        }
    }
    ASSERT_EQ(grown, 1);
    const auto got = drain(inbox);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::get<server_msg::BlockChange>(got[0]).block, Block::Wheat1);
    EXPECT_TRUE(state.crops.contains(crop));

    // The last stage leaves the set.
    world_set_block(state, crop, Block::Wheat2);
    for (int pass = 0; pass < 2000 && state.crops.contains(crop); ++pass) grow_crops(state);
    EXPECT_EQ(get_or_load_chunk(state.world, crop), Block::Wheat3);
    EXPECT_FALSE(state.crops.contains(crop));
}

TEST_F(BlockChanges, WeatherSpellsFollowTheirDrawsAndAreAlwaysAnnounced) {
    state.weather_timer = 2.0f;
    update_weather(state);
    EXPECT_FLOAT_EQ(state.weather_timer, 1.0f);
    EXPECT_TRUE(drain(inbox).empty());

    int wet = 0, expiries = 4000;
    for (int i = 0; i < expiries; ++i) {
        state.weather_timer = 1.0f;
        const uint8_t before = state.weather;
        ServerState probe;
        probe.rng = state.rng;
        const float d = next_random(probe), e = next_random(probe);
        update_weather(state);
        const bool starts = before == 0 && d >= 0.55f;
        EXPECT_EQ(state.weather, starts ? (d >= 0.87f ? 2 : 1) : 0);
        EXPECT_FLOAT_EQ(state.weather_timer, starts ? 180.0f * e + 90.0f : 360.0f * e + 240.0f);
        const auto got = drain(inbox);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(std::get<server_msg::SetWeather>(got[0]).weather, state.weather);
        wet += starts;
    }
    EXPECT_GT(wet, expiries / 5);  // about 45 % of the clear expiries, which are most of them
}

}  // namespace
}  // namespace quervel
