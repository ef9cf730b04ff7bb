// Using blocks: shared chests kept over a restart, seeded loot, levers, doors, tilling, lifts and beds.
#include "server/game/block_use.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/inventory.h"
#include "server/game/creatures.h"
#include "server/game/world_folder.h"
#include "server/tests/play_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
namespace cm = client_msg;
namespace sm = server_msg;
using testing::drain;
using testing::notices;
using testing::only;
using testing::put_block;

struct BlockUse : testing::AnaAndBob {
    BlockUse() : AnaAndBob({1.5f, 64, 1.5f}) {}
};

// Five ingots travel from Ana's inventory through the chest to Bob, and two of them go back in
// before the save. The inboxes are drained between the checked steps, so a message count belongs
// to one action alone.
TEST_F(BlockUse, TwoPlayersShareAChestThatOutlivesARestart) {
    const BlockPos chest{2, 64, 0};
    put_block(state, chest, Block::Chest);
    give(1, 0, Block::IronIngot, 5);
    act(1, cm::UseBlock{chest, 0});
    act(2, cm::UseBlock{chest, 0});
    EXPECT_EQ(player(1).open_container, chest);
    drain(ana);
    drain(bob);

    // The panel's slot numbers run through the player's 36 inventory slots first and the container
    // after them, so 36 + 4 is chest slot 4 and plain 0 is Ana's first slot. The last number is
    // how many items to move.
    act(1, cm::ContainerMoveSlot{0, 36 + 4, 5});
    for (auto* inbox : {&ana, &bob}) {
        const auto contents = only<sm::ContainerContents>(drain(*inbox));
        ASSERT_EQ(contents.size(), 1u);
        EXPECT_EQ(contents[0].kind, 0);
        EXPECT_EQ(contents[0].slots[4], (ItemStack{Block::IronIngot, 5, 0, 0}));
    }
    // A quick move names only the source: the whole stack at 40 leaves the chest and lands in
    // Bob's slot 0. Ana did nothing, yet she gets the new contents because her panel is still
    // open.
    act(2, cm::ContainerQuickMove{36 + 4});
    EXPECT_EQ(player(2).inventory[0], (ItemStack{Block::IronIngot, 5, 0, 0}));
    EXPECT_EQ(only<sm::ContainerContents>(drain(ana)).size(), 1u);
    drain(bob);

    // A closed panel no longer hears, and transfers without a panel are ignored.
    act(2, cm::CloseContainer{});
    act(2, cm::ContainerQuickMove{0});
    EXPECT_EQ(player(2).inventory[0]->count, 5);
    EXPECT_TRUE(drain(bob).empty());
    act(1, cm::ContainerMoveSlot{1, 36, 1});  // nothing to move: still the view
    const auto got = drain(ana);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<sm::Inventory>(got[0]));
    EXPECT_TRUE(std::holds_alternative<sm::ContainerContents>(got[1]));

    // Bob's panel is closed at this point, so this message must have no effect. The same message
    // after reopening moves two ingots; had both counted, slot 26 would hold four instead of the
    // two expected after the reload.
    act(2, cm::ContainerMoveSlot{0, 36 + 26, 2});
    act(2, cm::UseBlock{chest, 0});
    act(2, cm::ContainerMoveSlot{0, 36 + 26, 2});
    save_world(state);

    ServerConfig config = state.config;
    config.seed = 0;
    ::testing::internal::CaptureStdout();
    auto reopened = open_world(config);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->containers.contains(chest));
    EXPECT_EQ(reopened->containers.at(chest).slots[26], (ItemStack{Block::IronIngot, 2, 0, 0}));
}

