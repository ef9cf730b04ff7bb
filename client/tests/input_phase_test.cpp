/*
 * Feeds hand-made frames to the input step and checks what it does to the session: the clocks, the
 * death screen's button and keys, and which part of the game gets the keys of a frame. Chat, death
 * screen and open panel each hold the play keys back, and a chat or panel closed in a frame lets
 * them run in that same frame. Results are read from the session's fields and from the messages
 * collected on the link.
 */
#include "client/game/input/input_phase.h"

#include <gtest/gtest.h>

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::pressed;
using testing::sent_messages;
using testing::typed;

TEST(InputPhase, ClocksWrapTheDayAndCountFrames) {
    LinkedSession link;
    GameSession& s = link.session;
    s.time_of_day = 0.9999f;
    FrameInput in;
    in.mouse_position = {12, 34};
    advance_clocks(s, in, 0.5f);
    // A day lasts 1200 s: 0.9999 + 0.5 / 1200 = 1.0003167, which wraps to 0.0003167.
    EXPECT_NEAR(s.time_of_day, 0.0003167f, 1e-6);
    EXPECT_EQ(s.mouse, (std::array<float, 2>{12, 34}));
    EXPECT_EQ(s.fps, 0u);
    advance_clocks(s, in, 0.3f);
    advance_clocks(s, in, 0.25f);  // the window reaches 1.05 s with this third frame
    EXPECT_EQ(s.fps, 3u);
    EXPECT_EQ(s.frame_count, 0u);
    // The window restarts at zero rather than keeping the 0.05 s beyond the second.
    EXPECT_EQ(s.fps_window, 0.0f);
}

TEST(InputPhase, RespawnByTheButtonEnterOrSpace) {
    struct Case {
        const char* name;
        FrameInput input;
        bool asks;
    };
    auto click = [](float x, float y) {
        FrameInput in;
        in.left_clicked = true;
        in.mouse_position = {x, y};
        return in;
    };
    FrameInput right = click(150, 120);
    right.left_clicked = false;
    right.right_clicked = true;
    // The button spans 100 to 300 across and 100 to 140 down with its edges included, so (300,
    // 140) counts and 300.5 does not.
    const Case cases[] = {
        {"top-left corner", click(100, 100), true},   {"bottom-right corner", click(300, 140), true},
        {"just outside", click(300.5f, 120), false},  {"right button", right, false},
        {"Enter", pressed({key::Enter}), true},       {"Space", pressed({key::Space}), true},
        {"pointer over it, no click", [] { FrameInput in; in.mouse_position = {150, 120}; return in; }(), false},
    };
    for (const Case& c : cases) {
        LinkedSession link;
        GameSession& s = link.session;
        s.death_text = "Ana est morte";
        s.respawn_button = {100, 100, 200, 40};
        // The same input is given twice: asking once does not stop a second request. sent_messages
        // hands over only what is new, hence 1 per frame, while the sounds pile up to 2.
        for (int frame = 0; frame < 2; ++frame) {
            respawn_input(s, c.input);
            const auto sent = sent_messages(link);
            EXPECT_EQ(sent.size(), c.asks ? 1u : 0u) << c.name;
            if (!sent.empty()) {
                EXPECT_TRUE(std::holds_alternative<client_msg::Respawn>(sent[0]));
            }
        }
        EXPECT_EQ(s.sounds.size(), c.asks ? 2u : 0u) << c.name;
    }
}

TEST(InputPhase, OnlyOneBranchReadsTheKeys) {
    // The chat takes the letters: no panel opens.
    LinkedSession chat;
    chat.session.chat_line = "";
    input_phase(chat.session, typed("b"), 0.016f, true);
    EXPECT_EQ(chat.session.chat_line, "b");
    EXPECT_FALSE(chat.session.panel_open);

    // The death screen too, and Enter there asks to respawn rather than opening the chat.
    LinkedSession dead;
    dead.session.death_text = "mort";
    input_phase(dead.session, typed("b", {key::Enter}), 0.016f, true);
    EXPECT_FALSE(dead.session.panel_open || dead.session.chat_line);
    // A single message means Enter was used once, for the respawn alone.
    EXPECT_EQ(sent_messages(dead).size(), 1u);

    // The play keys follow once the chat has closed in the same frame, and not while it stays open.
    LinkedSession keys;
    keys.session.chat_line = "salut";
    input_phase(keys.session, pressed({key::Digit4}), 0.016f, true);
    EXPECT_EQ(keys.session.hotbar_slot, 0);
    // Enter is handled first and closes the chat, so the digit beside it reaches the hotbar.
    // Digits count from 1 and slots from 0, so 4 selects slot 3.
    input_phase(keys.session, pressed({key::Enter, key::Digit4}), 0.016f, true);
    EXPECT_EQ(keys.session.hotbar_slot, 3);
    EXPECT_FALSE(keys.session.chat_line);

    // Nor with a panel open; closing it lets them run.
    LinkedSession panel;
    panel.session.panel_open = true;
    input_phase(panel.session, pressed({key::Digit2}), 0.016f, true);
    EXPECT_EQ(panel.session.hotbar_slot, 0);
    input_phase(panel.session, pressed({key::Escape, key::Digit2}), 0.016f, true);
    EXPECT_EQ(panel.session.hotbar_slot, 1);
}

}  // namespace
}  // namespace quervel
