// Sound events into voices (gains, pan, variants, the voice limit) and the ambience levels.
#include "client/audio/sound_events.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/tests/game_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::put_section;

// A bank at a low rate is quick to build and has every list.
struct Events {
    Audio audio = silent_audio(1000.0f);
    LinkedSession link;
    // Refers into `link`, so `link` must be declared first, and a copied Events would still point
    // at the original's session.
    GameSession& session = link.session;
    Events() { session.position = {0.5f, 64.0f, 0.5f}; }
    // Must follow the position set in the constructor: the same x and z, with kEyeHeight added to
    // the feet at 64.
    Vec3f eye() const { return {0.5f, 64.0f + kEyeHeight, 0.5f}; }
    std::vector<Voice>& voices() { return audio.mixer->mixer.voices; }
};

TEST(SoundEvents, DistanceGainsAndPan) {
    struct Case {
        Vec3f offset;  // from the eye
        float yaw;
        bool played;
        float left, right;  // divided by the kind's volume
    };
    // Expected gains before the kind's volume. A centred sound gets cos(45°) on both sides, about
    // 0.707 * 1.3 = 0.919.
    const float centred = std::cos(kPi / 4) * 1.3f;
    // At 10 blocks the fade is 0.75 / 3 = 0.25, so a sound wholly on one side gets 0.25 * 1.3 =
    // 0.325.
    const float at_10 = (1 - 10 / 40.0f) / (1 + 10 / 5.0f) * 1.3f;
    const Case cases[] = {
        {{0, 0, 0}, 0, true, centred, centred},
        {{0, 0, -40}, 0, true, 0, 0},  // exactly 40 blocks: played, silent
        {{0, 0, -40.01f}, 0, false, 0, 0},
        {{10, 0, 0}, 0, true, 0, at_10},  // looking towards -z, +x is the right
        {{-10, 0, 0}, 0, true, at_10, 0},
        {{0, 0, -10}, 0, true, at_10 * std::cos(kPi / 4), at_10 * std::sin(kPi / 4)},
        {{0, 10, 0}, 0, true, at_10 * std::cos(kPi / 4), at_10 * std::sin(kPi / 4)},
        {{0, 0, -10}, kPi / 2, true, 0, at_10},  // at this yaw the right is -z
        {{NAN, 0, 0}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        Events e;
        // Offsets count from the eye, not the feet; otherwise the exact 40 block case would be off
        // by the eye height.
        const Vec3f at{e.eye()[0] + c.offset[0], e.eye()[1] + c.offset[1], e.eye()[2] + c.offset[2]};
        e.session.yaw = c.yaw;
        e.session.sounds.push_back(sound_at(SoundKind::Knock, at));
        play_sound_events(e.audio, e.session);
        // The queue is emptied even when the event is out of range or has a NaN position, so
        // nothing is retried on a later call.
        EXPECT_TRUE(e.session.sounds.empty());
        // Has to be an ASSERT, since the lines below read voice 0.
        ASSERT_EQ(e.voices().size(), c.played ? 1u : 0u) << c.offset[0] << " " << c.offset[2];
        if (!c.played) continue;
        // 0.5 is Knock's volume, which the table leaves out. At 10 blocks to the left this expects
        // 0.325 * 0.5 = 0.1625.
        EXPECT_NEAR(e.voices()[0].gain_left, c.left * 0.5f, 1e-5f) << c.offset[0] << " " << c.offset[2];
        EXPECT_NEAR(e.voices()[0].gain_right, c.right * 0.5f, 1e-5f) << c.offset[0] << " " << c.offset[2];
        EXPECT_EQ(e.voices()[0].clip, e.audio.bank.knock);
    }
}

TEST(SoundEvents, PlainEventsIgnoreTheirPosition) {
    Events e;
    SoundEvent far = plain_sound(SoundKind::Crunch);
    // If the position were used, the NaN would drop the event, as in the positioned cases above.
    far.position = {1e9f, NAN, -1e9f};
    e.session.sounds = {far};
    play_sound_events(e.audio, e.session);
    ASSERT_EQ(e.voices().size(), 1u);
    // Compared exactly: the volume reaches both sides with no distance fade and no cos(45°) pan
    // factor.
    EXPECT_EQ(e.voices()[0].gain_left, 0.4f);
    EXPECT_EQ(e.voices()[0].gain_right, 0.4f);
    // The playback step is random within 6% of 1, with the upper bound excluded.
    EXPECT_GE(e.voices()[0].step, 0.94f);
    EXPECT_LT(e.voices()[0].step, 1.06f);
}

TEST(SoundEvents, DrawsPerKindAndPicksFromTheRightList) {
    struct Case {
        SoundEvent event;
        // One draw for kinds with a single clip, two for those that also pick a variant from a
        // list.
        int draws;  // 0: not played
    };
    const Case cases[] = {
        {plain_sound(SoundKind::Click), 1},
        {plain_sound(SoundKind::Thunder), 1},
        {plain_sound(SoundKind::Footstep, 8), 2},
        {plain_sound(SoundKind::Break, 4), 2},
        {plain_sound(SoundKind::Swim), 2},
        {plain_sound(SoundKind::Bird, 200), 2},  // a whole-list kind: its sub is unused
        {plain_sound(SoundKind::CreatureHurt, 25), 2},
        {plain_sound(SoundKind::Dig, 9), 0},  // no material class 9
        {plain_sound(SoundKind::CreatureCall, 26), 0},
        {plain_sound(static_cast<SoundKind>(19)), 0},
    };
    for (const Case& c : cases) {
        Events e;
        uint64_t expected = e.audio.rng;
        // Steps a copy of the generator by hand. A refused event must leave the state untouched,
        // and a played one must advance it by exactly its draws.
        for (int i = 0; i < c.draws; ++i) expected = xorshift64(expected);
        EXPECT_EQ(play_sound_event(e.audio, c.event, e.eye(), 0), c.draws > 0) << int(c.event.kind);
        EXPECT_EQ(e.audio.rng, expected) << int(c.event.kind);
    }

    // Every variant comes from the sub's own list, at the kind's pitch.
    Events e;
    // The generator state carries over between rounds, so repeated plays can reach different
    // variants of the list.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(play_sound_event(e.audio, plain_sound(SoundKind::CreatureHurt, 4), e.eye(), 0));
        const Voice& v = e.voices().back();
        // Hurt sounds have no list of their own here: they use the creature's calls, played 1.3
        // times faster.
        const auto& list = e.audio.bank.creature_calls[4];
        EXPECT_NE(std::find(list.begin(), list.end(), v.clip), list.end());
        EXPECT_GE(v.step, 1.3f * 0.94f);
        EXPECT_LT(v.step, 1.3f * 1.06f);
        // Ends the life of `v`, which refers into this vector, so it has to stay last in the loop.
        e.voices().clear();
    }
}

