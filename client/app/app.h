// The client's whole state while the window is open: the screen, the input, settings, GPU and audio.
#pragma once
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "client/audio/audio.h"
#include "client/input/frame_input.h"
#include "client/render/gpu_state.h"
#include "client/game/game_session.h"
#include "client/menu/menu_state.h"
#include "client/shell/options.h"
#include "client/shell/settings.h"
#include "client/ui/ui_batch.h"
#include "server/server.h"

namespace quervel {

// A running game; with a server handle it is a solo game whose server lives in this process.
struct Playing {
    GameSession session;
    std::optional<ServerHandle> server;
};

using Screen = std::variant<MenuState, Playing>;

struct App {
    std::optional<Audio> audio;
    Screen screen;
    bool paused = false;         // the pause menu is shown over the game
    bool settings_open = false;  // the settings panel is shown over the pause menu
    FrameInput input;
    UiBatch ui_batch;  // the frame's interface list, kept so its storage is reused
    Settings settings;  // in force
    SceneOptions options;
    std::unique_ptr<GpuState> gpu;  // none until the window is open
    Instant last_frame;
    Instant start_time;
    std::array<float, 2> cursor{};  // window pixels
    bool clicked = false;           // the left button went down since the last frame
    bool grabbed = false;           // the cursor is grabbed for looking around
    bool exit_requested = false;    // the event loop ends after the current event
};

// As the client's main makes it: the title menu with `menu_settings`, `settings` in force.
App make_app(Settings menu_settings, Settings settings, SceneOptions options, Instant now);

// A game whose server runs in this process.
inline bool solo_game_running(const App& app) {
    const auto* playing = std::get_if<Playing>(&app.screen);
    return playing && playing->server.has_value();
}

}  // namespace quervel
