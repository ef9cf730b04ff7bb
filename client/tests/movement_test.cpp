#include "client/game/play/movement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/game/game_session.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::Field;
using testing::holding;
using testing::sent_messages;

constexpr float kStep = 1.0f / 120.0f;

// Frames of `dt` with the keys held; returns the sounds of one kind raised meanwhile.
size_t run(Field& f, const FrameInput& in, int frames, float dt = kStep, SoundKind counted = SoundKind::Land) {
    size_t n = 0;
    for (int i = 0; i < frames; ++i) {
        move_player(f.s, in, dt, true);
        for (const SoundEvent& e : f.s.sounds) n += e.kind == counted;
        f.s.sounds.clear();
    }
    return n;
}

TEST(Movement, TheSharedRulesAtOneHundredTwentiethOfASecond) {
    Field f;
    // Walking from rest on the ground closes 1 - e^(-14/120) of the gap.
    run(f, holding({key::W}), 1);
    EXPECT_FLOAT_EQ(-f.s.velocity[2], 4.4f * 0.11011821f);
    // In the air 1 - e^(-2.5/120), and gravity takes 28/120 a step.
    f.s.position = {8.5f, 80.0f, 8.5f};
    f.s.velocity = {};
    f.s.on_ground = false;
    run(f, holding({key::W}), 1);
    EXPECT_FLOAT_EQ(-f.s.velocity[2], 4.4f * 0.020617843f);
    EXPECT_FLOAT_EQ(f.s.velocity[1], -0.23333335f);
    // Flying closes 1 - e^(-12/120) on every axis.
    f.s.velocity = {};
    f.s.flying = true;
    run(f, holding({key::W, key::Space}), 1);
    EXPECT_FLOAT_EQ(-f.s.velocity[2], 11.0f * 0.09516257f);
    EXPECT_FLOAT_EQ(f.s.velocity[1], 11.0f * 0.8f * 0.09516257f);
    // Water sinks by 7/120 and damps by 0.975 a step.
    Field pool;
    for (int32_t y = 64; y < 70; ++y) pool.put(8, y, 8, Block::Water);
    pool.s.position = {8.5f, 66.0f, 8.5f};
    pool.s.on_ground = false;
    pool.s.velocity = {0, -1, 0};
    run(pool, {}, 1);
    EXPECT_TRUE(pool.s.in_water);
    EXPECT_FLOAT_EQ(pool.s.velocity[1], (-1.0f - 0.058333337f) * 0.975f);
}

TEST(Movement, KeysTurnIntoTheWishDirection) {
    struct Case {
        const char* name;
        FrameInput in;
        float yaw;
        float vx_sign, vz_sign;
    };
    const Case cases[] = {
        {"W at yaw 0 goes -z", holding({key::W}), 0, 0, -1},
        {"D goes +x", holding({key::D}), 0, 1, 0},
        {"arrows too", holding({key::ArrowDown}), 0, 0, 1},
        {"W at a quarter turn goes -x", holding({key::W}), 1.5707964f, -1, 0},
        {"W and S cancel", holding({key::W, key::S}), 0, 0, 0},
    };
    for (const Case& c : cases) {
        Field f;
        f.s.yaw = c.yaw;
        run(f, c.in, 12);
        auto sign = [](float v) { return std::fabs(v) < 1e-4f ? 0.0f : std::copysign(1.0f, v); };
        EXPECT_EQ(sign(f.s.velocity[0]), c.vx_sign) << c.name;
        EXPECT_EQ(sign(f.s.velocity[2]), c.vz_sign) << c.name;
    }
    // Diagonal speed equals the straight one.
    Field straight, diagonal;
    run(straight, holding({key::W}), 60);
    run(diagonal, holding({key::W, key::D}), 60);
    EXPECT_NEAR(std::hypot(diagonal.s.velocity[0], diagonal.s.velocity[2]), -straight.s.velocity[2], 1e-4);
    // No keys move the player while the chat or a panel is open, or without the input.
    Field chatting;
    chatting.s.chat_line = "";
    run(chatting, holding({key::W}), 12);
    EXPECT_EQ(chatting.s.velocity[2], 0.0f);
    Field away;
    for (int i = 0; i < 12; ++i) move_player(away.s, holding({key::W}), kStep, false);
    EXPECT_EQ(away.s.velocity[2], 0.0f);
}

