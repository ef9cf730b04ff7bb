// The real client in a window (under xvfb-run without a display): it shows the world, and SIGTERM
// leaves cleanly, a solo server saving first.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "client/menu/menu_draw.h"
#include "client/menu/pause_menu.h"
#include "client/shell/settings.h"
#include "client/shell/worlds.h"
#include "client/tests/data_home.h"
#include "client/tests/files.h"
#include "common/worldgen/generate.h"
#include "server/tests/child_process.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::optional<fs::path> find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

bool have_display() {
    const char* x = std::getenv("DISPLAY");
    return x && *x;
}

// The client with its picture written after `after` seconds; under xvfb-run the shell in
// between records the client's own pid, so the signal reaches the client itself.
struct WindowedClient {
    fs::path pid_file;
    std::unique_ptr<testing::ChildProcess> process;

    // The picture is taken `after` seconds from the start, and again on each SIGUSR1.
    WindowedClient(const fs::path& folder, const fs::path& shot, std::vector<std::string> args,
                   std::string after = "15") {
        pid_file = folder / "client.pid";
        const std::vector<std::string> env{"QUERVEL_WINDOW_SHOT=" + shot.string(), "QUERVEL_WINDOW_SHOT_AFTER=" + after};
        if (have_display()) {
            process = std::make_unique<testing::ChildProcess>(QUERVEL_CLIENT_EXE, args, env, folder);
            return;
        }
        std::vector<std::string> wrapped{"-a", "-s", "-screen 0 1600x1000x24", "/bin/sh", "-c",
                                         "echo $$ > '" + pid_file.string() + "'; exec \"$0\" \"$@\"",
                                         QUERVEL_CLIENT_EXE};
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        process = std::make_unique<testing::ChildProcess>(find_on_path("xvfb-run")->string(), wrapped, env, folder);
    }

    // Waits for the picture, reading the client's output meanwhile so that it never blocks.
    bool wait_for(const fs::path& file, std::chrono::seconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (fs::exists(file)) return true;
            process->wait_for_line("\x01", 200ms);
        }
        return false;
    }

    void terminate() {
        if (!have_display()) {
            std::ifstream in(pid_file);
            pid_t pid = 0;
            if (in >> pid && pid > 0) ::kill(pid, SIGTERM);
            return;
        }
        process->signal(SIGTERM);
    }
};

// Decoded RGBA pixels, empty when the file is no PNG.
std::vector<uint8_t> read_png(const fs::path& file, uint32_t& width, uint32_t& height) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    spng_ctx* ctx = spng_ctx_new(0);
    std::vector<uint8_t> pixels;
    spng_ihdr ihdr{};
    size_t size = 0;
    if (spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        pixels.resize(size);
        if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0) pixels.clear();
        width = ihdr.width;
        height = ihdr.height;
    }
    spng_ctx_free(ctx);
    return pixels;
}

void expect_a_real_picture(const fs::path& shot) {
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> pixels = read_png(shot, w, h);
    SCOPED_TRACE(shot.string());
    ASSERT_EQ(pixels.size(), size_t{w} * h * 4);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 760u);
    std::set<uint32_t> colours;
    bool lit = false;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        colours.insert(uint32_t{pixels[i]} << 16 | uint32_t{pixels[i + 1]} << 8 | pixels[i + 2]);
        lit = lit || pixels[i] > 16 || pixels[i + 1] > 16 || pixels[i + 2] > 16;
    }
    EXPECT_TRUE(lit) << "blank picture";
    EXPECT_GT(colours.size(), 1u) << "a single colour";
}

class WindowedClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_display() && !find_on_path("xvfb-run")) GTEST_SKIP() << "ni écran ni xvfb-run";
    }
    testing::DataHome home;
};

