// animate_world: easing, turning, walk phases, removals, weather, rain columns, projectiles and birds.
#include "client/game/world_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/tests/game_fixtures.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::put_section;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kFrame = 1.0f / 60;

// A creature whose idle call is far off, so that it stays quiet unless the test says otherwise.
ClientMob quiet_mob(Vec3f at = {}, Vec3f target = {}) {
    ClientMob mob;
    mob.position = at;
    mob.target_position = target;
    mob.call_timer = 100;
    return mob;
}

DroppedItem item_at(Vec3f at, Vec3f target) {
    DroppedItem item;
    item.position = at;
    item.target_position = target;
    return item;
}

DroppedItem collected(Instant when) {
    DroppedItem item;
    item.state = 1;
    item.collected_at = when;
    return item;
}

struct World {
    testing::LinkedSession linked;
    // Refers into linked, so linked has to be declared first, and now, which reads s, last.
    GameSession& s = linked.session;
    Instant now = s.started + 100s;

    // Moves the clock forward before each call, so the first frame already runs dt after the
    // starting instant. The same dt goes to animate_world, which keeps timers counted in seconds
    // and ages measured from now in step.
    void frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) {
            now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(dt));
            animate_world(s, dt, now);
        }
    }
    size_t sounds_of(SoundKind kind) const {
        return static_cast<size_t>(std::count_if(s.sounds.begin(), s.sounds.end(), [&](const SoundEvent& e) { return e.kind == kind; }));
    }
};

TEST(WorldAnimation, EasingOfPlayersCreaturesAndItems) {
    World w;
    w.s.players[1] = {"Ana", {0, 64, 0}, {1, 64, 0}, 0, {}};
    w.s.mobs[2] = quiet_mob({0, 64, 0}, {1, 64, 0});
    w.s.items[3] = item_at({0, 64, 0}, {1, 64, 0});
    w.frames(1);
    // Easing covers 1 - exp(-rate * dt) of the gap per frame. Players use a rate of 12, so one
    // frame gives 12 / 60 = 0.2 and a step of 0.181; creatures at 14 move 0.208 and items at 18
    // move 0.259.
    EXPECT_NEAR(w.s.players[1].position[0], 1 - std::exp(-0.2f), 1e-6f);
    EXPECT_NEAR(w.s.players[1].position[0], 0.181f, 1e-3f);
    EXPECT_NEAR(w.s.mobs[2].position[0], 1 - std::exp(-14 * kFrame), 1e-6f);
    EXPECT_NEAR(w.s.items[3].position[0], 1 - std::exp(-18 * kFrame), 1e-6f);
}

TEST(WorldAnimation, CreaturesTurnTheShortWay) {
    World w;
    w.s.mobs[1] = quiet_mob();
    w.s.mobs[1].yaw = -3.0f;
    w.s.mobs[1].target_yaw = 3.0f;
    w.frames(1);
    // From -3 to 3 the direct difference is 6 radians, but the way across -pi is 2 pi - 6 = 0.283,
    // so the yaw first falls.
    EXPECT_LT(w.s.mobs[1].yaw, -3.0f) << "through -pi, not back through 0";
    w.frames(200);
    // The yaw may end near 3 or near 3 - 2 pi = -3.283; the remainder accepts both as the same
    // heading.
    EXPECT_NEAR(std::remainder(w.s.mobs[1].yaw - 3.0f, 2 * kPi), 0, 1e-3f);
}

TEST(WorldAnimation, WalkPhaseSettlesAndStaysWithinOneTurn) {
    World w;
    w.s.mobs[1] = quiet_mob({0, 64, 0}, {0, 64, 0});
    w.s.mobs[1].walk_phase = 1.2f;
    w.frames(60);
    const float settled = w.s.mobs[1].walk_phase;
    // Any multiple of pi passes, since the sine is zero there; the phase need not return to 0
    // itself.
    EXPECT_NEAR(std::sin(settled), 0, 1e-3f) << settled;

    // A long walk keeps the phase within [0, 2 pi): the legs look the same, the float stays precise.
    ClientMob& walker = w.s.mobs[2] = quiet_mob({0, 64, 0}, {0, 64, 0});
    // Walks 60 blocks in ten seconds. The reference held across frames relies on the walker
    // staying alive, because animate_world erases dead creatures.
    for (int i = 0; i < 600; ++i) {
        walker.target_position[0] += 0.1f;
        w.frames(1);
        ASSERT_GE(walker.walk_phase, 0);
        ASSERT_LT(walker.walk_phase, 2 * kPi);
    }
}