TEST_F(BlockUse, BreakingAnOpenChestClosesItsPanels) {
    const BlockPos chest{2, 64, 0};
    put_block(state, chest, Block::Barrel);
    give(1, 0, Block::Coal, 7);
    act(1, cm::UseBlock{chest, 0});
    act(2, cm::UseBlock{chest, 0});
    act(1, cm::ContainerQuickMove{0});
    drain(ana);
    drain(bob);
    act(1, cm::BreakBlock{chest, 1});
    // Both players must lose their open_container, the one who broke the block and the one who was
    // only looking, or it would name a container that is gone.
    EXPECT_FALSE(player(1).open_container);
    EXPECT_FALSE(player(2).open_container);
    EXPECT_EQ(only<sm::ContainerClosed>(drain(bob)).size(), 1u);
    const auto got = drain(ana);
    EXPECT_EQ(only<sm::ContainerClosed>(got).size(), 1u);
    const auto items = only<sm::ItemSpawned>(got);
    ASSERT_EQ(items.size(), 2u);  // the barrel itself, then what it held
    EXPECT_EQ(items[0].item, Block::Barrel);
    EXPECT_EQ(items[1].item, Block::Coal);
    EXPECT_EQ(items[1].count, 7);
    EXPECT_NEAR(items[1].y, 64.35f, 1e-4);
}

TEST(LootChest, TheSameSeedAndPlaceGiveTheSameLoot) {
    // Each call builds a new world in its own temporary folder, so equal results can come only
    // from the seed and the position. The slots are returned as a copy, because the state is gone
    // when the call ends.
    auto loot_of = [](uint64_t seed, BlockPos pos) {
        testing::TempDir dir;
        ServerState state = testing::test_state(dir.path, seed);
        ensure_container(state, pos, Block::LootChest);
        return state.containers.at(pos).slots;
    };
    const BlockPos pos{-1234, 20, 98765};
    const auto loot = loot_of(99, pos);
    EXPECT_EQ(loot, loot_of(99, pos));
    EXPECT_NE(loot, loot_of(100, pos));
    EXPECT_NE(loot, loot_of(99, BlockPos{-1234, 21, 98765}));
    size_t filled = 0;
    for (size_t i = 0; i < loot.size(); ++i) {
        if (!loot[i]) continue;
        ++filled;
        EXPECT_EQ(i % 3, 0u) << i;
    }
    EXPECT_GE(filled, 3u);
    EXPECT_EQ(loot.size(), kChestSlots);

    // The rolled list itself, slot by slot, for one position and seed.
    const uint64_t a = (uint64_t{98765} << 32) | static_cast<uint32_t>(-1234);
    // The line above puts z in the upper 32 bits and x in the lower; x goes through uint32_t,
    // since the sign extension of -1234 would otherwise overwrite the z half. The first draw from
    // that value is mixed with the height, the world seed 99 and a constant, and a second draw
    // seeds roll_loot. A change to any of these steps in the game gives the same chest other loot
    // and fails here.
    const uint64_t b = SplitMix64{a}.next() ^ (uint64_t{20} * 0x2545F4914F6CDD1Dull) ^ 99 ^ 0x1007;
    const std::vector<ItemStack> rolled = roll_loot(SplitMix64{b}.next());
    // Rolled stack k belongs in slot 3k, so the third one, k = 2, is in slot 6.
    for (size_t k = 0; k < rolled.size(); ++k) EXPECT_EQ(loot[3 * k], rolled[k]) << k;

    testing::TempDir dir;
    ServerState state = testing::test_state(dir.path);
    ensure_container(state, pos, Block::Furnace);
    EXPECT_EQ(state.containers.at(pos).slots.size(), kFurnaceSlots);
    ensure_container(state, {0, 0, 0}, Block::Stone);
    EXPECT_FALSE(state.containers.contains({0, 0, 0}));
}