TEST_F(WindowedClientTest, SoloShowsTheWorldAndSigtermSavesIt) {
    const fs::path shot = home.home.path / "solo.png";
    WindowedClient client(home.home.path, shot, {"--solo"});
    ASSERT_TRUE(client.wait_for(shot, 150s)) << client.process->err();
    expect_a_real_picture(shot);
    client.terminate();
    EXPECT_EQ(client.process->wait_exit(60s), 0) << client.process->err();
    EXPECT_NE(client.process->out().find("[serveur] arrêt"), std::string::npos) << client.process->out();
    const fs::path world = home.data() / "worlds" / "Mon-monde";
    EXPECT_TRUE(fs::exists(world / "world.txt"));
    EXPECT_TRUE(fs::exists(world / "time.txt"));
}

TEST_F(WindowedClientTest, ConnectShowsTheDedicatedServersWorld) {
    testing::ChildProcess server(QUERVEL_SERVER_EXE,
                                 {"--port", "0", "--world", (home.home.path / "monde").string(), "--view-distance", "6"},
                                 {}, home.home.path);
    const auto listening = server.wait_for_line("[serveur] Quervel", 20s);
    ASSERT_TRUE(listening) << server.err();
    const std::string port = listening->substr(listening->rfind(':') + 1);

    const fs::path shot = home.home.path / "connect.png";
    WindowedClient client(home.home.path, shot, {"--connect", "127.0.0.1:" + port, "--name", "Testeur"});
    ASSERT_TRUE(client.wait_for(shot, 150s)) << client.process->err();
    expect_a_real_picture(shot);
    client.terminate();
    EXPECT_EQ(client.process->wait_exit(60s), 0) << client.process->err();
    EXPECT_TRUE(server.wait_for_line("[serveur] départ de Testeur", 20s)) << server.out();

    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(30s), 0);
}

// The audio driver the client will find, for as long as this lives; SDL's disk driver writes the
// mixed output to a file as raw samples instead of playing it.
struct ClientAudioDriver {
    explicit ClientAudioDriver(const char* name, const fs::path& capture = {}) {
        if (const char* d = std::getenv("SDL_AUDIODRIVER")) previous = d;
        ::setenv("SDL_AUDIODRIVER", name, 1);
        if (!capture.empty()) ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    }
    ~ClientAudioDriver() {
        if (previous) ::setenv("SDL_AUDIODRIVER", previous->c_str(), 1);
        else ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    std::optional<std::string> previous;
};

// The captured stereo floats so far, and their largest magnitude.
std::vector<float> read_capture(const fs::path& file, float& peak) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    peak = 0;
    for (float x : samples) peak = std::max(peak, std::fabs(x));
    return samples;
}

// The largest magnitude of the stereo floats from `from` on.
float peak_after(const std::vector<float>& samples, size_t from) {
    float peak = 0;
    for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// Waits for the wind, which rises once the world around the player has arrived and it may move:
// the sign that the game is playable, however long the start took. Needs the music off.
bool wait_for_wind(WindowedClient& client, const fs::path& capture) {
    const auto end = std::chrono::steady_clock::now() + 150s;
    float peak = 0;
    while (std::chrono::steady_clock::now() < end) {
        client.process->wait_for_line("\x01", 500ms);
        const std::vector<float> samples = read_capture(capture, peak);
        if (peak_after(samples, samples.size() > 48000 ? samples.size() - 48000 : 0) >= 0.02f) return true;
    }
    return false;
}

TEST_F(WindowedClientTest, TitleScreenPlaysItsMusic) {
    const fs::path capture = home.home.path / "son.raw";
    std::optional<WindowedClient> client;
    {
        ClientAudioDriver disk("disk", capture);
        client.emplace(home.home.path, home.home.path / "titre.png", std::vector<std::string>{});
    }
    // The wind alone stays under 0.03; the first piece arrives a moment after start-up.
    float peak = 0;
    std::vector<float> samples;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end && peak < 0.1f) {
        client->process->wait_for_line("\x01", 500ms);
        samples = read_capture(capture, peak);
    }
    EXPECT_GE(peak, 0.1f) << client->process->err();
    EXPECT_LE(peak, 1.0f);
    for (float x : samples) ASSERT_TRUE(std::isfinite(x));
    client->terminate();
    EXPECT_EQ(client->process->wait_exit(60s), 0) << client->process->err();
}

