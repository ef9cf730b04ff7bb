// GL context creation over EGL (surfaceless) and SDL2, and the window surface's blit.
#include "client/gpu/context.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <fmt/core.h>

#include <cstdlib>

#include "client/gpu/gl_objects.h"

namespace quervel::gpu {

// Brings up a current OpenGL 4.5 core context, passes it to make_device, and shows the finished
// picture in a window. Each maker fills a GlContext field by field as its steps succeed, so when a
// later step fails this destructor acts on the fields already set. Headless creation tries two
// makers in turn, while a window relies on the SDL one alone. Once a device has taken the
// GlContext over, the context lives as long as that device's state. Surface keeps a texture for
// the window, which configure remakes on a size change and present blits.
GlContext::~GlContext() {
    if (egl_display) {
        auto dpy = static_cast<EGLDisplay>(egl_display);
        // EGL puts off destroying a context that is still current, so it is unbound first.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl_context) eglDestroyContext(dpy, static_cast<EGLContext>(egl_context));
        // The display is left initialised: it is the process's one surfaceless display, which the
        // next headless device takes up again, and terminating it would unload the driver each time.
    }
    // The context goes before the window it was created on, and the video subsystem last. SDL
    // counts initialisations, so this quit balances the one call that set sdl_video.
    if (sdl_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdl_context));
    if (window) SDL_DestroyWindow(window);
    if (sdl_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// A variable that is set but empty counts as absent, so DISPLAY="" without WAYLAND_DISPLAY gives
// false.
bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::expected<std::unique_ptr<GlContext>, std::string> egl_surfaceless_context() {
    if (!epoxy_has_egl()) return std::unexpected("EGL absent");
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // A non-null pointer does not prove that the platform is supported, hence the separate check
    // on the display it returns.
    if (!get_platform_display) return std::unexpected("EGL sans eglGetPlatformDisplayEXT");
    EGLDisplay dpy = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) return std::unexpected("EGL : pas de plateforme surfaceless");
    auto ctx = std::make_unique<GlContext>();
    ctx->kind = GlContext::Kind::EglSurfaceless;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) return std::unexpected(fmt::format("eglInitialize : {:#x}", eglGetError()));
    // Recorded once eglInitialize has succeeded, so the destructor makes no EGL call on a display
    // that failed to start.
    ctx->egl_display = dpy;
    // eglCreateContext makes a context for the API bound on this thread, and EGL's default is
    // OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) return std::unexpected("EGL : pas d'API OpenGL");
    const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(dpy, config_attribs, &config, 1, &count) || count < 1)
        return std::unexpected("EGL : aucune configuration OpenGL");
    // The debug flag asks the driver for full messages, which reach the callback that make_device
    // installs.
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      4,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      5,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_CONTEXT_OPENGL_DEBUG,
                                      EGL_TRUE,
                                      EGL_NONE};
    EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, context_attribs);
    if (context == EGL_NO_CONTEXT) return std::unexpected(fmt::format("eglCreateContext : {:#x}", eglGetError()));
    // Stored before eglMakeCurrent, so a failure there still destroys the context.
    ctx->egl_context = context;
    // No surface is attached: there is no default framebuffer to draw into, and rendering has to
    // target framebuffer objects.
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return std::unexpected(fmt::format("eglMakeCurrent : {:#x}", eglGetError()));
    return ctx;
}

// SDL keeps these attributes as global state and reads them when the window and context are
// created, so this must run before SDL_CreateWindow. The reset drops whatever an earlier caller
// had set.
void set_core_45_attributes(bool debug) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, debug ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Everything is drawn off-screen; the window only receives a blit.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, -1);  // never refuse a software renderer
}

// Null options mean a hidden window with a debug context; otherwise the window is visible,
// resizable and uses a non-debug context. Each error text is formatted before ctx is destroyed, so
// the cleanup's own SDL calls cannot overwrite it.
std::expected<std::unique_ptr<GlContext>, std::string> sdl_context(const WindowOptions* options) {
    auto ctx = std::make_unique<GlContext>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::unexpected(fmt::format("SDL : {}", SDL_GetError()));
    ctx->sdl_video = true;
    ctx->kind = options ? GlContext::Kind::SdlWindow : GlContext::Kind::SdlHidden;
    set_core_45_attributes(options == nullptr);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options)
        flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    else
        flags |= SDL_WINDOW_HIDDEN;
    const char* title = options ? options->title.c_str() : "quervel";
    // The hidden window exists to carry the context, so 16 × 16 is enough.
    const int w = options ? options->width : 16, h = options ? options->height : 16;
    ctx->window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
    if (!ctx->window) return std::unexpected(fmt::format("SDL_CreateWindow : {}", SDL_GetError()));
    if (options) SDL_SetWindowMinimumSize(ctx->window, options->min_width, options->min_height);
    ctx->sdl_context = SDL_GL_CreateContext(ctx->window);
    if (!ctx->sdl_context) return std::unexpected(fmt::format("SDL_GL_CreateContext : {}", SDL_GetError()));
    if (SDL_GL_MakeCurrent(ctx->window, static_cast<SDL_GLContext>(ctx->sdl_context)) != 0)
        return std::unexpected(fmt::format("SDL_GL_MakeCurrent : {}", SDL_GetError()));
    return ctx;
}

}  // namespace

