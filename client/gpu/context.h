// Making a GL 4.5 core context: headless for tests and the automation mode, or a window's.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "client/gpu/gpu.h"

struct SDL_Window;

namespace quervel::gpu {

// One GL context and whatever holds it; owned by the device it backs.
struct GlContext {
    enum class Kind : uint8_t { EglSurfaceless, SdlHidden, SdlWindow };
    Kind kind = Kind::EglSurfaceless;
    void* egl_display = nullptr;
    void* egl_context = nullptr;
    SDL_Window* window = nullptr;
    void* sdl_context = nullptr;
    bool sdl_video = false;
    ~GlContext();
};

// A device's GL calls go to the context made current last: keep one device alive per thread.

// EGL on Mesa's surfaceless platform when there is no display, else a hidden SDL window; each
// falls back on the other. Software adapters are welcome.
std::expected<Device, std::string> create_headless_device();

// The window's picture: the renderer draws into an sRGB texture that `present` blits to the window,
// so the window shows the very bytes a capture would read back.
class Surface {
public:
    Surface() = default;
    Surface(Device device, SDL_Window* window) : device_(std::move(device)), window_(window) {}
    TextureFormat format() const { return TextureFormat::Rgba8UnormSrgb; }
    // (Re)creates the texture for a size; a zero size is refused.
    std::expected<void, std::string> configure(uint32_t width, uint32_t height);
    uint32_t width() const { return texture_ ? texture_.width() : 0; }
    uint32_t height() const { return texture_ ? texture_.height() : 0; }
    const Texture& current_texture() const { return texture_; }
    const TextureView& current_view() const { return view_; }
    void present();

private:
    Device device_;
    SDL_Window* window_ = nullptr;
    Texture texture_;
    TextureView view_;
};

struct WindowOptions {
    std::string title;
    int width = 1280, height = 760;          // logical pixels
    int min_width = 640, min_height = 400;
};

struct WindowGpu {
    SDL_Window* window = nullptr;  // owned by the device's context
    Device device;
    Surface surface;
};

// A resizable SDL2 window with a GL 4.5 core context and vertical sync.
std::expected<WindowGpu, std::string> open_window_gpu(const WindowOptions& options);

}  // namespace quervel::gpu
