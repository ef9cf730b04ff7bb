// Creature behaviour each tick: targets, fleeing, anger, flight, burning, despawning, reports, shots, bosses.
#include "server/game/creature_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "server/game/entity_math.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::add_player;
using testing::drain;
using testing::notices;
using testing::only;

// Air over x, z -16..31 and y 48..79, with a stone floor whose top is y = 65; night.
struct Behaviour : testing::StateTest {

    Behaviour() {
        testing::load_air(state, ChunkPos{-1, 3, -1}, ChunkPos{1, 4, 1});
        testing::put_floor(state, -16, 31, -16, 31, 64, Block::Stone);
        state.time_of_day = 0.9f;
    }
    // A creature that stands where it is put until something moves it.
    uint32_t still(MobKind kind, Vec3f pos) {
        // All three yaws agree, so the creature neither turns nor has a turn to report, and a
        // wander timer of 1000 keeps the next random wander choice far beyond the end of a test.
        const uint32_t id = spawn_mob(state, kind, pos);
        Mob& m = state.mobs.at(id);
        m.yaw = m.wander_yaw = m.sent_yaw = 0;
        m.wander_timer = 1000;
        m.wander_moving = false;
        return id;
    }
    // The player must have been added first, because at() throws for an unknown id. Setting
    // last_hurt 10 s before t0 keeps an earlier hurt from influencing a blow struck at t0.
    Player& player(uint32_t id, Vec3f pos, GameMode mode = GameMode::Survival) {
        Player& p = state.players.at(id);
        p.pos = {pos[0], pos[1], pos[2]};
        p.mode = mode;
        p.last_hurt = t0 - 10s;
        return p;
    }
    // The snapshot is rebuilt from state.players on each call, so a player moved between two ticks
    // is seen at the new place.
    void tick(Instant now) { tick_mobs(state, player_snapshot(state), now); }
};

TEST_F(Behaviour, FarCreaturesAndFallenOnesGo) {
    auto ana = add_player(state, 1, "Ana");
    struct Case {
        MobKind kind;
        Vec3f pos;
        Vec3f player;
        bool stays;
    };
    // Both distance limits are inclusive: 80.5 - 8.5 = 72 keeps the zombie and 72.25 loses it,
    // while the pig has until 128. The wisps have a player 30 blocks away, so height alone decides
    // for them.
    const Case cases[] = {
        {MobKind::Zombie, {8.5f, 65, 8.5f}, {80.5f, 65, 8.5f}, true},     // exactly 72
        {MobKind::Zombie, {8.5f, 65, 8.5f}, {80.75f, 65, 8.5f}, false},
        {MobKind::Pig, {8.5f, 65, 8.5f}, {136.5f, 65, 8.5f}, true},       // exactly 128
        {MobKind::Pig, {8.5f, 65, 8.5f}, {137, 65, 8.5f}, false},
        {MobKind::Wisp, {8.5f, -56, 8.5f}, {8.5f, -56, 38.5f}, true},     // hovering at -56
        {MobKind::Wisp, {8.5f, -56.01f, 8.5f}, {8.5f, -56, 38.5f}, false},
    };
    for (const Case& c : cases) {
        state.mobs.clear();
        player(1, c.player);
        const uint32_t id = still(c.kind, c.pos);
        // Throws away what spawning queued, so that the removal is the one MobRemoved message left
        // to compare.
        drain(ana);
        tick(t0);
        EXPECT_EQ(state.mobs.contains(id), c.stays) << mob_enum_name(c.kind) << " " << c.pos[1];
        if (c.stays) {
            EXPECT_EQ(state.mobs.at(id).body.pos, c.pos);
        } else {
            EXPECT_EQ(only<server_msg::MobRemoved>(drain(ana)), (std::vector{server_msg::MobRemoved{id, false}}));
        }
    }
    // Nobody online: everybody goes.
    state.players.clear();
    // With an empty snapshot there is no nearest player to measure from, and even a pig must go.
    still(MobKind::Pig, {0, 65, 0});
    tick(t0);
    EXPECT_TRUE(state.mobs.empty());
}

