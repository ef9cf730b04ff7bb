// The real client in a window (under xvfb-run without a display): it shows the world, and SIGTERM
// leaves cleanly, a solo server saving first.
#include <gtest/gtest.h>
#include <spng.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "client/tests/data_home.h"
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

    WindowedClient(const fs::path& folder, const fs::path& shot, std::vector<std::string> args) {
        pid_file = folder / "client.pid";
        const std::vector<std::string> env{"QUERVEL_WINDOW_SHOT=" + shot.string(), "QUERVEL_WINDOW_SHOT_AFTER=15"};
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

// Runs a tool on the test's display and waits for it; true when it exited with 0.
bool run_tool(const std::string& tool, const std::vector<std::string>& args, std::string* out = nullptr) {
    const auto path = find_on_path(tool);
    if (!path) return false;
    testing::ChildProcess p(path->string(), args, {}, fs::temp_directory_path());
    const bool ok = p.wait_exit(30s) == 0;
    if (out) *out = p.out();
    return ok;
}

// The share of pixels whose colour moved by more than 20 on some channel.
double changed_share(const fs::path& a, const fs::path& b) {
    uint32_t wa = 0, ha = 0, wb = 0, hb = 0;
    const std::vector<uint8_t> pa = read_png(a, wa, ha), pb = read_png(b, wb, hb);
    if (pa.empty() || pa.size() != pb.size()) return -1;
    size_t changed = 0;
    for (size_t i = 0; i < pa.size(); i += 4) {
        bool moved = false;
        for (size_t c = 0; c < 3; ++c) moved = moved || std::abs(int{pa[i + c]} - int{pb[i + c]}) > 20;
        changed += moved;
    }
    return static_cast<double>(changed) / static_cast<double>(pa.size() / 4);
}

TEST_F(WindowedClientTest, KeysAndMouseFromOutsideWalkAndTurn) {
    // xdotool and the screenshots need the display the client draws on.
    if (!have_display() || !find_on_path("xdotool") || !find_on_path("import")) GTEST_SKIP() << "ni xdotool ni import";
    fs::create_directories(home.data());
    std::ofstream(home.data() / "settings.txt") << "view_distance=4\nquality=0\n";  // quicker frames on llvmpipe
    const fs::path dir = home.home.path, ready = dir / "pret.png";
    WindowedClient client(dir, ready, {"--solo", "--seed", "7", "--name", "Testeur"});
    ASSERT_TRUE(client.wait_for(ready, 150s)) << client.process->err();
    std::string ids;
    ASSERT_TRUE(run_tool("xdotool", {"search", "--name", "^Quervel$"}, &ids));
    const std::string window = ids.substr(0, ids.find('\n'));
    auto shot = [&](const char* name) {
        const fs::path file = dir / name;
        EXPECT_TRUE(run_tool("import", {"-window", window, file.string()})) << name;
        return file;
    };
    auto pause = [&](std::chrono::milliseconds t) { client.process->wait_for_line("\x01", t); };

    const fs::path idle = shot("repos.png");
    pause(1000ms);
    const fs::path before = shot("avant.png");
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(run_tool("xdotool", {"mousemove_relative", "--", "60", "0"}));
    pause(2000ms);
    const fs::path turned = shot("tourne.png");
    ASSERT_TRUE(run_tool("xdotool", {"keydown", "--window", window, "w"}));
    pause(2000ms);
    ASSERT_TRUE(run_tool("xdotool", {"keyup", "--window", window, "w"}));
    pause(2000ms);
    const fs::path walked = shot("marche.png");

    // The world moves a little by itself; a turn and a walk change most of the picture.
    const double still = changed_share(idle, before);
    EXPECT_GE(still, 0.0);
    EXPECT_GT(changed_share(before, turned), std::max(0.3, 3 * still));
    EXPECT_GT(changed_share(turned, walked), std::max(0.3, 3 * still));

    client.terminate();
    ASSERT_EQ(client.process->wait_exit(60s), 0) << client.process->err();
    // The server kept where the walk ended, well away from the spawn point.
    std::ifstream saved(home.data() / "worlds" / "Mon-monde" / "players" / "testeur.txt");
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(saved >> x >> y >> z);
    const SpawnPoint spawn = find_spawn_point(worldgen_new(7));
    EXPECT_GT(std::hypot(x - spawn.x, z - spawn.z), 1.5f) << x << " " << z;
}

}  // namespace
}  // namespace quervel