TEST(Movement, KeyAxis) {
    const FrameInput in = holding({key::W, key::ArrowLeft});
    EXPECT_EQ(key_axis(true, in, key::W, key::S, key::ArrowUp, key::ArrowDown), 1.0f);
    EXPECT_EQ(key_axis(true, in, key::D, key::A, key::ArrowRight, key::ArrowLeft), -1.0f);
    EXPECT_EQ(key_axis(false, in, key::W, key::S, key::ArrowUp, key::ArrowDown), 0.0f);
    EXPECT_EQ(key_axis(true, holding({key::W, key::ArrowDown}), key::W, key::S, key::ArrowUp, key::ArrowDown), 0.0f);
}

TEST(Movement, StandingJumpingAndLanding) {
    Field f;
    f.s.on_ground = false;
    run(f, {}, 1);
    EXPECT_TRUE(f.s.on_ground);  // pressed into the floor, which held
    EXPECT_EQ(f.s.velocity[1], 0.0f);
    EXPECT_EQ(f.s.position[1], 64.0f);

    run(f, holding({key::Space}), 1);
    float peak = 0;
    int frames = 1;
    while (!f.s.on_ground && frames < 200) {
        run(f, {}, 1);
        peak = std::max(peak, f.s.position[1] - 64.0f);
        ++frames;
    }
    EXPECT_NEAR(peak, 1.36f, 0.02f);
    EXPECT_NEAR(frames * kStep, 0.62f, 0.02f);
    EXPECT_NEAR(f.s.position[1], 64.0f, 0.01f);  // within one backoff step of the floor
    // A tap over before the frame came: pressed, no longer held, a jump all the same.
    run(f, {}, 1);
    FrameInput tap;
    tap.keys_pressed = {key::Space};
    run(f, tap, 1);
    EXPECT_GT(f.s.velocity[1], 0.0f);

    // Enough to climb onto a block one higher.
    Field step;
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t z = 0; z < 8; ++z) step.put(x, 64, z, Block::Stone);
    run(step, holding({key::W, key::Space}), 60);
    run(step, holding({key::W}), 120);
    EXPECT_NEAR(step.s.position[1], 65.0f, 0.01f);
    EXPECT_LT(step.s.position[2], 7.9f);
}

TEST(Movement, SneakingStopsAtAnEdge) {
    // A platform up to z = 8 (its edge at z = 8), the field a block lower.
    for (bool sneaking : {true, false}) {
        Field f;
        for (int32_t x = 0; x < 16; ++x)
            for (int32_t z = 8; z < 16; ++z) f.put(x, 64, z, Block::Stone);
        f.s.position = {8.5f, 65.0f, 9.5f};
        FrameInput in = holding({key::W});
        if (sneaking) in.keys_held.set(key::ShiftLeft);
        run(f, in, 600);
        if (sneaking) {
            EXPECT_NEAR(f.s.position[1], 65.0f, 0.01f);
            EXPECT_LT(f.s.position[2], 8.0f);
            EXPECT_GE(f.s.position[2], 8.0f - 0.3f);  // the box still overlaps the block below
        } else {
            EXPECT_NEAR(f.s.position[1], 64.0f, 0.01f);
            EXPECT_LT(f.s.position[2], 5.0f);
        }
    }
}

TEST(Movement, FlyingDownLandsAndStops) {
    Field f;
    f.s.flying = true;
    f.s.on_ground = false;
    f.s.position = {8.5f, 70.0f, 8.5f};
    run(f, holding({key::ShiftLeft}), 240);
    EXPECT_FALSE(f.s.flying);
    EXPECT_TRUE(f.s.on_ground);
    EXPECT_NEAR(f.s.position[1], 64.0f, 0.01f);
}

