// Levels and experience, damage with armour and its guard, the death texts, tool wear and the respawn point.
#include "server/game/levels.h"

#include <gtest/gtest.h>

#include "common/worldgen/generate.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::add_player;
using testing::drain;
using testing::notices;
using testing::only;

// Two players are joined so that a private answer in Ana's inbox can be told from a broadcast,
// which reaches Bob's as well.
struct Levels : testing::StateTest {
    ChannelPtr<ServerMessage> ana = add_player(state, 1, "Ana");
    ChannelPtr<ServerMessage> bob = add_player(state, 2, "Bob");
    // Must stay declared after ana: members are initialised in order, and at() throws until
    // add_player has put id 1 in the map.
    Player& p = state.players.at(1);
    Instant t0 = Instant{} + 1000s;
};

TEST_F(Levels, PointsClimbTheTableAndStopAtFifty) {
    struct Case {
        uint8_t level;
        uint32_t xp, points;
        uint8_t want_level;
        uint32_t want_xp;
    };
    // The step from level n costs 25 + 20n points, so 70 buys levels 1 and 2 (25 + 45) and the 50
    // steps together cost 25750. One point less stops at 49 with 1004 of the 1005 needed. At level
    // 50 leftover points are dropped, and the largest uint32_t grant ends there instead of
    // wrapping round.
    for (const Case& c : {Case{0, 0, 25, 1, 0}, Case{0, 0, 70, 2, 0}, Case{0, 0, 24, 0, 24}, Case{0, 10, 30, 1, 15},
                          Case{0, 0, 25750, 50, 0}, Case{0, 0, 25749, 49, 1004}, Case{49, 0, 2000, 50, 0},
                          Case{50, 7, 100, 50, 0}, Case{3, 0, UINT32_MAX, 50, 0}}) {
        p.level = c.level;
        p.xp = c.xp;
        check_level_up(state, 1, c.points);
        EXPECT_EQ(p.level, c.want_level) << int(c.level) << " + " << c.points;
        EXPECT_EQ(p.xp, c.want_xp) << int(c.level) << " + " << c.points;
        const auto levels = only<server_msg::SetLevel>(drain(ana));
        ASSERT_EQ(levels.size(), 1u);  // also when nothing changes at level 50
        EXPECT_EQ(levels[0], (server_msg::SetLevel{c.want_level, c.want_xp}));
    }
}

TEST_F(Levels, LevelUpRaisesHealthAndTellsEveryone) {
    p.level = 1;
    p.health = 20;
    // 45 points are exactly the cost of level 2. A heart is two points of health, so the notice's
    // 11 hearts are a maximum of 22, and the raise of 2 is added to her 20.
    check_level_up(state, 1, 45);
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.health, 22);
    const auto got = drain(ana);
    EXPECT_EQ(only<server_msg::SetHealth>(got), (std::vector{server_msg::SetHealth{22}}));
    EXPECT_EQ(notices(got), (std::vector<std::string>{"Niveau 2 ! Vie maximum : 11 coeurs, dégâts bonus : +0"}));
    EXPECT_EQ(notices(drain(bob)), (std::vector<std::string>{"Ana passe au niveau 2"}));

    // A dead player levels up without health; a hurt one gains the raise but no more than the maximum.
    p.dead = true;
    p.health = 0;
    check_level_up(state, 1, 65 + 85);  // levels 3 and 4
    EXPECT_EQ(p.level, 4);
    EXPECT_EQ(p.health, 0);
    EXPECT_TRUE(only<server_msg::SetHealth>(drain(ana)).empty());
    p.dead = false;
    p.health = 10;
    // The maximum grows from 24 to 26 over the two levels together, so health gains 2 once, 10 to
    // 12, and is not refilled.
    check_level_up(state, 1, 105 + 125);  // levels 5 and 6: max 26, raise 2
    EXPECT_EQ(p.health, 12);
}

