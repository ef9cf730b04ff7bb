// Window events into the frame's input, the window's life, and the start-up quick start.
#include "client/app/app_events.h"

#include <fmt/core.h>

#include <algorithm>

#include "client/app/sessions.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

// A release clears only the held state. The press stays listed until clear_frame_input, so a key
// tapped between two frames is still seen.
void on_key(App& app, const app_event::Key& e) {
    FrameInput& in = app.input;
    if (!e.pressed) {
        in.keys_held.reset(e.code);
        return;
    }
    // Only Backspace repeats: holding it keeps deleting.
    if (!e.repeat || e.code == key::Backspace) {
        in.keys_pressed.push_back(e.code);
        // Entry i of both lists must describe the same press. With three keys listed and one time,
        // this pads the times to two before the third is added.
        in.keys_pressed_at.resize(in.keys_pressed.size() - 1);  // side by side even after keys added without one
        in.keys_pressed_at.push_back(e.at);
    }
    in.keys_held.set(e.code);
}

// The key releases may go to another window, so every held key is dropped now. Only a grabbed
// cursor leads further: the game is paused and the cursor let go.
void on_focus_lost(App& app) {
    app.input.keys_held.reset();
    if (!app.grabbed) return;
    if (std::holds_alternative<Playing>(app.screen)) app.paused = true;
    if (app.gpu) app.gpu->release_cursor();
    app.grabbed = false;
}

// A press and its release can both arrive before one frame. The release is then only noted, so
// that the frame still sees the button held, and clear_frame_input ends the hold afterwards.
void on_button(App& app, const app_event::MouseButton& e) {
    FrameInput& in = app.input;
    switch (e.button) {
    case app_event::Button::Left:
        if (e.pressed) {
            if (app.grabbed) in.left_grab_clicked = true;
            app.clicked = true;
            in.left_clicked = true;
            // A hold counts only while the cursor is grabbed; a click in a menu or panel starts
            // none.
            in.left_held = app.grabbed;
            // Press, release, press within one frame ends held: the second press cancels the noted
            // release.
            in.left_released = false;
        } else if (in.left_clicked) {
            in.left_released = true;  // the frame clears the hold
        } else {
            // The press belongs to an earlier frame, which has already seen it, so the hold ends
            // at once.
            in.left_held = false;
        }
        break;
    case app_event::Button::Right:
        // As for the left button, but app.clicked is left alone, so menus do not react to right
        // clicks.
        if (e.pressed) {
            if (app.grabbed) in.right_grab_clicked = true;
            in.right_clicked = true;
            in.right_held = app.grabbed;
            in.right_released = false;
        } else if (in.right_clicked) {
            in.right_released = true;  // the frame clears the hold
        } else {
            in.right_held = false;
        }
        break;
    case app_event::Button::Other:
        break;
    }
}

// "--solo": the world played last, or a new "Mon monde" when there is none, stamped as played.
std::expected<WorldEntry, std::string> latest_solo_world() {
    std::vector<WorldEntry> worlds = list_worlds();
    // Takes the front entry, so this relies on list_worlds putting the world played last first.
    if (!worlds.empty()) return played_now(std::move(worlds.front()));
    auto created = create_world("Mon monde", "", false);
    if (!created) return std::unexpected(fmt::format("Monde impossible à créer : {}", created.error()));
    return played_now(std::move(*created));
}

}  // namespace

// The branch is chosen at compile time for each event type; a type without a branch is ignored.
void handle_app_event(App& app, const AppEvent& event) {
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, app_event::Key>) {
                on_key(app, e);
            } else if constexpr (std::is_same_v<E, app_event::Text>) {
                app.input.text_typed += e.text;
            } else if constexpr (std::is_same_v<E, app_event::Resized>) {
                // A minimised window can report a size of 0, so each side is kept at 1 or more.
                if (app.gpu) app.gpu->resize(std::max(e.width, 1u), std::max(e.height, 1u));
            } else if constexpr (std::is_same_v<E, app_event::CloseRequested>) {
                // A solo game is left before the exit is requested, while the app is still whole.
                if (solo_game_running(app)) back_to_title(app, std::nullopt);
                app.exit_requested = true;
            } else if constexpr (std::is_same_v<E, app_event::FocusLost>) {
                on_focus_lost(app);
            } else if constexpr (std::is_same_v<E, app_event::CursorMoved>) {
                app.cursor = {e.x, e.y};
                app.input.mouse_position = {e.x, e.y};
            } else if constexpr (std::is_same_v<E, app_event::Wheel>) {
                // Pixel scrolling is brought to wheel steps, 30 pixels each: 60 pixels add 2.
                // Events add up until the frame clears them.
                app.input.wheel += e.pixels ? e.amount / 30.0f : e.amount;
            } else if constexpr (std::is_same_v<E, app_event::MouseButton>) {
                on_button(app, e);
            } else if constexpr (std::is_same_v<E, app_event::AudioDeviceRemoved>) {
                if (app.audio) audio_device_removed(*app.audio, e.device);
            } else if constexpr (std::is_same_v<E, app_event::MouseMotion>) {
                // Motion turns the view only while the cursor is grabbed; otherwise it is dropped,
                // not saved for later.
                if (app.grabbed) {
                    app.input.mouse_motion[0] += e.dx;
                    app.input.mouse_motion[1] += e.dy;
                }
            }
            // FocusGained: nothing.
        },
        event);
}

void start_up(App& app, std::unique_ptr<GpuState> gpu) {
    if (app.gpu) return;  // a second resume opens nothing
    app.audio = start_audio();
    app.gpu = std::move(gpu);
    // Audio and GPU must be in place first, since the settings are pushed to them.
    apply_settings(app);

    if (app.options.solo) {
        auto entry = latest_solo_world();
        if (!entry) {
            // Without a world the client stays in the menu and shows why.
            show_menu_message(app, entry.error());
            return;
        }
        start_session(app, std::move(*entry));
    } else if (app.options.connect) {
        // The address and name from the command line go into a freshly loaded copy held by the
        // menu; app.settings is not touched here.
        Settings settings = load_settings();
        set_server_address(settings, *app.options.connect);
        if (app.options.name) settings.name = *app.options.name;
        app.screen = MenuState{};
        app.screen = title_menu(std::move(settings), std::nullopt);
        start_session(app, std::nullopt);
    }
}

void loop_exiting(App& app) {
    // Covers the ways out other than closing the window. With no solo game running it does
    // nothing.
    if (solo_game_running(app)) back_to_title(app, std::nullopt);
}

}  // namespace quervel