TEST(WorldAnimation, RemovalsAfterTheirAnimations) {
    World w;
    const Instant t = w.now + 1ms;  // the instant of the next frame, nearly
    for (uint32_t id : {1, 2, 3}) w.s.mobs[id] = quiet_mob();
    // The ages bracket the limits: a creature is still there 500 ms after its death and gone at
    // 600, a collected item is there at 100 ms and gone at 180, an effect is there at 600 ms and
    // gone at 700.
    w.s.mobs[1].died_at = t - 600ms;
    w.s.mobs[2].died_at = t - 500ms;
    w.s.items[1] = collected(t - 180ms);
    w.s.items[2] = collected(t - 100ms);
    w.s.items[3] = collected(t - 10s);
    // State 1 is what makes collected_at count: with state 2 an instant ten seconds old removes
    // nothing.
    w.s.items[3].state = 2;
    w.s.effects = {{{}, t - 700ms}, {{}, t - 600ms}};
    w.now = t;
    animate_world(w.s, 0.001f, w.now);
    EXPECT_FALSE(w.s.mobs.contains(1));
    EXPECT_TRUE(w.s.mobs.contains(2));
    EXPECT_TRUE(w.s.mobs.contains(3));
    EXPECT_FALSE(w.s.items.contains(1));
    EXPECT_TRUE(w.s.items.contains(2));
    EXPECT_TRUE(w.s.items.contains(3)) << "a lying item stays";
    ASSERT_EQ(w.s.effects.size(), 1u);
    EXPECT_EQ(w.s.effects[0].arrived, t - 600ms);
}

TEST(WorldAnimation, IdleCallsNearTheEyeOnly) {
    World w;
    w.s.position = {0, 64, 0};
    w.s.mobs[1] = quiet_mob({5, 64, 0}, {5, 64, 0});
    w.s.mobs[1].kind = MobKind::Cow;
    w.s.mobs[2] = quiet_mob({40, 64, 0}, {40, 64, 0});
    w.s.mobs[3] = quiet_mob({3, 64, 0}, {3, 64, 0});
    w.s.mobs[3].died_at = w.now;
    for (auto& [id, mob] : w.s.mobs) mob.call_timer = 0.01f;
    w.frames(1);
    ASSERT_EQ(w.sounds_of(SoundKind::CreatureCall), 1u);
    EXPECT_EQ(w.s.sounds[0], sound_at(SoundKind::CreatureCall, {5, 65, 0}, static_cast<uint8_t>(MobKind::Cow)));
    // The distant and the dying creature make no sound, yet their timers restart at 6 to 18
    // seconds as well.
    for (const auto& [id, mob] : w.s.mobs) {
        EXPECT_GE(mob.call_timer, 6) << id;
        EXPECT_LE(mob.call_timer, 18) << id;
    }
}

TEST(WorldAnimation, RainEasesAndThunderOnlyInStorms) {
    World w;
    w.s.weather = 2;
    w.s.rain = 0.4f;
    w.frames(1);
    EXPECT_EQ(w.s.thunder_timer, 8.0f) << "below half intensity the storm is still quiet";
    // Storm rain eases towards 1 at 0.35 per second: from 0.4 one frame adds about 0.0035, still
    // under a half.
    EXPECT_NEAR(w.s.rain, 0.4f + 0.6f * (1 - std::exp(-0.35f * kFrame)), 1e-6f);

    w.s.rain = 0.6f;
    // Fifteen half-second frames take 7.5 of the 8 seconds, and the sixteenth brings the timer to
    // zero. Steps of 0.5 are exact in a float, so the strike cannot slip by a frame.
    w.frames(15, 0.5f);
    EXPECT_EQ(w.sounds_of(SoundKind::Thunder), 0u);
    w.frames(1, 0.5f);
    EXPECT_EQ(w.sounds_of(SoundKind::Thunder), 1u);
    EXPECT_EQ(w.s.flash, 1.0f);
    EXPECT_GE(w.s.thunder_timer, 6);
    EXPECT_LE(w.s.thunder_timer, 24);

    World rain;  // plain rain never thunders
    rain.s.weather = 1;
    rain.s.rain = 1;
    rain.frames(60, 0.5f);
    EXPECT_EQ(rain.sounds_of(SoundKind::Thunder), 0u);

    World realm;  // no weather out in the realms
    realm.s.weather = 1;
    realm.s.rain = 1;
    realm.s.position = {31000, 64, 0};
    // Sixty seconds at 0.35 per second leaves about exp(-21) of the rain, far below the bound.
    realm.frames(120, 0.5f);
    EXPECT_LT(realm.s.rain, 0.001f);
}

