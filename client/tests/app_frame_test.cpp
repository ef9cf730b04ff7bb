// The frame driver against a recording GPU: phase order, time step, pause keys, leaving, the menu camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "client/app/app_events.h"
#include "client/app/frame.h"
#include "client/game/input/play_keys.h"
#include "client/menu/pause_menu.h"
#include "client/platform/keys.h"
#include "client/tests/app_fixture.h"
#include "client/tests/data_home.h"
#include "common/chunk.h"

namespace quervel {
namespace {

using testing::PlayingApp;

// A 3 x 3 block of columns, each section a stone floor in row 0 and air elsewhere: the centre
// column has all its side neighbours, so its sections can be meshed.
void send_small_world(PlayingApp& t) {
    // The player stands in the middle of the centre column, 20 blocks up, well above the floor in
    // row 0.
    server_msg::Welcome welcome;
    welcome.player_id = 1;
    welcome.x = 8.5f;
    welcome.y = 20.0f;
    welcome.z = 8.5f;
    welcome.view_distance = 8;
    welcome.time_of_day = 0.5f;
    t.incoming->send(welcome);
    Chunk floor;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) floor.set(x, 0, z, Block::Stone);
    // Both sections are encoded once and reused for the whole block. The stone floor goes into the
    // sections with cy == 0, the air into those above and below.
    const std::vector<uint8_t> floor_blob = encode_chunk(floor), air_blob = encode_chunk(Chunk{});
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz)
            for (int cy = kMinChunkY; cy <= kMaxChunkY; ++cy)
                t.incoming->send(server_msg::ChunkData{BlockPos{cx, cy, cz}, cy == 0 ? floor_blob : air_blob});
}

TEST(AppFrame, WithoutGpuOnlyTheTimeStepIsStored) {
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    app.input.keys_pressed.push_back(key::A);
    app.clicked = true;
    // last_frame has to advance without a GPU too, or the first real frame would take the whole
    // wait for the window as its time step.
    const Instant later = app.last_frame + std::chrono::seconds(2);
    app_frame(app, later);
    EXPECT_EQ(app.last_frame, later);
    EXPECT_EQ(app.input.keys_pressed.size(), 1u);  // kept for the first real frame
    EXPECT_TRUE(app.clicked);
}