TEST_F(Levels, CreativeEarnsNothingByPlayButCommandsStillLevel) {
    p.mode = GameMode::Creative;
    // 500 points would pay for six levels (450) if they counted, so level 0 and an empty inbox
    // show that grant_xp drops them. check_level_up below does not look at the mode.
    grant_xp(state, 1, 500);
    EXPECT_EQ(p.level, 0);
    EXPECT_TRUE(drain(ana).empty());
    check_level_up(state, 1, 25);
    EXPECT_EQ(p.level, 1);
    grant_xp(state, 99, 25);  // gone players are fine
    check_level_up(state, 99, 25);
    announce_death(state, 99, 5, {0, 0, 0}, "x", t0);
    wear_held_tool(state, 99, 0);
}

TEST_F(Levels, ArmourSoftensBlowsAndTheGuardStopsRepeats) {
    p.health = 60;
    // The pieces lie in ordinary slots past the hotbar and still count: armour works by being
    // carried.
    p.inventory[30] = ItemStack{Block::IronArmor, 1, 0, 0};
    p.inventory[31] = ItemStack{Block::LeatherArmor, 1, 0, 0};
    p.last_hurt = t0 - 10s;
    announce_death(state, 1, 10, {1, 2, 3}, "a été tué par un Zombie", t0);
    EXPECT_EQ(p.health, 54);  // 40 %: 10 becomes 6
    announce_death(state, 1, 10, {1, 2, 3}, "a été tué par un Zombie", t0 + 300ms);
    EXPECT_EQ(p.health, 54);  // within 0.5 s of the last blow
    announce_death(state, 1, 10, {0, 0, 0}, "est tombé de trop haut", t0 + 400ms);
    EXPECT_EQ(p.health, 44);  // falls ignore armour and the guard
    // This is 550 ms after the fall and 950 ms after the first blow, so the guard is open
    // whichever of the two it counts from.
    announce_death(state, 1, 1, {0, 1, 0}, "a été tué par un Zombie", t0 + 950ms);
    EXPECT_EQ(p.health, 43);  // 0.6 rounds up to 1
    // The last blow carries a time 950 ms later than this one; a negative elapsed time counts as
    // being within the guard.
    announce_death(state, 1, 5, {0, 1, 0}, "a été tué par un Zombie", t0);  // the clock ran backwards
    EXPECT_EQ(p.health, 43);

    const auto got = drain(ana);
    // Three of the five blows counted, each sending SetHealth and then Knockback; a blow stopped
    // by the guard sends neither.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(std::get<server_msg::SetHealth>(got[0]).health, 54);
    EXPECT_EQ(std::get<server_msg::Knockback>(got[1]), (server_msg::Knockback{1, 2, 3}));
    EXPECT_EQ(std::get<server_msg::Knockback>(got[3]), (server_msg::Knockback{0, 0, 0}));

    p.mode = GameMode::Creative;
    announce_death(state, 1, 10, {0, 0, 0}, "x", t0 + 5s);
    EXPECT_EQ(p.health, 43);
}

TEST_F(Levels, DeathSpeaksToTheVictimInTheSecondPerson) {
    struct Case {
        std::string_view cause, victim;
    };
    for (const Case& c : {Case{"est tombé de trop haut", "Tu es tombé de trop haut"},
                          Case{"a été tué par une Araignée", "Tu as été tué par une Araignée"},
                          Case{"a été balayé par Veilleur Pâle", "Tu as été balayé par Veilleur Pâle"}}) {
        p.dead = false;
        p.health = 4;
        ::testing::internal::CaptureStdout();
        announce_death(state, 1, 9, {0, 0, 0}, c.cause, t0);
        // Capture ends here, before an ASSERT can leave the test with standard output still
        // redirected.
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(p.dead);
        EXPECT_EQ(p.health, 0);
        const auto got = drain(ana);
        const auto died = only<server_msg::Died>(got);
        ASSERT_EQ(died.size(), 1u);
        EXPECT_EQ(died[0].message, c.victim);
        // Both players, the victim included, get the name followed by the cause as given. Died
        // alone turns it to the second person: "est" becomes "Tu es", "a" becomes "Tu as", and the
        // rest is kept.
        const std::string line = "Ana " + std::string(c.cause);
        EXPECT_EQ(notices(got), (std::vector{line}));
        EXPECT_EQ(notices(drain(bob)), (std::vector{line}));
        EXPECT_EQ(out, "[serveur] " + line + "\n");
    }
    announce_death(state, 1, 9, {0, 0, 0}, "est tombé", t0);  // the dead take no damage
    EXPECT_TRUE(drain(ana).empty());
}