TEST_F(Behaviour, AHitPigRunsFasterAwayFromWhereItWasHit) {
    add_player(state, 1, "Ana");
    player(1, {8.5f, 65, 4.5f});
    const uint32_t id = still(MobKind::Pig, {8.5f, 65, 8.5f});
    Mob& m = state.mobs.at(id);
    // Sets by hand the state of a pig that was hit from (8.5, 4.5): four seconds of flight and the
    // spot to run from.
    m.flee_timer = 4;
    m.flee_from_x = 8.5f;
    m.flee_from_z = 4.5f;
    player(1, {8.5f, 65, 20});  // the attacker walks round the pig: it keeps running from the first spot
    // 20 ticks of 0.05 s use up one of the four seconds, which is why the timer is expected near
    // 3. The running speed is 0.4 * 1.9 = 0.76.
    for (int i = 0; i < 20; ++i) tick(t0 + i * 50ms);
    EXPECT_FLOAT_EQ(m.body.speed, 0.4f * 1.9f);
    EXPECT_NEAR(m.flee_timer, 3.0f, 1e-4);
    // Straight away from the spot of the hit.
    EXPECT_NEAR(m.yaw, std::atan2(-(m.body.pos[0] - 8.5f), -(m.body.pos[2] - 4.5f)), 0.05);
    // Yaw 0 faces -z, so running towards +z means a yaw near pi or -pi. The absolute value accepts
    // either sign.
    EXPECT_GT(std::fabs(m.yaw), 2.5f);
    EXPECT_GT(m.body.pos[2], 9.5f);
    // 70 ticks make 3.5 s, more than the 3 s of flight left, so the speed must be back at the
    // plain 0.4.
    for (int i = 0; i < 70; ++i) tick(t0 + 1s + i * 50ms);
    EXPECT_LE(m.flee_timer, 0);
    EXPECT_FLOAT_EQ(m.body.speed, 0.4f);
}

TEST_F(Behaviour, AnAngryBoarBitesUntilItsAngerIsOver) {
    add_player(state, 1, "Ana");
    Player& p = player(1, {9.5f, 65, 8.5f});
    const uint32_t id = still(MobKind::Boar, {8.5f, 65, 8.5f});
    Mob& boar = state.mobs.at(id);
    // Two ticks' worth of anger: the first tick still leaves 0.05 and bites for 3 (20 to 17), the
    // second runs it out.
    boar.anger_timer = 0.1f;
    tick(t0);
    EXPECT_EQ(p.health, 17);
    EXPECT_EQ(boar.attack_cooldown, 1.0f);
    // With the cooldown cleared and a whole second gone since the bite, the spent anger is what
    // must hold back a second one.
    boar.attack_cooldown = 0;
    tick(t0 + 1s);  // anger 0.05 -> 0: no target any more
    EXPECT_EQ(p.health, 17);
    EXPECT_EQ(boar.anger_timer, 0);
}

TEST_F(Behaviour, MonstersLeaveDeadAndCreativePlayersAlone) {
    add_player(state, 1, "Ana");
    add_player(state, 2, "Bob");
    // Both players stand 0.7 away, well within reach, so it is the mode and the dead flag that
    // must protect them.
    player(1, {9.2f, 65, 8.5f}, GameMode::Creative);
    player(2, {8.5f, 65, 9.2f}).dead = true;
    const uint32_t id = still(MobKind::Zombie, {8.5f, 65, 8.5f});
    tick(t0);
    // A blow would have started the cooldown, so a value still at 0 shows that none was struck.
    EXPECT_EQ(state.mobs.at(id).attack_cooldown, 0);
    EXPECT_LT(state.mobs.at(id).wander_timer, 1000);  // it wandered instead
    EXPECT_EQ(state.players.at(2).health, 20);
}

TEST_F(Behaviour, MeleeHitsCarryTheKnockbackAndTheKillerName) {
    auto ana = add_player(state, 1, "Ana");
    Player& p = player(1, {9.2f, 65, 8.5f});
    // Two health points are fewer than the bite takes, so one tick gives both the push and the
    // death message.
    p.health = 2;
    still(MobKind::Spider, {8.5f, 65, 8.5f});
    tick(t0);
    const auto got = drain(ana);
    const auto push = only<server_msg::Knockback>(got);
    ASSERT_EQ(push.size(), 1u);
    // The victim stands due +x of the spider, so the horizontal push shows up whole in x, away
    // from the attacker.
    EXPECT_FLOAT_EQ(push[0].x, 5);
    EXPECT_FLOAT_EQ(push[0].y, 3.5f);
    EXPECT_EQ(only<server_msg::Died>(got), (std::vector{server_msg::Died{"Tu as été tué par une Araignée"}}));
}

