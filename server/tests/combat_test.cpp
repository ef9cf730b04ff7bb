// Blows and arrows of players, creature deaths with their rewards and drops, and block drops.
#include "server/game/combat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "common/inventory.h"
#include "server/game/creatures.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::add_player;
using testing::drain;
using testing::notices;
using testing::only;

// Each test calls the game functions directly with explicit times, then looks at the state and at
// the messages in Ana's channel. `p` refers to the entry in state.players, so what a test writes
// there is what those functions see. Draining empties the channel, so a later check sees only
// newer messages.
struct Combat : testing::StateTest {
    ChannelPtr<ServerMessage> ana = add_player(state, 1, "Ana");
    Player& p = state.players.at(1);

    Combat() {
        p.pos = {0.5f, 65, 0.5f};
        // Ten seconds in the past, so no cooldown stands in the way of an action at t0.
        p.last_attack = p.last_shot = p.last_hurt = t0 - 10s;
    }
    // A creature whose centre lies `d` blocks from the player's eye along x.
    uint32_t mob_at_eye_distance(MobKind kind, float d) {
        // The creature is placed half its height below eye level. Its centre then lies level with
        // the eye, and the distance is exactly `d` along x, whatever the kind's size.
        const float half = mob_info(kind).height / 2;
        return spawn_mob(state, kind, Vec3f{p.pos.x + d, p.pos.y + kPlayerEyeHeight - half, p.pos.z});
    }
    // Draining makes this a count since the last drain; messages of other types are thrown away
    // with it.
    size_t hurts() { return only<server_msg::MobHurt>(drain(ana)).size(); }
};

// The two trolls bracket the reach between 5.4 and 5.6 blocks, and the two later blows bracket the
// cooldown: 290 ms is too soon, 300 ms is enough.
TEST_F(Combat, AttackNeedsTheCooldownAndTheReach) {
    const uint32_t near = mob_at_eye_distance(MobKind::Troll, 5.4f);
    const uint32_t far = mob_at_eye_distance(MobKind::Troll, 5.6f);
    drain(ana);
    attack_mob(state, 1, far, 0, t0);
    EXPECT_EQ(hurts(), 0u);
    // This blow has the same time as the refused one, so it lands only if a miss for distance
    // starts no cooldown.
    attack_mob(state, 1, near, 0, t0);
    EXPECT_EQ(hurts(), 1u);
    attack_mob(state, 1, near, 0, t0 + 290ms);
    EXPECT_EQ(hurts(), 0u);
    attack_mob(state, 1, near, 0, t0 + 300ms);
    EXPECT_EQ(hurts(), 1u);
    attack_mob(state, 1, 777, 0, t0 + 1s);  // no such creature
    // The time is well past the cooldown and the troll is in reach, so being dead is the only
    // reason left to refuse the blow.
    p.dead = true;
    attack_mob(state, 1, near, 0, t0 + 2s);
    EXPECT_EQ(hurts(), 0u);
    // A troll starts with 60 health, so this also shows that the refused blows took nothing.
    EXPECT_EQ(state.mobs.at(near).health, 58);  // two bare-handed blows
    EXPECT_EQ(state.mobs.at(near).last_attacker, 1u);
}

TEST_F(Combat, DamageCountsLevelAndRunes) {
    struct Case {
        Slot held;
        uint8_t level;
        uint8_t slot;
        int damage;
    };
    // The last field of the stack is its rune. Level 12 adds 2 and level 5 adds 1: the apple does
    // 1 + 1 = 2. In the first row rune 1 turns 7 into 10.5, which is cut to 10.
    const Case cases[] = {
        {ItemStack{Block::StoneSword, 1, 0, 1}, 12, 0, 10},  // 5 + 2, then half again
        {ItemStack{Block::StoneSword, 1, 0, 0}, 12, 0, 7},
        {ItemStack{Block::TideSword, 1, 0, 0}, 0, 8, 14},
        {ItemStack{Block::Apple, 3, 0, 0}, 5, 0, 2},
        {std::nullopt, 0, 0, 1},
        {ItemStack{Block::TideSword, 1, 0, 0}, 0, 9, 1},  // slot 9 is not in the hand
    };
    for (const Case& c : cases) {
        p.inventory[c.slot] = c.held;
        p.level = c.level;
        // A fresh troll for each case, so the damage can be read as 60 minus its health.
        const uint32_t id = mob_at_eye_distance(MobKind::Troll, 2);
        attack_mob(state, 1, id, c.slot, t0);
        EXPECT_EQ(60 - state.mobs.at(id).health, c.damage) << int(c.slot);
        // All the blows happen at t0, so the cooldown has to be wound back by hand.
        p.last_attack = t0 - 10s;
        p.inventory[c.slot].reset();
    }
    // The life rune heals the attacker by one while hurt.
    p.inventory[0] = ItemStack{Block::Sword, 1, 0, 4};
    // Below full health, so that there is room to heal.
    p.health = 10;
    drain(ana);
    attack_mob(state, 1, mob_at_eye_distance(MobKind::Troll, 2), 0, t0);
    EXPECT_EQ(p.health, 11);
    // The channel was drained before the blow, so this one SetHealth comes from the rune.
    EXPECT_EQ(only<server_msg::SetHealth>(drain(ana)), (std::vector{server_msg::SetHealth{11}}));
}

