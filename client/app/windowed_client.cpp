// The windowed client: the event loop on the main thread, the window at start, one frame per turn.
#include <fmt/core.h>

#include <cstdio>

#include "client/app/app_events.h"
#include "client/app/frame.h"
#include "client/platform/window.h"
#include "client/shell/entry_points.h"

namespace quervel {

namespace {

// The start-up failures stop the program at once, with the step's word and the cause.
int stop_with(std::string_view what, const std::string& why) {
    fmt::print(stderr, "{} : {}\n", what, why);
    std::fflush(stderr);
    return 101;
}

}  // namespace

int run_windowed_client(const SceneOptions& options, Settings menu_settings) {
    if (auto loop = init_event_loop(); !loop) return stop_with("boucle d'événements", loop.error());
    int code = 0;
    {
        App app = make_app(std::move(menu_settings), load_settings(), options, Clock::now());
        auto gpu = open_game_window();
        if (!gpu) {
            code = stop_with("fenêtre", gpu.error());
        } else {
            start_up(app, std::move(*gpu));
            while (!app.exit_requested) {
                for (const AppEvent& event : poll_events()) {
                    handle_app_event(app, event);
                    if (app.exit_requested) break;
                }
                if (app.exit_requested) break;
                app_frame(app, Clock::now());
            }
            loop_exiting(app);
        }
    }  // the window and the GL context go with the app
    shut_event_loop();
    return code;
}

}  // namespace quervel
