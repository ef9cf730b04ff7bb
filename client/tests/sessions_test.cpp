// Game sessions: the solo server's configuration, settings pushed into the game, starting and leaving.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/app/frame.h"
#include "client/app/sessions.h"
#include "client/net/connection.h"
#include "client/tests/app_fixture.h"
#include "client/tests/data_home.h"
#include "common/tests/eventually.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

// Covers each way a seed can be given. Text that reads as a decimal number, sign included, is used
// as that number, and other text is hashed to 64 bits. The result 0 is kept for "no seed given",
// so a typed "0" has to become something else and turns into 1.
TEST(Sessions, SoloSeedFollowsTheSeedTextRule) {
    struct Case {
        std::optional<std::string> text;
        uint64_t seed;
    };
    const Case cases[] = {
        {std::nullopt, 0},                  // the world keeps its stored seed
        {"42", 42},
        {"+7", 7},
        {"abc", 0xe71fa2190541574bull},     // FNV-1a of the bytes
        {"", 0xcbf29ce484222325ull},        // the offset basis
        {"0", 1},                           // 0 would mean "none given"
    };
    for (const Case& c : cases) EXPECT_EQ(solo_seed(c.text), c.seed) << c.text.value_or("(none)");
}

TEST(Sessions, SoloServerConfiguration) {
    // The arguments are the seed text, the world folder, the creative flag, the view distance and
    // the password.
    const ServerConfig survival = solo_server_config("42", "/tmp/w", false, 12, "secret");
    EXPECT_EQ(survival.world, fs::path("/tmp/w"));
    EXPECT_EQ(survival.motd, "Survie — B sac, C personnage, M carte, G recettes, J quêtes");
    EXPECT_EQ(survival.bind_addr, ipv4_address(0x7F000001u, 0));
    EXPECT_EQ(survival.seed, 42u);
    EXPECT_EQ(survival.max_players, 8u);
    EXPECT_EQ(survival.view_distance, 12u);
    EXPECT_EQ(survival.mode, GameMode::Survival);
    EXPECT_EQ(survival.password, "secret");
    EXPECT_TRUE(survival.all_admin);
    EXPECT_TRUE(survival.admins.empty());
    const ServerConfig creative = solo_server_config(std::nullopt, "/tmp/w", true, 4, "x");
    EXPECT_EQ(creative.motd, "Créatif — double espace pour voler, B pour le catalogue");
    EXPECT_EQ(creative.mode, GameMode::Creative);
    EXPECT_EQ(creative.seed, 0u);
}

// One call has to reach two places: the session that is playing, which holds the mouse factor as a
// float, and the renderer, which receives the quality level.
TEST(Sessions, ApplySettingsReachesTheRendererAndTheGame) {
    testing::PlayingApp t;
    t.app.settings.sensitivity = 300;
    t.app.settings.quality = 1;
    apply_settings(t.app);
    EXPECT_FLOAT_EQ(t.session().mouse_sensitivity, 0.0072f);
    EXPECT_EQ(t.gpu->quality, 1);
}

// The grabbed flag records what the window granted, not what was asked for. A refused request
// leaves it false, and a later request is tried afresh.
TEST(Sessions, RefusedGrabLeavesTheCursorFree) {
    testing::PlayingApp t;
    t.app.grabbed = false;
    t.gpu->accept_grab = false;
    set_cursor_grab(t.app, true);
    EXPECT_FALSE(t.app.grabbed);
    t.gpu->accept_grab = true;
    set_cursor_grab(t.app, true);
    EXPECT_TRUE(t.app.grabbed);
    set_cursor_grab(t.app, false);
    EXPECT_FALSE(t.app.grabbed);
}

