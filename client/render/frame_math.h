// The pure arithmetic of a frame: camera, sun and sky by time, fog, shadow cascades, culling,
// front-to-back order and the block outline.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "client/render/math.h"
#include "client/render/vertex.h"
#include "common/chunk.h"

namespace quervel {

inline constexpr float kNearPlane = 0.05f;
// The radius of the sphere around a section, 8√3.
inline constexpr float kSectionRadius = 13.8564062f;
inline constexpr uint32_t kShadowMapSize = 2048;

// Yaw 0 looks towards −z; positive pitch looks up.
Vec3 camera_forward(float yaw, float pitch);
// Right-handed view from `eye` along the unit vector `forward`.
Mat4 look_along(Vec3 eye, Vec3 forward, Vec3 up);
// Right-handed perspective, depth 0 at the near plane and 1 at the far plane.
Mat4 perspective(float fov_y, float aspect, float near, float far);
float far_plane(uint32_t view_distance);
Mat4 camera_view_proj(Vec3 eye, float yaw, float pitch, float fov_y, uint32_t width, uint32_t height,
                      uint32_t view_distance);

enum class Region : uint8_t { Overworld = 0, PaleLands = 1, SunkenReef = 2 };
Region region_of(Vec3 camera);

struct SkyState {
    Vec3 sun;  // unit, towards the sun
    float daylight = 0.0f;
    Vec3 sky_top;
    Vec3 sky_horizon;
    Vec3 sun_color;
    float rain = 0.0f;  // the frame's rain value, 0 outside the overworld
};
SkyState sky_state(Region region, float time_of_day, float rain_intensity);

// (start, end, under water, region).
Vec4 fog_of(uint32_t view_distance, float rain, bool underwater, Region region);

// Half-size of the near (0) and far (1) cascade boxes, in blocks.
constexpr float cascade_half_size(int cascade) { return cascade == 0 ? 32.0f : 160.0f; }
// The light's view-projection for one cascade, snapped to whole shadow texels.
Mat4 cascade_view_proj(Vec3 sun, Vec3 camera, float yaw, int cascade);

// Left, right, bottom, top and far planes with unit normals; the near plane never culls.
using FrustumPlanes = std::array<Vec4, 5>;
FrustumPlanes frustum_planes(const Mat4& view_proj);
bool sphere_in_frustum(const FrustumPlanes& planes, Vec3 centre, float radius);
Vec3 section_centre(ChunkPos pos);

struct VisibleSection {
    float distance_sq = 0.0f;
    ChunkPos pos;
};
static_assert(sizeof(VisibleSection) == 16);

// Ascending squared distance, stable, floats in IEEE total order (a NaN cannot break it).
void sort_front_to_back(std::vector<VisibleSection>& sections);

// The aimed block's box as 24 line vertices, 0.004 larger on every side.
std::array<ColorVertex, 24> outline_vertices(Vec3 min, Vec3 max);

}  // namespace quervel