TEST_F(Combat, ToolsWearOnBlowsButBowsDoNot) {
    p.inventory[0] = ItemStack{Block::Bow, 1, 0, 0};
    p.inventory[1] = ItemStack{Block::StonePickaxe, 1, 0, 0};
    const uint32_t id = mob_at_eye_distance(MobKind::Troll, 2);
    attack_mob(state, 1, id, 0, t0);
    // One second later, since a blow refused by the cooldown would wear nothing and the pickaxe
    // check would fail.
    attack_mob(state, 1, id, 1, t0 + 1s);
    EXPECT_EQ(p.inventory[0]->wear, 0);
    EXPECT_EQ(p.inventory[1]->wear, 1);
}

// The three creatures stand in one line along +x, all within reach, and each takes one bare-handed
// blow. The pig runs away, the boar gets angry and the Watcher is not pushed at all.
TEST_F(Combat, HitReactionsFollowTheTemper) {
    const uint32_t pig = mob_at_eye_distance(MobKind::Pig, 2);
    const uint32_t boar = mob_at_eye_distance(MobKind::Boar, 3);
    const uint32_t watcher = mob_at_eye_distance(MobKind::Watcher, 4);
    for (uint32_t id : {pig, boar, watcher}) {
        attack_mob(state, 1, id, 0, t0);
        p.last_attack = t0 - 10s;
    }
    const Mob& m = state.mobs.at(pig);
    // The push points from the player to the creature: 6 along x, nothing along z because both
    // share the same z, and 4.5 upwards.
    EXPECT_FLOAT_EQ(m.body.vel[0], 6);
    EXPECT_FLOAT_EQ(m.body.vel[1], 4.5f);
    EXPECT_FLOAT_EQ(m.body.vel[2], 0);
    EXPECT_FALSE(m.body.on_ground);
    EXPECT_EQ(m.flee_timer, 4.0f);
    // The pig remembers where the blow came from, as a position and not as a player.
    EXPECT_EQ(m.flee_from_x, p.pos.x);
    EXPECT_EQ(state.mobs.at(boar).anger_timer, 12.0f);
    EXPECT_FLOAT_EQ(state.mobs.at(boar).body.vel[0], 6);
    EXPECT_EQ(state.mobs.at(watcher).body.vel, (Vec3f{0, 0, 0}));
}

// Drops are partly random, so the kill is repeated 20 times: the meat must be exactly 1 each time,
// while other items may or may not appear.
TEST_F(Combat, ChickenAlwaysDropsOneMeatAndPaysItsKiller) {
    for (int round = 0; round < 20; ++round) {
        state.items.clear();
        const uint32_t id = mob_at_eye_distance(MobKind::Chicken, 2);
        // With 1 health left, a bare-handed blow of 1 kills.
        state.mobs.at(id).health = 1;
        // One second per round keeps each blow clear of the cooldown.
        attack_mob(state, 1, id, 0, t0 + std::chrono::seconds(round));
        EXPECT_FALSE(state.mobs.contains(id));
        uint32_t meat = 0;
        for (const auto& [iid, item] : state.items) {
            if (item.stack.item == Block::Meat) meat += item.stack.count;
            EXPECT_FLOAT_EQ(item.vel[1], 3);
            // Creature drops get a delay of 400 ms, against 300 ms for the drops of broken blocks.
            EXPECT_EQ(item.pickup_time, item.spawn_time + 400ms);
        }
        EXPECT_EQ(meat, 1u);
    }
    // Twenty kills leave one entry, so a kind is not recorded again.
    EXPECT_EQ(p.quest_progress, (std::vector<std::string>{"Chicken"}));
    EXPECT_EQ(p.level, 1);  // 20 kills of 3 points: 25 for the first level, 35 left
    EXPECT_EQ(p.xp, 35u);
    // Nothing was drained during the rounds, so the front message belongs to the first chicken,
    // which had id 1.
    const auto got = drain(ana);
    EXPECT_EQ(only<server_msg::MobRemoved>(got).front(), (server_msg::MobRemoved{1, true}));
    mob_killed(state, 12345, t0);  // already gone: nothing
    EXPECT_TRUE(drain(ana).empty());
}

