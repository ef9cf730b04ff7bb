// One frame: the inputs the caller fills, the CPU plan (uniforms, culling, order) and render_frame.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/render/frame_math.h"
#include "client/render/globals.h"
#include "client/render/renderer.h"
#include "client/render/vertex.h"
#include "client/ui/ui_batch.h"

namespace quervel {

// Borrowed for the call; nothing is kept once render_frame returns.
struct FrameInputs {
    std::span<const ColorVertex> entity_vertices;  // a triangle list
    std::span<const ColorVertex> rain_vertices;    // a line list
    std::span<const TerrainVertex> item_vertices;  // a triangle list, textured like terrain
    const UiBatch* ui_batch = nullptr;             // the frame's interface; none draws nothing
    Vec3 camera;
    float yaw = 0.0f;    // 0 looks towards −z
    float pitch = 0.0f;  // positive looks up
    float fov_y = 1.2217305f;
    float time_of_day = 0.5f;  // 0.25 sunrise, 0.5 noon, 0.75 sunset
    float time = 0.0f;         // animation clock, seconds
    uint32_t view_distance = 8;
    float rain_intensity = 0.0f;
    std::optional<std::pair<Vec3, Vec3>> outline_box;  // minimum and maximum corners
    bool underwater = false;
};

Globals frame_globals(const FrameInputs& in, uint32_t width, uint32_t height, uint8_t quality);

// The CPU side of a frame, computed before anything is recorded.
struct FramePlan {
    Globals globals;
    std::vector<VisibleSection> visible;  // front to back
    int cascades = 0;                     // shadow passes to draw: 0, 1 (near) or 2
    std::array<std::vector<const GpuMesh*>, 2> shadow_casters;  // opaque meshes per cascade, map order
};

FramePlan plan_frame(const ChunkMeshMap& meshes, uint8_t quality, uint32_t width, uint32_t height,
                     const FrameInputs& in);

// Draws shadows, sky, sections, entities, outline, rain, water, the final image and the interface
// into `target` (a view of the format given to create_renderer) and submits it; presenting is the
// caller's. A zero size is refused before anything is drawn.
std::expected<void, std::string> render_frame(Renderer& renderer, const gpu::TextureView& target, uint32_t width,
                                              uint32_t height, const FrameInputs& in);

}  // namespace quervel
