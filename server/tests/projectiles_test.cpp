// Projectile flight: sub-steps, stops at blocks and unloaded sections, hits on creatures and players, expiry.
#include "server/game/projectiles.h"

#include <gtest/gtest.h>

#include "server/game/creatures.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::add_player;
using testing::drain;
using testing::only;

// Each test drives step_projectiles directly on a state built by hand: it places targets, spawns
// projectiles through the helpers, steps once or more with an explicit time, then reads the result
// from state.projectiles, state.mobs and the messages drained from Ana's channel. Ana is player 1,
// and so the shooter of the arrows. She stands at z = 14, out of the flight lanes used at z 5 and
// 9, unless a test moves her. Both spawn helpers set spawn_time to t0, so lifetimes count from
// there and no test has to wait.
struct Flight : testing::StateTest {
    ChannelPtr<ServerMessage> ana = add_player(state, 1, "Ana");

    // One loaded air section at x, z 0..15, y 64..79; everything beside it is unloaded.
    Flight() {
        testing::load_air(state, ChunkPos{0, 4, 0});
        state.players.at(1).pos = {8, 64, 14};
    }
    // A player's arrow flying straight along +x (its upward speed cancels the first tick's gravity).
    uint32_t arrow(Vec3f pos, float speed, uint8_t damage = 5) {
        ProjectileEntity p;
        p.shooter_player = 1;
        p.spawn_time = t0;
        p.pos = pos;
        p.vel = {speed, 0.8f, 0};
        p.arrow = 1;
        p.damage = damage;
        return spawn_projectile(state, p);
    }
    // The shooter is given as a creature kind and shooter_player keeps its default. With arrow at
    // 0 the projectile can strike players but not creatures, the reverse of the helper above.
    uint32_t creature_shot(Vec3f pos, Vec3f vel, MobKind by = MobKind::Stalker) {
        ProjectileEntity p;
        p.spawn_time = t0;
        p.pos = pos;
        p.vel = vel;
        p.arrow = 0;
        p.shooter_kind = static_cast<uint8_t>(by);
        p.damage = 4;
        return spawn_projectile(state, p);
    }
    uint32_t hedgehog_at(float x) { return spawn_mob(state, MobKind::Hedgehog, Vec3f{x, 69.9f, 5}); }
};

TEST_F(Flight, FastArrowsAreSweptInSubStepsAndSlowOnesAtTheirEnd) {
    // Speed 26 moves 1.3 a tick: points at 0.325, 0.65, 0.975, 1.3. A box around 0.15 holds only the first.
    const uint32_t fast_target = hedgehog_at(2.15f);
    // Damage 1 keeps the hedgehog in state.mobs, where its health is read after the step.
    arrow({2, 70, 5}, 26, 1);
    // Speed 7 moves 0.35: its one point is the end, which passes the box around 0.1.
    const uint32_t slow_target = hedgehog_at(8.1f);
    const uint32_t slow = arrow({8, 70, 5}, 7);
    step_projectiles(state, t0);
    EXPECT_LT(state.mobs.at(fast_target).health, 4);
    EXPECT_EQ(state.mobs.at(slow_target).health, 4);
    ASSERT_TRUE(state.projectiles.contains(slow));
    EXPECT_FLOAT_EQ(state.projectiles.at(slow).pos[0], 8.35f);
    // The first tick takes 0.8 from the upward speed of 0.8, the second takes another 0.8 and
    // leaves -0.8. The flight of the first tick is therefore level.
    EXPECT_FLOAT_EQ(state.projectiles.at(slow).vel[1], 0);
    step_projectiles(state, t0);
    EXPECT_FLOAT_EQ(state.projectiles.at(slow).vel[1], -0.8f);  // arrows fall
}

TEST_F(Flight, ArrowsHurtPushAndKillCreatures) {
    const uint32_t strong = spawn_mob(state, MobKind::Pig, Vec3f{3, 69.5f, 5});
    const uint32_t weak = spawn_mob(state, MobKind::Pig, Vec3f{3, 69.5f, 9});
    // An arrow does 5 damage: 8 - 5 leaves 3, while a pig with 3 dies. Each pig has its own z
    // lane, so no arrow can meet the other's target.
    state.mobs.at(strong).health = 8;
    state.mobs.at(weak).health = 3;
    const uint32_t a = arrow({2.5f, 70, 5}, 10);
    const uint32_t b = arrow({2.5f, 70, 9}, 10);
    // Drops the messages from the spawns, so that the counts below come from the step alone.
    drain(ana);
    step_projectiles(state, t0);

    EXPECT_FALSE(state.projectiles.contains(a));
    EXPECT_FALSE(state.projectiles.contains(b));
    const Mob& m = state.mobs.at(strong);
    EXPECT_EQ(m.health, 3);
    EXPECT_EQ(m.last_attacker, 1u);
    EXPECT_LT(m.body.vel[2], -5);  // pushed away from the shooter at z = 14
    EXPECT_EQ(m.flee_timer, 4.0f);
    EXPECT_FALSE(state.mobs.contains(weak));
    const auto got = drain(ana);
    // A killing hit is announced as a hurt too, hence two of these but only one removal.
    EXPECT_EQ(only<server_msg::MobHurt>(got).size(), 2u);
    EXPECT_EQ(only<server_msg::MobRemoved>(got), (std::vector{server_msg::MobRemoved{weak, true}}));
    EXPECT_EQ(only<server_msg::ProjectileRemoved>(got).size(), 2u);
}

