// render_frame: plan the frame on the CPU, then record the five kinds of pass and submit once.
#include "client/render/frame.h"

#include <fmt/core.h>

namespace quervel {

// Turns the caller's inputs and the renderer's section meshes into one submitted command buffer.
// frame_globals derives the uniform block, plan_frame culls and sorts sections with the matrices
// in that block, and render_frame uploads geometry, readies the size-dependent targets, writes the
// uniforms and records shadows, opaque scene, water and final image in that order. The plan stores
// positions in the mesh map and pointers into it, so the map must not change between planning and
// recording.
Globals frame_globals(const FrameInputs& in, uint32_t width, uint32_t height, uint8_t quality) {
    const Region region = region_of(in.camera);
    const SkyState sky = sky_state(region, in.time_of_day, in.rain_intensity);
    Globals g;
    g.view_proj = camera_view_proj(in.camera, in.yaw, in.pitch, in.fov_y, width, height, in.view_distance);
    g.inv_view_proj = inverse(g.view_proj);
    g.cam = vec4(in.camera, in.time);
    g.sun = vec4(sky.sun, sky.daylight);
    g.sky_top = vec4(sky.sky_top, 0.0f);
    g.sky_horizon = vec4(sky.sky_horizon, 0.0f);
    g.sun_color = vec4(sky.sun_color, 0.0f);
    // sky.rain is the clamped value and stays 0 outside the overworld, so fog and shaders get that
    // rather than the caller's raw rain_intensity.
    g.fog = fog_of(in.view_distance, sky.rain, in.underwater, region);
    g.screen = {static_cast<float>(width), static_cast<float>(height), sky.rain, static_cast<float>(quality)};
    // Both matrices are filled whatever the quality, because render_frame writes both cascade
    // buffers even when fewer shadow passes are drawn.
    for (int k = 0; k < 2; ++k) g.shadow_vp[k] = cascade_view_proj(sky.sun, in.camera, in.yaw, k);
    return g;
}

// Reads meshes and inputs without touching the GPU. Sections that hold only water also enter the
// visible list, so each pass has to check which half of the pair exists.
FramePlan plan_frame(const ChunkMeshMap& meshes, uint8_t quality, uint32_t width, uint32_t height,
                     const FrameInputs& in) {
    FramePlan plan;
    plan.globals = frame_globals(in, width, height, quality);
    const Globals& g = plan.globals;

    const FrustumPlanes planes = frustum_planes(g.view_proj);
    plan.visible.reserve(meshes.size());
    for (const auto& [pos, pair] : meshes) {
        const Vec3 c = section_centre(pos);
        if (!sphere_in_frustum(planes, c, kSectionRadius)) continue;
        const Vec3 d = c - in.camera;
        // The squared distance orders sections as well as the real one and saves a root: a camera
        // at (8, 8, 8) and section (1, 0, 0), centred on (24, 8, 8), give 256.
        plan.visible.push_back({dot(d, d), pos});
    }
    // The hash map's iteration order means nothing, so the list is sorted once here; the scene
    // pass walks it forwards and the water pass backwards.
    sort_front_to_back(plan.visible);

    // Shadows last until the sun is about one degree below the horizon. Quality 0 draws none, 1
    // the near cascade, and higher values both.
    if (g.sun.y > -0.02f && quality != 0) plan.cascades = quality == 1 ? 1 : 2;
    for (int k = 0; k < plan.cascades; ++k) {
        const FrustumPlanes light = frustum_planes(g.shadow_vp[k]);
        // Casters are tested against the light's box, not the camera's view, since a section
        // behind the camera can still throw a shadow into the picture. The stored pointers hold
        // until the map entry is replaced or erased.
        for (const auto& [pos, pair] : meshes)
            if (pair.first && sphere_in_frustum(light, section_centre(pos), kSectionRadius))
                plan.shadow_casters[k].push_back(&*pair.first);
    }
    return plan;
}

namespace {

// An empty span gives a default buffer, which draw_list and the tests in render_frame take to mean
// there is nothing to draw.
gpu::Buffer vertex_buffer(gpu::Device& device, const char* label, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};
    return device.create_buffer_init(label, gpu::BufferUsage::Vertex, bytes);
}

// Sets buffers only; the pipeline and bind groups must already be set on the pass.
void draw_mesh(gpu::RenderPass& pass, const GpuMesh& mesh) {
    pass.set_vertex_buffer(0, mesh.vertex_buffer);
    pass.set_index_buffer(mesh.index_buffer);
    pass.draw_indexed(mesh.index_count);
}

void draw_list(gpu::RenderPass& pass, const gpu::Buffer& buffer, size_t vertices) {
    if (!buffer) return;
    pass.set_vertex_buffer(0, buffer);
    pass.draw(static_cast<uint32_t>(vertices));
}

}  // namespace

