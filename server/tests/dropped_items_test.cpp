// Dropped items: the limit and its eviction order, pick-up and attraction, falling, water, the void and expiry.
#include "server/game/dropped_items.h"

#include <gtest/gtest.h>

#include "common/inventory.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::add_player;
using testing::drain;
using testing::only;

// Each test gets a fresh fixture, so no item or player carries over. Drops made through drop() are
// stamped t0, and a test ages them by passing later times to step_dropped_items.
struct Items : testing::StateTest {

    // Air from y -48 to 143 around the origin, with a stone floor whose top is y = 65.
    Items() {
        // Chunks are 16 blocks wide: -3 starts at y -48 and 8 ends at 8 * 16 + 15 = 143. Sideways
        // only -16 to 15 is loaded, which the void test relies on.
        testing::load_air(state, ChunkPos{-1, -3, -1}, ChunkPos{0, 8, 0});
        testing::put_floor(state, -16, 15, -16, 15, 64, Block::Stone);
    }
    uint32_t drop(Block item, uint8_t count, Vec3f pos, Vec3f vel = {}, float delay = 0) {
        return spawn_item(state, ItemStack{item, count, 0, 0}, pos, vel, delay, t0);
    }
    ItemEntity& item(uint32_t id) { return state.items.at(id); }
};

TEST_F(Items, TheLimitEvictsTheOldestFirstAndSaysSo) {
    auto ana = add_player(state, 1, "Ana");
    // i = 0 makes id 1 at t0 + 600 s and i = 599 makes id 600 at t0 + 1 s. Ids and times run
    // opposite ways, so evicting by lowest id would fail here.
    for (int i = 0; i < 600; ++i)
        spawn_item(state, ItemStack{Block::Dirt, 1, 0, 0}, {0, 70, 0}, {}, 0, t0 + std::chrono::seconds(600 - i));
    const uint32_t oldest = 600;  // the last one made carries the earliest time
    drain(ana);
    // Stamped t0, this item is older than all 600 present. Room must therefore be made before it
    // is added, or it would itself be the one evicted.
    const uint32_t fresh = drop(Block::Apple, 1, {1, 70, 1});
    EXPECT_EQ(state.items.size(), 600u);
    EXPECT_FALSE(state.items.contains(oldest));
    const auto got = drain(ana);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::get<server_msg::ItemRemoved>(got[0]), (server_msg::ItemRemoved{oldest, std::nullopt}));
    EXPECT_EQ(std::get<server_msg::ItemSpawned>(got[1]), (server_msg::ItemSpawned{fresh, Block::Apple, 1, 1, 70, 1}));
    EXPECT_EQ(drop(Block::Apple, 0, {1, 70, 1}), 0u);  // an empty stack is no item
}

TEST_F(Items, NearItemsArePickedUpAndFartherOnesAttracted) {
    auto ana = add_player(state, 1, "Ana");
    // The position is at the feet. The items below hang at y 65.8, level with the middle of the
    // body, so their distance is the difference in z alone: 1.0 - 0.5 and 1.7 - 0.5.
    state.players.at(1).pos = {0.5f, 65, 0.5f};
    const uint32_t near = drop(Block::Apple, 3, {0.5f, 65.8f, 1.0f});  // 0.5 from the middle of the body
    const uint32_t mid = drop(Block::Stick, 2, {0.5f, 65.8f, 1.7f});   // 1.2 away
    // It hangs right inside the body, so only the 5 second delay keeps it from being taken at t0.
    const uint32_t late = drop(Block::Coal, 1, {0.5f, 65.8f, 0.5f}, {}, 5);
    drain(ana);
    step_dropped_items(state, t0);

    EXPECT_FALSE(state.items.contains(near));
    EXPECT_EQ(count_items(state.players.at(1).inventory, Block::Apple), 3u);
    const ItemEntity& m = item(mid);
    // At distance 1.2 the pull is 0.5 * 8 + 5 = 9, and 0.6 of it gives 5.4, negative because the
    // player is at the smaller z. One tick of 0.05 s then moves the item from 1.7 to 1.43.
    EXPECT_NEAR(m.vel[2], -((1.7f - 1.2f) * 8 + 5) * 0.6f, 1e-4);
    EXPECT_FLOAT_EQ(m.pos[2], 1.7f + m.vel[2] * 0.05f);
    EXPECT_FLOAT_EQ(item(late).vel[1], -1.1f);  // not yet for the taking: it falls as if nobody were there

    const auto got = drain(ana);
    EXPECT_EQ(only<server_msg::Inventory>(got).size(), 1u);
    EXPECT_EQ(only<server_msg::ItemRemoved>(got), (std::vector{server_msg::ItemRemoved{near, 1u}}));
    EXPECT_EQ(only<server_msg::ItemMoved>(got).size(), 2u);  // the attracted one and the falling one
}

