// The window path: present blits the sRGB picture unchanged and upright. Needs a display
// (run under xvfb-run); skipped without one.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "client/gpu/context.h"
#include "client/render/frame.h"

namespace quervel {
namespace {

TEST(Window, PresentShowsTheRenderedBytesUpright) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "pas d'écran";
    auto gpu = gpu::open_window_gpu({.title = "Quervel", .width = 64, .height = 48, .min_width = 32, .min_height = 24});
    if (!gpu) GTEST_SKIP() << gpu.error();
    std::vector<std::string> errors;
    gpu->device.set_error_handler([&](const std::string& e) { errors.push_back(e); });
    ASSERT_FALSE(gpu->surface.configure(0, 48).has_value());

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(gpu->window, &w, &h);
    ASSERT_TRUE(gpu->surface.configure(static_cast<uint32_t>(w), static_cast<uint32_t>(h)).has_value());
    Renderer r = create_renderer_with_tiles(gpu->device, gpu->device.queue(), gpu->surface.format(),
                                            std::vector<Tile>(166));
    // Mid grey over the top half only.
    const float hw = static_cast<float>(w), hh = static_cast<float>(h) / 2;
    UiBatch batch;
    push_flat_rect(batch, 0, 0, hw, hh, {0.5f, 0.5f, 0.5f, 1});
    FrameInputs in;
    in.camera = {0, 80, 0};
    in.time_of_day = 0.0f;
    in.ui_batch = &batch;
    ASSERT_TRUE(render_frame(r, gpu->surface.current_view(), static_cast<uint32_t>(w), static_cast<uint32_t>(h), in));
    gpu->surface.present();

    // The window's own rows run bottom-up: its top row is the last one read. Xvfb gives no front
    // buffer to read, but Mesa's software swap copies, so the back buffer still holds the blit.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    SDL_PumpEvents();
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> top(4), bottom(4);
    glReadPixels(0, h - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top.data());
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom.data());
    EXPECT_TRUE(top[0] == 187 || top[0] == 188) << int(top[0]);
    EXPECT_LT(bottom[0], 60) << "the night sky below";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
}  // namespace quervel