// Both failures, a zero size and targets that cannot be made, return before the encoder exists, so
// no partly recorded frame is submitted.
std::expected<void, std::string> render_frame(Renderer& r, const gpu::TextureView& target, uint32_t width,
                                              uint32_t height, const FrameInputs& in) {
    // camera_view_proj guards the height alone; a zero width would make the aspect 0, and
    // perspective divides by it.
    if (width == 0 || height == 0)
        return std::unexpected(fmt::format("image de taille nulle ({} × {}) refusée", width, height));

    // 1-5, 9-10: uniforms, culling and order.
    const FramePlan plan = plan_frame(r.chunk_meshes, r.quality, width, height, in);

    // 6. This frame's geometry, each in a fresh buffer and only when there is some.
    gpu::Buffer entities = vertex_buffer(r.device, "entités", gpu::as_bytes(in.entity_vertices));
    gpu::Buffer items = vertex_buffer(r.device, "objets", gpu::as_bytes(in.item_vertices));
    gpu::Buffer outline;
    if (in.outline_box) {
        const auto box = outline_vertices(in.outline_box->first, in.outline_box->second);
        outline = vertex_buffer(r.device, "contour", gpu::as_bytes(box));
    }
    gpu::Buffer rain = vertex_buffer(r.device, "pluie", gpu::as_bytes(in.rain_vertices));
    gpu::Buffer ui_vertices, ui_indices;
    // Vertices and indices are made together or not at all, which lets the final pass test
    // ui_indices alone.
    if (in.ui_batch && !in.ui_batch->indices.empty() && !in.ui_batch->vertices.empty()) {
        ui_vertices = vertex_buffer(r.device, "ui", gpu::as_bytes(in.ui_batch->vertices));
        ui_indices = r.device.create_buffer_init("ui", gpu::BufferUsage::Index, gpu::as_bytes(in.ui_batch->indices));
    }

    // 7. Size-dependent targets.
    if (auto made = ensure_scene_targets(r, width, height); !made) return made;
    const SceneTargets& t = *r.targets;

    // 8. Uniforms.
    r.queue.write_buffer(r.globals_buffer, 0, gpu::object_bytes(plan.globals));
    // Each cascade has its own buffer and bind group, so two shadow passes in one submission can
    // see different matrices.
    for (int k = 0; k < 2; ++k) r.queue.write_buffer(r.cascade_buffers[k], 0, gpu::object_bytes(plan.globals.shadow_vp[k]));

    // 11. One encoder, one submission.
    gpu::CommandEncoder encoder = r.device.create_command_encoder();

    // Depth-only passes, each clearing its own layer to the far value 1. Items share the terrain
    // vertex format and are drawn before the switch to the entity pipeline.
    for (int k = 0; k < plan.cascades; ++k) {
        auto pass = encoder.begin_render_pass({"ombres", {}, gpu::DepthAttachment{r.shadow_layer_views[k], gpu::LoadOp::Clear, 1.0f}});
        pass.set_bind_group(0, r.globals_group);
        pass.set_bind_group(1, r.textures_group);
        pass.set_bind_group(2, r.cascade_groups[k]);
        pass.set_pipeline(r.shadow_terrain);
        for (const GpuMesh* mesh : plan.shadow_casters[k]) draw_mesh(pass, *mesh);
        draw_list(pass, items, in.item_vertices.size());
        if (entities) {
            pass.set_pipeline(r.shadow_entities);
            draw_list(pass, entities, in.entity_vertices.size());
        }
        pass.end();
    }

    {
        auto pass = encoder.begin_render_pass({"scène", gpu::ColorAttachment{t.color_view, gpu::LoadOp::Clear, {0, 0, 0, 1}},
                                               gpu::DepthAttachment{t.depth_view, gpu::LoadOp::Clear, 1.0f}});
        pass.set_bind_group(0, r.globals_group);
        pass.set_bind_group(1, r.textures_group);
        pass.set_bind_group(2, r.shadow_group);
        pass.set_pipeline(r.sky);
        // No vertex buffer is set yet, so the sky shader has to derive its three positions from
        // the vertex index.
        pass.draw(3);
        pass.set_pipeline(r.terrain);
        for (const VisibleSection& v : plan.visible) {
            // at() cannot miss here, because the plan was built from this same map earlier in the
            // call.
            const ChunkMeshPair& pair = r.chunk_meshes.at(v.pos);
            if (pair.first) draw_mesh(pass, *pair.first);
        }
        draw_list(pass, items, in.item_vertices.size());
        if (entities) {
            pass.set_pipeline(r.entities);
            draw_list(pass, entities, in.entity_vertices.size());
        }
        if (outline || rain) {
            pass.set_pipeline(r.outline);
            // 24 is the size of the array from outline_vertices, two ends for each of twelve
            // edges; the two must change together.
            draw_list(pass, outline, 24);
            draw_list(pass, rain, in.rain_vertices.size());
        }
        pass.end();
    }

    // The water reads the opaque scene from copies while it draws over the originals.
    encoder.copy_texture_to_texture(t.color, t.color_copy, {width, height, 1});
    encoder.copy_texture_to_texture(t.depth, t.depth_copy, {width, height, 1});

    {
        // Load keeps the colour and depth of the scene pass; clearing here would erase the opaque
        // picture.
        auto pass = encoder.begin_render_pass({"eau", gpu::ColorAttachment{t.color_view, gpu::LoadOp::Load},
                                               gpu::DepthAttachment{t.depth_view, gpu::LoadOp::Load}});
        pass.set_bind_group(0, r.globals_group);
        pass.set_bind_group(1, r.textures_group);
        pass.set_bind_group(2, r.shadow_group);
        pass.set_bind_group(3, t.water_group);
        pass.set_pipeline(r.water);
        // Walked from far to near, so nearer water lands on top: a section at squared distance 900
        // is drawn before one at 64. Triangles within a section keep their index order.
        for (auto it = plan.visible.rbegin(); it != plan.visible.rend(); ++it) {
            const ChunkMeshPair& pair = r.chunk_meshes.at(it->pos);
            if (pair.second) draw_mesh(pass, *pair.second);
        }
        pass.end();
    }

    {
        auto pass = encoder.begin_render_pass({"image finale", gpu::ColorAttachment{target, gpu::LoadOp::Clear, {0, 0, 0, 1}}, {}});
        pass.set_bind_group(0, r.globals_group);
        pass.set_bind_group(1, r.textures_group);
        pass.set_bind_group(2, r.shadow_group);
        pass.set_bind_group(3, t.post_group);
        pass.set_pipeline(r.post);
        pass.draw(3);
        // Drawn after the post triangle so that the interface lies over the finished picture. A
        // set ui_indices also proves that in.ui_batch is not null.
        if (ui_indices) {
            pass.set_pipeline(r.interface);
            pass.set_vertex_buffer(0, ui_vertices);
            pass.set_index_buffer(ui_indices);
            pass.draw_indexed(static_cast<uint32_t>(in.ui_batch->indices.size()));
        }
        pass.end();
    }

    r.queue.submit(encoder.finish());
    return {};
}

}  // namespace quervel