TEST_F(Behaviour, FlyersRiseOverWalls) {
    add_player(state, 1, "Ana");
    player(1, {8.5f, 70, 60});  // out of sight
    testing::put_block(state, BlockPos{8, 70, 7}, Block::Stone);
    const uint32_t id = still(MobKind::Wisp, {8.5f, 70, 8.3f});
    Mob& w = state.mobs.at(id);
    w.wander_moving = true;  // heading -z, into the wall
    tick(t0);
    // Blocked ahead, the wisp climbs at 3.44 blocks a second, 0.172 in one tick, and its z does
    // not change.
    EXPECT_FLOAT_EQ(w.body.pos[1], 70 + 3.44f * 0.05f);
    EXPECT_FLOAT_EQ(w.body.pos[2], 8.3f);
    testing::put_block(state, BlockPos{8, 71, 7}, Block::Stone);
    // The instant stays at t0 and the wisp still moves, because a tick advances by a fixed 0.05 s
    // whatever clock value it gets. The wall now ends at y = 72, about 11 ticks of climbing away,
    // and the remaining ticks carry the wisp across.
    for (int i = 0; i < 30; ++i) tick(t0);
    EXPECT_GT(w.body.pos[1], 72.0f);
    EXPECT_LT(w.body.pos[2], 7.0f);  // over the top and on
}

TEST_F(Behaviour, DaylightBurnsOnlyUnderOpenSky) {
    add_player(state, 1, "Ana");
    player(1, {8.5f, 65, 40});
    state.time_of_day = 0.5f;
    uint64_t seed = 1;
    // Burning is a matter of chance, so this looks for a seed whose first draw is under 0.004. The
    // draw advances r and leaves seed alone, so seed ends as the state before the lucky draw.
    for (uint64_t r = seed; !(next_random(r) < 0.004f); r = ++seed) {}
    struct Case {
        Block roof;
        bool burns;
    };
    for (const Case& c : {Case{Block::Air, true}, Case{Block::OakLeaves, true}, Case{Block::Glass, true},
                          Case{Block::Stone, false}}) {
        // A survivor of the previous case would take the lucky first draw, so the new zombie has
        // to be alone.
        state.mobs.clear();
        // The same cell is overwritten in each case, so one roof replaces the last. Leaves and
        // glass count as open sky, stone does not.
        testing::put_block(state, BlockPos{8, 75, 8}, c.roof);
        const uint32_t id = still(MobKind::Zombie, {8.5f, 65, 8.5f});
        // Set last, just before the tick, so that nothing drawn during the setup shifts the lucky
        // number.
        state.rng = seed;
        tick(t0);
        EXPECT_EQ(!state.mobs.contains(id), c.burns) << block_enum_name(c.roof);
    }
    // A pig under the same sky never burns.
    state.mobs.clear();
    testing::put_block(state, BlockPos{8, 75, 8}, Block::Air);
    const uint32_t pig = still(MobKind::Pig, {8.5f, 65, 8.5f});
    // The same lucky draw that burns a zombie shows that the pig is spared by its kind and not by
    // chance.
    state.rng = seed;
    tick(t0);
    EXPECT_TRUE(state.mobs.contains(pig));
}

