// Making the application record as the client's main builds it.
#include "client/app/app.h"

namespace quervel {

App make_app(Settings menu_settings, Settings settings, SceneOptions options, Instant now) {
    App app{.screen = title_menu(std::move(menu_settings), std::nullopt),
            .settings = std::move(settings),
            .options = std::move(options),
            .last_frame = now,
            .start_time = now};
    return app;
}

}  // namespace quervel