TEST(Sessions, AFailedJoinShowsItsMessageAndKeepsWhatWasTyped) {
    testing::DataHome home;
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    app.gpu = std::make_unique<testing::FakeGpu>();
    auto& menu = std::get<MenuState>(app.screen);
    menu.settings.name = "Typé";
    // The menu reference points into app.screen, which start_session may replace, so the test
    // fetches the state again after the call.
    menu.settings.server = "127.0.0.1:1";  // nobody listens there
    // Passing no world entry means joining the server typed in the menu, where a world entry would
    // start a solo game.
    start_session(app, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<MenuState>(app.screen));
    const auto& after = std::get<MenuState>(app.screen);
    ASSERT_TRUE(after.message);
    EXPECT_TRUE(after.message->starts_with("Connexion impossible : ")) << *after.message;
    EXPECT_TRUE(std::holds_alternative<menu_screen::Title>(after.screen));
    // Reads the file back from disk: the typed name was saved although the join failed.
    EXPECT_EQ(load_settings().name, "Typé");
}

// Runs frames until the game has its first sections.
bool play_until_sections(App& app) {
    // The wait ends early when the game is no longer on the playing screen, so a lost session
    // fails at once instead of using up the patience. This flag tells that end apart from sections
    // arriving.
    bool left = false;
    const bool arrived = testing::eventually([&] {
        app_frame(app, Clock::now());
        // Looked up again after each frame, because app_frame may have switched the screen and
        // ended the Playing state.
        auto* playing = std::get_if<Playing>(&app.screen);
        left = !playing;
        return left || (playing->session.welcomed && !playing->session.world.sections.empty());
    });
    return arrived && !left;
}

TEST(Sessions, LeavingASoloWorldStopsItsServerWhichSaves) {
    testing::DataHome home;
    auto entry = create_world("Essai", "", false);
    ASSERT_TRUE(entry) << entry.error();
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    auto fake = std::make_unique<testing::FakeGpu>();
    // The app takes ownership of the fake below. This reference stays usable for the final checks
    // as long as app.gpu holds the same object.
    testing::FakeGpu& gpu = *fake;
    app.gpu = std::move(fake);
    std::get<MenuState>(app.screen).settings.view_distance = 4;

    start_session(app, *entry);
    ASSERT_TRUE(solo_game_running(app));
    EXPECT_TRUE(app.grabbed);
    ASSERT_TRUE(play_until_sections(app));
    // Copied before leaving, because the Playing state and its server are gone once the title is
    // back. It carries the real port, not the 0 of the configuration.
    const SocketAddress address = std::get<Playing>(app.screen).server->local_addr();

    // Only the client that started the server knows its password.
    auto stranger = connect_to_server(address.to_string(), "Intrus", "", "");
    // The connection itself succeeds even with the wrong password; the refusal comes afterwards,
    // as the first message from the server.
    ASSERT_TRUE(stranger) << stranger.error();
    auto refusal = stranger->incoming->receive_for(testing::kPatience);
    ASSERT_TRUE(refusal);
    ASSERT_TRUE(std::holds_alternative<server_msg::Disconnect>(*refusal));
    EXPECT_EQ(std::get<server_msg::Disconnect>(*refusal).reason, "Mot de passe du serveur incorrect");

    // A file that only a save writes again proves the stop saved.
    const fs::path time_file = entry->folder / "time.txt";
    fs::remove(time_file);
    back_to_title(app, std::nullopt);
    EXPECT_TRUE(fs::exists(time_file));
    // Nothing accepts on the old port any more, so the server has really stopped by the time
    // back_to_title returns.
    EXPECT_FALSE(connect_tcp(address, std::chrono::milliseconds(500)));

    ASSERT_TRUE(std::holds_alternative<MenuState>(app.screen));
    const auto& menu = std::get<MenuState>(app.screen);
    // Leaving a solo world leads to the world list, while a failed join leads to the title.
    EXPECT_TRUE(std::holds_alternative<menu_screen::WorldList>(menu.screen));
    ASSERT_EQ(menu.worlds.size(), 1u);
    EXPECT_EQ(menu.worlds[0].name, "Essai");
    // Leaving must also free the session's meshes and the cursor. The last log entry shows that
    // the fake recorded nothing after the release.
    EXPECT_TRUE(gpu.meshes.empty());
    EXPECT_FALSE(app.grabbed);
    EXPECT_EQ(gpu.log.back(), "release");
}

}  // namespace
}  // namespace quervel