TEST_F(Levels, WornOutToolBreaksWithItsNotice) {
    p.inventory[2] = ItemStack{Block::IronPickaxe, 1, 248, 0};
    wear_held_tool(state, 1, 2);
    EXPECT_EQ(p.inventory[2]->wear, 249);
    drain(ana);
    // The iron pickaxe lasts 250 uses: wear goes from 248 to 249, and the use that would make it
    // 250 empties the slot.
    wear_held_tool(state, 1, 2);
    EXPECT_FALSE(p.inventory[2]);
    const auto got = drain(ana);
    EXPECT_EQ(notices(got), (std::vector<std::string>{"Pioche en fer s'est cassé(e) !"}));
    const auto inv = only<server_msg::Inventory>(got);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_FALSE(inv[0].slots[2]);

    // Not a tool: only the inventory goes out. Creative: nothing at all.
    p.inventory[3] = ItemStack{Block::Apple, 3, 0, 0};
    wear_held_tool(state, 1, 3);
    wear_held_tool(state, 1, 200);
    EXPECT_EQ(only<server_msg::Inventory>(drain(ana)).size(), 2u);
    p.mode = GameMode::Creative;
    p.inventory[2] = ItemStack{Block::IronPickaxe, 1, 0, 0};
    wear_held_tool(state, 1, 2);
    EXPECT_EQ(p.inventory[2]->wear, 0);
    EXPECT_TRUE(drain(ana).empty());
}

TEST_F(Levels, SolidityRuneMakesEvenParityUsesFree) {
    // Odd and even below mean the number of set bits, not the value: 1 has one bit set, 3 has two.
    p.inventory[0] = ItemStack{Block::StoneAxe, 1, 0, 3};
    // 0x01: high and low halves give t = 1, so v = 1 (odd): the use counts and the generator stays.
    state.rng = 1;
    wear_held_tool(state, 1, 0);
    EXPECT_EQ(p.inventory[0]->wear, 1);
    EXPECT_EQ(state.rng, 1u);
    EXPECT_EQ(only<server_msg::Inventory>(drain(ana)).size(), 1u);
    // 0x03: v = 3 (even): free, and the generator takes one LCG step.
    state.rng = 3;
    wear_held_tool(state, 1, 0);
    EXPECT_EQ(p.inventory[0]->wear, 1);
    EXPECT_EQ(state.rng, 3 * 6364136223846793005ull + 1442695040888963407ull);
    EXPECT_TRUE(drain(ana).empty());
}

TEST_F(Levels, RespawnAtAStandingBedElseTheWorldSpawn) {
    const SpawnPoint spawn = find_spawn_point(state.world.generator);
    const EntityPos world_spawn{spawn.x, spawn.y, spawn.z};
    testing::load_air(state, ChunkPos{0, 4, 0});
    testing::put_block(state, BlockPos{3, 70, 4}, Block::Bed);
    EXPECT_EQ(respawn_point(state, BlockPos{3, 70, 4}), (EntityPos{3.5f, 71.0f, 4.5f}));
    testing::put_block(state, BlockPos{3, 71, 4}, Block::Torch);  // not solid
    EXPECT_EQ(respawn_point(state, BlockPos{3, 70, 4}), (EntityPos{3.5f, 71.0f, 4.5f}));
    // A body needs both cells above the bed free of solid blocks; stone at head height, 72, is
    // enough to refuse the bed although 71 is passable.
    testing::put_block(state, BlockPos{3, 72, 4}, Block::Stone);
    EXPECT_EQ(respawn_point(state, BlockPos{3, 70, 4}), world_spawn);
    EXPECT_EQ(respawn_point(state, BlockPos{5, 70, 4}), world_spawn);  // the bed is gone
    EXPECT_EQ(respawn_point(state, std::nullopt), world_spawn);
    // The cell above this y does not fit in an int32_t; a position at the limit still comes out as
    // the world spawn.
    EXPECT_EQ(respawn_point(state, BlockPos{0, INT32_MAX, 0}), world_spawn);
}

}  // namespace
}  // namespace quervel
