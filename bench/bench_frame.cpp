// The frame driver's time per frame in a solo game at view distance 8 once every section is
// meshed: against a stand-in GPU (the driver and the game update alone), and with the real
// renderer drawing 1280 × 720 on the headless device.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "client/app/frame.h"
#include "client/app/sessions.h"
#include "client/gpu/context.h"
#include "client/net/connection.h"
#include "client/render/renderer.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

// Keeps the meshes as counts; draws nothing.
class CountingGpu final : public GpuState {
public:
    float scale_factor() const override { return 1.0f; }
    uint32_t width() const override { return 1280; }
    uint32_t height() const override { return 720; }
    void resize(uint32_t, uint32_t) override {}
    void remove_mesh(ChunkPos pos) override { meshes_.erase(pos); }
    void upload_mesh(ChunkPos pos, MeshData opaque, MeshData water) override {
        // A second upload for a section replaces its count, and a section with no indices still
        // gets an entry, so mesh_count() counts sections uploaded, not quads.
        meshes_[pos] = opaque.indices.size() + water.indices.size();
    }
    void clear_meshes() override { meshes_.clear(); }
    size_t mesh_count() const override { return meshes_.size(); }
    void set_quality(uint8_t) override {}
    bool render_and_present(const FrameInputs& frame) override {
        // Makes the batch count as used, so the work of building it stays in the measured time.
        benchmark::DoNotOptimize(frame.ui_batch);
        return true;
    }
    bool grab_cursor() override { return true; }
    void release_cursor() override {}

private:
    std::unordered_map<ChunkPos, size_t, ChunkPosHash> meshes_;
};

// The real renderer into an off-screen sRGB target; each drawn frame waits for the device, as a
// presented frame would.
class HeadlessGpu final : public GpuState {
public:
    HeadlessGpu(gpu::Device device, Renderer renderer) : device_(std::move(device)), renderer_(std::move(renderer)) {
        // The size and format must match what render_and_present passes and what the renderer was
        // created with; resize() does nothing, so they stay fixed.
        target_ = device_.create_texture({.label = "cible",
                                          .width = 1280,
                                          .height = 720,
                                          .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                          .usage = gpu::TextureUsage::RenderAttachment});
        view_ = device_.default_view(target_);
    }
    float scale_factor() const override { return 1.0f; }
    uint32_t width() const override { return 1280; }
    uint32_t height() const override { return 720; }
    void resize(uint32_t, uint32_t) override {}
    void remove_mesh(ChunkPos pos) override { renderer_.chunk_meshes.erase(pos); }
    void upload_mesh(ChunkPos pos, MeshData opaque, MeshData water) override {
        upload_chunk_mesh(renderer_, pos, std::move(opaque), std::move(water));
    }
    void clear_meshes() override { renderer_.chunk_meshes.clear(); }
    size_t mesh_count() const override { return renderer_.chunk_meshes.size(); }
    void set_quality(uint8_t quality) override { renderer_.quality = quality; }
    bool render_and_present(const FrameInputs& frame) override {
        // app_frame and mesh uploads go on as usual while this is off; only the drawing and the
        // wait for the device are skipped.
        if (!drawing) return false;
        const bool drawn = render_frame(renderer_, view_, 1280, 720, frame).has_value();
        (void)device_.poll_wait();
        return drawn;
    }
    bool grab_cursor() override { return true; }
    void release_cursor() override {}

    // Off while the world loads: on llvmpipe a drawn frame is slow and jobs start only per frame.
    bool drawing = false;

private:
    // Declared first, so destroyed last, after the renderer, texture and view.
    gpu::Device device_;
    Renderer renderer_;
    gpu::Texture target_;
    gpu::TextureView view_;
};

// A solo game on a fresh world, played until every streamed section with its neighbours is meshed.
struct LoadedGame {
    // Declared before app, so the directory object outlives the server handle held in app.screen.
    testing::TempDir tmp;
    App app;
    std::string error;