TEST(WorldAnimation, RainColumnsStopAtRoofsNotLeaves) {
    World w;
    w.s.position = {8.5f, 64, 8.5f};
    w.s.rain = 1;
    DecodedChunk& section = put_section(w.s.world, {0, 4, 0}, Block::Air);  // y 64 to 79
    DecodedChunk& below = put_section(w.s.world, {0, 3, 0}, Block::Air);
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) below.chunk.set(x, 15, z, Block::Grass);  // ground at y 63
    section.chunk.set(8, 6, 8, Block::OakLeaves);  // y 70, over the player
    section.chunk.set(10, 9, 8, Block::Stone);     // y 73, over x = 10
    section.chunk.set(12, 0, 8, Block::Snow);      // y 64, at x = 12
    w.frames(1);
    ASSERT_EQ(w.s.rain_columns.size(), 625u);
    EXPECT_EQ(w.s.rain_centre, (BlockPos{8, 64, 8}));
    // Rows run along z, 25 samples each, with the centre at index 12 * 25 + 12 = 312. Samples
    // stand two blocks apart, so dx = 1 is x = 10, dx = 2 is x = 12 and dx = 12 is x = 32, outside
    // the sections put above.
    auto column = [&](int dx, int dz) { return w.s.rain_columns[size_t((dz + 12) * 25 + dx + 12)]; };
    EXPECT_EQ(column(0, 0).height, 63) << "leaves let the rain through to the grass";
    EXPECT_EQ(column(1, 0).height, 73) << "stone stops it";
    EXPECT_EQ(column(2, 0).height, 64);
    EXPECT_TRUE(column(2, 0).snowy);
    EXPECT_FALSE(column(0, 0).snowy);
    EXPECT_EQ(column(12, 0).height, 64 - 30) << "nothing arrived there: open to the bottom of the scan";

    // Rebuilt every half second, or at once after a four-block move.
    section.chunk.set(8, 6, 8, Block::Stone);
    w.frames(1);
    EXPECT_EQ(column(0, 0).height, 63);
    // With the frame above this makes 31 frames, just over half a second since the first build, so
    // the new stone shows.
    w.frames(30);
    EXPECT_EQ(column(0, 0).height, 70);
    w.s.position[0] += 4;
    w.frames(1);
    EXPECT_EQ(w.s.rain_centre.x, 12);
}

TEST(WorldAnimation, ProjectilesFlyAndTimersDecay) {
    World w;
    w.s.projectiles[1] = {{0, 70, 0}, {10, 0, 0}, true, false};
    w.s.projectiles[2] = {{0, 70, 0}, {10, 0, 0}, false, true};
    w.s.knockback_timer = 0.01f;
    w.s.swing = 1;
    w.frames(1, 0.1f);
    EXPECT_NEAR(w.s.projectiles[1].velocity[1], -1.6f, 1e-5f);
    // The velocity changes first and the position then uses the new value: 70 - 1.6 * 0.1 = 69.84.
    // Moving first would leave the height at 70 in this frame.
    EXPECT_NEAR(w.s.projectiles[1].position[1], 70 - 0.16f, 1e-4f);
    EXPECT_EQ(w.s.projectiles[2].position[1], 70);
    EXPECT_NEAR(w.s.projectiles[2].position[0], 1, 1e-5f);
    EXPECT_EQ(w.s.knockback_timer, 0);
    EXPECT_NEAR(w.s.swing, 0.65f, 1e-6f);
}

TEST(WorldAnimation, BirdsSingUnderOpenDaySkyOnly) {
    struct Case {
        const char* where;
        float time_of_day;
        bool roof;
        size_t birds;
    };
    for (const Case c : {Case{"open day", 0.5f, false, 1}, Case{"cave", 0.5f, true, 0}, Case{"night", 0.8f, false, 0}}) {
        World w;
        w.s.position = {8.5f, 64, 8.5f};
        w.s.movement_enabled = true;
        w.s.time_of_day = c.time_of_day;
        // The stone sits at y = 76, twelve above the feet. The other cases put no section at all,
        // and space without sections counts as open sky.
        if (c.roof) put_section(w.s.world, {0, 4, 0}, Block::Air).chunk.set(8, 12, 8, Block::Stone);  // over the head
        w.frames(1, 10.0f);  // a long frame makes a call certain
        EXPECT_EQ(w.sounds_of(SoundKind::Bird), c.birds) << c.where;
        if (c.birds == 1) {
            const SoundEvent& bird = w.s.sounds.back();
            const float dx = bird.position[0] - 8.5f, dz = bird.position[2] - 8.5f;
            // Heights are measured from the eye, 1.62 above the feet at 64.
            const float d = std::sqrt(dx * dx + dz * dz), h = bird.position[1] - 65.62f;
            EXPECT_TRUE(d >= 8 && d <= 22) << d;
            EXPECT_TRUE(h >= 4 && h <= 12) << h;
        }
    }
}

}  // namespace
}  // namespace quervel
