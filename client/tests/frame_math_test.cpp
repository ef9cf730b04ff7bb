// The frame's arithmetic: camera and projection, sun and sky by time, fog, cascades, culling,
// ordering and the outline.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/render/frame.h"
#include "client/render/frame_math.h"

namespace quervel {
namespace {

Vec4 apply(const Mat4& m, Vec3 p) {
    Vec4 c = m * vec4(p, 1.0f);
    return {c.x / c.w, c.y / c.w, c.z / c.w, c.w};
}

void expect_near(Vec3 a, Vec3 b, float eps = 1e-6f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Camera, ForwardAndProjection) {
    expect_near(camera_forward(0, 0), {0, 0, -1});
    expect_near(camera_forward(1.5707964f, 0), {-1, 0, 0});
    expect_near(camera_forward(0, 0.5f), {0, std::sin(0.5f), -std::cos(0.5f)});

    const Vec3 eye{10, 70, -3};
    const Mat4 vp = camera_view_proj(eye, 0, 0, 1.2217305f, 200, 100, 8);
    // Straight ahead lands in the middle; near plane at depth 0, far plane (16·8 + 16)·1.5 = 216 at 1.
    const Vec4 near = apply(vp, eye + Vec3{0, 0, -kNearPlane});
    EXPECT_NEAR(near.x, 0, 1e-6f);
    EXPECT_NEAR(near.y, 0, 1e-6f);
    EXPECT_NEAR(near.z, 0, 1e-5f);
    EXPECT_NEAR(apply(vp, eye + Vec3{0, 0, -216}).z, 1, 1e-5f);
    // Up is +y in clip space; the vertical half-angle is 35°, and x is divided by the aspect 2.
    const float up = std::tan(0.6108652f) * 10;
    EXPECT_NEAR(apply(vp, eye + Vec3{0, up, -10}).y, 1, 1e-5f);
    EXPECT_NEAR(apply(vp, eye + Vec3{2 * up, 0, -10}).x, 1, 1e-5f);
    // The inverse takes clip space back to the world (near the eye, so single precision shows).
    const Vec4 back = apply(inverse(vp), {0.3f, -0.2f, 0.7f});
    const Vec4 again = apply(vp, {back.x, back.y, back.z});
    EXPECT_NEAR(again.x, 0.3f, 2e-3f);
    EXPECT_NEAR(again.y, -0.2f, 2e-3f);
    EXPECT_NEAR(again.z, 0.7f, 1e-5f);
}

TEST(Sky, ByTimeOfDay) {
    const SkyState noon = sky_state(Region::Overworld, 0.5f, 0);
    expect_near(noon.sun, {0, 0.963f, 0.270f}, 1e-3f);
    EXPECT_FLOAT_EQ(noon.daylight, 1);
    expect_near(noon.sky_top, {0.0284260381f, 0.174647391f, 0.630757213f});
    expect_near(noon.sky_horizon, {0.381326109f, 0.610495627f, 0.854992688f});
    expect_near(noon.sun_color, {1, 0.904661357f, 0.760524631f});

    // Sunrise: sun.y = 0, dusk 1, the horizon 75 % of the way to the dusk colour.
    const SkyState dawn = sky_state(Region::Overworld, 0.25f, 0);
    EXPECT_NEAR(dawn.sun.y, 0, 1e-6f);
    const float day = smoothstep(-0.18f, 0.22f, 0);
    const Vec3 plain = mix(Vec3{0.00856812485f, 0.0152085144f, 0.0423114114f},
                           Vec3{0.381326109f, 0.610495627f, 0.854992688f}, day);
    expect_near(dawn.sky_horizon, mix(plain, Vec3{0.904661357f, 0.371237785f, 0.144128487f}, 0.75f));
    expect_near(dawn.sun_color, {1, 0.479320228f, 0.226965889f});

    const SkyState midnight = sky_state(Region::Overworld, 0.0f, 0);
    EXPECT_LT(midnight.sun.y, -0.9f);
    EXPECT_EQ(midnight.daylight, 0);
    expect_near(midnight.sky_top, {0.00182116195f, 0.00334653561f, 0.010329823f});
    expect_near(midnight.sky_horizon, {0.00856812485f, 0.0152085144f, 0.0423114114f});
}

TEST(Sky, RainFogAndRegions) {
    const SkyState wet = sky_state(Region::Overworld, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(wet.rain, 1);
    expect_near(wet.sun_color, Vec3{1, 0.904661357f, 0.760524631f} * 0.28f);
    EXPECT_FLOAT_EQ(wet.daylight, 0.75f);
    const float grey = 0.7f * (0.0284260381f + 0.174647391f + 0.630757213f) / 3;
    expect_near(wet.sky_top, mix(Vec3{0.0284260381f, 0.174647391f, 0.630757213f}, Vec3{grey, grey, grey}, 0.8f));
    const Vec4 fog = fog_of(10, wet.rain, false, Region::Overworld);
    EXPECT_FLOAT_EQ(fog.x, 160 * 0.25f);
    EXPECT_FLOAT_EQ(fog.y, 160 * 0.84f);
    EXPECT_EQ(fog.z, 0);
    EXPECT_EQ(fog_of(10, 0, true, Region::SunkenReef).z, 1);
    EXPECT_EQ(fog_of(10, 0, true, Region::SunkenReef).w, 2);

    // Over-range, negative and NaN rain.
    EXPECT_FLOAT_EQ(sky_state(Region::Overworld, 0.5f, 3.0f).rain, 1);
    EXPECT_EQ(sky_state(Region::Overworld, 0.5f, -1.0f).rain, 0);
    EXPECT_EQ(sky_state(Region::Overworld, 0.5f, std::nanf("")).rain, 0);

    struct Case {
        float x;
        Region region;
    };
    for (const Case c : {Case{30500, Region::PaleLands}, Case{-30500, Region::SunkenReef},
                         Case{30499.9f, Region::Overworld}, Case{0, Region::Overworld}})
        EXPECT_EQ(region_of({c.x, 64, 0}), c.region) << c.x;

    // The realms ignore the time of day and the rain.
    const SkyState pale = sky_state(Region::PaleLands, 0.0f, 1.0f);
    EXPECT_EQ(pale.rain, 0);
    EXPECT_FLOAT_EQ(pale.daylight, 0.6f);
    expect_near(pale.sun_color, {0.520995677f, 0.658374846f, 1.0f});
    EXPECT_FLOAT_EQ(sky_state(Region::SunkenReef, 0.9f, 1.0f).daylight, 0.8f);

    FrameInputs in;
    in.camera = {30600, 70, 0};
    in.rain_intensity = 1;
    const Globals g = frame_globals(in, 320, 200, 1);
    EXPECT_EQ(g.screen.x, 320);
    EXPECT_EQ(g.screen.y, 200);
    EXPECT_EQ(g.screen.z, 0) << "no rain in the realms";
    EXPECT_EQ(g.screen.w, 1);
    EXPECT_EQ(g.fog.w, 1);
    EXPECT_FLOAT_EQ(g.fog.x, 16 * 8 * 0.45f);
}

TEST(Cascades, SnappedBoxesAroundPointsAhead) {
    const Vec3 sun = sky_state(Region::Overworld, 0.4f, 0).sun;
    for (int k = 0; k < 2; ++k) {
        const float half = cascade_half_size(k), texel = 2 * half / 2048;
        for (const Vec3 camera : {Vec3{0, 70, 0}, Vec3{123.456f, 65.5f, -987.25f}, Vec3{-5000.3f, 80, 4000.7f}}) {
            const float yaw = 0.7f;
            const Mat4 m = cascade_view_proj(sun, camera, yaw, k);
            // The centre, H/2 ahead, sits within one texel of the box's middle, at depth 0.5.
            const Vec3 centre = camera + Vec3{-std::sin(yaw), 0, -std::cos(yaw)} * (half / 2);
            const Vec4 c = m * vec4(centre, 1);
            EXPECT_GE(c.x, -1e-4f);
            EXPECT_LT(c.x, texel / half + 1e-4f);
            EXPECT_GE(c.y, -1e-4f);
            EXPECT_LT(c.y, texel / half + 1e-4f);
            EXPECT_NEAR(c.z, 0.5f, 1e-4f);
            // The world origin lands on a whole texel: the box only moves in texel steps.
            const Vec4 o = m * Vec4{0, 0, 0, 1};
            const float steps = o.x * half / texel;
            EXPECT_NEAR(steps, std::round(steps), 2e-2f) << k;
            // Towards the sun is nearer (smaller depth).
            EXPECT_LT((m * vec4(centre + sun * 10, 1)).z, c.z);
        }
    }
    // A sun straight overhead takes +z as up instead of y.
    const Mat4 top = cascade_view_proj({0, 1, 0}, {0, 70, 0}, 0, 0);
    for (float v : top.m) EXPECT_TRUE(std::isfinite(v));
}

TEST(Culling, SphereAgainstFivePlanes) {
    const Vec3 eye{0, 0, 0};
    const Mat4 vp = camera_view_proj(eye, 0, 0, 1.5707964f, 100, 100, 8);  // 90°: side planes at 45°
    const FrustumPlanes planes = frustum_planes(vp);
    for (const Vec4& p : planes) EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1, 1e-5f);
    // Outside the right plane by d: the point (40 + d·√2, 0, −40).
    const float s = std::sqrt(2.0f);
    EXPECT_TRUE(sphere_in_frustum(planes, {40 + 13.8f * s, 0, -40}, kSectionRadius));
    EXPECT_FALSE(sphere_in_frustum(planes, {40 + 13.9f * s, 0, -40}, kSectionRadius));
    // The near plane never culls: a section around the eye stays.
    EXPECT_TRUE(sphere_in_frustum(planes, {0, 0, 0}, kSectionRadius));
    EXPECT_FALSE(sphere_in_frustum(planes, {0, 0, 100}, kSectionRadius)) << "behind";
    // The far plane at 216.
    EXPECT_TRUE(sphere_in_frustum(planes, {0, 0, -216 - 13.8f}, kSectionRadius));
    EXPECT_FALSE(sphere_in_frustum(planes, {0, 0, -216 - 14}, kSectionRadius));
    expect_near(section_centre({-1, 2, 3}), {-8, 40, 56});
}

TEST(Sorting, StableTotalOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t n : {0u, 1u, 5u, 20u, 21u, 200u}) {
        std::vector<VisibleSection> list;
        for (size_t i = 0; i < n; ++i) {
            float d = static_cast<float>((i * 7919) % 13);  // many ties
            if (i % 17 == 3) d = nan;
            if (i % 19 == 4) d = -0.0f;
            list.push_back({d, {static_cast<int32_t>(i), 0, 0}});
        }
        std::vector<VisibleSection> expected = list;
        // Insertion by hand: the reference order (ties keep their places, NaN last, −0 before +0).
        auto key = [](float v) {
            if (std::isnan(v)) return 1e30;
            return std::signbit(v) && v == 0 ? -1e-30 : static_cast<double>(v);
        };
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const VisibleSection& a, const VisibleSection& b) { return key(a.distance_sq) < key(b.distance_sq); });
        sort_front_to_back(list);
        ASSERT_EQ(list.size(), expected.size());
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(list[i].pos.x, expected[i].pos.x) << "n " << n << " at " << i;
    }
}