    // Starts a server, connects to it and runs frames until the world settles. A failure leaves
    // its message in error, which run_frames checks before measuring.
    explicit LoadedGame(std::unique_ptr<GpuState> gpu) {
        app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
        app.gpu = std::move(gpu);
        auto solo = start_solo_server(std::string("42"), tmp.path / "monde", false, 8);
        if (!solo) {
            error = solo.error();
            return;
        }
        auto connection = connect_to_server(solo->handle.local_addr().to_string(), "Banc", solo->password, "");
        if (!connection) {
            error = connection.error();
            return;
        }
        // The address and password were read above, before the handle is moved; from here the
        // screen owns both the session and the server.
        app.screen = Playing{new_game_session(std::move(*connection)), std::move(solo->handle)};
        app.grabbed = true;
        const auto start = std::chrono::steady_clock::now();
        size_t last_count = 0;
        auto settled_since = start;
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
            app_frame(app, Clock::now());
            // Fetched again after each frame, since app_frame may change the screen; std::get
            // throws if it is no longer Playing.
            const GameSession& s = std::get<Playing>(app.screen).session;
            const size_t count = s.world.sections.size();
            if (count != last_count || count_meshable_sections(s.world) != 0) {
                last_count = count;
                // A new section count or a section still to mesh restarts the two-second wait: if
                // the last mesh is done at 10.4 s, loading ends just after 12.4 s. The pause keeps
                // a gap between arriving sections from passing for the end.
                settled_since = std::chrono::steady_clock::now();
            } else if (s.welcomed && count > 0 && std::chrono::steady_clock::now() - settled_since > std::chrono::seconds(2)) {
                std::fprintf(stderr, "monde chargé : %zu sections, %zu maillages\n", count, app.gpu->mesh_count());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Reached only when 120 seconds pass without two quiet seconds.
        error = "le monde n'a pas fini de charger";
    }
};

void run_frames(benchmark::State& state, LoadedGame& game) {
    if (!game.error.empty()) return state.SkipWithError(game.error.c_str());
    for (auto _ : state) app_frame(game.app, Clock::now());
    state.counters["maillages"] = static_cast<double>(game.app.gpu->mesh_count());
}

void BM_app_frame_ViewDistance8StandInGpu(benchmark::State& state) {
    // Static because the library may call this function several times while choosing an iteration
    // count: the world loads once, before the timed loop, and later calls continue the same game.
    static LoadedGame game(std::make_unique<CountingGpu>());
    run_frames(state, game);
}
BENCHMARK(BM_app_frame_ViewDistance8StandInGpu)->Unit(benchmark::kMicrosecond);

void BM_app_frame_ViewDistance8Llvmpipe(benchmark::State& state) {
    // Also built once; a null result is kept too, so a missing device is not tried again.
    static std::unique_ptr<LoadedGame> game = []() -> std::unique_ptr<LoadedGame> {
        auto device = gpu::create_headless_device();
        if (!device) return nullptr;
        Renderer renderer = create_renderer(*device, device->queue(), gpu::TextureFormat::Rgba8UnormSrgb);
        auto gpu = std::make_unique<HeadlessGpu>(*device, std::move(renderer));
        // Taken before ownership moves into the game; it stays valid because moving the unique_ptr
        // does not move the object.
        HeadlessGpu* headless = gpu.get();
        auto loaded = std::make_unique<LoadedGame>(std::move(gpu));
        // The constructor above has already run the loading frames, so none of them was drawn.
        headless->drawing = true;
        return loaded;
    }();
    if (!game) return state.SkipWithError("pas de contexte OpenGL 4.5");
    run_frames(state, *game);
}
// Wall time, because llvmpipe rasterises on its own threads, which the main thread's CPU time
// would miss. The fixed count avoids trial runs of slow frames.
BENCHMARK(BM_app_frame_ViewDistance8Llvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
}  // namespace quervel