TEST(SoundEvents, FiftyEventsPlayFortyEight) {
    Events e;
    // Two more than the voice limit. The surplus is dropped, not kept in the queue for the next
    // call.
    e.session.sounds.assign(50, plain_sound(SoundKind::Pop));
    play_sound_events(e.audio, e.session);
    EXPECT_EQ(e.voices().size(), 48u);
    EXPECT_TRUE(e.session.sounds.empty());
}

// The player stands in a column of sections of `fill`, with one block above the eye changed.
struct AmbienceCase {
    const char* what;
    // The eye is kEyeHeight above this, so the cases written as 40 - kEyeHeight put the eye at
    // exactly 40.
    float feet_y;
    bool paused = false, moving = true;
    Block eye_block = Block::Air, roof = Block::Air;
    float rain = 0;
    float wind, rain_target;
};

TEST(SoundEvents, AmbienceLevels) {
    // Under open sky the wind is 0.12 at 40 and rises by 0.3 over 60 blocks, then stays at 0.42:
    // at 70 it is 0.12 + 0.15 = 0.27. An opaque roof cuts rain of 0.5 from 0.16 to 0.04, while
    // leaves and glass leave it whole.
    const AmbienceCase cases[] = {
        {"open sky at 40", 40 - kEyeHeight, false, true, Block::Air, Block::Air, 0, 0.12f, 0},
        {"open sky at 70", 70 - kEyeHeight, false, true, Block::Air, Block::Air, 0, 0.27f, 0},
        {"open sky at 100", 100 - kEyeHeight, false, true, Block::Air, Block::Air, 0, 0.42f, 0},
        {"open sky at 130", 130 - kEyeHeight, false, true, Block::Air, Block::Air, 0, 0.42f, 0},
        {"under stone", 64, false, true, Block::Air, Block::Stone, 0.5f, 0.03f, 0.04f},
        {"under leaves", 64, false, true, Block::Air, Block::OakLeaves, 0.5f, 0.12f + 0.3f * (65.62f - 40) / 60,
         0.16f},
        {"under glass", 64, false, true, Block::Air, Block::Glass, 0.5f, 0.12f + 0.3f * (65.62f - 40) / 60, 0.16f},
        {"in water", 64, false, true, Block::Water, Block::Air, 0, 0.03f, 0},
        {"light drizzle", 64, false, true, Block::Air, Block::Air, 0.019f, 0.12f + 0.3f * (65.62f - 40) / 60, 0},
        {"paused in rain", 64, true, true, Block::Air, Block::Air, 1.0f, 0, 0},
        {"not moving yet", 64, false, false, Block::Air, Block::Stone, 1.0f, 0, 0},
    };
    for (const AmbienceCase& c : cases) {
        Events e;
        e.session.position = {0.5f, c.feet_y, 0.5f};
        e.session.movement_enabled = c.moving;
        e.session.rain = c.rain;
        for (int32_t y = 0; y < 10; ++y) put_section(e.session.world, {0, y, 0}, Block::Air);
        const BlockPos eye = block_of({0.5f, c.feet_y + kEyeHeight, 0.5f});
        set_block(e.session.world, eye, c.eye_block);
        // 30 above the eye is inside the 47 blocks that has_roof searches.
        set_block(e.session.world, {eye.x, eye.y + 30, eye.z}, c.roof);
        // Starts from a value no case expects, so a target of 0 proves that update_ambience wrote
        // it.
        e.audio.mixer->mixer.rain_target = 0.9f;
        update_ambience(e.audio, e.session, c.paused);
        EXPECT_NEAR(e.audio.mixer->mixer.wind_target, c.wind, 1e-5f) << c.what;
        EXPECT_NEAR(e.audio.mixer->mixer.rain_target, c.rain_target, 1e-5f) << c.what;
    }
}

TEST(SoundEvents, RoofIsOpaqueCubesWithin47Blocks) {
    LinkedSession link;
    ClientWorld& world = link.session.world;
    for (int32_t y = 0; y < 8; ++y) put_section(world, {0, y, 0}, Block::Air);
    EXPECT_FALSE(has_roof(world, {3, 10, 3}));
    // 47 above the eye cell at 10, the farthest distance that still counts.
    set_block(world, {3, 57, 3}, Block::Stone);
    EXPECT_TRUE(has_roof(world, {3, 10, 3}));
    EXPECT_FALSE(has_roof(world, {3, 9, 3}));   // 48 above
    EXPECT_FALSE(has_roof(world, {3, 57, 3}));  // the eye cell itself does not count
    EXPECT_FALSE(has_roof(world, {50, 10, 3}));  // a section not here yet is open sky
}

}  // namespace
}  // namespace quervel
