// Look, hotbar, toggles, Q and the flying toggle.
#include "client/game/input/play_keys.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/input/inventory_clicks.h"
#include "client/platform/keys.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

constexpr uint8_t kStackThrow = 64;

void look(GameSession& s, const FrameInput& input) {
    const float dx = static_cast<float>(input.mouse_motion[0]), dy = static_cast<float>(input.mouse_motion[1]);
    const float yaw = s.yaw - dx * s.mouse_sensitivity;
    if (std::isfinite(yaw)) s.yaw = yaw;
    s.pitch = clamp_pitch(s.pitch - dy * s.mouse_sensitivity, s.pitch);
}

void choose_hotbar_slot(GameSession& s, const FrameInput& input) {
    int digit = 0;
    for (uint8_t code : input.keys_pressed)
        if (auto d = hotbar_digit(code)) digit = std::max(digit, *d);
    if (digit > 0) s.hotbar_slot = static_cast<uint8_t>(digit - 1);
    if (input.wheel != 0.0f) {
        // A wheel turned up goes left; a true modulo, so 0 wraps to 8.
        const int32_t step = input.wheel > 0.0f ? 1 : -1;
        s.hotbar_slot = static_cast<uint8_t>(floor_mod(int32_t{s.hotbar_slot} - step, kHotbarSlots));
    }
}

// `now` is when the press happened: at a few frames a second two quick taps can fall in two
// frames further apart than the window.
void toggle_flying_on_double_space(GameSession& s, Instant now) {
    const auto window = std::chrono::duration<float>(kDoubleTapSeconds);
    if (s.last_space_press && now - *s.last_space_press < window) {
        s.flying = !s.flying;
        s.last_space_press.reset();
    } else {
        s.last_space_press = now;
    }
}

}  // namespace

float clamp_pitch(float pitch, float previous) {
    if (std::isnan(pitch)) return previous;
    return std::clamp(pitch, -kPitchLimit, kPitchLimit);
}

void play_keys(GameSession& session, const FrameInput& input, bool input_active) {
    if (session.chat_line || !input_active || session.panel_open) return;
    look(session, input);
    choose_hotbar_slot(session, input);
    if (key_pressed(input, key::F3)) session.show_debug = !session.show_debug;
    if (key_pressed(input, key::F1)) session.hide_hud = !session.hide_hud;
    if (key_pressed(input, key::Q)) {
        const bool whole = key_held(input, key::ControlLeft) || key_held(input, key::ControlRight) ||
                           key_held(input, key::SuperLeft);
        drop_from_slot(session, session.hotbar_slot, whole ? kStackThrow : 1);
    }
    // Each press counts: below a few frames a second both taps of a double Space fall in one frame.
    if (session.mode == GameMode::Creative)
        for (size_t i = 0; i < input.keys_pressed.size(); ++i) {
            if (input.keys_pressed[i] != key::Space) continue;
            const bool known = i < input.keys_pressed_at.size() && input.keys_pressed_at[i] != Instant{};
            toggle_flying_on_double_space(session, known ? input.keys_pressed_at[i] : Clock::now());
        }
}

}  // namespace quervel