// The output of a shell command (for xdotool), trailing white space dropped.
std::string run_tool(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
        ::pclose(pipe);
    }
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    return out;
}

// A player at the window: the pointer and keys through xdotool, pictures on request.
struct Player {
    WindowedClient& client;
    fs::path shot;
    std::string window;

    // To the main thread only, so no other thread sees a system call interrupted.
    void ask_for_picture() {
        const pid_t pid = client.process->pid();
        ::syscall(SYS_tgkill, pid, pid, SIGUSR1);
    }
    // Returns once the client has polled its events and drawn after what was sent before: the
    // second of two pictures comes from a frame that began after the first was written.
    void settle() {
        for (int i = 0; i < 2; ++i) {
            fs::remove(shot);
            ask_for_picture();
            ASSERT_TRUE(client.wait_for(shot, 60s)) << client.process->err();
        }
    }
    // `then_settle` false for a click that ends the program.
    void click(std::array<float, 2> at, bool then_settle = true) {
        run_tool(fmt::format("xdotool mousemove --window {} {} {}", window, static_cast<int>(at[0]),
                             static_cast<int>(at[1])));
        settle();  // the cursor is where the click lands before the button goes down
        run_tool("xdotool click 1");
        if (then_settle) settle();
    }
    void keys(const std::string& names) {
        run_tool("xdotool key --delay 60 " + names);
        settle();
    }
    void type(const std::string& text) {
        run_tool("xdotool type --delay 60 '" + text + "'");
        settle();
    }
    // The next picture the client presents, kept as build/pictures/<name>.
    fs::path picture(const std::string& name) {
        fs::remove(shot);
        ask_for_picture();
        EXPECT_TRUE(client.wait_for(shot, 60s)) << name;
        const fs::path kept = fs::path(QUERVEL_BINARY_DIR) / "pictures" / name;
        fs::create_directories(kept.parent_path());
        fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
        expect_a_real_picture(kept);
        return kept;
    }
};

std::array<float, 2> centre_of(const MenuState& menu, uint8_t id, uint8_t sub = 0) {
    for (const HitRect& r : menu.hit_rects)
        if (r.id == id && r.sub == sub) return {r.x + r.w / 2, r.y + r.h / 2};
    ADD_FAILURE() << "no rectangle " << int(id);
    return {0, 0};
}

// Where the client draws its menus in its 1280 x 760 window, drawn here the same way.
MenuState drawn(MenuScreen screen) {
    MenuState menu = title_menu(Settings{}, std::nullopt);
    menu.worlds.resize(1);
    menu.screen = std::move(screen);
    UiBatch batch;
    draw_menu(menu, batch, 1280, 760, 1, 0);
    return menu;
}

// Pixels whose colour moved by more than `tolerance` on some channel.
size_t differing_pixels(const fs::path& a, const fs::path& b, int tolerance = 0) {
    uint32_t w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<uint8_t> pa = read_png(a, w, h), pb = read_png(b, w2, h2);
    if (pa.size() != pb.size()) return pa.size() + pb.size();
    size_t count = 0;
    for (size_t i = 0; i < pa.size(); i += 4) {
        bool moved = false;
        for (size_t c = 0; c < 3; ++c) moved = moved || std::abs(int{pa[i + c]} - int{pb[i + c]}) > tolerance;
        count += moved;
    }
    return count;
}

