// "--shot": the GPU with no window, the "capture" target, then a menu scene or a world scene.
#include <fmt/core.h>

#include "client/gpu/context.h"
#include "client/render/renderer.h"
#include "client/scene/scene_menu.h"
#include "client/scene/scene_world.h"
#include "client/shell/entry_points.h"

namespace quervel {

// Takes one picture without a window: it opens a headless device, builds a renderer and an
// off-screen texture, and hands them to the menu scene or the world scene, which draws and writes
// the file. Sizes are checked before the renderer is built, and a failed check returns its message
// at once.
std::expected<void, std::string> run_scene_capture(SceneOptions options, const std::string& shot_path) {
    // A zero size needs no device to be refused.
    if (options.width == 0 || options.height == 0)
        return std::unexpected(fmt::format("taille d'image {} × {} vide", options.width, options.height));
    auto device = gpu::create_headless_device();
    if (!device) return std::unexpected(device.error());
    const uint32_t largest = device->max_texture_dimension_2d();
    if (options.width > largest || options.height > largest)
        return std::unexpected(
            fmt::format("taille d'image {} × {} au-delà de {} pixels", options.width, options.height, largest));

    Renderer renderer = create_renderer(*device, device->queue(), gpu::TextureFormat::Rgba8UnormSrgb);
    // The format has to equal the one given to create_renderer, because the final-image and
    // interface pipelines were built for it. CopySrc allows the pixels to be read back.
    gpu::Texture capture = device->create_texture({.label = "capture",
                                                   .width = options.width,
                                                   .height = options.height,
                                                   .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                   .usage = gpu::TextureUsage::RenderAttachment |
                                                            gpu::TextureUsage::CopySrc});
    gpu::TextureView view = device->default_view(capture);
    // Holds the addresses of locals, so a scene must not keep it after returning.
    const SceneTarget target{&renderer, &capture, &view, options.width, options.height};
    if (options.menu) return run_menu_scene(options, target, shot_path);
    return run_world_scene(options, target, shot_path, kWorldReadyLimitSeconds);
}

}  // namespace quervel
