// Game sessions: solo start with the in-process server, joining, leaving, settings and cursor.
#include "client/app/sessions.h"

#include <fmt/core.h>

#include <utility>

#include "client/net/connection.h"

namespace quervel {

uint64_t solo_seed(const std::optional<std::string>& seed_text) {
    if (!seed_text) return 0;
    const uint64_t seed = seed_from_text(*seed_text);
    return seed == 0 ? 1 : seed;  // 0 would mean "no seed given" to the server
}

ServerConfig solo_server_config(const std::optional<std::string>& seed_text, const std::filesystem::path& folder,
                                bool creative, uint32_t view_distance, std::string password) {
    ServerConfig config = server_config_default();
    config.world = folder;
    config.motd = std::string(creative ? kCreativeMotd : kSurvivalMotd);
    // Port 0 leaves the choice to the system; start_session reads the actual address back from the
    // handle's local_addr.
    config.bind_addr = ipv4_address(0x7F000001u, 0);
    config.seed = solo_seed(seed_text);
    config.max_players = 8;
    config.view_distance = view_distance;
    config.mode = creative ? GameMode::Creative : GameMode::Survival;
    config.password = std::move(password);
    return config;
}

std::expected<SoloServer, std::string> start_solo_server(const std::optional<std::string>& seed_text,
                                                         const std::filesystem::path& folder, bool creative,
                                                         uint32_t view_distance) {
    // The configuration gets a copy and the returned SoloServer keeps the original, because
    // start_session must present the same password when it connects.
    std::string password = make_token();
    auto handle = start_server(solo_server_config(seed_text, folder, creative, view_distance, password));
    if (!handle) return std::unexpected(handle.error());
    return SoloServer{std::move(*handle), std::move(password)};
}

namespace {

void free_cursor(App& app) {
    if (!app.gpu) return;
    app.gpu->release_cursor();
    app.grabbed = false;
}

void clear_meshes(App& app) {
    if (app.gpu) app.gpu->clear_meshes();
}

}  // namespace

void start_session(App& app, std::optional<WorldEntry> entry) {
    // Settings come from the menu when one is showing, otherwise from storage. They are cloned
    // because app.screen, which owns the menu, is replaced further down.
    auto* menu = std::get_if<MenuState>(&app.screen);
    Settings settings = menu ? clone_settings(menu->settings) : load_settings();
    // Saved before anything can fail, so what was typed in the menu persists.
    save_settings(settings);
    app.settings = clone_settings(settings);

    // Owned locally until the game is ready, so a return before that point cannot leave a solo
    // server running.
    std::optional<ServerHandle> server;
    // The address and password of the settings serve for joining; a solo start overwrites both
    // with those of its own server.
    std::string address = settings.server;
    std::string password = settings.password;
    if (entry) {
        auto solo = start_solo_server(app.options.seed, entry->folder, entry->creative, settings.view_distance);
        if (!solo) {
            show_menu_message(app, fmt::format("Serveur solo impossible : {}", solo.error()));
            return;
        }
        // Read before the handle is moved into `server` below.
        address = solo->handle.local_addr().to_string();
        password = std::move(solo->password);
        server.emplace(std::move(solo->handle));
    }

    auto connection = connect_to_server(address, settings.name, password, settings.token);
    if (!connection) {
        // Done by hand rather than left to the end of the scope, so the server has stopped before
        // the title screen appears.
        server.reset();  // stops the solo server, which saves
        show_menu_message(app, connection.error());
        return;
    }

    clear_meshes(app);
    GameSession session = new_game_session(std::move(*connection));
    session.player_name = settings.name;

    // The old screen goes first: a game's connection closes and its solo server stops.
    app.screen = MenuState{};
    // The session and the server handle live in the screen together, so replacing app.screen later
    // ends both. For a joined server the handle is empty.
    app.screen = Playing{std::move(session), std::move(server)};
    app.paused = false;
    app.settings_open = false;

    // Must follow the assignment of Playing: the mouse sensitivity is written into the session
    // found in app.screen.
    apply_settings(app);
    set_cursor_grab(app, true);
}

void back_to_title(App& app, std::optional<std::string> message) {
    // The old screen is taken out first, so app.screen already holds a plain menu while the server
    // stops.
    Screen old = std::exchange(app.screen, MenuState{});
    bool solo = false;
    if (auto* playing = std::get_if<Playing>(&old); playing && playing->server) {
        // Saves the world and ends the server thread before the menus come back.
        stop_server(std::move(*playing->server));
        // Moving the handle out leaves the optional engaged, so it is emptied explicitly before
        // the old screen is destroyed.
        playing->server.reset();
        solo = true;
    }
    old = MenuState{};  // a game's connection closes here
    clear_meshes(app);

    MenuState menu = title_menu(load_settings(), std::move(message));
    // Comes after stop_server, so the list is read once the world has been saved.
    if (solo) open_world_list(menu);
    app.screen = std::move(menu);
    free_cursor(app);
}

// Ends on the title screen even after a solo game, whereas back_to_title opens the world list in
// that case.
void show_menu_message(App& app, std::string text) {
    Settings settings = load_settings();
    app.screen = MenuState{};  // a game's solo server stops and saves with its handle
    app.screen = title_menu(std::move(settings), std::move(text));
    free_cursor(app);
}

void apply_settings(App& app) {
    const Settings settings = clone_settings(app.settings);
    if (app.gpu) app.gpu->set_quality(settings.quality);
    // Volumes are stored as percentages: 80 becomes a gain of 0.8.
    if (app.audio)
        set_mixer_volumes(*app.audio->mixer, static_cast<float>(settings.volume) / 100.0f,
                          static_cast<float>(settings.music) / 100.0f);
    // A sensitivity of 100 gives 0.0024 and 50 gives 0.0012. Outside a game there is no session to
    // update; start_session calls this again once there is one.
    if (auto* playing = std::get_if<Playing>(&app.screen))
        playing->session.mouse_sensitivity = static_cast<float>(settings.sensitivity) * 0.0024f / 100.0f;
}

void set_cursor_grab(App& app, bool grab) {
    if (!app.gpu) return;
    if (grab) {
        // Keeps the result of the attempt rather than assuming the grab succeeded.
        app.grabbed = app.gpu->grab_cursor();
    } else {
        app.gpu->release_cursor();
        app.grabbed = false;
    }
}

}  // namespace quervel