TEST_F(Items, FullInventoriesAreSkippedAndTiesGoToTheFirstPlayer) {
    add_player(state, 1, "Ana");
    add_player(state, 2, "Bob");
    add_player(state, 3, "Cléo");
    for (auto& [id, p] : state.players) p.pos = {0.5f, 65, 0.5f};
    // Taken from the map's own iteration order instead of assuming id 1, since that order settles
    // the tie between players standing on the same spot.
    const uint32_t first = state.players.begin()->first;
    for (Slot& s : state.players.at(first).inventory) s = ItemStack{Block::Stone, 64, 0, 0};

    const uint32_t id = drop(Block::Apple, 1, {0.5f, 65.8f, 0.8f});
    step_dropped_items(state, t0);
    ASSERT_FALSE(state.items.contains(id));
    uint32_t taker = 0;
    for (auto& [pid, p] : state.players)
        if (count_items(p.inventory, Block::Apple) == 1) taker = pid;
    // 0 serves as "none yet", which works because the players have ids 1 to 3.
    uint32_t second = 0;
    for (const auto& [pid, p] : state.players)
        if (pid != first && second == 0) second = pid;
    EXPECT_EQ(taker, second);

    // With every inventory full the item lies there as if nobody were near.
    for (auto& [pid, p] : state.players)
        for (Slot& s : p.inventory) s = ItemStack{Block::Stone, 64, 0, 0};
    const uint32_t left = drop(Block::Apple, 1, {0.5f, 65.8f, 0.8f});
    step_dropped_items(state, t0);
    // -1.1 is the speed after one tick of falling from rest, so no pull was applied.
    EXPECT_FLOAT_EQ(item(left).vel[1], -1.1f);
}

TEST_F(Items, PartOfAStackStaysWhereItLies) {
    auto ana = add_player(state, 1, "Ana");
    Player& p = state.players.at(1);
    p.pos = {0.5f, 65, 0.5f};
    for (Slot& s : p.inventory) s = ItemStack{Block::Stone, 64, 0, 0};
    p.inventory[7] = ItemStack{Block::Coal, 39, 0, 0};  // room for 25
    const uint32_t id = drop(Block::Coal, 40, {0.5f, 65.8f, 1.0f}, {0, 0, 0});
    drain(ana);
    step_dropped_items(state, t0);
    ASSERT_TRUE(state.items.contains(id));
    // 25 of the 40 fill the coal slot from 39 to 64, and 15 remain. The remainder neither falls
    // nor moves in this tick although it hangs above the floor, hence no ItemMoved below.
    EXPECT_EQ(item(id).stack.count, 15);
    EXPECT_EQ(item(id).pos, (Vec3f{0.5f, 65.8f, 1.0f}));
    EXPECT_EQ(p.inventory[7]->count, 64);
    const auto got = drain(ana);
    EXPECT_EQ(only<server_msg::Inventory>(got).size(), 1u);
    EXPECT_TRUE(only<server_msg::ItemMoved>(got).empty());
}

