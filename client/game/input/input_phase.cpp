// The order of the input phase, and the two small steps that have no module of their own.
#include "client/game/input/input_phase.h"

#include <cmath>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/input/chat_line.h"
#include "client/game/input/panel_keys.h"
#include "client/game/input/play_keys.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

// Advances the clocks, then gives the frame's input to one reader: the chat line first, then the
// death screen, otherwise the panels. The play keys follow in each case. The time of day is a
// fraction of a day, so 12 seconds at this length add 0.01.
constexpr float kDaySeconds = 1200.0f;

}  // namespace

void advance_clocks(GameSession& session, const FrameInput& input, float dt) {
    session.mouse = input.mouse_position;
    const float t = session.time_of_day + dt / kDaySeconds;
    // Subtracting the floor wraps past midnight: 1.25 becomes 0.25.
    session.time_of_day = t - std::floor(t);
    ++session.frame_count;
    session.fps_window += dt;
    if (session.fps_window >= 1.0f) {
        // The excess over a second is dropped, so 60 frames in 1.01 s read as 60.
        session.fps = session.frame_count;
        session.frame_count = 0;
        session.fps_window = 0;
    }
}

void respawn_input(GameSession& session, const FrameInput& input) {
    const auto [x, y, w, h] = session.respawn_button;
    const float mx = input.mouse_position[0], my = input.mouse_position[1];
    const bool on_button = input.left_clicked && x <= mx && mx <= x + w && y <= my && my <= y + h;
    if (!on_button && !key_pressed(input, key::Enter) && !key_pressed(input, key::Space)) return;
    session.outgoing.send(client_msg::Respawn{});
    session.sounds.push_back(plain_sound(SoundKind::Click));
}

void input_phase(GameSession& session, const FrameInput& input, float dt, bool input_active) {
    advance_clocks(session, input, dt);
    // With the chat tested first, an Enter that sends a line on the death screen does not also ask
    // for a respawn.
    if (session.chat_line)
        edit_chat_line(session, input);
    else if (session.death_text)
        respawn_input(session, input);
    else
        panel_keys(session, input, input_active);
    // This tests the chat and panel state itself, after the branch above may have changed it.
    play_keys(session, input, input_active);
}

}  // namespace quervel