// Tries both makers and returns the first device that passes make_device. A context can be created
// and still be turned down there, for instance for its version, and the second maker then gets its
// turn.
std::expected<Device, std::string> create_headless_device() {
    using Maker = std::expected<std::unique_ptr<GlContext>, std::string> (*)();
    Maker egl = [] { return egl_surfaceless_context(); };
    Maker sdl = [] { return sdl_context(nullptr); };
    // With a display the order is SDL then EGL, without one EGL then SDL. The captureless lambdas
    // convert to plain function pointers, which lets both fit in one array.
    const Maker order[2] = {has_display() ? sdl : egl, has_display() ? egl : sdl};
    std::string why;
    for (Maker make : order) {
        auto ctx = make();
        if (ctx) {
            // make_device takes the context by value, so a refused one is destroyed along with its
            // window or EGL context.
            auto device = make_device(std::move(*ctx));
            if (device) return device;
            why += device.error();
        } else {
            why += ctx.error();
        }
        why += " ; ";
    }
    // Reaching this point means both attempts failed and each appended " ; ", so there are three
    // trailing characters to cut: "a ; b ; " becomes "a ; b".
    why.resize(why.size() - 3);
    return std::unexpected(why);
}

std::expected<WindowGpu, std::string> open_window_gpu(const WindowOptions& options) {
    auto ctx = sdl_context(&options);
    if (!ctx) return std::unexpected(ctx.error());
    // Read now because the context is moved into the device below. The pointer stays valid for as
    // long as the device's state holds that context.
    SDL_Window* window = (*ctx)->window;
    // Automatic vertical sync: adaptive where offered, else plain.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    auto device = make_device(std::move(*ctx));
    if (!device) return std::unexpected(device.error());
    // The surface gets its own Device handle, which shares the state and so keeps the window and
    // context alive.
    WindowGpu out{window, *device, Surface(*device, window)};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // The drawable size is in pixels and can exceed the logical size on a high-density screen. It
    // is raised to at least 1 because configure refuses zero.
    auto configured = out.surface.configure(static_cast<uint32_t>(std::max(w, 1)), static_cast<uint32_t>(std::max(h, 1)));
    if (!configured) return std::unexpected(configured.error());
    return out;
}

// Both limits are checked here, so the caller gets an error value instead of the device's error
// handler, which aborts by default.
std::expected<void, std::string> Surface::configure(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return std::unexpected(fmt::format("surface de taille nulle ({} × {})", width, height));
    const uint32_t max = device_.max_texture_dimension_2d();
    if (width > max || height > max)
        return std::unexpected(fmt::format("surface de {} × {} au-delà de {} pixels de côté", width, height, max));
    // An unchanged size keeps the texture and its view, so repeated calls are cheap. After a real
    // change, a reference from current_view refers to the new view.
    if (texture_ && texture_.width() == width && texture_.height() == height) return {};
    texture_ = device_.create_texture({.label = "surface",
                                       .width = width,
                                       .height = height,
                                       .format = TextureFormat::Rgba8UnormSrgb,
                                       .usage = TextureUsage::RenderAttachment | TextureUsage::CopySrc});
    // The old view still holds the old texture, which can therefore be freed no earlier than this
    // assignment.
    view_ = device_.default_view(texture_);
    return {};
}

// Does nothing until configure has made a texture. The context must be current on this thread.
void Surface::present() {
    if (!texture_ || !window_) return;
    DeviceState& d = *device_.state;
    if (!d.present_framebuffer) {
        glCreateFramebuffers(1, &d.present_framebuffer);
    }
    // Attached anew on each call, since configure may have replaced the texture since the last
    // frame.
    glNamedFramebufferTexture(d.present_framebuffer, GL_COLOR_ATTACHMENT0, texture_.obj->name, 0);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // The texture's first row is the top of the picture, the window's the bottom; and the bytes
    // are already sRGB, so no conversion on the way.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // The swapped destination edges do the flip: with dh = 600, source row 0 lands at y = 600, the
    // window's top. If the window was resized after the last configure, the blit stretches the
    // picture to fit.
    glBlitNamedFramebuffer(d.present_framebuffer, 0, 0, 0, static_cast<GLint>(texture_.width()),
                           static_cast<GLint>(texture_.height()), 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Restores the state make_device set, which later passes count on for linear to sRGB encoding.
    glEnable(GL_FRAMEBUFFER_SRGB);
    SDL_GL_SwapWindow(window_);
}

}  // namespace quervel::gpu