TEST(Outline, TwelveEdgesOfTheGrownBox) {
    const auto v = outline_vertices({1, 2, 3}, {2, 3, 4});
    const float lo = -0.004f, hi = 1.004f;
    auto at = [&](int i) { return Vec3{v[i].pos[0] - 1, v[i].pos[1] - 2, v[i].pos[2] - 3}; };
    expect_near(at(0), {lo, lo, lo}, 1e-5f);   // corner 0
    expect_near(at(1), {hi, lo, lo}, 1e-5f);   // corner 1
    expect_near(at(2), {lo, hi, lo}, 1e-5f);   // edge (2, 3)
    expect_near(at(8), {lo, lo, lo}, 1e-5f);   // edge (0, 2)
    expect_near(at(9), {lo, hi, lo}, 1e-5f);
    expect_near(at(23), {hi, hi, hi}, 1e-5f);  // edge (3, 7) ends at corner 7
    expect_near(at(22), {hi, hi, lo}, 1e-5f);
    for (const ColorVertex& c : v) {
        EXPECT_FLOAT_EQ(c.color[0], 0.05f);
        EXPECT_FLOAT_EQ(c.color[2], 0.08f);
        EXPECT_FLOAT_EQ(c.color[3], 0.7f);
    }
    // Every edge is one unit plus the growth long and parallel to an axis.
    for (int e = 0; e < 12; ++e) EXPECT_NEAR(length(at(2 * e + 1) - at(2 * e)), 1.008f, 1e-5f);
}

}  // namespace
}  // namespace quervel