// Ana stands beside the boss, Cléo 60 blocks away, Dan 80, and Eve 10 but in Creative. The reward
// range is thus pinned between 60 and 80 blocks, and Eve shows that being near is not enough.
TEST_F(Combat, BossRewardsEverySurvivalPlayerNearIt) {
    auto cleo = add_player(state, 2, "Cléo");
    auto dan = add_player(state, 3, "Dan");
    auto eve = add_player(state, 4, "Eve");
    state.players.at(2).pos = {60, 65, 0};
    state.players.at(3).pos = {80, 65, 0};
    state.players.at(4).pos = {10, 65, 0};
    state.players.at(4).mode = GameMode::Creative;
    const uint32_t boss = spawn_mob(state, MobKind::Tidemother, Vec3f{0, 65, 0});
    for (auto* ch : {&ana, &cleo, &dan, &eve}) drain(*ch);
    // Called without any blow, so the rewards here do not depend on who attacked.
    mob_killed(state, boss, t0);

    for (uint32_t id : {1u, 2u}) {  // 900 points: 760 for levels 1 to 8, 140 left
        EXPECT_EQ(state.players.at(id).level, 8);
        EXPECT_EQ(state.players.at(id).xp, 140u);
    }
    EXPECT_EQ(state.players.at(3).level, 0);  // 80 blocks away
    EXPECT_EQ(state.players.at(4).level, 0);  // Creative
    // Creative gives no experience, but the kill still counts for quests.
    EXPECT_EQ(state.players.at(4).quest_progress, (std::vector<std::string>{"Tidemother"}));
    // Dan is too far for the reward and still gets the notice. Only the last notice is compared,
    // so earlier ones do not matter.
    for (auto* ch : {&ana, &dan})
        EXPECT_EQ(notices(drain(*ch)).back(), "Mère des Marées est vaincu(e) ! Son trésor gît au sol.");
    uint32_t shells = 0, ingots = 0;
    for (const auto& [id, item] : state.items) {
        if (item.stack.item == Block::MotherShell) shells += item.stack.count;
        if (item.stack.item == Block::TideIngot) ingots += item.stack.count;
    }
    EXPECT_EQ(shells, 1u);
    // The count is drawn at random, so one kill can check only its bounds;
    // CreatureDropsFollowTheTable checks that both ends occur.
    EXPECT_GE(ingots, 6u);
    EXPECT_LE(ingots, 10u);
}

// The speeds fit 12 + 26 × power, with the power held between 0.1 and 1. So 0.5 gives 25, 0 counts
// as 0.1 and gives 14.6, and 5 counts as 1 and gives 38. The expected damage includes the effect
// of level 10.
TEST_F(Combat, ShotSpeedAndDamageFollowThePower) {
    p.mode = GameMode::Creative;
    p.inventory[4] = ItemStack{Block::Bow, 1, 0, 0};
    p.level = 10;
    struct Case {
        float power, speed;
        uint8_t damage;
    };
    int n = 0;
    for (const Case& c : {Case{0.0f, 14.6f, 4}, Case{1.0f, 38.0f, 11}, Case{5.0f, 38.0f, 11}, Case{0.5f, 25.0f, 7}}) {
        // Cleared so that begin() is the arrow of this case.
        state.projectiles.clear();
        // The direction has length 3, yet the speed must not be tripled: the function has to
        // normalise it.
        shoot_arrow(state, 1, 4, Vec3f{0, 0, -3}, c.power, t0 + std::chrono::seconds(++n));
        ASSERT_EQ(state.projectiles.size(), 1u) << c.power;
        const ProjectileEntity& a = state.projectiles.begin()->second;
        EXPECT_NEAR(std::hypot(a.vel[0], a.vel[1], a.vel[2]), c.speed, 1e-4);
        EXPECT_EQ(a.damage, c.damage);
        EXPECT_EQ(a.arrow, 1);
        EXPECT_EQ(a.shooter_player, 1u);
        // The arrow starts at eye height, 0.6 blocks ahead of the player along the shot, which
        // here is towards -z.
        EXPECT_FLOAT_EQ(a.pos[2], 0.5f - 0.6f);
        EXPECT_FLOAT_EQ(a.pos[1], 65 + kPlayerEyeHeight);
    }
    EXPECT_EQ(p.inventory[4]->wear, 0);  // Creative shots wear nothing
    const auto shots = only<server_msg::Projectile>(drain(ana));
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_TRUE(shots[0].arrow);
    EXPECT_FALSE(shots[0].by_creature);
}

