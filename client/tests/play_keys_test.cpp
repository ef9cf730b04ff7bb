/*
 * Feeds hand-made frames to play_keys and checks what it leaves in the session: view angles,
 * hotbar slot, display toggles, inventory, flying and the messages queued for the server. The flag
 * passed beside the input tells play_keys whether the game has the keys at all. Calls made on one
 * session build on the state the earlier ones left, so their order inside a test matters; cases
 * that must not affect each other get a LinkedSession of their own.
 */
#include "client/game/input/play_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/game/game_session.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::pressed;
using testing::sent_messages;

FrameInput motion(double dx, double dy) {
    FrameInput in;
    in.mouse_motion = {dx, dy};
    return in;
}

TEST(PlayKeys, MouseLookTurnsAndClampsThePitch) {
    LinkedSession link;
    GameSession& s = link.session;
    s.pitch = 0;
    // Both axes are negated: 100 to the right turns the yaw by -0.24 and 50 upwards raises the
    // pitch by 0.12, that is 0.0024 radians per unit at the session's initial sensitivity.
    play_keys(s, motion(100, -50), true);
    EXPECT_FLOAT_EQ(s.yaw, -0.24f);
    EXPECT_FLOAT_EQ(s.pitch, 0.12f);
    // Unclamped this would add 240 radians; the limit of 1.55 stays just short of a quarter turn
    // (about 1.571).
    play_keys(s, motion(0, -100000), true);
    EXPECT_EQ(s.pitch, 1.55f);
    play_keys(s, motion(0, 100000), true);
    EXPECT_EQ(s.pitch, -1.55f);
    // A sensitivity that is not a number leaves the view as it was.
    s.mouse_sensitivity = std::numeric_limits<float>::quiet_NaN();
    play_keys(s, motion(3, 3), true);
    EXPECT_FLOAT_EQ(s.yaw, -0.24f);
    EXPECT_EQ(s.pitch, -1.55f);
    EXPECT_EQ(clamp_pitch(std::numeric_limits<float>::infinity(), 0), 1.55f);
}

TEST(PlayKeys, HotbarByDigitsAndWheel) {
    struct Case {
        uint8_t before;
        FrameInput input;
        uint8_t after;
    };
    auto wheel = [](float w) {
        FrameInput in;
        in.wheel = w;
        return in;
    };
    // Slots run from 0 to 8, so Digit9 selects 8. A positive wheel steps towards slot 0 and wraps
    // from there to 8.
    const Case cases[] = {
        {0, pressed({key::Digit9, key::Digit3}), 8},  // the highest digit wins
        {4, pressed({key::Digit1}), 0},
        {4, pressed({key::Digit0}), 4},  // 0 is no hotbar digit
        {0, wheel(1), 8},
        {8, wheel(-1), 0},
        {5, wheel(0.2f), 4},
        {5, wheel(-3), 6},  // one slot a frame, whatever the amount
    };
    for (const Case& c : cases) {
        LinkedSession link;
        link.session.hotbar_slot = c.before;
        play_keys(link.session, c.input, true);
        EXPECT_EQ(link.session.hotbar_slot, c.after) << int(c.before);
    }
}

TEST(PlayKeys, TogglesAndThrowing) {
    LinkedSession link;
    GameSession& s = link.session;
    s.yaw = 0;
    s.pitch = 0;
    play_keys(s, pressed({key::F3, key::F1}), true);
    EXPECT_TRUE(s.show_debug && s.hide_hud);
    play_keys(s, pressed({key::F3}), true);
    EXPECT_FALSE(s.show_debug);

    s.hotbar_slot = 2;
    s.inventory[2] = ItemStack{Block::Dirt, 100};
    play_keys(s, pressed({key::Q}), true);
    EXPECT_EQ(s.inventory[2]->count, 99);
    FrameInput whole = pressed({key::Q});
    whole.keys_held.set(key::ControlRight);
    // With Control held a throw takes up to 64: 99 - 64 leaves 35.
    play_keys(s, whole, true);
    EXPECT_EQ(s.inventory[2]->count, 35);
    // Only 35 are left, so the slot empties, yet the message still carries the 64 asked for.
    play_keys(s, whole, true);
    EXPECT_FALSE(s.inventory[2]);
    play_keys(s, pressed({key::Q}), true);  // nothing left to throw
    EXPECT_EQ(sent_messages(link), (std::vector<ClientMessage>{client_msg::DropItem{2, 1, -0.0f, 0, -1},
                                                               client_msg::DropItem{2, 64, -0.0f, 0, -1},
                                                               client_msg::DropItem{2, 64, -0.0f, 0, -1}}));
    EXPECT_TRUE(s.sounds.empty());
}

TEST(PlayKeys, DoubleSpaceTogglesFlyingInCreativeOnly) {
    LinkedSession link;
    GameSession& s = link.session;
    play_keys(s, pressed({key::Space}), true);
    EXPECT_FALSE(s.last_space_press);  // survival
    s.mode = GameMode::Creative;
    play_keys(s, pressed({key::Space}), true);
    ASSERT_TRUE(s.last_space_press);
    // Completing the pair also clears the remembered press, so a third quick tap cannot toggle
    // again by itself.
    play_keys(s, pressed({key::Space}), true);
    EXPECT_TRUE(s.flying);
    EXPECT_FALSE(s.last_space_press);
    // Too slow: the second press starts a new pair.
    s.last_space_press = Clock::now() - std::chrono::milliseconds(350);
    play_keys(s, pressed({key::Space}), true);
    EXPECT_TRUE(s.flying);
    ASSERT_TRUE(s.last_space_press);
    // Pairs with the late press just above, which was remembered as a first tap.
    play_keys(s, pressed({key::Space}), true);
    EXPECT_FALSE(s.flying);
    // Both taps before one frame: a pair all the same.
    play_keys(s, pressed({key::Space, key::Space}), true);
    EXPECT_TRUE(s.flying);
}

TEST(PlayKeys, OnlyWhenTheGameHasTheKeys) {
    // Three reasons to ignore the input: a chat line is set, a panel is open, or the flag is
    // false.
    for (int why = 0; why < 3; ++why) {
        LinkedSession link;
        GameSession& s = link.session;
        if (why == 0) s.chat_line = "";
        if (why == 1) s.panel_open = true;
        FrameInput in = pressed({key::Digit5, key::F3});
        in.mouse_motion = {10, 10};
        play_keys(s, in, why != 2);
        EXPECT_EQ(s.hotbar_slot, 0) << why;
        EXPECT_EQ(s.yaw, 0.0f) << why;
        EXPECT_FALSE(s.show_debug) << why;
    }
    // Death alone does not block the hotbar digits.
    LinkedSession dead;
    dead.session.death_text = "mort";
    play_keys(dead.session, pressed({key::Digit5}), true);
    EXPECT_EQ(dead.session.hotbar_slot, 4);
}

}  // namespace
}  // namespace quervel