TEST_F(Behaviour, MovesAreReportedToPlayersWithin96) {
    auto near = add_player(state, 1, "Ana");
    auto far = add_player(state, 2, "Bob");
    // The pig is 50 blocks from Ana and 100 from Bob, on either side of the 96 limit.
    player(1, {8.5f, 65, 58.5f}, GameMode::Creative);
    player(2, {8.5f, 65, 108.5f}, GameMode::Creative);
    const uint32_t id = still(MobKind::Pig, {8.5f, 66, 8.5f});  // falls
    // Both channels still hold the spawn message, which would spoil the check that Bob hears
    // nothing.
    drain(near);
    drain(far);
    tick(t0);
    const auto moved = only<server_msg::MobMoved>(drain(near));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].id, id);
    EXPECT_EQ(moved[0].y, state.mobs.at(id).body.pos[1]);
    EXPECT_TRUE(drain(far).empty());
    // A creature at rest says nothing; a turn of more than 0.04 is news.
    for (int i = 0; i < 20; ++i) tick(t0);
    drain(near);
    tick(t0);
    EXPECT_TRUE(drain(near).empty());
    // Yaw and wander_yaw change together, or the pig would start turning back. The last reported
    // yaw is still 0, so the difference of 0.05 is over the threshold.
    state.mobs.at(id).yaw = 0.05f;
    state.mobs.at(id).wander_yaw = 0.05f;
    tick(t0);
    EXPECT_EQ(only<server_msg::MobMoved>(drain(near)).size(), 1u);
}

TEST_F(Behaviour, RangedKindsShootOnlyWithAClearView) {
    auto ana = add_player(state, 1, "Ana");
    player(1, {8.5f, 65, 18.5f});
    const uint32_t id = still(MobKind::Stalker, {8.5f, 65, 8.5f});
    Mob& s = state.mobs.at(id);
    // One tick's worth of waiting: the timer reaches 0 in this tick, the shot goes off and the
    // timer starts again at 3.2 s.
    s.ranged_timer = 0.05f;
    drain(ana);
    tick(t0);
    EXPECT_FLOAT_EQ(s.ranged_timer, 3.2f);
    const auto shots = only<server_msg::Projectile>(drain(ana));
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_TRUE(shots[0].by_creature);
    EXPECT_FALSE(shots[0].arrow);
    EXPECT_NEAR(std::hypot(shots[0].vx, shots[0].vy, shots[0].vz), 15, 1e-4);
    ASSERT_EQ(state.projectiles.size(), 1u);
    EXPECT_EQ(state.projectiles.begin()->second.damage, 4);
    EXPECT_EQ(state.projectiles.begin()->second.shooter_kind, static_cast<uint8_t>(MobKind::Stalker));

    // A wall between them: no shot, and the timer waits at or below 0 for a view.
    state.projectiles.clear();
    // The wall is 17 blocks wide and 8 high, so a few steps to the side do not open a view around
    // it.
    for (int32_t x = 0; x <= 16; ++x)
        for (int32_t y = 65; y <= 72; ++y) testing::put_block(state, BlockPos{x, y, 14}, Block::Stone);
    s.ranged_timer = 0.05f;
    tick(t0);
    EXPECT_LE(s.ranged_timer, 0);
    EXPECT_TRUE(state.projectiles.empty());
}

TEST_F(Behaviour, TheGeneratorStepsOnceAfterTheLoopWhateverHappened) {
    const uint64_t before = state.rng;
    tick(t0);
    // This is one step of the generator, written out. State must move by exactly one step even
    // when there is no creature to draw for.
    EXPECT_EQ(state.rng, before * 0x5851f42d4c957f2dull + 0x14057b7ef767814full);
    // The loop draws from a copy: a wandering creature leaves the generator as the empty loop does.
    add_player(state, 1, "Ana");
    const uint32_t id = still(MobKind::Pig, {8.5f, 65, 8.5f});
    // An expired timer forces a new wander choice, and so at least one draw inside the loop. The
    // new timer of 2 or more, checked below, proves that it happened.
    state.mobs.at(id).wander_timer = 0;
    // Read after the spawn, so that draws made in creating the pig are not counted against the
    // tick.
    const uint64_t again = state.rng;
    tick(t0);
    EXPECT_EQ(state.rng, again * 0x5851f42d4c957f2dull + 0x14057b7ef767814full);
    EXPECT_GE(state.mobs.at(id).wander_timer, 2);
}

struct Boss : Behaviour {
    // Member initialisers run after the Behaviour constructor, so both players join a state that
    // already has its world and floor.
    ChannelPtr<ServerMessage> near = add_player(state, 1, "Ana");
    ChannelPtr<ServerMessage> far = add_player(state, 2, "Bob");
    uint32_t id = 0;

