// create_renderer: the shader module, uniforms, tile array with mips, shadow map, samplers, bind
// groups and the nine pipelines; and the size-dependent scene targets.
#include "client/render/renderer.h"

#include <fmt/core.h>

#include "client/render/globals.h"
#include "client/render/vertex.h"
#include "client/textures/catalogue.h"
#include "client/textures/mip.h"

namespace quervel {

namespace {

// Makes the GPU objects that live as long as the renderer, and apart from them the textures that
// follow the target's size. Bind group layouts come first, because both the groups and the
// pipeline layouts are built from them, and the pipelines come last. The water and final-image
// layouts and the final image's sampler stay in the Renderer, since ensure_scene_targets needs
// them again at each new size. Until that function has succeeded once, `targets` is empty and
// there is nothing to draw the scene into.
const char* const kShaderText =
#include "quervel_glsl.inc"
    ;

using gpu::ShaderStage::Fragment;
using gpu::ShaderStage::Vertex;
// Used both for the scene textures and for the pipelines that draw into them; a pipeline's colour
// format has to equal that of its attachment, so the two must change together.
constexpr auto kHdr = gpu::TextureFormat::Rgba16Float;
constexpr auto kDepth = gpu::TextureFormat::Depth32Float;

// Each entry is format, byte offset, shader location. The offsets follow TerrainVertex: 12 bytes
// of position and 8 of uv put the layer at 20 and the light word at 24, for a stride of 28. The
// asserts in vertex.h pin the struct but not these numbers.
gpu::VertexBufferLayout terrain_layout() {
    return {28,
            {{gpu::VertexFormat::Float32x3, 0, 0},
             {gpu::VertexFormat::Float32x2, 12, 1},
             {gpu::VertexFormat::Uint32, 20, 2},
             {gpu::VertexFormat::Uint32, 24, 3}}};
}
// ColorVertex: 12 bytes of position and 16 of colour. The stride equals the terrain's, so a buffer
// bound to the wrong pipeline would still step evenly and show up as garbled geometry.
gpu::VertexBufferLayout color_layout() {
    return {28, {{gpu::VertexFormat::Float32x3, 0, 0}, {gpu::VertexFormat::Float32x4, 12, 1}}};
}
// UiVertex: 8 + 8 + 4 + 16 = 36 bytes. The layer is read as a signed integer because -1 marks a
// flat colour.
gpu::VertexBufferLayout ui_layout() {
    return {36,
            {{gpu::VertexFormat::Float32x2, 0, 0},
             {gpu::VertexFormat::Float32x2, 8, 1},
             {gpu::VertexFormat::Sint32, 16, 2},
             {gpu::VertexFormat::Float32x4, 20, 3}}};
}

// LessEqual lets a fragment at exactly the stored depth pass, so of two coplanar surfaces the one
// drawn later is seen.
gpu::DepthState depth(bool write, gpu::CompareFunction compare = gpu::CompareFunction::LessEqual) {
    return {.format = kDepth, .write = write, .compare = compare};
}

}  // namespace

// The painted tiles are a local that outlives the call below, which receives them as a span.
Renderer create_renderer(gpu::Device device, gpu::Queue queue, gpu::TextureFormat target_format) {
    const std::vector<Tile> tiles = build_block_tiles();
    return create_renderer_with_tiles(std::move(device), std::move(queue), target_format, tiles);
}

// Works in numbered steps whose order matters: a layout must exist before the groups and pipelines
// that name it. Texture and pipeline failures are not returned; they reach the device's error
// handler, and the code simply carries on if that handler returns.
Renderer create_renderer_with_tiles(gpu::Device device, gpu::Queue queue, gpu::TextureFormat target_format,
                                    std::span<const Tile> tiles) {
    Renderer r;
    // Copied rather than moved, because `device` itself is used for every creation below.
    r.device = device;
    r.queue = queue;

    // 1. The shader module.
    gpu::ShaderModule shaders = device.create_shader_module("shaders", kShaderText);

    // 2. Globals.
    r.globals_buffer = device.create_buffer(
        {"globals", sizeof(Globals), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
    // Visible to both stages and first in each pipeline layout below, so the globals stay in slot
    // 0 whichever pipeline is bound.
    auto globals_layout =
        device.create_bind_group_layout({"globals", {{0, Vertex | Fragment, gpu::UniformBinding{}}}});
    r.globals_group = device.create_bind_group({"globals", globals_layout, {{0, r.globals_buffer}}});

    // 3-4. The tile array, every level of every tile written on its own.
    if (tiles.size() != kTileCount)
        device.report_error(fmt::format("{} tuiles au lieu de {}", tiles.size(), kTileCount));
    // Taken from the span, not from kTileCount, so that after a reported mismatch the texture and
    // the loop below still agree with the tiles really given.
    const auto layers = static_cast<uint32_t>(tiles.size());
    r.tile_texture = device.create_texture({.label = "blocs",
                                            .width = 16,
                                            .height = 16,
                                            .layers = layers,
                                            .mip_levels = kTileMipLevels,
                                            .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                            .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
    for (uint32_t i = 0; i < layers; ++i) {
        const auto levels = tile_mip_levels(tiles[i]);
        for (uint32_t level = 0; level < kTileMipLevels; ++level) {
            // The side halves at each level: 16, 8, 4 and so on. Four bytes a texel make a row 64
            // bytes long at level 0 and 32 at level 1.
            const uint32_t size = 16u >> level;
            queue.write_texture(r.tile_texture, level, i, size, size, 4 * size, levels[level]);
        }
    }

    // 5. Its view, sampler, layout and group.
    auto blocks_view = device.create_view(
        r.tile_texture, {.label = "blocs", .dimension = gpu::ViewDimension::D2Array, .base_layer = 0, .layer_count = layers});
    // Nearest magnification keeps texel edges hard close up, while linear minification and mip
    // blending calm distant tiles. Repeat lets a face carry uv beyond 1 and show its tile several
    // times. The limit of 3 stops at level 3, where a tile is 16 >> 3 = 2 texels wide.
    auto blocks_sampler = device.create_sampler({.label = "blocs",
                                                 .address = gpu::AddressMode::Repeat,
                                                 .mag = gpu::FilterMode::Nearest,
                                                 .min = gpu::FilterMode::Linear,
                                                 .mipmap = gpu::FilterMode::Linear,
                                                 .lod_min = 0.0f,
                                                 .lod_max = 3.0f});
    auto textures_layout = device.create_bind_group_layout(
        {"textures",
         {{0, Fragment, gpu::TextureBinding{gpu::SampleType::Float, gpu::ViewDimension::D2Array}},
          {1, Fragment, gpu::SamplerBinding{gpu::SamplerKind::Filtering, 0}}}});
    r.textures_group = device.create_bind_group({"textures", textures_layout, {{0, blocks_view}, {1, blocks_sampler}}});

    // 6. The two-layer shadow map.
    auto shadow_texture = device.create_texture(
        {.label = "ombres",
         .width = 2048,
         .height = 2048,
         .layers = 2,
         .mip_levels = 1,
         .format = kDepth,
         .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    // A depth attachment covers one layer here, so each cascade gets its own single-layer view to
    // be drawn through.
    for (uint32_t k = 0; k < 2; ++k)
        r.shadow_layer_views[k] = device.create_view(
            shadow_texture, {.label = "ombres", .dimension = gpu::ViewDimension::D2, .base_layer = k, .layer_count = 1});
    // The same two layers seen as one array, which is how the fragment shaders read them.
    auto shadow_array_view = device.create_view(
        shadow_texture, {.label = "ombres", .dimension = gpu::ViewDimension::D2Array, .base_layer = 0, .layer_count = 2});
    // Having a compare function makes this a comparison sampler: a lookup yields the result of
    // reference <= stored depth instead of the depth itself, and linear filtering blends
    // neighbouring results into a softer edge.
    auto shadow_sampler = device.create_sampler({.label = "ombres",
                                                 .address = gpu::AddressMode::ClampToEdge,
                                                 .mag = gpu::FilterMode::Linear,
                                                 .min = gpu::FilterMode::Linear,
                                                 .mipmap = gpu::FilterMode::Nearest,
                                                 .lod_min = 0.0f,
                                                 .lod_max = 32.0f,
                                                 .compare = gpu::CompareFunction::LessEqual});
    // The Depth sample type and Comparison kind must match the texture format and the sampler made
    // above, or the group is invalid.
    auto shadow_layout = device.create_bind_group_layout(
        {"ombres",
         {{0, Fragment, gpu::TextureBinding{gpu::SampleType::Depth, gpu::ViewDimension::D2Array}},
          {1, Fragment, gpu::SamplerBinding{gpu::SamplerKind::Comparison, 0}}}});
    r.shadow_group = device.create_bind_group({"ombres", shadow_layout, {{0, shadow_array_view}, {1, shadow_sampler}}});

    // 7. The cascade matrices.
    auto cascade_layout = device.create_bind_group_layout({"cascade", {{2, Vertex, gpu::UniformBinding{}}}});
    // A buffer and a group for each cascade let both matrices be stored at the same time; a shadow
    // pass picks its matrix by the group it binds.
    for (int k = 0; k < 2; ++k) {
        r.cascade_buffers[k] =
            device.create_buffer({"cascade", sizeof(Mat4), gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
        r.cascade_groups[k] = device.create_bind_group({"cascade", cascade_layout, {{2, r.cascade_buffers[k]}}});
    }

    // 8. The size-dependent layouts and the final image's sampler.
    r.water_layout = device.create_bind_group_layout(
        {"eau",
         {{0, Fragment, gpu::TextureBinding{gpu::SampleType::UnfilterableFloat, gpu::ViewDimension::D2}},
          {1, Fragment, gpu::TextureBinding{gpu::SampleType::Depth, gpu::ViewDimension::D2}}}});
    // Bindings 2 and 3 leave 0 and 1 to the water layout. Both layouts take slot 3 of their
    // pipelines, so the numbers keep the two uses of that slot apart.
    r.post_layout = device.create_bind_group_layout(
        {"image finale",
         {{2, Fragment, gpu::TextureBinding{gpu::SampleType::Float, gpu::ViewDimension::D2}},
          {3, Fragment, gpu::SamplerBinding{gpu::SamplerKind::Filtering, 2}}}});
    // Linear filtering requires the Float sample type declared just above; the water layout
    // declares UnfilterableFloat and has no sampler.
    r.post_sampler = device.create_sampler({.label = "image finale",
                                            .address = gpu::AddressMode::ClampToEdge,
                                            .mag = gpu::FilterMode::Linear,
                                            .min = gpu::FilterMode::Linear,
                                            .mipmap = gpu::FilterMode::Nearest,
                                            .lod_min = 0.0f,
                                            .lod_max = 32.0f});

    // 9. Pipeline layouts, then the pipelines in table order.
    auto common = device.create_pipeline_layout({"commun", {globals_layout, textures_layout, shadow_layout}});
    // Slots 0 to 2 are the same as in `common`; the water adds its copies of the scene in slot 3.
    auto water = device.create_pipeline_layout({"eau", {globals_layout, textures_layout, shadow_layout, r.water_layout}});
    auto post = device.create_pipeline_layout(
        {"image finale", {globals_layout, textures_layout, shadow_layout, r.post_layout}});
    // Slot 2 carries the cascade matrix instead of the shadow map, because these pipelines draw
    // into that map and a texture cannot be sampled while it is the attachment.
    auto shadow = device.create_pipeline_layout({"ombres", {globals_layout, textures_layout, cascade_layout}});

    const gpu::ColorTargetState hdr{kHdr, gpu::Blend::Replace};
    const gpu::ColorTargetState hdr_blend{kHdr, gpu::Blend::Alpha};
    // The constant bias and the slope term push the stored depth away from the light, so that a
    // lit surface does not shadow itself in stripes. Steeper surfaces get a larger push; a clamp
    // of 0 means no upper limit.
    const gpu::DepthState shadow_depth{.format = kDepth,
                                       .write = true,
                                       .compare = gpu::CompareFunction::LessEqual,
                                       .bias = 2,
                                       .bias_slope_scale = 2.0f,
                                       .bias_clamp = 0.0f};
    // Takes the description by value so it can fill in the shader module, which the entries below
    // therefore leave out.
    auto pipeline = [&](gpu::RenderPipelineDesc desc) {
        desc.module = shaders;
        return device.create_render_pipeline(desc);
    };
    r.terrain = pipeline({.label = "terrain", .layout = common, .vertex_entry = "vs_terrain",
                          .vertex_buffer = terrain_layout(), .fragment_entry = "fs_terrain", .color = hdr,
                          .cull = gpu::CullMode::Back, .depth = depth(true)});
    // Shares the terrain's vertex format and vertex shader. It tests depth without writing it, and
    // it replaces colour rather than blending, with what lies behind available from the copies in
    // slot 3.
    r.water = pipeline({.label = "eau", .layout = water, .vertex_entry = "vs_terrain", .vertex_buffer = terrain_layout(),
                        .fragment_entry = "fs_water", .color = hdr, .depth = depth(false)});
    // Has no vertex buffer, so vs_sky must work out its positions from the vertex index. The depth
    // test lets everything pass and the colour is replaced, so drawing the sky after the terrain
    // would cover it.
    r.sky = pipeline({.label = "ciel", .layout = common, .vertex_entry = "vs_sky", .fragment_entry = "fs_sky",
                      .color = hdr, .depth = depth(false, gpu::CompareFunction::Always)});
    // Blends but also writes depth, so a translucent box hides whatever is drawn behind it
    // afterwards.
    r.entities = pipeline({.label = "entités", .layout = common, .vertex_entry = "vs_color",
                           .vertex_buffer = color_layout(), .fragment_entry = "fs_color", .color = hdr_blend,
                           .cull = gpu::CullMode::Back, .depth = depth(true)});
    // Tests depth so that nearer blocks hide the lines, but leaves the stored depth as it was.
    r.outline = pipeline({.label = "contour", .layout = common, .vertex_entry = "vs_color",
                          .vertex_buffer = color_layout(), .fragment_entry = "fs_line", .color = hdr_blend,
                          .topology = gpu::Topology::LineList, .depth = depth(false)});
    // Reuses the sky's vertex shader and outputs the caller's format instead of the HDR one. It
    // overwrites its target, so the interface has to follow it.
    r.post = pipeline({.label = "image finale", .layout = post, .vertex_entry = "vs_sky", .fragment_entry = "fs_post",
                       .color = gpu::ColorTargetState{target_format, gpu::Blend::Replace}});
    // With no depth state, what comes later in the batch covers what came earlier.
    r.interface = pipeline({.label = "interface", .layout = common, .vertex_entry = "vs_ui",
                            .vertex_buffer = ui_layout(), .fragment_entry = "fs_ui",
                            .color = gpu::ColorTargetState{target_format, gpu::Blend::Alpha}});
    // There is no colour target, so the fragment stage can affect the map just by dropping
    // fragments or altering depth.
    r.shadow_terrain = pipeline({.label = "ombres terrain", .layout = shadow, .vertex_entry = "vs_shadow",
                                 .vertex_buffer = terrain_layout(), .fragment_entry = "fs_shadow",
                                 .depth = shadow_depth});
    // Without a fragment stage, the rasterised depth goes straight into the map.
    r.shadow_entities = pipeline({.label = "ombres entités", .layout = shadow, .vertex_entry = "vs_shadow_color",
                                  .vertex_buffer = color_layout(), .depth = shadow_depth});

    // 10. No targets until the first frame, no meshes, high quality.
    r.quality = 2;
    return r;
}

// Both size checks come before anything is created, so a refused size keeps the previous set in
// place. Asking again for the current size returns without touching the GPU objects, which makes a
// call on every frame cheap.
std::expected<void, std::string> ensure_scene_targets(Renderer& r, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0)
        return std::unexpected(fmt::format("cible de taille nulle ({} × {}) refusée", width, height));
    const uint32_t max = r.device.max_texture_dimension_2d();
    if (width > max || height > max)
        return std::unexpected(fmt::format("cible de {} × {} au-delà de {} pixels de côté", width, height, max));
    if (r.targets && r.targets->width == width && r.targets->height == height) return {};

    auto texture = [&](const char* label, gpu::TextureFormat format, uint32_t usage) {
        return r.device.create_texture(
            {.label = label, .width = width, .height = height, .format = format, .usage = usage});
    };
    using namespace gpu::TextureUsage;
    // The new set is completed in a local and moved in at the end, so the groups in `r.targets`
    // refer to the textures beside them. Old and new sets exist together for a moment: at 1920 ×
    // 1080 one set takes 24 bytes a pixel, about 50 MB.
    SceneTargets t;
    t.width = width;
    t.height = height;
    // Drawn into, then sampled by the final image, and also a copy source: the water cannot sample
    // the texture it is drawn into, so it reads `color_copy`.
    t.color = texture("scène", kHdr, RenderAttachment | TextureBinding | CopySrc);
    // Has no TextureBinding use; shaders read its copy instead.
    t.depth = texture("profondeur", kDepth, RenderAttachment | CopySrc);
    t.color_copy = texture("scène sans l'eau", kHdr, CopyDst | TextureBinding);
    t.depth_copy = texture("profondeur sans l'eau", kDepth, CopyDst | TextureBinding);
    t.color_view = r.device.default_view(t.color);
    t.depth_view = r.device.default_view(t.depth);
    t.color_copy_view = r.device.default_view(t.color_copy);
    t.depth_copy_view = r.device.default_view(t.depth_copy);
    t.water_group = r.device.create_bind_group({"eau", r.water_layout, {{0, t.color_copy_view}, {1, t.depth_copy_view}}});
    t.post_group =
        r.device.create_bind_group({"image finale", r.post_layout, {{2, t.color_view}, {3, r.post_sampler}}});
    r.targets = std::move(t);  // the old set goes here
    return {};
}

}  // namespace quervel