// The reach is two blocks along each axis, not a round distance: the lamp at offset (2, 2, 2) is
// about 3.5 blocks away and switches, while the one at offset (3, 0, 0) is nearer and does not.
TEST_F(BlockUse, LeversSwitchLampsAndDoorsWithinTwoBlocks) {
    const BlockPos lever{0, 70, 0};
    put_block(state, lever, Block::LeverOff);
    put_block(state, {2, 72, 2}, Block::LampOff);
    put_block(state, {-2, 68, -2}, Block::DoorClosed);
    put_block(state, {3, 70, 0}, Block::LampOff);
    put_block(state, {1, 70, 1}, Block::LampOn);  // already on: stays on
    act(1, cm::UseBlock{lever, 0});
    EXPECT_EQ(at(lever), Block::LeverOn);
    EXPECT_EQ(at({2, 72, 2}), Block::LampOn);
    EXPECT_EQ(at({-2, 68, -2}), Block::DoorOpen);
    EXPECT_EQ(at({3, 70, 0}), Block::LampOff);
    EXPECT_EQ(at({1, 70, 1}), Block::LampOn);
    act(1, cm::UseBlock{lever, 0});
    EXPECT_EQ(at(lever), Block::LeverOff);
    EXPECT_EQ(at({2, 72, 2}), Block::LampOff);
    EXPECT_EQ(at({-2, 68, -2}), Block::DoorClosed);
    // The lever sets its own state on what it reaches instead of flipping it, so the lamp that was
    // lit from the start stays on at the first use and goes dark at the second.
    EXPECT_EQ(at({1, 70, 1}), Block::LampOff);
}

TEST_F(BlockUse, DoorsFlipWithTheDoorBlocksStackedOnThem) {
    put_block(state, {1, 64, 0}, Block::DoorClosed);
    put_block(state, {1, 65, 0}, Block::DoorClosed);
    put_block(state, {1, 66, 0}, Block::Air);
    put_block(state, {1, 67, 0}, Block::DoorClosed);  // above a gap: not the same door
    act(1, cm::UseBlock{{1, 65, 0}, 0});
    EXPECT_EQ(at({1, 64, 0}), Block::DoorOpen);
    EXPECT_EQ(at({1, 65, 0}), Block::DoorOpen);
    EXPECT_EQ(at({1, 67, 0}), Block::DoorClosed);
    // The first use hit the upper block and this one hits the lower, so the stack is followed both
    // down and up.
    act(1, cm::UseBlock{{1, 64, 0}, 0});
    EXPECT_EQ(at({1, 65, 0}), Block::DoorClosed);
}