TEST_F(WindowedClientTest, MenusCreateAWorldFromTheFormEnterItAndComeBack) {
    if (!have_display() || !find_on_path("xdotool")) GTEST_SKIP() << "xdotool a besoin de l'écran de xvfb-run";
    const fs::path shot = home.home.path / "menu.png";
    WindowedClient client(home.home.path, shot, {}, "3600");
    Player player{client, shot, run_tool("timeout 60 xdotool search --sync --onlyvisible --name '^Quervel$' | head -1")};
    ASSERT_FALSE(player.window.empty()) << client.process->err();

    const fs::path title = player.picture("menu_title.png");
    // A fresh data folder has no world: "Jouer en solo" goes straight to the form.
    player.click(centre_of(drawn(menu_screen::Title{}), hit_id::TitleItem, title_item::PlaySolo));
    player.type(" X");             // after "Mon monde"
    player.keys("Tab");           // to the seed
    player.type("42");
    const fs::path form = player.picture("menu_new_world.png");
    EXPECT_GT(differing_pixels(title, form), 10000u);

    player.click(centre_of(drawn(menu_screen::NewWorld{}), hit_id::Create));
    ASSERT_TRUE(client.process->wait_for_line("[serveur] connexion de Joueur", 60s)) << client.process->err();
    const fs::path world = home.data() / "worlds" / "Mon-monde-X";
    EXPECT_EQ(testing::read_all(world / "level.txt"), "seed=42\n");
    EXPECT_NE(testing::read_all(world / "world.txt").find("name=Mon monde X\n"), std::string::npos);

    player.settle();
    player.keys("Escape");
    player.picture("menu_pause.png");
    player.click({640, pause_button_top(PauseButton::QuitToTitle, 760, 1) + 23});
    // Leaving a solo world saves it and lands on the world list.
    EXPECT_TRUE(client.process->wait_for_line("[serveur] arrêt", 60s)) << client.process->out();
    const fs::path list = player.picture("menu_world_list.png");
    EXPECT_GT(differing_pixels(form, list), 10000u);

    player.keys("Escape");
    const fs::path back = player.picture("menu_title_again.png");
    EXPECT_LT(differing_pixels(title, back), differing_pixels(title, list));
    player.click(centre_of(drawn(menu_screen::Title{}), hit_id::TitleItem, title_item::Quit), false);
    EXPECT_EQ(client.process->wait_exit(30s), 0) << client.process->err();
}

TEST_F(WindowedClientTest, KeysAndMouseFromOutsideWalkAndTurn) {
    if (!have_display() || !find_on_path("xdotool")) GTEST_SKIP() << "xdotool a besoin de l'écran de xvfb-run";
    fs::create_directories(home.data());
    // Quicker frames on llvmpipe; no music, so that the wind tells when the world is there.
    std::ofstream(home.data() / "settings.txt") << "view_distance=4\nquality=0\nmusic=0\n";
    const fs::path shot = home.home.path / "jeu.png";
    const fs::path capture = home.home.path / "son.raw";
    std::optional<WindowedClient> started;
    {
        ClientAudioDriver disk("disk", capture);
        started.emplace(home.home.path, shot, std::vector<std::string>{"--solo", "--seed", "7", "--name", "Testeur"},
                        "3600");
    }
    WindowedClient& client = *started;
    ASSERT_TRUE(wait_for_wind(client, capture)) << "pas de vent : le monde n'est pas là\n" << client.process->err();
    Player player{client, shot, run_tool("timeout 60 xdotool search --sync --onlyvisible --name '^Quervel$' | head -1")};
    ASSERT_FALSE(player.window.empty()) << client.process->err();

    // The wind comes with the first sections; the rest of the view may still be filling in, and
    // until it has, a picture a second later differs by more than the world's own small motions
    // (a tenth of the picture at most, so that a turn, which changes three in ten, stands out).
    const size_t all = 1280 * 760;
    fs::path idle, before;
    const auto filled_by = std::chrono::steady_clock::now() + 150s;
    do {
        idle = player.picture("play_idle.png");
        client.process->wait_for_line("\x01", 1000ms);
        before = player.picture("play_before.png");
    } while (differing_pixels(idle, before, 20) > all / 10 && std::chrono::steady_clock::now() < filled_by);
    for (int i = 0; i < 6; ++i) run_tool("xdotool mousemove_relative -- 60 0");
    player.settle();
    const fs::path turned = player.picture("play_turned.png");
    run_tool(fmt::format("xdotool keydown --window {} w", player.window));
    client.process->wait_for_line("\x01", 2000ms);
    run_tool(fmt::format("xdotool keyup --window {} w", player.window));
    player.settle();
    const fs::path walked = player.picture("play_walked.png");

    // The world moves a little by itself; a turn and a walk change most of the picture.
    const size_t still = differing_pixels(idle, before, 20);
    EXPECT_GT(differing_pixels(before, turned, 20), std::max(all * 3 / 10, 3 * still));
    EXPECT_GT(differing_pixels(turned, walked, 20), std::max(all * 3 / 10, 3 * still));

    client.terminate();
    ASSERT_EQ(client.process->wait_exit(60s), 0) << client.process->err();
    // The server kept where the walk ended, well away from the spawn point.
    std::ifstream saved(home.data() / "worlds" / "Mon-monde" / "players" / "testeur.txt");
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(saved >> x >> y >> z);
    const SpawnPoint spawn = find_spawn_point(worldgen_new(7));
    EXPECT_GT(std::hypot(x - spawn.x, z - spawn.z), 1.5f) << x << " " << z;
}