TEST_F(Combat, BadShotsAreIgnored) {
    p.inventory[0] = ItemStack{Block::Bow, 1, 0, 0};
    p.inventory[1] = ItemStack{Block::Sword, 1, 0, 0};
    p.inventory[9] = ItemStack{Block::Bow, 1, 0, 0};
    // With arrows at hand, a missing arrow cannot be what stops the bad shots.
    add_items(p.inventory, Block::Arrow, 10);
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        uint8_t slot;
        Vec3f dir;
        float power;
    };
    // Each row spoils one thing: an item that is no bow, a bow in slot 9 outside the hand, a
    // direction that is too short or not finite, a power that is not finite, a slot past the
    // inventory. An infinite power is refused, whereas the finite 5 of the previous test is only
    // clamped.
    for (const Case& c : {Case{1, {0, 0, -1}, 1}, Case{9, {0, 0, -1}, 1}, Case{0, {0, 0, 0.05f}, 1},
                          Case{0, {nan, 0, -1}, 1}, Case{0, {0, inf, -1}, 1}, Case{0, {0, 0, -1}, nan},
                          Case{0, {0, 0, -1}, inf}, Case{200, {0, 0, -1}, 1}})
        shoot_arrow(state, 1, c.slot, c.dir, c.power, t0);
    EXPECT_TRUE(state.projectiles.empty());
    EXPECT_TRUE(drain(ana).empty());

    // A huge finite direction is still a direction.
    shoot_arrow(state, 1, 0, Vec3f{3e38f, 0, 3e38f}, 1, t0);
    ASSERT_EQ(state.projectiles.size(), 1u);
    // Squaring 3e38 overflows a float, so a plain length would be infinite and the arrow would
    // stand still. Done right, each of the two equal parts is 38 / √2, about 26.87. The shot is
    // also at t0, so the refused ones started no cooldown.
    EXPECT_NEAR(state.projectiles.begin()->second.vel[0], 38 / std::sqrt(2.0f), 1e-3);
    shoot_arrow(state, 1, 0, Vec3f{0, 0, -1}, 1, t0 + 249ms);  // the 0.25 s cooldown
    EXPECT_EQ(state.projectiles.size(), 1u);
}

TEST_F(Combat, SurvivalShotsTakeArrowsAndWearTheBow) {
    p.inventory[0] = ItemStack{Block::Bow, 1, 0, 0};
    shoot_arrow(state, 1, 0, Vec3f{0, 0, -1}, 1, t0);
    EXPECT_TRUE(state.projectiles.empty());
    EXPECT_EQ(notices(drain(ana)), (std::vector<std::string>{"Plus de flèches !"}));
    EXPECT_EQ(p.last_shot, t0 - 10s);  // no cooldown started

    p.inventory[5] = ItemStack{Block::Arrow, 1, 0, 0};
    p.inventory[20] = ItemStack{Block::Arrow, 2, 0, 0};
    // Only 100 ms after the failed try, which is less than the 250 ms cooldown: the shot works
    // because that try left last_shot alone.
    shoot_arrow(state, 1, 0, Vec3f{0, 0, -1}, 1, t0 + 100ms);
    EXPECT_EQ(state.projectiles.size(), 1u);
    // Slot 20 goes from 2 to 1 while the single arrow in slot 5 stays.
    EXPECT_EQ(p.inventory[20]->count, 1);  // last slots first
    EXPECT_EQ(p.inventory[0]->wear, 1);
    EXPECT_EQ(p.last_shot, t0 + 100ms);
}