TEST(AppFrame, MeshesGoUpBeforeTheRenderAndInputIsClearedAfter) {
    PlayingApp t;
    send_small_world(t);
    t.app.input.keys_held.set(key::W);
    t.app.input.left_held = true;
    size_t uploads = 0;
    // Input is filled again before each frame, so the clearing is checked every time round. Game
    // time is simulated by frame(), while the sleep lets real time pass for the meshing; 600
    // rounds of 5 ms give it at least three seconds.
    for (int i = 0; i < 600; ++i) {
        t.app.input.keys_pressed.push_back(key::Digit3);
        t.app.input.text_typed = "x";
        t.app.input.wheel = 1;
        t.frame();
        // Nothing reaches the renderer after its picture: what it drew is what the frame left.
        ASSERT_EQ(t.gpu->log.back(), "render");
        uploads = static_cast<size_t>(std::count(t.gpu->log.begin(), t.gpu->log.end(), "upload"));
        EXPECT_TRUE(t.app.input.keys_pressed.empty());
        EXPECT_TRUE(t.app.input.text_typed.empty());
        EXPECT_EQ(t.app.input.wheel, 0.0f);
        const ClientWorld& world = t.session().world;
        // Both conditions are needed, because a world that has received nothing also has no
        // section left to mesh. The 108 sections are 9 columns of 12.
        if (world.sections.size() == 108 && count_meshable_sections(world) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Checked again after the loop, which also ends when its 600 rounds run out with work left.
    EXPECT_EQ(count_meshable_sections(t.session().world), 0u);
    EXPECT_GE(uploads, 1u);
    EXPECT_EQ(t.gpu->meshes.size(), 1u);  // only the centre floor has blocks and every neighbour
    EXPECT_TRUE(t.gpu->meshes.contains(ChunkPos{0, 0, 0}));
    EXPECT_TRUE(t.app.input.keys_held.test(key::W));  // held state outlives the frame
    EXPECT_TRUE(t.app.input.left_held);

    // The camera follows the player's eye, 1.62 above the feet.
    const testing::SeenFrame& seen = t.gpu->frames.back();
    EXPECT_FLOAT_EQ(seen.camera.y, t.session().position[1] + 1.62f);
    EXPECT_EQ(seen.view_distance, 8u);
    // 1.2217305 radians is 70 degrees.
    EXPECT_FLOAT_EQ(seen.fov_y, 1.2217305f);
}

// Takes everything the client has sent so far and leaves the channel empty, so the next call
// returns just what was sent in between. The test calls it before an action to discard older
// messages.
std::vector<ClientMessage> drain(PlayingApp& t) {
    std::vector<ClientMessage> out;
    while (auto m = t.outgoing->try_receive()) out.push_back(std::move(*m));
    return out;
}

// Copies out the messages of type M in the order they were sent, so that a test can count one kind
// and ignore whatever else the frame sent.
template <typename M>
std::vector<M> only(const std::vector<ClientMessage>& messages) {
    std::vector<M> out;
    for (const ClientMessage& m : messages)
        if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
    return out;
}

// At two frames a second a quick click or tap is over before the frame that sees it.
TEST(AppFrame, PressesReleasedBeforeTheFrameStillAct) {
    using namespace app_event;
    PlayingApp t;
    send_small_world(t);
    GameSession& s = t.session();
    // Runs frames until the player may move and the floor under them has arrived, with a limit of
    // 100 so that a world that fails to load ends in the assertion below and not in an endless
    // loop.
    for (int i = 0; i < 100 && !(s.movement_enabled && block_at(s.world, {8, 0, 8}) == Block::Stone); ++i) t.frame();
    ASSERT_EQ(block_at(s.world, {8, 0, 8}), Block::Stone);
    // The session is set up directly for a known aim. With the feet at 3 the eye is at 4.62,
    // looking down on the floor's top face at y = 1, and the cell above the floor is clear of the
    // player.
    s.mode = GameMode::Creative;
    s.flying = true;
    s.position = {8.5f, 3.0f, 8.5f};
    s.pitch = -kPitchLimit;  // straight down at the floor
    s.inventory[s.hotbar_slot] = ItemStack{Block::Dirt, 1, 0, 0};
    drain(t);

    handle_app_event(t.app, MouseButton{Button::Right, true});
    handle_app_event(t.app, MouseButton{Button::Right, false});
    t.frame(0.5f);
    const auto placed = only<client_msg::PlaceBlock>(drain(t));
    ASSERT_EQ(placed.size(), 1u);
    // The ray meets the top of the stone at {8, 0, 8}, so the new block goes into the cell above
    // it.
    EXPECT_EQ(placed[0].pos, (BlockPos{8, 1, 8}));
    EXPECT_FALSE(t.app.input.right_held);  // the hold ended with the frame

    handle_app_event(t.app, MouseButton{Button::Left, true});
    handle_app_event(t.app, MouseButton{Button::Left, false});
    t.frame(0.5f);
    EXPECT_EQ(only<client_msg::BreakBlock>(drain(t)).size(), 1u);
    EXPECT_FALSE(t.app.input.left_held);

    // Both taps are over before the frame runs. Their two queued presses count as a double tap,
    // which turns flying off.
    for (int tap = 0; tap < 2; ++tap) {
        handle_app_event(t.app, Key{key::Space, true, false});
        handle_app_event(t.app, Key{key::Space, false, false});
    }
    t.frame(0.5f);
    EXPECT_FALSE(s.flying);

    // Two taps read by two frames: the taps' own times decide, not the frames'.
    struct Split {
        // The first pair is 100 ms apart and toggles, the second 500 ms apart and does not. The
        // frames are half a second apart in both, so frame times could not tell the two cases
        // apart.
        int first_ms_ago, second_ms_ago;
        bool toggles;
    };
    // One reading serves both cases, so the gaps between presses are exact however long the frames
    // take to run.
    const auto now = std::chrono::steady_clock::now();
    for (const Split c : {Split{1000, 900, true}, Split{2000, 1500, false}}) {
        SCOPED_TRACE(c.first_ms_ago);
        s.flying = true;
        // Forgets the previous press, which could otherwise pair with the first tap of this case.
        // Flying is set again too, because the first case turns it off.
        s.last_space_press.reset();
        for (const int ago : {c.first_ms_ago, c.second_ms_ago}) {
            handle_app_event(t.app, Key{key::Space, true, false, now - std::chrono::milliseconds(ago)});
            handle_app_event(t.app, Key{key::Space, false, false});
            t.frame(0.5f);
        }
        EXPECT_EQ(s.flying, !c.toggles);
    }
}

TEST(AppFrame, TheTimeStepIsTheClockSinceTheLastFrameAndNeverNegative) {
    PlayingApp t;
    const float start = t.session().time_of_day;
    t.frame(12.0f);  // the first frame also covers start-up
    // A day lasts 1200 seconds, so 12 seconds move the time by 0.01. The long step is taken whole,
    // without being shortened.
    EXPECT_NEAR(t.session().time_of_day, start + 12.0f / 1200.0f, 1e-5f);
    const float after = t.session().time_of_day;
    // A negative step would turn the day back by 5 / 1200, about 0.004; it has to count as zero
    // instead.
    t.now -= std::chrono::seconds(5);  // a clock going backwards
    app_frame(t.app, t.now);
    EXPECT_FLOAT_EQ(t.session().time_of_day, after);
}

TEST(AppFrame, EscapeAndClicksOfThePause) {
    struct Case {
        const char* name;
        bool paused, settings_open, chat, death, grabbed, escape, click;
        bool want_paused, want_settings_open;
        const char* want_cursor;  // "grab", "release" or "" for unchanged
    };
    const Case cases[] = {
        {"escape pauses", false, false, false, false, true, true, false, true, false, "release"},
        {"escape with the chat open is the game's", false, false, true, false, true, true, false, false, false, ""},
        {"escape on the death screen does not pause", false, false, false, true, true, true, false, false, false, ""},
        {"escape resumes", true, false, false, false, false, true, false, false, false, "grab"},
        {"escape leaves the settings panel", true, true, false, false, false, true, false, true, false, ""},
        {"a click on the game takes the cursor", false, false, false, false, false, false, true, false, false, "grab"},
        {"a click while grabbed changes nothing", false, false, false, false, true, false, true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayingApp t;
        t.app.paused = c.paused;
        t.app.settings_open = c.settings_open;
        t.app.grabbed = c.grabbed;
        if (c.chat) t.session().chat_line = "";
        if (c.death) {
            // Death comes from the server, so one frame has to run to take it in. That frame
            // already frees the cursor, and its "release" is cleared from the log so that it is
            // not counted as the effect of Escape.
            t.incoming->send(server_msg::Died{"Vous êtes mort"});
            t.frame();
            t.gpu->log.clear();
        }
        if (c.escape) t.app.input.keys_pressed.push_back(key::Escape);
        if (c.click) {
            t.app.clicked = true;
            t.app.cursor = {5, 5};  // on no pause button
        }
        t.frame();
        EXPECT_EQ(t.app.paused, c.want_paused);
        EXPECT_EQ(t.app.settings_open, c.want_settings_open);
        const std::string cursor = std::string(c.want_cursor);
        // The log also holds "render", so the cursor calls are searched for by name. An empty
        // want_cursor requires that neither was made.
        const bool grabbed = std::count(t.gpu->log.begin(), t.gpu->log.end(), "grab") > 0;
        const bool released = std::count(t.gpu->log.begin(), t.gpu->log.end(), "release") > 0;
        EXPECT_EQ(grabbed, cursor == "grab");
        EXPECT_EQ(released, cursor == "release");
        EXPECT_TRUE(std::holds_alternative<Playing>(t.app.screen));
    }
}

// The release comes before the picture of the same frame, as "render" is still last in the log.
// Regaining health grabs the cursor again without a click.
TEST(AppFrame, TheDeathScreenFreesTheCursorAndItsEndTakesItBack) {
    PlayingApp t;
    t.incoming->send(server_msg::Died{"Vous êtes mort"});
    t.frame();
    EXPECT_EQ(t.gpu->log.back(), "render");
    EXPECT_EQ(std::count(t.gpu->log.begin(), t.gpu->log.end(), "release"), 1);
    EXPECT_FALSE(t.app.grabbed);
    t.incoming->send(server_msg::SetHealth{20});
    t.frame();
    EXPECT_EQ(std::count(t.gpu->log.begin(), t.gpu->log.end(), "grab"), 1);
    EXPECT_TRUE(t.app.grabbed);
}

TEST(AppFrame, LeavingForTheMenuComesAfterThePictureAndForgetsTheMeshes) {
    testing::DataHome home;
    struct Case {
        const char* name;
        bool quit_click, lose_connection;
        std::optional<std::string> want_message;
    };
    const Case cases[] = {
        {"quit to the title", true, false, std::nullopt},
        {"connection lost while paused", false, true, "Connexion au serveur perdue"},
        {"both in one frame: the loss is shown", true, true, "Connexion au serveur perdue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayingApp t;
        t.app.paused = true;
        // A mesh planted by hand, since no world is sent here; it lets the test see that leaving
        // empties the renderer.
        t.gpu->meshes[ChunkPos{0, 0, 0}] = 6;
        if (c.quit_click) {
            t.app.clicked = true;
            // Halfway across the window and 10 pixels below the button's top edge, computed from
            // the menu's own layout at scale 1 so that the point follows the button if it moves.
            t.app.cursor = {t.gpu->w / 2.0f, pause_button_top(PauseButton::QuitToTitle, static_cast<float>(t.gpu->h), 1.0f) + 10.0f};
        }
        if (c.lose_connection) t.incoming->close();
        t.frame();
        ASSERT_TRUE(std::holds_alternative<MenuState>(t.app.screen));
        const auto& menu = std::get<MenuState>(t.app.screen);
        EXPECT_EQ(menu.message, c.want_message);
        EXPECT_TRUE(std::holds_alternative<menu_screen::Title>(menu.screen));  // a network game goes back to the title
        // The frame that leaves still draws the game, so its meshes must stay until the picture is
        // done. The cursor is released after that, as the last call.
        const auto render = std::find(t.gpu->log.begin(), t.gpu->log.end(), "render");
        const auto clear = std::find(t.gpu->log.begin(), t.gpu->log.end(), "clear");
        EXPECT_LT(render, clear);
        EXPECT_TRUE(t.gpu->meshes.empty());
        EXPECT_EQ(t.gpu->log.back(), "release");
        EXPECT_FALSE(t.app.grabbed);
    }
}

TEST(AppFrame, ThePauseMenusSettingsClickPressesNothingInThePanel) {
    testing::DataHome home;
    PlayingApp t;
    t.app.paused = true;
    // "Réglages" of the pause menu; the panel's "-" of "Volume des sons" lies beneath at 720 high.
    t.app.cursor = {700, 380};
    t.app.clicked = true;
    t.frame();
    EXPECT_TRUE(t.app.settings_open);
    EXPECT_EQ(t.app.settings.volume, 80u);
    EXPECT_FALSE(std::filesystem::exists(home.data() / "settings.txt"));
    // The next click is the panel's.
    t.app.clicked = true;
    t.frame();
    // The cursor has not moved: the same point now presses the panel's "-", which takes 10 off the
    // 80.
    EXPECT_EQ(t.app.settings.volume, 70u);
    EXPECT_TRUE(t.app.settings_open);
}

// The menu's motion depends on the time since start_time, not on the number of frames, so a single
// frame at 100 seconds shows it. The yaw grows by 0.02 radians a second and reaches 2.0, and a
// full turn takes about 314 seconds.
TEST(AppFrame, TheMenuTurnsSlowlyOverTheSky) {
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    auto fake = std::make_unique<testing::FakeGpu>();
    testing::FakeGpu& gpu = *fake;
    app.gpu = std::move(fake);
    app_frame(app, app.start_time + std::chrono::seconds(100));
    ASSERT_EQ(gpu.frames.size(), 1u);
    const testing::SeenFrame& f = gpu.frames[0];
    EXPECT_EQ(f.camera, (Vec3{0, 80, 0}));
    EXPECT_NEAR(f.yaw, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(f.pitch, 0.15f);
    // The sky's time swings by 0.02 around 0.27. At 100 seconds the sine's argument is 0.4, which
    // gives about 0.2778.
    EXPECT_NEAR(f.time_of_day, 0.27f + 0.02f * std::sin(0.4f), 1e-6f);
    EXPECT_NEAR(f.time, 100.0f, 1e-3f);
    EXPECT_EQ(f.view_distance, 8u);
    EXPECT_GT(f.ui_vertices, 4u);  // the backdrop and the title's text
    // A menu frame makes no cursor or mesh call, so the picture is the whole log.
    EXPECT_EQ(gpu.log, (std::vector<std::string>{"render"}));
}

}  // namespace
}  // namespace quervel