TEST(Movement, LandingAndFootstepSounds) {
    struct Case {
        float height;
        size_t landings;
    };
    for (const Case& c : {Case{3, 1}, Case{1, 0}}) {
        Field f;
        f.s.position[1] = 64.0f + c.height;
        f.s.on_ground = false;
        f.s.peak_y = f.s.position[1];
        std::vector<SoundEvent> landings;
        for (int i = 0; i < 120; ++i) {
            move_player(f.s, {}, 1.0f / 60, true);
            for (const SoundEvent& e : f.s.sounds)
                if (e.kind == SoundKind::Land) landings.push_back(e);
            f.s.sounds.clear();
        }
        ASSERT_EQ(landings.size(), c.landings) << c.height;
        if (c.landings) {
            EXPECT_EQ(landings[0], plain_sound(SoundKind::Land, 3));  // stone
        }
    }
    // Four blocks on grass: a footstep each 1.85.
    Field grass(Block::Grass);
    FrameInput in = holding({key::W});
    std::vector<SoundEvent> steps;
    while (grass.s.position[2] > 8.5f - 4.0f) {
        move_player(grass.s, in, 1.0f / 60, true);
        for (const SoundEvent& e : grass.s.sounds)
            if (e.kind == SoundKind::Footstep) steps.push_back(e);
        grass.s.sounds.clear();
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], plain_sound(SoundKind::Footstep, 0));  // grass sounds as a plant
}

TEST(Movement, SwimmingUpAndItsSounds) {
    Field f;
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t z = 0; z < 16; ++z)
            for (int32_t y = 50; y < 64; ++y) f.put(x, y, z, Block::Water);
    f.s.position = {8.5f, 66.0f, 8.5f};
    f.s.on_ground = false;
    f.s.velocity = {0, -6, 0};
    size_t splashes = run(f, {}, 30, 1.0f / 60, SoundKind::Splash);
    EXPECT_EQ(splashes, 1u);
    EXPECT_TRUE(f.s.in_water);
    // Holding Space swims up at 3.5 at least; moving sounds a stroke every 0.85 s.
    run(f, holding({key::Space}), 2, 1.0f / 60);
    EXPECT_GE(f.s.velocity[1], 3.5f);
    f.s.position = {8.5f, 56.0f, 8.5f};
    f.s.swim_timer = 0;
    const size_t strokes = run(f, holding({key::W}), 60, 1.0f / 60, SoundKind::Swim);
    EXPECT_EQ(strokes, 1u);
}

TEST(Movement, FrozenUntilTheSectionsArrive) {
    Field f;
    f.s.world.sections.erase({0, 3, 0});
    f.s.on_ground = false;
    f.s.position[1] = 66.0f;
    f.s.velocity = {1, 2, 3};
    run(f, holding({key::W}), 1, 0.1f);
    EXPECT_EQ(f.s.position, (Vec3f{8.5f, 66.0f, 8.5f}));
    EXPECT_EQ(f.s.velocity, (Vec3f{1, 2, 3}));
    EXPECT_LT(f.s.step_accumulator, kStep);  // the steps are used up, not saved

    // Before the welcome nothing runs at all.
    Field early;
    early.s.welcomed = false;
    early.s.last_move_sent = Instant{};
    EXPECT_FALSE(move_player(early.s, {}, 0.1f, true));
    EXPECT_TRUE(sent_messages(early.link).empty());
}

