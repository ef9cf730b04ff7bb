// Making the application record as the client's main builds it.
#include "client/app/app.h"

namespace quervel {

App make_app(Settings menu_settings, Settings settings, SceneOptions options, Instant now) {
    App app;
    app.screen = title_menu(std::move(menu_settings), std::nullopt);
    app.settings = std::move(settings);
    app.options = std::move(options);
    app.last_frame = now;
    app.start_time = now;
    return app;
}

}  // namespace quervel