TEST_F(BlockUse, AHoeTillsOnlyUnderOpenAir) {
    struct Case {
        Block ground, above, held;
        GameMode mode;
        bool tilled;
    };
    // Tilling needs three things at once: grass or dirt, a hoe, and air or tall grass above. The
    // third case fails on the torch, the fourth on the shovel.
    const Case cases[] = {
        {Block::Grass, Block::Air, Block::WoodHoe, GameMode::Survival, true},
        {Block::Dirt, Block::TallGrass, Block::IronHoe, GameMode::Creative, true},
        {Block::Grass, Block::Torch, Block::StoneHoe, GameMode::Survival, false},
        {Block::Grass, Block::Air, Block::WoodShovel, GameMode::Survival, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(block_enum_name(c.held));
        const BlockPos pos{2, 63, 0};
        put_block(state, pos, c.ground);
        put_block(state, {2, 64, 0}, c.above);
        player(1).mode = c.mode;
        give(1, 0, c.held);
        drain(ana);
        act(1, cm::UseBlock{pos, 0});
        EXPECT_EQ(at(pos), c.tilled ? Block::Farmland : c.ground);
        const auto got = drain(ana);
        if (c.tilled) {
            EXPECT_EQ(at({2, 64, 0}), Block::Air);
            EXPECT_EQ(player(1).inventory[0]->wear, c.mode == GameMode::Survival ? 1 : 0);
        } else {
            EXPECT_EQ(at({2, 64, 0}), c.above);
            EXPECT_EQ(got, std::vector{ServerMessage(sm::BlockChange{pos, c.ground})});
        }
    }
}

TEST_F(BlockUse, LiftsGoUpFirstAndWithinFortyEight) {
    const BlockPos lift{0, 63, 0};
    put_block(state, lift, Block::Lift);
    put_block(state, {0, 73, 0}, Block::Lift);
    put_block(state, {0, 58, 0}, Block::Lift);
    act(1, cm::UseBlock{lift, 0});
    // The platform at 73 is ten blocks up and the one at 58 only five down, yet the upper one
    // wins. The player stands on top of it, at 73 + 1, in the middle of the block.
    EXPECT_EQ(player(1).pos, (EntityPos{0.5f, 74, 0.5f}));
    EXPECT_EQ(player(1).fall_start_y, 74);
    EXPECT_EQ(only<sm::SetPosition>(drain(ana)), (std::vector{sm::SetPosition{0.5f, 74, 0.5f}}));

    put_block(state, {0, 73, 0}, Block::Air);
    player(1).pos = {0.5f, 64, 0.5f};
    act(1, cm::UseBlock{lift, 0});
    EXPECT_EQ(player(1).pos.y, 59);

    put_block(state, {0, 58, 0}, Block::Air);
    // 112 - 63 is one more than the reach, so no partner is left and the player stays put with a
    // notice.
    put_block(state, {0, 112, 0}, Block::Lift);  // 49 above
    player(1).pos = {0.5f, 64, 0.5f};
    drain(ana);
    act(1, cm::UseBlock{lift, 0});
    EXPECT_EQ(player(1).pos.y, 64);
    EXPECT_EQ(notices(drain(ana)),
              std::vector<std::string>{"Il faut une deuxième plateforme, à la verticale de celle-ci."});
}

TEST_F(BlockUse, BedsSetTheSpawnAndTheLastSleeperEndsTheNight) {
    const BlockPos bed_a{2, 64, 0}, bed_b{-2, 64, 0};
    put_block(state, bed_a, Block::Bed);
    put_block(state, bed_b, Block::Bed);
    const uint32_t zombie = spawn_mob(state, MobKind::Zombie, Vec3f{5, 64, 0});

    state.time_of_day = 0.5f;  // by day, monsters or not
    act(1, cm::UseBlock{bed_a, 0});
    EXPECT_EQ(player(1).bed, bed_a);
    // The bed is written at once, without a save_world, to a file under the player's lower-case
    // name; the text is x, y and z with a line end.
    std::ifstream file(dir.path / "players" / "ana.bed");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "2 64 0\n");
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Point de réapparition enregistré. On ne dort que la nuit."});

    state.time_of_day = 0.9f;
    act(1, cm::UseBlock{bed_a, 0});
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{
                                       "Point de réapparition enregistré, mais des monstres rôdent trop près pour dormir."});
    EXPECT_FALSE(player(1).bed_time);
    state.mobs.erase(zombie);

    act(1, cm::UseBlock{bed_a, 0}, t0);
    EXPECT_EQ(notices(drain(ana)),
              std::vector<std::string>{"Bonne nuit… on attend que les autres joueurs se couchent."});
    // Ana lay down eleven seconds ago, which no longer counts as sleeping, so Bob has to wait
    // although both have used a bed.
    act(2, cm::UseBlock{bed_b, 0}, t0 + 11s);  // the first one woke up meanwhile
    EXPECT_EQ(notices(drain(bob)),
              std::vector<std::string>{"Bonne nuit… on attend que les autres joueurs se couchent."});
    EXPECT_EQ(state.time_of_day, 0.9f);

    state.weather = 2;
    drain(ana);
    // Bob's turn in bed is four seconds old here and still counts, so Ana is the last one needed
    // and the night ends. Storm weather was set just before so that the return to clear is
    // visible.
    act(1, cm::UseBlock{bed_a, 0}, t0 + 15s);
    EXPECT_EQ(state.time_of_day, 0.26f);
    EXPECT_EQ(state.weather, 0);
    EXPECT_FALSE(player(1).bed_time);
    EXPECT_FALSE(player(2).bed_time);
    const auto got = drain(ana);
    EXPECT_EQ(only<sm::SetTime>(got), std::vector{sm::SetTime{0.26f}});
    EXPECT_EQ(only<sm::SetWeather>(got), std::vector{sm::SetWeather{0}});
    EXPECT_EQ(notices(got), std::vector<std::string>{"Le jour se lève."});
    EXPECT_EQ(only<sm::SetTime>(drain(bob)).size(), 1u);

    // A dead player keeps nobody awake.
    state.time_of_day = 0.1f;
    // Bob's bed_time was cleared at the last dawn, so he is not asleep; only his death takes him
    // out of the count.
    player(2).dead = true;
    act(1, cm::UseBlock{bed_a, 0}, t0 + 30s);
    EXPECT_EQ(state.time_of_day, 0.26f);
}

}  // namespace
}  // namespace quervel