TEST(Movement, AFrameRunsAtMostAQuarterSecondOfSteps) {
    Field f;
    f.s.position[1] = 100.0f;
    f.s.on_ground = false;
    auto steps_so_far = [&] { return std::lround(-f.s.velocity[1] / 0.23333335f); };
    move_player(f.s, {}, 5.0f, true);
    // A quarter second: 29 whole steps in single precision, the rest kept for the next frame.
    EXPECT_EQ(steps_so_far(), 29);
    EXPECT_GT(f.s.step_accumulator, 0.008f);
    move_player(f.s, {}, std::nanf(""), true);  // a frame time that is no number adds nothing
    EXPECT_EQ(steps_so_far(), 29);
    move_player(f.s, {}, 1.0f / 60, true);
    EXPECT_EQ(steps_so_far(), 31);
}

TEST(Movement, SpeedsStayWithinTheirBound) {
    Field f;
    f.s.position[1] = 100.0f;
    f.s.on_ground = false;
    f.s.velocity = {1e30f, 0, -1e30f};
    run(f, {}, 1);
    EXPECT_LE(std::fabs(f.s.position[0] - 8.5f), 100.0f / 120 + 1e-3);
    EXPECT_LE(std::fabs(f.s.velocity[0]), 100.0f);
    EXPECT_LE(std::fabs(f.s.velocity[2]), 100.0f);
}

TEST(Movement, TheVoidReturnsToTheSpawnPoint) {
    Field f;
    f.s.spawn_point = {1.5f, 70.0f, 2.5f};
    f.s.position = {8.5f, -79.0f, 8.5f};
    f.s.velocity = {0, -50, 0};
    f.s.flying = true;
    f.s.height = 1.5f;
    move_player(f.s, {}, 1.0f / 30, true);
    EXPECT_EQ(f.s.position, f.s.spawn_point);
    EXPECT_EQ(f.s.velocity, (Vec3f{0, 0, 0}));
    EXPECT_FALSE(f.s.flying || f.s.on_ground);
    EXPECT_EQ(f.s.height, 1.8f);
}

TEST(Movement, MoveAtMostEveryFiftyMilliseconds) {
    Field f;
    f.s.last_move_sent = Instant{};
    f.s.yaw = 0.5f;
    for (int i = 0; i < 5; ++i) move_player(f.s, {}, 0.001f, true);
    const auto sent = sent_messages(f.link);
    ASSERT_EQ(sent.size(), 1u);  // standing still, it is sent all the same, then not within 0.05 s
    EXPECT_EQ(sent[0], (ClientMessage{client_msg::Move{8.5f, 64.0f, 8.5f, 0.5f, 0.0f, false}}));
    f.s.last_move_sent = Clock::now() - std::chrono::milliseconds(51);
    move_player(f.s, {}, 0.001f, true);
    move_player(f.s, {}, 0.001f, true);
    EXPECT_EQ(sent_messages(f.link).size(), 1u);
}

TEST(Movement, PlayerBoxAgainstTheClientsCopy) {
    Field f;
    EXPECT_TRUE(player_box_blocked(f.s.world, {8.5f, 63.5f, 8.5f}));
    EXPECT_FALSE(player_box_blocked(f.s.world, {8.5f, 64.0f, 8.5f}));
    f.put(9, 65, 8, Block::Stone);
    EXPECT_TRUE(player_box_blocked(f.s.world, {8.75f, 64.0f, 8.5f}));
    EXPECT_FALSE(player_box_blocked(f.s.world, {8.7f, 64.0f, 8.5f}));  // touching is not overlapping
    f.put(9, 65, 8, static_cast<Block>(200));                          // a stray byte is air
    EXPECT_FALSE(player_box_blocked(f.s.world, {8.75f, 64.0f, 8.5f}));
    f.s.world.sections.erase({0, 3, 0});
    EXPECT_FALSE(player_box_blocked(f.s.world, {8.5f, 63.5f, 8.5f}));  // a missing section is empty
    EXPECT_FALSE(player_box_blocked(ClientWorld{}, {8.5f, 63.5f, 8.5f}));
    // A box at the end of the cells still ends.
    EXPECT_FALSE(player_box_blocked(f.s.world, {3e9f, 64.0f, -3e9f}));
}

}  // namespace
}  // namespace quervel