TEST(CombatTables, WeaponDamageOfEveryItem) {
    using enum Block;
    // Only items that do more than 1 are listed. A new weapon must be added here, or the loop
    // below expects 1 for it.
    const std::map<Block, int> damage{
        {Sword, 7},         {StoneSword, 5},  {WoodSword, 4},     {GoldSword, 8},  {AstralSword, 11},
        {TideSword, 14},    {StonePickaxe, 2}, {IronPickaxe, 3},  {AstralPickaxe, 4}, {TidePickaxe, 5},
        {WoodAxe, 3},       {StoneAxe, 4},    {IronAxe, 5},       {AstralAxe, 8},  {TideAxe, 10},
        {IronShovel, 2},    {AstralShovel, 3},
    };
    // Goes through every byte value, including those that name no block.
    for (int b = 0; b < 256; ++b) {
        const auto item = static_cast<Block>(b);
        const auto it = damage.find(item);
        EXPECT_EQ(int{weapon_damage(item)}, it == damage.end() ? 1 : it->second) << b;
    }
    EXPECT_EQ(int{weapon_damage(std::nullopt)}, 1);
}

TEST(CombatTables, KillExperienceOfEveryKind) {
    // In the order of MobKind, from Pig to Tidemother. A kind added without a number here would be
    // compared with 0, since missing entries of an array are zero.
    const uint32_t xp[kMobKinds] = {3,  3,  3,  3, 12,  12, 1, 3, 8,  3, 3, 12, 45,
                                    8, 25, 15, 45, 1, 500, 12, 3, 3, 15, 8, 45, 900};
    for (int n = 0; n < kMobKinds; ++n) {
        const auto kind = static_cast<MobKind>(n);
        EXPECT_EQ(kill_xp(kind), xp[n]) << mob_enum_name(kind);
    }
}

// Every kind, killed many times: its drops come in the table's order, and each row's count
// reaches exactly its least and its most (a row whose count is 0 spawns nothing).
TEST_F(Combat, CreatureDropsFollowTheTable) {
    using enum Block;
    struct Row {
        Block item;
        int least, most;
    };
    // The index is the MobKind, so the order of the lines matters; the names at the right are only
    // for the reader.
    const std::vector<Row> drops[kMobKinds] = {
        {{Meat, 1, 3}, {Leather, 0, 1}},                              // Pig
        {{Meat, 1, 3}, {Leather, 0, 1}},                              // Cow
        {{Wool, 1, 2}},                                               // Sheep
        {{Meat, 1, 1}, {Feather, 0, 2}, {Egg, 0, 1}},                 // Chicken
        {},                                                           // Zombie
        {{Thread, 1, 3}},                                             // Spider
        {},                                                           // Villager
        {{Meat, 1, 2}, {Leather, 1, 2}},                              // Deer
        {{Meat, 2, 4}, {Leather, 0, 2}},                              // Boar
        {{Leather, 1, 1}},                                            // Badger
        {{Meat, 1, 1}, {Feather, 1, 3}, {Egg, 0, 2}},                 // Goose
        {{WheatItem, 1, 3}, {Stick, 1, 2}},                           // Scarecrow
        {{IronOre, 1, 3}, {Coal, 2, 5}},                              // Troll
        {{Mushroom, 1, 2}, {Seeds, 1, 3}},                            // Mandrake
        {{MoonShard, 0, 1}, {Leather, 1, 2}},                         // Stalker
        {{Gel, 0, 1}},                                                // Wisp
        {{AstralOre, 1, 2}, {PaleStone, 2, 4}},                       // Sentinel
        {{Gel, 1, 2}},                                                // SkyJelly
        {{WatcherHeart, 1, 1}, {AstralIngot, 6, 10}, {MoonShard, 3, 5}},  // Watcher
        {{Gel, 0, 1}, {Mushroom, 0, 2}},                              // Toad
        {{Apple, 0, 2}},                                              // Hedgehog
        {{Feather, 2, 4}},                                            // Vulture
        {{Pearl, 0, 1}, {Meat, 1, 2}},                                // Eel
        {{Pearl, 0, 1}, {Meat, 1, 1}},                                // Crab
        {{Pearl, 1, 3}, {SeaRock, 2, 4}},                             // CoralGuard
        {{MotherShell, 1, 1}, {TideIngot, 6, 10}, {Pearl, 3, 6}},     // Tidemother
    };
    // Enough for both ends of a range to turn up. If 6 to 10 were drawn evenly, one end would be
    // missed with a chance of 0.8 to the power 300, about 1 in 10^29.
    constexpr int kKills = 300;
    for (int n = 0; n < kMobKinds; ++n) {
        const auto kind = static_cast<MobKind>(n);
        const std::vector<Row>& rows = drops[n];
        // Started at the opposite ends, so the first kill sets both.
        std::vector<int> least(rows.size(), 255), most(rows.size(), 0);
        for (int k = 0; k < kKills; ++k) {
            state.items.clear();
            drain(ana);
            mob_killed(state, spawn_mob(state, kind, Vec3f{40, 65, 40}), t0);
            std::vector<int> counts(rows.size(), 0);
            // Only moves forward. A chicken that drops meat and an egg fills row 0, skips the
            // feathers, which stay at 0, and fills row 2. A feather after the egg would run off
            // the end and fail.
            size_t row = 0;
            for (const auto& spawned : only<server_msg::ItemSpawned>(drain(ana))) {
                while (row < rows.size() && rows[row].item != spawned.item) ++row;
                ASSERT_LT(row, rows.size()) << mob_enum_name(kind) << ": " << block_enum_name(spawned.item)
                                            << " out of order or not in the table";
                // Stepping past the row also means that a second stack of the same item fails.
                counts[row++] = spawned.count;
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                least[r] = std::min(least[r], counts[r]);
                most[r] = std::max(most[r], counts[r]);
            }
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            // Equality, not a bound: a range that is too narrow fails just like one that is too
            // wide.
            EXPECT_EQ(least[r], rows[r].least) << mob_enum_name(kind) << " " << block_enum_name(rows[r].item);
            EXPECT_EQ(most[r], rows[r].most) << mob_enum_name(kind) << " " << block_enum_name(rows[r].item);
        }
    }
}

