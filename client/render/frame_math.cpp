// The frame's camera, sky, cascade, culling and ordering arithmetic.
#include "client/render/frame_math.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace quervel {

// Computes matrices, sky, fog, culling and draw order from the arguments alone, with no shared
// state. camera_view_proj chains camera_forward, look_along and perspective; its result, or that
// of cascade_view_proj, goes through frustum_planes to sphere_in_frustum. The region from
// region_of picks the branch of sky_state, whose sun and rain are meant for the cascades and the
// fog. Matrices act on column vectors, so the right-hand factor of a product applies first, and
// depth runs from 0 to 1, which the far plane test relies on.
Mat4 inverse(const Mat4& a) {
    const auto& m = a.m;
    Mat4 r;
    auto& o = r.m;
    o[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    o[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    o[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    o[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    o[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    o[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    o[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    o[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    o[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    o[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    o[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    o[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    o[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    o[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    o[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    o[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // At this point o holds the transposed cofactors, so its first row times the first column of
    // the input is the determinant. This must be read before o is scaled.
    const float det = m[0] * o[0] + m[1] * o[4] + m[2] * o[8] + m[3] * o[12];
    const float inv = 1.0f / det;
    for (float& v : o) v *= inv;
    return r;
}

// The result has unit length, as look_along requires. Yaw 0 and pitch 0 give (0, 0, −1); yaw π/2
// gives (−1, 0, 0), so a growing yaw turns left.
Vec3 camera_forward(float yaw, float pitch) {
    return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

namespace {

// Lets matrices be written row by row as on paper, while at() places the values in column-major
// storage.
Mat4 from_rows(Vec4 r0, Vec4 r1, Vec4 r2, Vec4 r3) {
    Mat4 out;
    const Vec4 rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r) {
        out.at(r, 0) = rows[r].x;
        out.at(r, 1) = rows[r].y;
        out.at(r, 2) = rows[r].z;
        out.at(r, 3) = rows[r].w;
    }
    return out;
}

}  // namespace

// f must not be parallel to up, or the cross product is zero and cannot be normalized. s points
// right and u up; u needs no normalizing because s and f are perpendicular unit vectors. The view
// looks down −z, hence the negated f, and the last column moves the eye to the origin.
Mat4 look_along(Vec3 eye, Vec3 f, Vec3 up) {
    const Vec3 s = normalize(cross(f, up));
    const Vec3 u = cross(s, f);
    return from_rows(vec4(s, -dot(s, eye)), vec4(u, -dot(u, eye)), vec4(-f, dot(f, eye)), {0, 0, 0, 1});
}

Mat4 perspective(float fov_y, float aspect, float near, float far) {
    const float h = 1.0f / std::tan(fov_y / 2.0f);
    // Puts depth in 0..1 after the division by w = −z: at z = −near the sum r·z + r·near is 0, and
    // at z = −far it equals far, which divided by w = far gives 1.
    const float r = far / (near - far);
    return from_rows({h / aspect, 0, 0, 0}, {0, h, 0, 0}, {0, 0, r, r * near}, {0, 0, -1, 0});
}

// One section beyond the view distance, then half as much again: 8 gives (128 + 16) · 1.5 = 216
// blocks, more than the 203.6 to the corner of a square reaching 144 each way.
float far_plane(uint32_t view_distance) { return (16.0f * static_cast<float>(view_distance) + 16.0f) * 1.5f; }

Mat4 camera_view_proj(Vec3 eye, float yaw, float pitch, float fov_y, uint32_t width, uint32_t height,
                      uint32_t view_distance) {
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1u));
    const Mat4 view = look_along(eye, camera_forward(yaw, pitch), {0, 1, 0});
    return perspective(fov_y, aspect, kNearPlane, far_plane(view_distance)) * view;
}

// Only x decides, and both limits belong to the outer regions. A NaN fails both tests and gives
// the overworld.
Region region_of(Vec3 camera) {
    if (camera.x >= 30500.0f) return Region::PaleLands;
    if (camera.x <= -30500.0f) return Region::SunkenReef;
    return Region::Overworld;
}

// The two outer regions return a fixed sky early, ignoring time and rain and leaving rain at 0.
// The rest computes the overworld's sky, with rain applied last over the time-of-day colours.
SkyState sky_state(Region region, float time_of_day, float rain_intensity) {
    SkyState s;
    if (region == Region::PaleLands) {
        s.sun = {0.611337602f, 0.689144194f, 0.38903302f};
        s.daylight = 0.6f;
        s.sky_top = {0.010329823f, 0.00518151699f, 0.0395462364f};
        s.sky_horizon = {0.144128487f, 0.068478182f, 0.351532698f};
        s.sun_color = {0.520995677f, 0.658374846f, 1.0f};
        return s;
    }
    if (region == Region::SunkenReef) {
        s.sun = {0.20628427f, 0.928279161f, 0.309426397f};
        s.daylight = 0.8f;
        s.sky_top = {0.00439144205f, 0.068478182f, 0.132868335f};
        s.sky_horizon = {0.0116122449f, 0.194617808f, 0.270497859f};
        s.sun_color = {0.262250721f, 0.686685443f, 0.871367216f};
        return s;
    }
    // Time 0.25 gives angle 0 with the sun on the +x horizon, 0.5 puts it highest and 0.75 on the
    // −x horizon. The constant z tilts the path, so at noon y is about 0.963 rather than 1.
    const float theta = (time_of_day - 0.25f) * 6.28318531f;
    s.sun = normalize({std::cos(theta), std::sin(theta), 0.28f});
    const float y = s.sun.y;
    // Light starts before sunrise: 0 up to y = −0.18, about 0.43 at the horizon and 1 from y =
    // 0.22.
    const float day = smoothstep(-0.18f, 0.22f, y);
    // High only while the sun is near the horizon.
    const float dusk = smoothstep(-0.25f, 0.0f, y) * (1.0f - smoothstep(0.0f, 0.35f, y));
    s.sky_top = mix(Vec3{0.00182116195f, 0.00334653561f, 0.010329823f}, Vec3{0.0284260381f, 0.174647391f, 0.630757213f},
                    day);
    // The inner mix goes from night to day; the outer one then pulls the result up to three
    // quarters of the way to orange, most strongly at y = 0, where dusk is 1.
    s.sky_horizon = mix(mix(Vec3{0.00856812485f, 0.0152085144f, 0.0423114114f},
                            Vec3{0.381326109f, 0.610495627f, 0.854992688f}, day),
                        Vec3{0.904661357f, 0.371237785f, 0.144128487f}, 0.75f * dusk);
    s.sun_color = {1.0f, mix(0.904661357f, 0.479320228f, dusk), mix(0.760524631f, 0.226965889f, dusk)};
    s.daylight = day;
    const float r = std::clamp(rain_intensity, 0.0f, 1.0f);
    if (r > 0.0f) {  // false for NaN too
        auto grey = [](Vec3 c, float k) {
            const float g = k * (c.x + c.y + c.z) / 3.0f;
            return Vec3{g, g, g};
        };
        // Even full rain moves the colours only 80% towards a darkened grey, so some of the time
        // of day still shows. The sun colour then falls to 28% and daylight to 75%.
        s.sky_top = mix(s.sky_top, grey(s.sky_top, 0.7f), 0.8f * r);
        s.sky_horizon = mix(s.sky_horizon, grey(s.sky_horizon, 0.62f), 0.8f * r);
        s.sun_color = s.sun_color * (1.0f - 0.72f * r);
        s.daylight *= 1.0f - 0.25f * r;
        s.rain = r;
    }
    return s;
}

// Expects rain already clamped to 0..1. At view distance 8 the reach is 128: dry fog runs from
// 57.6 to 125.44 blocks, full rain brings that to 32 and 107.52, so it ends inside the view
// distance either way.
Vec4 fog_of(uint32_t view_distance, float rain, bool underwater, Region region) {
    const float reach = 16.0f * static_cast<float>(view_distance);
    return {reach * (0.45f - 0.2f * rain), reach * (0.98f - 0.14f * rain), underwater ? 1.0f : 0.0f,
            static_cast<float>(static_cast<uint8_t>(region))};
}

// An orthographic view from the sun. The view matrix only rotates and the camera's position enters
// through the projection, so the texel grid used for snapping stays fixed in the world while the
// sun stands still.
Mat4 cascade_view_proj(Vec3 sun, Vec3 camera, float yaw, int cascade) {
    const Vec3 f = -sun;
    // Near the vertical, the sun's direction and +y would be almost parallel and their cross
    // product too short to normalize well, so +z takes over.
    const Vec3 up = std::fabs(sun.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 s = normalize(cross(f, up));
    const Vec3 u = cross(s, f);
    const Mat4 view = from_rows(vec4(s, 0), vec4(u, 0), vec4(sun, 0), {0, 0, 0, 1});

    const float half = cascade_half_size(cascade);
    const float texel = 2.0f * half / static_cast<float>(kShadowMapSize);
    // The box is pushed ahead by half its half-size, 16 blocks near and 80 far, to spend more of
    // the map on what is in view. Pitch is left out, so looking up or down does not move it.
    const Vec3 centre = camera + Vec3{-std::sin(yaw), 0.0f, -std::cos(yaw)} * (half / 2.0f);
    const Vec3 l{dot(s, centre), dot(u, centre), dot(sun, centre)};
    // Snapped down to whole shadow texels, so the map does not shimmer as the camera moves.
    const float lx = std::floor(l.x / texel) * texel;
    // A near texel is 64 / 2048 = 0.03125 blocks, so 10.05 snaps to 10.03125. floor also rounds
    // down below zero, which keeps the steps even across the origin.
    const float ly = std::floor(l.y / texel) * texel;
    // Depth is 0 at 400 blocks from the centre towards the sun, 0.5 at the centre and 1 at 400
    // blocks beyond it. l.z needs no snapping, since it does not shift texels sideways.
    const Mat4 projection = from_rows({1.0f / half, 0, 0, -lx / half}, {0, 1.0f / half, 0, -ly / half},
                                      {0, 0, -1.0f / 800.0f, (l.z + 400.0f) / 800.0f}, {0, 0, 0, 1});
    return projection * view;
}

// Inside the view −w ≤ x ≤ w, −w ≤ y ≤ w and z ≤ w, so adding a row to the w row or subtracting it
// gives a plane that is not negative inside. This holds for perspective and orthographic matrices
// alike.
FrustumPlanes frustum_planes(const Mat4& m) {
    const Vec4 r0 = m.row(0), r1 = m.row(1), r2 = m.row(2), r3 = m.row(3);
    auto plane = [](Vec4 a, Vec4 b, float sign) {
        Vec4 p{a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z, a.w + sign * b.w};
        // Dividing by the normal's length turns a plane's value into a distance in blocks, which
        // sphere_in_frustum compares with a radius.
        const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return Vec4{p.x / len, p.y / len, p.z / len, p.w / len};
    };
    return {plane(r3, r0, 1.0f), plane(r3, r0, -1.0f), plane(r3, r1, 1.0f), plane(r3, r1, -1.0f), plane(r3, r2, -1.0f)};
}

// Rejects a sphere only when it lies wholly behind one plane: with radius 13.86, a centre 10
// behind stays and one 14 behind goes. Spheres just outside a corner may be kept, which costs a
// draw but loses nothing visible.
bool sphere_in_frustum(const FrustumPlanes& planes, Vec3 c, float radius) {
    for (const Vec4& p : planes)
        if (p.x * c.x + p.y * c.y + p.z * c.z + p.w < -radius) return false;
    return true;
}

// Sections are 16 blocks wide, so index 0 centres on 8 and index −1 on −8.
Vec3 section_centre(ChunkPos pos) {
    return {16.0f * static_cast<float>(pos.x) + 8.0f, 16.0f * static_cast<float>(pos.y) + 8.0f,
            16.0f * static_cast<float>(pos.z) + 8.0f};
}

namespace {

// IEEE totalOrder as a signed integer key: −NaN < −inf < … < −0 < +0 < … < +inf < +NaN.
int32_t total_order_key(float v) {
    const auto bits = std::bit_cast<int32_t>(v);
    // For a negative float the shift yields 0x7FFFFFFF, which flips all bits but the sign so that
    // larger magnitudes sort lower; positive floats are unchanged. −0 becomes −1, just below +0 at
    // 0.
    return bits ^ static_cast<int32_t>(static_cast<uint32_t>(bits >> 31) >> 1);
}

bool nearer(const VisibleSection& a, const VisibleSection& b) {
    return total_order_key(a.distance_sq) < total_order_key(b.distance_sq);
}

}  // namespace

// Both paths are stable and use the same comparison, so crossing the limit of 20 cannot change the
// order. Short lists are sorted in place by insertion.
void sort_front_to_back(std::vector<VisibleSection>& sections) {
    if (sections.size() < 2) return;
    if (sections.size() <= 20) {
        for (size_t i = 1; i < sections.size(); ++i) {
            const VisibleSection item = sections[i];
            size_t j = i;
            // The strict comparison stops at an equal distance, which keeps ties in order: in 4,
            // 9, 4 the last item passes 9 and stops behind the first 4.
            for (; j > 0 && nearer(item, sections[j - 1]); --j) sections[j] = sections[j - 1];
            sections[j] = item;
        }
        return;
    }
    std::stable_sort(sections.begin(), sections.end(), nearer);
}

std::array<ColorVertex, 24> outline_vertices(Vec3 min, Vec3 max) {
    // Keeps the lines off the block's own faces, where their depths would tie.
    constexpr float grow = 0.004f;
    const Vec3 lo = min - Vec3{grow, grow, grow}, hi = max + Vec3{grow, grow, grow};
    // Bits 0, 1 and 2 of the number pick the high side in x, y and z: corner 5 is (hi.x, lo.y,
    // hi.z).
    auto corner = [&](int c) {
        return Vec3{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
    };
    // The two corners of an edge differ in one bit; the edges come as four along x, four along y
    // and four along z.
    constexpr int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                  {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    std::array<ColorVertex, 24> out{};
    for (int e = 0; e < 12; ++e)
        for (int k = 0; k < 2; ++k) {
            const Vec3 p = corner(edges[e][k]);
            out[e * 2 + k] = ColorVertex{{p.x, p.y, p.z}, {0.05f, 0.05f, 0.08f, 0.7f}};
        }
    return out;
}

}  // namespace quervel
