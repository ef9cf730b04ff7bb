// SDL2 events into application events, and the window's GPU state over the GL renderer.
#include "client/platform/window.h"

#include <SDL.h>
#include <signal.h>
#include <fmt/core.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "client/gpu/context.h"
#include "client/platform/keys.h"
#include "client/render/renderer.h"
#include "client/shot/capture.h"
#include "common/util/numeric.h"

namespace quervel {

// Bridges SDL and the game: poll_events empties SDL's queue into application events, and
// WindowGpuState owns the window and renderer behind the GpuState interface. init_event_loop comes
// before any polling; open_game_window builds the state, and each frame then goes through
// render_and_present. Window pictures span these parts: the environment sets a path and a time, a
// signal handler only raises a flag, and the next frame drawn does the capture.
std::expected<void, std::string> init_event_loop() {
    if (SDL_Init(SDL_INIT_EVENTS) != 0) return std::unexpected(std::string(SDL_GetError()));
    return {};
}

// Ends every SDL subsystem, the video one included, so it belongs after the window's destruction.
void shut_event_loop() { SDL_Quit(); }

namespace {

// Window coordinates to pixels: the drawable may be larger on high-density screens.
float window_scale(SDL_Window* window) {
    if (!window) return 1.0f;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // Only widths are compared: 2560 drawable pixels over a 1280-wide window give 2. A zero width
    // falls back to 1 rather than dividing by zero.
    return ww > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

// An event's millisecond stamp on the steady clock. A stamp from the future or far in the past
// (the counter wraps after 49 days) counts as unknown.
std::chrono::steady_clock::time_point event_time(Uint32 stamp) {
    // Unsigned subtraction survives the wrap: now 50 and stamp 4294967246 give 100 ms. A future
    // stamp turns into a huge age and is refused below.
    const Uint32 age = SDL_GetTicks() - stamp;
    if (age > 60'000) return {};
    return std::chrono::steady_clock::now() - std::chrono::milliseconds(age);
}

std::optional<AppEvent> translate(const SDL_Event& e) {
    using namespace app_event;
    switch (e.type) {
    case SDL_QUIT:
        return CloseRequested{};
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        auto code = key_code_from_scancode(e.key.keysym.scancode);
        if (!code) return std::nullopt;
        return Key{*code, e.type == SDL_KEYDOWN, e.key.repeat != 0, event_time(e.key.timestamp)};
    }
    case SDL_TEXTINPUT:
        return Text{e.text.text};
    case SDL_MOUSEMOTION:
        // Positions and relative motion come together; the motion is used only while grabbed.
        return std::nullopt;
    case SDL_MOUSEWHEEL: {
        float y = e.wheel.preciseY;
        // SDL flips the sign for reversed scrolling; this turns it back.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        return Wheel{y, false};
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const Button b = e.button.button == SDL_BUTTON_LEFT    ? Button::Left
                         : e.button.button == SDL_BUTTON_RIGHT ? Button::Right
                                                               : Button::Other;
        return MouseButton{b, e.type == SDL_MOUSEBUTTONDOWN};
    }
    case SDL_AUDIODEVICEREMOVED:
        if (e.adevice.iscapture) return std::nullopt;
        // For a removal `which` is the opened device's id, not an index.
        return AudioDeviceRemoved{e.adevice.which};
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            return CloseRequested{};
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return FocusGained{};
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return FocusLost{};
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            int w = 0, h = 0;
            // Asked of SDL in pixels, as the event itself carries window coordinates.
            SDL_GL_GetDrawableSize(SDL_GetWindowFromID(e.window.windowID), &w, &h);
            return Resized{static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(h, 0))};
        }
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::vector<AppEvent> poll_events() {
    std::vector<AppEvent> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Handled here because one motion yields two events and translate returns at most one.
        // With a scale of 2, x = 300 becomes 600, while relative motion stays unscaled.
        if (e.type == SDL_MOUSEMOTION) {
            const float scale = window_scale(SDL_GetWindowFromID(e.motion.windowID));
            events.emplace_back(app_event::CursorMoved{static_cast<float>(e.motion.x) * scale,
                                                       static_cast<float>(e.motion.y) * scale});
            events.emplace_back(app_event::MouseMotion{static_cast<double>(e.motion.xrel),
                                                       static_cast<double>(e.motion.yrel)});
            continue;
        }
        if (auto event = translate(e)) events.push_back(std::move(*event));
    }
    return events;
}

namespace {

// A picture of the window for checks of what it shows: once when due, and again after each
// SIGUSR1, so that a test driving the window from outside can take one per screen.
struct WindowShot {
    std::string path;
    // Empty once the timed picture has been tried; signals still work after that.
    std::optional<std::chrono::steady_clock::time_point> due;
};

std::atomic<bool> shot_requested{false};  // lock-free, so the signal handler may set it

extern "C" void request_window_shot(int) { shot_requested.store(true); }

// Before the window shows, so that a signal sent as soon as it is seen asks for a picture
// instead of ending the program.
void listen_for_shot_requests() {
    const char* path = std::getenv("QUERVEL_WINDOW_SHOT");
    if (!path || !*path) return;
    struct sigaction action{};
    action.sa_handler = request_window_shot;
    sigemptyset(&action.sa_mask);
    // Restartable system calls cut short by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
}

std::optional<WindowShot> window_shot_from_environment() {
    const char* path = std::getenv("QUERVEL_WINDOW_SHOT");
    if (!path || !*path) return std::nullopt;
    float after = 20.0f;
    if (const char* text = std::getenv("QUERVEL_WINDOW_SHOT_AFTER"))
        after = parse_number<float>(text).value_or(after);
    // Keeps the wait between 0 and an hour: -5 becomes 0 and 9000 becomes 3600.
    after = std::clamp(after, 0.0f, 3600.0f);
    return WindowShot{path, std::chrono::steady_clock::now() +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<float>(after))};
}

class WindowGpuState final : public GpuState {
public:
    WindowGpuState(gpu::WindowGpu window, Renderer renderer)
        : window_(std::move(window)), renderer_(std::move(renderer)), shot_(window_shot_from_environment()) {}