TEST_F(Flight, ShotsHitOnlyLivingSurvivalPlayers) {
    auto bob = add_player(state, 2, "Bob");
    auto cleo = add_player(state, 3, "Cléo");
    state.players.at(2).pos = {3.5f, 69.1f, 5};
    state.players.at(2).mode = GameMode::Creative;
    state.players.at(3).pos = {3.5f, 69.1f, 9};
    state.players.at(3).dead = true;
    state.players.at(1).pos = {3.5f, 69.1f, 12};
    state.players.at(1).last_hurt = t0 - 10s;
    // At speed 20 a shot moves one block a tick, from x 2 to 3, which ends half a block short of
    // the players' centres at 3.5. The three lanes differ in z, so each shot has a single
    // candidate.
    const uint32_t through_creative = creature_shot({2, 70, 5}, {20, 0, 0});
    const uint32_t through_dead = creature_shot({2, 70, 9}, {20, 0, 0});
    const uint32_t hits = creature_shot({2, 70, 12}, {20, 0, 0});
    spawn_mob(state, MobKind::Zombie, Vec3f{3, 69, 5});  // a shot never hits a creature
    drain(ana);
    step_projectiles(state, t0);

    EXPECT_TRUE(state.projectiles.contains(through_creative));
    EXPECT_TRUE(state.projectiles.contains(through_dead));
    EXPECT_FALSE(state.projectiles.contains(hits));
    EXPECT_EQ(state.players.at(1).health, 16);
    const auto got = drain(ana);
    const auto push = only<server_msg::Knockback>(got);
    ASSERT_EQ(push.size(), 1u);
    // The push follows the flight along +x and adds a lift, whatever side the player was facing.
    EXPECT_FLOAT_EQ(push[0].x, 3);
    EXPECT_FLOAT_EQ(push[0].y, 2);

    // A player's arrow never hits a player, the shooter included.
    state.players.at(1).pos = {6, 69.1f, 5};
    // The arrow moves from x 5 to 5.5, half a block from Ana at 6. That is the distance at which
    // the creature's shot hit her above, so only the rule about players' arrows keeps it flying.
    const uint32_t own = arrow({5, 70, 5}, 10);
    step_projectiles(state, t0);
    EXPECT_TRUE(state.projectiles.contains(own));
}

TEST_F(Flight, DeathByShotNamesTheShooter) {
    Player& p = state.players.at(1);
    p.pos = {3.5f, 69.1f, 5};
    // Below the shot's 4 damage, so a single hit kills. The death message takes its wording from
    // shooter_kind.
    p.health = 3;
    creature_shot({2, 70, 5}, {20, 0, 0}, MobKind::Sentinel);
    step_projectiles(state, t0);
    EXPECT_EQ(only<server_msg::Died>(drain(ana)),
              (std::vector{server_msg::Died{"Tu as été tué par une Sentinelle"}}));
}

TEST_F(Flight, BlocksAndUnloadedSectionsStopTheFlight) {
    testing::put_block(state, BlockPos{5, 70, 3}, Block::Stone);
    // One tick carries the shot from x 4.5 to 5.5, inside the stone at x 5.
    const uint32_t walled = creature_shot({4.5f, 70.5f, 3.5f}, {20, 0, 0});
    const uint32_t leaving = creature_shot({15.5f, 70.5f, 8}, {20, 0, 0});  // x 16 is not in memory
    const uint32_t torch = creature_shot({4.5f, 70.5f, 1.5f}, {20, 0, 0});
    testing::put_block(state, BlockPos{5, 70, 1}, Block::Torch);  // not solid
    step_projectiles(state, t0);
    EXPECT_FALSE(state.projectiles.contains(walled));
    EXPECT_FALSE(state.projectiles.contains(leaving));
    EXPECT_TRUE(state.projectiles.contains(torch));
    EXPECT_FALSE(state.world.chunks.contains(ChunkPos{1, 4, 0}));  // nothing was loaded
}

TEST_F(Flight, OutsideTheLayersNothingStopsUntilSixSeconds) {
    // No section exists above or below the layers. If these heights counted as unloaded, both
    // shots would vanish on the first step.
    const uint32_t high = creature_shot({8, 300, 8}, {0, 0, 10});
    const uint32_t low = creature_shot({8, -60, 8}, {0, 0, 10});
    // An age of exactly six seconds is still allowed; the next millisecond ends the flight.
    step_projectiles(state, t0 + 6s);
    EXPECT_TRUE(state.projectiles.contains(high));
    EXPECT_TRUE(state.projectiles.contains(low));
    drain(ana);
    step_projectiles(state, t0 + 6s + 1ms);
    EXPECT_TRUE(state.projectiles.empty());
    EXPECT_EQ(only<server_msg::ProjectileRemoved>(drain(ana)).size(), 2u);
}

}  // namespace
}  // namespace quervel
