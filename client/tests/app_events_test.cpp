// The window events into the frame's input, focus, resize and close.
#include <gtest/gtest.h>

#include <thread>

#include "client/app/app_events.h"
#include "client/app/frame.h"
#include "client/app/sessions.h"
#include "client/platform/keys.h"
#include "client/tests/app_fixture.h"
#include "client/tests/data_home.h"

namespace quervel {
namespace {

using namespace app_event;

// Feeds each case's events to a fresh app and checks what gathers in its input before a frame
// runs. A letter's repeat adds no second entry to keys_pressed while its Text events keep
// appending, so three A downs with three texts give one press and "aaa". Backspace brings no text,
// so its repeats have to arrive as presses: one press and two repeats give three entries.
TEST(AppEvents, KeysAndTypedText) {
    struct Case {
        const char* name;
        std::vector<AppEvent> events;
        std::vector<uint8_t> pressed;
        std::string text;
        bool held;  // the first key of `pressed` is still held
    };
    const Case cases[] = {
        {"a held letter is pressed once, its text repeats",
         {Key{key::A, true, false}, Text{"a"}, Key{key::A, true, true}, Text{"a"}, Key{key::A, true, true}, Text{"a"}},
         {key::A},
         "aaa",
         true},
        {"backspace repeats",
         {Key{key::Backspace, true, false}, Key{key::Backspace, true, true}, Key{key::Backspace, true, true}},
         {key::Backspace, key::Backspace, key::Backspace},
         "",
         true},
        {"press and release between frames", {Key{key::Space, true, false}, Key{key::Space, false, false}}, {key::Space}, "",
         false},
        {"accented text", {Key{key::E, true, false}, Text{"é"}}, {key::E}, "é", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
        for (const AppEvent& e : c.events) handle_app_event(app, e);
        EXPECT_EQ(app.input.keys_pressed, c.pressed);
        EXPECT_EQ(app.input.text_typed, c.text);
        // front() requires a case to list at least one expected press. In the Space case the key
        // is up again by now, yet its press stays queued, so the next frame can still act on it.
        EXPECT_EQ(app.input.keys_held.test(c.pressed.front()), c.held);
    }
}

TEST(AppEvents, WheelClicksAndMotion) {
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    handle_app_event(app, Wheel{60, true});
    handle_app_event(app, Wheel{1, false});
    // Both forms of wheel event add into one value. If the plain step counts 1, the 60 of the
    // other form has to count 2, which makes 30 of its units one step.
    EXPECT_FLOAT_EQ(app.input.wheel, 3.0f);

    // Free cursor: the interface click, no grab click, nothing held.
    handle_app_event(app, CursorMoved{10, 20});
    // Motion is dropped while the cursor is free; otherwise the sum checked below would be 5, 5.
    handle_app_event(app, MouseMotion{5, 5});
    handle_app_event(app, MouseButton{Button::Left, true});
    handle_app_event(app, MouseButton{Button::Right, true});
    EXPECT_TRUE(app.clicked && app.input.left_clicked && app.input.right_clicked);
    EXPECT_FALSE(app.input.left_grab_clicked || app.input.right_grab_clicked);
    EXPECT_FALSE(app.input.left_held || app.input.right_held);
    EXPECT_EQ(app.input.mouse_motion, (std::array<double, 2>{0, 0}));
    EXPECT_EQ(app.cursor, (std::array<float, 2>{10, 20}));
    EXPECT_EQ(app.input.mouse_position, (std::array<float, 2>{10, 20}));

    // Grabbed: the buttons are held and the motion counts.
    app.grabbed = true;
    handle_app_event(app, MouseMotion{3, -2});
    // Motions add up until the frame's input is cleared: 3 + 1 = 4 across and -2 + 1 = -1 down.
    handle_app_event(app, MouseMotion{1, 1});
    handle_app_event(app, MouseButton{Button::Left, true});
    EXPECT_TRUE(app.input.left_grab_clicked && app.input.left_held);
    EXPECT_EQ(app.input.mouse_motion, (std::array<double, 2>{4, -1}));
    // Released before a frame saw the press: held until that frame is over.
    handle_app_event(app, MouseButton{Button::Left, false});
    handle_app_event(app, MouseButton{Button::Other, true});
    EXPECT_TRUE(app.input.left_held);
    clear_frame_input(app);
    EXPECT_FALSE(app.input.left_held);
    // Pressed in one frame, released in a later one: the hold ends at once.
    handle_app_event(app, MouseButton{Button::Right, true});
    clear_frame_input(app);
    EXPECT_TRUE(app.input.right_held);
    handle_app_event(app, MouseButton{Button::Right, false});
    EXPECT_FALSE(app.input.right_held);
    // Pressed again after a quick click: the new press holds past the frame.
    handle_app_event(app, MouseButton{Button::Left, true});
    handle_app_event(app, MouseButton{Button::Left, false});
    // This press has to cancel the release left pending by the quick click; otherwise
    // clear_frame_input would carry it out and end a hold whose button is still down.
    handle_app_event(app, MouseButton{Button::Left, true});
    clear_frame_input(app);
    EXPECT_TRUE(app.input.left_held);
}

// The held keys are emptied in both cases, since a key let go while another window has the focus
// may not be reported here. The pause and the cursor release depend on the grab: PlayingApp starts
// grabbed, the menu app does not. No frame runs, so "release" is the whole log.
TEST(AppEvents, LosingTheFocusPausesOnlyAGrabbedGame) {
    {
        testing::PlayingApp t;
        handle_app_event(t.app, Key{key::W, true, false});
        handle_app_event(t.app, FocusLost{});
        EXPECT_TRUE(t.app.input.keys_held.none());
        EXPECT_TRUE(t.app.paused);
        EXPECT_FALSE(t.app.grabbed);
        EXPECT_EQ(t.gpu->log, (std::vector<std::string>{"release"}));
    }
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    handle_app_event(app, Key{key::W, true, false});
    handle_app_event(app, FocusLost{});
    EXPECT_TRUE(app.input.keys_held.none());
    EXPECT_FALSE(app.paused);
}

TEST(AppEvents, ResizeKeepsEachSideAtLeastOne) {
    testing::PlayingApp t;
    handle_app_event(t.app, Resized{0, 300});
    handle_app_event(t.app, Resized{800, 600});
    EXPECT_EQ(t.gpu->log, (std::vector<std::string>{"resize 1x300", "resize 800x600"}));
    // No GPU state has been given to this app, so app.gpu is null and the handler has to test it
    // before calling resize.
    App no_window = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    handle_app_event(no_window, Resized{0, 0});  // nothing to configure yet
}

// A network game has no world to save on this side, so closing just sets exit_requested and the
// screen stays Playing. The solo test below covers the other path, where closing leaves the game
// first.
TEST(AppEvents, ClosingANetworkGameEndsWithoutLeavingFirst) {
    testing::PlayingApp t;
    handle_app_event(t.app, CloseRequested{});
    EXPECT_TRUE(t.app.exit_requested);
    EXPECT_TRUE(std::holds_alternative<Playing>(t.app.screen));
}

TEST(AppEvents, ASecondStartUpOpensNothing) {
    testing::DataHome home;
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    auto first = std::make_unique<testing::FakeGpu>();
    // The object keeps its address when its unique_ptr moves into the app, so this pointer can
    // read the log and later tell the first GPU state from the second.
    testing::FakeGpu* kept = first.get();
    start_up(app, std::move(first));
    EXPECT_EQ(kept->log, (std::vector<std::string>{"quality 2"}));  // the settings pushed, no quick start
    start_up(app, std::make_unique<testing::FakeGpu>());
    EXPECT_EQ(app.gpu.get(), kept);
    EXPECT_TRUE(std::holds_alternative<MenuState>(app.screen));
}

TEST(AppEvents, SoloQuickStartCreatesMonMondeThenReopensItStamped) {
    testing::DataHome home;
    SceneOptions options;
    options.solo = true;
    options.connect = "127.0.0.1:1";  // "--solo" wins
    {
        App app = make_app(Settings{}, Settings{}, options, Clock::now());
        start_up(app, std::make_unique<testing::FakeGpu>());
        ASSERT_TRUE(solo_game_running(app));
        // Ends the solo game before the app goes out of scope, so the worlds are listed below with
        // no game running.
        loop_exiting(app);
        EXPECT_FALSE(solo_game_running(app));
    }
    auto worlds = list_worlds();
    ASSERT_EQ(worlds.size(), 1u);
    EXPECT_EQ(worlds[0].name, "Mon monde");
    EXPECT_EQ(worlds[0].folder.filename(), "Mon-monde");
    const auto first_stamp = worlds[0].last_played;

    // Waiting 1100 ms always moves a whole-second stamp forward: a world stamped at 10.95 s reads
    // 10, and 12.05 s reads 12. A shorter wait could stay within the same second and fail the
    // comparison at the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the stamp has whole seconds
    App again = make_app(Settings{}, Settings{}, options, Clock::now());
    start_up(again, std::make_unique<testing::FakeGpu>());
    ASSERT_TRUE(solo_game_running(again));
    handle_app_event(again, CloseRequested{});  // leaves first, so the server saves
    EXPECT_TRUE(again.exit_requested);
    EXPECT_FALSE(solo_game_running(again));
    worlds = list_worlds();
    // Still one world: the second start found "Mon monde" and reopened it instead of creating
    // another beside it.
    ASSERT_EQ(worlds.size(), 1u);
    EXPECT_GT(worlds[0].last_played, first_stamp);
}

TEST(AppEvents, ConnectQuickStartJoinsAndSavesTheAddress) {
    testing::DataHome home;
    // Declared before the server, so it is destroyed after it and the world folder outlasts the
    // server that uses it.
    testing::TempDir world;
    ServerConfig config = server_config_default();
    config.world = world.path;
    // 0x7F000001 is 127.0.0.1. Port 0 lets the system choose a free port, so the address to join
    // has to be read back from local_addr() once the server runs.
    config.bind_addr = ipv4_address(0x7F000001u, 0);
    config.view_distance = 2;
    auto server = start_server(std::move(config));
    ASSERT_TRUE(server) << server.error();
    SceneOptions options;
    options.connect = server->local_addr().to_string();
    options.name = "Invitée";
    App app = make_app(Settings{}, Settings{}, options, Clock::now());
    start_up(app, std::make_unique<testing::FakeGpu>());
    ASSERT_TRUE(std::holds_alternative<Playing>(app.screen));
    EXPECT_FALSE(solo_game_running(app));
    EXPECT_EQ(std::get<Playing>(app.screen).session.player_name, "Invitée");
    const Settings saved = load_settings();
    EXPECT_EQ(saved.server, *options.connect);
    EXPECT_EQ(saved.name, "Invitée");

    // A failed join lands on the title menu with the connection's message.
    SceneOptions nowhere;
    nowhere.connect = "127.0.0.1:1";
    App failed = make_app(Settings{}, Settings{}, nowhere, Clock::now());
    start_up(failed, std::make_unique<testing::FakeGpu>());
    ASSERT_TRUE(std::holds_alternative<MenuState>(failed.screen));
    const auto& menu = std::get<MenuState>(failed.screen);
    ASSERT_TRUE(menu.message);
    EXPECT_TRUE(menu.message->starts_with("Connexion impossible : "));
    // The address is saved even though the join failed, replacing the one stored by the successful
    // join above.
    EXPECT_EQ(load_settings().server, "127.0.0.1:1");
}

}  // namespace
}  // namespace quervel