    float scale_factor() const override { return window_scale(window_.window); }
    uint32_t width() const override { return window_.surface.width(); }
    uint32_t height() const override { return window_.surface.height(); }
    void resize(uint32_t width, uint32_t height) override {
        if (auto done = window_.surface.configure(width, height); !done)
            fmt::print(stderr, "surface : {}\n", done.error());
    }

    void remove_mesh(ChunkPos pos) override { renderer_.chunk_meshes.erase(pos); }
    void upload_mesh(ChunkPos pos, MeshData opaque, MeshData water) override {
        upload_chunk_mesh(renderer_, pos, std::move(opaque), std::move(water));
    }
    void clear_meshes() override { renderer_.chunk_meshes.clear(); }
    size_t mesh_count() const override { return renderer_.chunk_meshes.size(); }
    void set_quality(uint8_t quality) override { renderer_.quality = std::min<uint8_t>(quality, 2); }

    bool render_and_present(const FrameInputs& frame) override {
        const uint32_t w = width(), h = height();
        // A frame that fails is not presented, and a picture that is due stays due for the next
        // one.
        if (!render_frame(renderer_, window_.surface.current_view(), w, h, frame)) return false;
        if (shot_) {
            const bool due = shot_->due && std::chrono::steady_clock::now() >= *shot_->due;
            // The flag is read first so that it is cleared even when the timer is due; swapped
            // round, a request arriving with it would cost a second picture. Several signals
            // between two frames give one picture.
            if (shot_requested.exchange(false) || due) write_shot(w, h);
        }
        window_.surface.present();
        return true;
    }

    bool grab_cursor() override {
        bool grabbed = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
        if (!grabbed) {
            // This fallback confines the pointer without giving relative mode. SDL_SetWindowGrab
            // returns nothing, so the result is read back.
            SDL_SetWindowGrab(window_.window, SDL_TRUE);
            grabbed = SDL_GetWindowGrab(window_.window) == SDL_TRUE;
        }
        // Hidden even when both attempts failed; the return value tells the caller whether a grab
        // holds.
        SDL_ShowCursor(SDL_DISABLE);
        return grabbed;
    }
    void release_cursor() override {
        // Undoes both ways of grabbing, since which one took hold is not remembered.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(window_.window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }

private:
    // Written beside its path and renamed, so a reader never sees half a file.
    void write_shot(uint32_t w, uint32_t h) {
        const std::string& path = shot_->path;
        // Cleared before the capture so that a failure is reported once rather than retried on
        // each frame.
        shot_->due.reset();
        const std::string partial = path + ".tmp";
        auto written = capture_png(renderer_, window_.surface.current_texture(), w, h, partial);
        std::error_code ec;
        // The rename replaces an earlier picture in one step; it is skipped when the capture
        // failed, leaving the old one in place.
        if (written) std::filesystem::rename(partial, path, ec);
        if (!written || ec)
            fmt::print(stderr, "capture impossible : {}\n", written ? ec.message() : written.error());
    }

    // Members are destroyed in reverse order, so declaring the window first keeps it alive until
    // the renderer is gone.
    gpu::WindowGpu window_;
    Renderer renderer_;
    std::optional<WindowShot> shot_;
};

}  // namespace

std::expected<std::unique_ptr<GpuState>, std::string> open_game_window() {
    listen_for_shot_requests();
    auto window = gpu::open_window_gpu({.title = "Quervel", .width = 1280, .height = 760, .min_width = 640,
                                        .min_height = 400});
    if (!window) return std::unexpected(window.error());
    // Turns on the SDL_TEXTINPUT events that translate forwards as Text.
    SDL_StartTextInput();
    Renderer renderer = create_renderer(window->device, window->device.queue(), window->surface.format());
    // The window is moved last: create_renderer above still needs its device and surface.
    return std::make_unique<WindowGpuState>(std::move(*window), std::move(renderer));
}

}  // namespace quervel