TEST_F(Items, ItemsFallLandFloatAndRiseOutOfBlocks) {
    // Falling from rest lands exactly on the floor top and stays.
    const uint32_t falling = drop(Block::Dirt, 1, {2.5f, 67, 2.5f});
    // In water: rises by 0.85 v + 0.3 each tick and slows sideways.
    for (int32_t y = 66; y <= 75; ++y)
        for (int32_t x = 4; x <= 7; ++x) testing::put_block(state, BlockPos{x, y, 5}, Block::Water);
    // Sideways speed shrinks by 0.85 a tick, so the drift totals about 0.57 and ends near x 6.1,
    // inside the water. The upward speed tends to 2, which leaves the item below the surface after
    // 60 ticks.
    const uint32_t wet = drop(Block::Dirt, 1, {5.5f, 66.2f, 5.5f}, {2, 0, 0});
    // Inside stone: lifted 0.2 a tick, motionless otherwise, until free.
    const uint32_t stuck = drop(Block::Dirt, 1, {8.5f, 64.1f, 8.5f}, {3, 3, 3});
    for (int tick = 0; tick < 60; ++tick) {
        step_dropped_items(state, t0 + tick * 50ms);
        if (tick == 0) {
            EXPECT_FLOAT_EQ(item(wet).vel[1], 0.3f);
            EXPECT_FLOAT_EQ(item(wet).vel[0], 1.7f);
            EXPECT_FLOAT_EQ(item(stuck).pos[1], 64.3f);
            EXPECT_EQ(item(stuck).vel, (Vec3f{0, 0, 0}));
            EXPECT_EQ(item(stuck).pos[0], 8.5f);
        }
    }
    EXPECT_EQ(item(falling).pos, (Vec3f{2.5f, 65, 2.5f}));
    EXPECT_EQ(item(falling).vel, (Vec3f{0, 0, 0}));
    // Five lifts take it from 64.1 to 65.1, clear of the stone, and it then drops back onto the
    // floor top.
    EXPECT_NEAR(item(stuck).pos[1], 65, 0.05);
    EXPECT_GT(item(wet).pos[1], 67);

    // Out of water the fall is capped at 40 blocks a second.
    ItemEntity& f = item(falling);
    f.pos = {2.5f, 140, 2.5f};
    // One more tick of falling would give -40.6, so the cap has to act in this very step.
    f.vel = {0, -39.5f, 0};
    step_dropped_items(state, t0 + 10s);
    EXPECT_EQ(f.vel[1], -40);
}

TEST_F(Items, SmallMovesAreNotReportedAndTheVoidRemoves) {
    auto ana = add_player(state, 1, "Ana");
    // Far enough away not to attract or take the item, yet she still receives the messages about
    // it.
    state.players.at(1).pos = {100, 65, 100};
    const uint32_t slide = drop(Block::Dirt, 1, {2.5f, 65, 2.5f}, {0.3f, 0, 0});
    drain(ana);
    step_dropped_items(state, t0);  // 0.015: nothing said
    EXPECT_TRUE(drain(ana).empty());
    // The second step adds only 0.0075, half the first. Moves are measured from sent_pos, the last
    // position told, so small ones add up until they are worth a message.
    step_dropped_items(state, t0);  // 0.0225 in all
    EXPECT_EQ(only<server_msg::ItemMoved>(drain(ana)).size(), 1u);
    EXPECT_EQ(item(slide).sent_pos, item(slide).pos);

    // One tick at 40 down takes it from -63.9 to -65.9. The move is reported first and the removal
    // after it.
    const uint32_t lost = drop(Block::Dirt, 1, {-20.5f, -63.9f, 3.5f}, {0, -40, 0});  // no section there: never solid
    drain(ana);
    step_dropped_items(state, t0);
    EXPECT_FALSE(state.items.contains(lost));
    const auto got = drain(ana);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::get<server_msg::ItemMoved>(got[0]).id, lost);
    EXPECT_EQ(std::get<server_msg::ItemRemoved>(got[1]), (server_msg::ItemRemoved{lost, std::nullopt}));
}

TEST_F(Items, ItemsExpireAfterFiveMinutesWhateverIsNear) {
    auto ana = add_player(state, 1, "Ana");
    Player& p = state.players.at(1);
    p.pos = {0.5f, 65, 0.5f};
    for (Slot& s : p.inventory) s = ItemStack{Block::Stone, 64, 0, 0};
    const uint32_t id = drop(Block::Apple, 1, {0.5f, 65, 0.9f});
    // Exactly 300 s is still within the lifetime; one millisecond more ends it. The full inventory
    // keeps Ana from taking the item before that.
    step_dropped_items(state, t0 + 300s);
    EXPECT_TRUE(state.items.contains(id));
    drain(ana);
    step_dropped_items(state, t0 + 300s + 1ms);
    EXPECT_FALSE(state.items.contains(id));
    EXPECT_EQ(drain(ana), (std::vector<ServerMessage>{server_msg::ItemRemoved{id, std::nullopt}}));
}

}  // namespace
}  // namespace quervel
