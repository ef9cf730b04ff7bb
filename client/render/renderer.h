// The renderer's long-lived GPU objects, the size-dependent scene targets, and their creation.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "client/gpu/gpu.h"
#include "client/render/gpu_mesh.h"
#include "client/textures/tile.h"

namespace quervel {

// The objects that depend on the target size; rebuilt by `render_frame` when the size changes.
struct SceneTargets {
    gpu::Texture color;       // "scène", RGBA16F
    gpu::Texture depth;       // "profondeur", Depth32F
    gpu::Texture color_copy;  // "scène sans l'eau"
    gpu::Texture depth_copy;  // "profondeur sans l'eau"
    gpu::TextureView color_view, depth_view, color_copy_view, depth_copy_view;
    gpu::BindGroup water_group;  // "eau"
    gpu::BindGroup post_group;   // "image finale"
    uint32_t width = 0, height = 0;
};

struct Renderer {
    std::array<gpu::TextureView, 2> shadow_layer_views;  // near (0) and far (1) cascade
    std::optional<SceneTargets> targets;
    gpu::Device device;
    gpu::Queue queue;
    gpu::Buffer globals_buffer;
    gpu::BindGroup globals_group, textures_group;
    gpu::RenderPipeline terrain, water, sky, entities, outline, interface, post, shadow_terrain, shadow_entities;
    gpu::BindGroup shadow_group;
    std::array<gpu::Buffer, 2> cascade_buffers;
    std::array<gpu::BindGroup, 2> cascade_groups;
    gpu::BindGroupLayout water_layout, post_layout;
    gpu::Sampler post_sampler;
    ChunkMeshMap chunk_meshes;
    uint8_t quality = 2;  // 0 low, 1 medium, 2 high
    gpu::Texture tile_texture;  // "blocs", also held by its view; kept here for read-back
};

// Builds everything once; `target_format` is what the final image and interface are drawn into.
// GPU failures go to the device's error handler, which is fatal by default.
Renderer create_renderer(gpu::Device device, gpu::Queue queue, gpu::TextureFormat target_format);
// The same with a given tile set (exactly 166 tiles), instead of painting them.
Renderer create_renderer_with_tiles(gpu::Device device, gpu::Queue queue, gpu::TextureFormat target_format,
                                    std::span<const Tile> tiles);

// Builds or keeps the scene targets for a size; a zero size is refused and leaves them as they were.
std::expected<void, std::string> ensure_scene_targets(Renderer& renderer, uint32_t width, uint32_t height);

}  // namespace quervel