TEST_F(Combat, BrokenBlocksDropWhatTheyGive) {
    struct Case {
        Block block;
        std::vector<std::pair<Block, int>> drops;
    };
    // Only blocks with a fixed result are here; wheat and leaves, which draw at random, have their
    // own test.
    const std::vector<Case> cases = {
        {Block::Grass, {{Block::Dirt, 1}}},          {Block::Stone, {{Block::Cobblestone, 1}}},
        {Block::CoalOre, {{Block::Coal, 1}}},        {Block::Wheat1, {{Block::Seeds, 1}}},
        {Block::LootChest, {{Block::Chest, 1}}},     {Block::DoorOpen, {{Block::DoorClosed, 1}}},
        {Block::Coral, {{Block::Pearl, 1}}},         {Block::Torch, {{Block::Torch, 1}}},
        {Block::Glass, {}},                          {Block::Kelp, {}},
        {Block::Air, {}},
    };
    for (const Case& c : cases) {
        state.items.clear();
        drop_block_items(state, c.block, BlockPos{10, 20, -30}, t0);
        std::vector<std::pair<Block, int>> got;
        for (const auto& [id, item] : state.items) got.emplace_back(item.stack.item, item.stack.count);
        EXPECT_EQ(got, c.drops) << block_enum_name(c.block);
        for (const auto& [id, item] : state.items) {
            // The item appears at the middle of the block, 10 + 0.5, with a scatter of at most
            // 0.15, and 0.35 above its floor.
            EXPECT_NEAR(item.pos[0], 10.5f, 0.15f);
            EXPECT_FLOAT_EQ(item.pos[1], 20.35f);
            EXPECT_FLOAT_EQ(item.vel[1], 3.5f);
            EXPECT_EQ(item.pickup_time, t0 + 300ms);
        }
    }
}

TEST_F(Combat, RipeWheatGivesGrainAndOneOrTwoSeeds) {
    for (int round = 0; round < 10; ++round) {
        state.items.clear();
        drop_block_items(state, Block::Wheat3, BlockPos{0, 0, 0}, t0);
        // Whatever is not grain is added to `seeds`, so an unexpected item would be noticed there.
        uint32_t wheat = 0, seeds = 0;
        for (const auto& [id, item] : state.items)
            (item.stack.item == Block::WheatItem ? wheat : seeds) += item.stack.count;
        EXPECT_EQ(wheat, 1u);
        EXPECT_GE(seeds, 1u);
        EXPECT_LE(seeds, 2u);
    }
    // Leaves give an apple only on a draw below 0.06: count them over many tries.
    state.items.clear();
    int apples = 0;
    for (int i = 0; i < 1000; ++i) {
        // The items pile up over the tries, so each one counts by the growth of the map.
        const size_t before = state.items.size();
        drop_block_items(state, Block::OakLeaves, BlockPos{0, 0, 0}, t0);
        apples += static_cast<int>(state.items.size() - before);
    }
    // About 60 of 1000 are expected, with a standard deviation near 7.5. The limits lie four
    // deviations below and five above, so chance alone hardly ever fails the test.
    EXPECT_GT(apples, 30);
    EXPECT_LT(apples, 100);
}

}  // namespace
}  // namespace quervel