    Boss() {
        player(1, {8.5f, 65, 40}, GameMode::Creative);  // 31.5 away: status, no blows
        player(2, {8.5f, 65, 90}, GameMode::Creative);  // beyond 72
        id = spawn_mob(state, MobKind::Watcher, Vec3f{8.5f, 66, 8.5f});
        drain(near);
    }
    // Ticks of the boss step alone, and the tick numbers of its shock waves and summons.
    void run(int ticks, std::vector<int>& blasts, std::vector<int>& summons, int& statuses, int start = 0) {
        for (int i = 0; i < ticks; ++i) {
            const size_t mobs = state.mobs.size();
            tick_boss(state, player_snapshot(state), t0);
            const auto got = drain(near);
            if (!only<server_msg::EffectAt>(got).empty()) blasts.push_back(start + i);
            if (state.mobs.size() > mobs) summons.push_back(start + i);
            statuses += static_cast<int>(only<server_msg::BossStatus>(got).size());
        }
    }
};

TEST_F(Boss, ShockWavesAndSummonsKeepTheirCadence) {
    std::vector<int> blasts, summons;
    int statuses = 0;
    run(300, blasts, summons, statuses);
    ASSERT_EQ(blasts.size(), 2u);
    // 6 s are 120 ticks, and counting from 0 makes that tick 119. The tolerance of one tick
    // absorbs rounding from repeatedly subtracting 0.05.
    EXPECT_NEAR(blasts[0], 119, 1);  // 6 s after it appeared
    // 140 ticks are 7 s. The waves fall near ticks 119 and 259, and a third would come near 399,
    // after this run.
    EXPECT_NEAR(blasts[1] - blasts[0], 140, 1);
    EXPECT_TRUE(summons.empty());  // not below half health
    // 60 reports in 300 ticks is one every 5 ticks, or four a second.
    EXPECT_NEAR(statuses, 60, 1);
    EXPECT_TRUE(only<server_msg::BossStatus>(drain(far)).empty());

    // Under half health the boss changes pace: a wave every 90 ticks (4.5 s) and a summons every
    // 360 (18 s).
    state.mobs.at(id).health = 124;
    // Starts a fresh list so that the gap below lies between two waves of the faster phase. The
    // first of them may still be running on a timer set in the slow phase.
    blasts.clear();
    // These are ticks 300 to 699, so summonses fall near 300 and 660 and the next would be near
    // 1020.
    run(400, blasts, summons, statuses, 300);
    EXPECT_EQ(summons.size(), 2u);
    ASSERT_GE(summons.size(), 1u);
    EXPECT_EQ(summons[0], 300);  // its timer ran out long ago
    if (summons.size() == 2) {
        EXPECT_NEAR(summons[1] - summons[0], 360, 1);
    }
    ASSERT_GE(blasts.size(), 2u);
    EXPECT_NEAR(blasts[1] - blasts[0], 90, 1);
    // The boss and six wisps: two summonses brought three each.
    EXPECT_EQ(state.mobs.size(), 7u);
    for (const auto& [mid, m] : state.mobs)
        if (mid != id) {
            EXPECT_EQ(m.kind, MobKind::Wisp);
        }
}

TEST_F(Boss, TheShockWaveHitsLivingPlayersWithin10) {
    auto cleo_ch = add_player(state, 3, "Cléo");
    // Cléo is 6 blocks from the boss along z, inside the radius of 10, and in Survival, unlike the
    // two players of the fixture.
    Player& cleo = player(3, {8.5f, 65, 14.5f});
    state.mobs.at(id).boss_blast_timer = 0.05f;
    tick_boss(state, player_snapshot(state), t0);
    EXPECT_EQ(cleo.health, 13);
    // She loses 7 health and is thrown 6 up and 9 along +z, straight away from the boss.
    EXPECT_EQ(only<server_msg::Knockback>(drain(cleo_ch)), (std::vector{server_msg::Knockback{0, 6, 9}}));
    EXPECT_EQ(notices(drain(near)).size(), 0u);
    // At full health a shock wave must not bring minions with it.
    const auto minion = std::ranges::find_if(state.mobs, [](const auto& e) { return e.second.kind == MobKind::Wisp; });
    EXPECT_EQ(minion, state.mobs.end());
}

}  // namespace
}  // namespace quervel