TEST_F(WindowedClientTest, BreakingABlockInASoloGameSounds) {
    if (!have_display() || !find_on_path("xdotool")) GTEST_SKIP() << "xdotool a besoin de l'écran de xvfb-run";
    // A creative world breaks at the first click, with no digging sounds; no music over it.
    ASSERT_TRUE(create_world("Mon monde", "7", true));
    Settings quiet;
    quiet.music = 0;
    save_settings(quiet);

    const fs::path capture = home.home.path / "son.raw";
    std::optional<WindowedClient> client;
    {
        ClientAudioDriver disk("disk", capture);
        client.emplace(home.home.path, home.home.path / "solo.png", std::vector<std::string>{"--solo"});
    }
    ASSERT_TRUE(client->process->wait_for_line("[serveur] connexion de Joueur", 90s)) << client->process->err();
    const std::string window = run_tool("timeout 60 xdotool search --sync --onlyvisible --name '^Quervel$' | head -1");
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_for_wind(*client, capture)) << "pas de vent : le monde n'est pas là";
    float peak = 0, wind = 0;
    std::vector<float> samples;

    // A click takes the cursor, the player looks down at its feet and holds the button. A slow
    // frame can swallow a short press, so the whole gesture is tried a few times.
    size_t start = 0;
    float heard = 0;
    for (int attempt = 0; attempt < 4 && heard <= 0.14f; ++attempt) {
        run_tool("xdotool mousemove --window " + window + " 640 380");
        run_tool("xdotool click 1");
        client->process->wait_for_line("\x01", 1s);
        run_tool("xdotool mousemove_relative -- 0 900");
        client->process->wait_for_line("\x01", 1s);
        samples = read_capture(capture, peak);
        start = samples.size();
        wind = peak_after(samples, start > 96000 ? start - 96000 : 0);  // the last second
        run_tool("xdotool mousedown 1");
        client->process->wait_for_line("\x01", 1500ms);
        run_tool("xdotool mouseup 1");
        client->process->wait_for_line("\x01", 1s);
        samples = read_capture(capture, peak);
        heard = peak_after(samples, start);
    }
    // Only the wind played in the second before; the break at the feet, about 0.24 at its peak,
    // stands well above it (without the press the output stays under 0.08).
    EXPECT_LT(wind, 0.15f);
    EXPECT_GT(heard, 0.14f) << "vent " << wind;
    EXPECT_LE(peak, 1.0f);
    client->terminate();
    EXPECT_EQ(client->process->wait_exit(60s), 0) << client->process->err();
}

}  // namespace
}  // namespace quervel
