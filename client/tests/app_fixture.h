// A recording stand-in for the window's GPU state, and an App playing over two test channels.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/app/app.h"
#include "client/app/frame.h"
#include "client/game/game_session.h"

namespace quervel::testing {

// What the frame handed to the renderer, without the borrowed vertex lists.
struct SeenFrame {
    Vec3 camera;
    float yaw = 0, pitch = 0, fov_y = 0, time_of_day = 0, time = 0, rain = 0;
    uint32_t view_distance = 0;
    size_t ui_vertices = 0;
    bool underwater = false;
};

// Every call lands in `log` in order: "remove", "upload", "clear", "render", "grab", "release",
// "resize WxH", "quality Q".
class FakeGpu final : public GpuState {
public:
    std::vector<std::string> log;
    std::vector<SeenFrame> frames;
    std::map<ChunkPos, size_t> meshes;  // index count of the opaque mesh
    uint32_t w = 1280, h = 720;
    float scale = 1.0f;
    uint8_t quality = 255;
    bool accept_grab = true;
    bool present_ok = true;

    float scale_factor() const override { return scale; }
    uint32_t width() const override { return w; }
    uint32_t height() const override { return h; }
    void resize(uint32_t width, uint32_t height) override {
        w = width;
        h = height;
        log.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
    }
    void remove_mesh(ChunkPos pos) override {
        meshes.erase(pos);
        log.push_back("remove");
    }
    void upload_mesh(ChunkPos pos, MeshData opaque, MeshData water) override {
        if (opaque.empty() && water.empty())
            meshes.erase(pos);
        else
            meshes[pos] = opaque.indices.size();
        log.push_back("upload");
    }
    void clear_meshes() override {
        meshes.clear();
        log.push_back("clear");
    }
    size_t mesh_count() const override { return meshes.size(); }
    void set_quality(uint8_t q) override {
        quality = q;
        log.push_back("quality " + std::to_string(q));
    }
    bool render_and_present(const FrameInputs& f) override {
        frames.push_back({f.camera, f.yaw, f.pitch, f.fov_y, f.time_of_day, f.time, f.rain_intensity, f.view_distance,
                          f.ui_batch ? f.ui_batch->vertices.size() : 0, f.underwater});
        log.push_back("render");
        return present_ok;
    }
    bool grab_cursor() override {
        log.push_back("grab");
        return accept_grab;
    }
    void release_cursor() override { log.push_back("release"); }
};

// A network game over two channels that the test plays the server on.
struct PlayingApp {
    ChannelPtr<ClientMessage> outgoing = make_channel<ClientMessage>();
    ChannelPtr<ServerMessage> incoming = make_channel<ServerMessage>();
    App app;
    FakeGpu* gpu = nullptr;
    Instant now = Clock::now();

    PlayingApp() {
        app = make_app(Settings{}, Settings{}, SceneOptions{}, now);
        auto fake = std::make_unique<FakeGpu>();
        gpu = fake.get();
        app.gpu = std::move(fake);
        app.screen = Playing{new_game_session(outgoing, incoming), std::nullopt};
        app.grabbed = true;
    }
    GameSession& session() { return std::get<Playing>(app.screen).session; }
    // One frame, `seconds` after the previous one.
    void frame(float seconds = 1.0f / 60.0f) {
        now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
        app_frame(app, now);
    }
};

}  // namespace quervel::testing
