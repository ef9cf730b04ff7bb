// An off-screen picture of the world view: one creature of each kind, rain and dropped items on a
// grass floor. The picture is kept under the build folder for a look.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "client/render/frame.h"
#include "client/render/renderer.h"
#include "client/shot/png.h"
#include "client/tests/game_fixtures.h"
#include "client/tests/gl_fixture.h"
#include "client/tests/grass_floor.h"
#include "client/world_view/creature_models.h"
#include "client/world_view/item_drops.h"
#include "client/world_view/weather_streaks.h"
#include "client/game/world_animation.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kWidth = 640, kHeight = 360;

// Starts inside out, so the first vertex sets all four sides and an untouched one holds no point.
// The margin is in pixels.
struct Rect {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool holds(float x, float y, float margin) const {
        return x > x0 - margin && x < x1 + margin && y > y0 - margin && y < y1 + margin;
    }
};

class WorldViewPicture : public testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // rest would go on to use the device after a skip.
        if (IsSkipped()) return;
        renderer.emplace(create_renderer(device, queue, gpu::TextureFormat::Rgba8UnormSrgb));
        renderer->quality = 0;  // no shadows or smoothing: every changed pixel is the geometry's own
        target = device.create_texture({.label = "capture",
                                        .width = kWidth,
                                        .height = kHeight,
                                        .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                        .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        s.position = {0.5f, 64, 6.5f};
        s.pitch = -0.12f;
        s.weather = 1;
        s.rain = 1;
        // Three rows, small creatures in front, the middle row between the gaps of the far one.
        struct Row {
            int first, count;
            float z, spacing, shift;
        };
        // The rows cover kinds 0 to 8, 9 to 17 and 18 to 25. Every kind below kMobKinds needs a
        // place here, since the creature test looks each one up with at, which throws when the id
        // is absent.
        for (const Row row : {Row{0, 9, -4, 2.2f, 0}, Row{9, 9, -10, 3, 0}, Row{18, 8, -21, 4.5f, 0.5f}})
            for (int i = 0; i < row.count; ++i) {
                const int kind = row.first + i;
                ClientMob mob;
                mob.kind = static_cast<MobKind>(kind);
                // Centres a row on the camera's x of 0.5, with shift counted in spacings. The near
                // row runs from 0.5 - 4 * 2.2 = -8.3 to 9.3; the far one, shifted half a place,
                // from -13 to 18.5.
                const float x = 0.5f + row.spacing * (static_cast<float>(i) - (row.count - 1) / 2.0f + row.shift);
                mob.position = mob.target_position = {x, 64, row.z};
                mob.yaw = 3.6f;  // three-quarters towards the camera
                // The cast wraps past 255, so kind 7 gets 280 - 256 = 24 and neighbours still
                // differ in shade.
                mob.shade = static_cast<uint8_t>(40 * kind);
                s.mobs[static_cast<uint32_t>(kind)] = mob;
            }
        const Block items[] = {Block::Stone, Block::Torch, Block::Apple, Block::OakPlanks, Block::RedFlower, Block::IronIngot};
        for (uint32_t i = 0; i < std::size(items); ++i) {
            DroppedItem& d = s.items[100 + i];
            d.item = items[i];
            d.count = static_cast<uint8_t>(1 + 20 * i);
            d.position = d.target_position = {-1.75f + 0.7f * static_cast<float>(i), 64, 2.5f};
        }
        s.rain_centre = block_of(s.position);
        // Filled by hand because animate_world is not run here: 25 by 25 columns that all end on
        // the block under the floor's surface.
        s.rain_columns.assign(625, RainColumn{63, false});
        now = s.started + 2s;
    }

    // Both the pictures and projected start from these inputs, which is what makes the computed
    // rectangles line up with the drawn pixels. The vertex lists stay at their defaults for each
    // test to fill.
    FrameInputs inputs() const {
        FrameInputs in;
        in.camera = {s.position[0], s.position[1] + kEyeHeight, s.position[2]};
        in.yaw = s.yaw;
        in.pitch = s.pitch;
        in.time_of_day = 0.42f;
        in.time = 2;
        in.rain_intensity = s.rain;
        return in;
    }

    std::vector<uint8_t> render(const FrameInputs& in) {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(render_frame(*renderer, device.default_view(target), kWidth, kHeight, in).has_value());
        return read_back(target);
    }

    Rect projected(std::span<const ColorVertex> vertices) const {
        const FrameInputs in = inputs();
        const Mat4 vp = camera_view_proj(in.camera, in.yaw, in.pitch, in.fov_y, kWidth, kHeight, in.view_distance);
        Rect r;
        for (const ColorVertex& v : vertices) {
            const Vec4 c = vp * vec4(Vec3{v.pos[0], v.pos[1], v.pos[2]}, 1);
            // Divides by w, then maps -1..1 to pixels with y turned over, since row 0 is the top:
            // the middle of the view lands on (320, 180). Vertices must lie in front of the
            // camera, where w is positive.
            const float x = (c.x / c.w * 0.5f + 0.5f) * kWidth, y = (0.5f - c.y / c.w * 0.5f) * kHeight;
            r = {std::min(r.x0, x), std::min(r.y0, y), std::max(r.x1, x), std::max(r.y1, y)};
        }
        return r;
    }

    testing::LinkedSession linked;
    GameSession& s = linked.session;
    Instant now;
    std::optional<Renderer> renderer;
    gpu::Texture target;
};

int brightness(const std::vector<uint8_t>& px, size_t i) { return px[i] + px[i + 1] + px[i + 2]; }

TEST_F(WorldViewPicture, StreaksAreLighterThanTheSkyBehind) {
    const FrameInputs sky = inputs();
    const auto before = render(sky);
    const auto streaks = build_weather_streaks(s, now);
    ASSERT_GT(streaks.size(), 200u);
    FrameInputs in = sky;
    in.rain_vertices = streaks;
    const auto after = render(in);
    // A level of difference is left to rounding; a streak moves the colour much further.
    int changed = 0, lighter = 0;
    for (size_t i = 0; i < after.size(); i += 4) {
        int moved = 0;
        for (int c = 0; c < 3; ++c) moved = std::max(moved, std::abs(after[i + c] - before[i + c]));
        if (moved <= 1) continue;
        ++changed;
        lighter += brightness(after, i) > brightness(before, i);
    }
    EXPECT_GT(changed, 300);
    EXPECT_EQ(lighter, changed);
}

TEST_F(WorldViewPicture, CreaturesCoverWhereTheirBoxesProject) {
    // The floor belongs to the reference picture too, so the difference between the two is the
    // creatures alone.
    testing::lay_grass_floor(*renderer);
    const auto floor = render(inputs());

    std::vector<ColorVertex> all;
    std::vector<Rect> rects;
    for (int kind = 0; kind < kMobKinds; ++kind) {
        std::vector<ColorVertex> one;
        draw_mob_model(one, s.mobs.at(static_cast<uint32_t>(kind)), 2, now);
        rects.push_back(projected(one));
        all.insert(all.end(), one.begin(), one.end());
    }
    FrameInputs in = inputs();
    in.entity_vertices = all;
    const auto with = render(in);

    std::vector<int> inside(kMobKinds);
    int stray = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const size_t i = (y * kWidth + x) * 4;
            if (std::memcmp(&floor[i], &with[i], 3) == 0) continue;
            bool owned = false;
            // No break after a match: where rectangles overlap, the pixel counts for each
            // creature. Testing the pixel's centre with a margin of one pixel allows for rounding
            // at the edges.
            for (int k = 0; k < kMobKinds; ++k)
                if (rects[k].holds(x + 0.5f, y + 0.5f, 1.0f)) {
                    ++inside[k];
                    owned = true;
                }
            stray += !owned;
        }
    EXPECT_EQ(stray, 0) << "pixels changed outside every creature's projection";
    for (int k = 0; k < kMobKinds; ++k) {
        const Rect& r = rects[k];
        // A creature does not fill its rectangle, so 15 percent is enough: a projection of 40 by
        // 60 pixels needs more than 360 changed ones.
        EXPECT_GT(inside[k], (r.x1 - r.x0) * (r.y1 - r.y0) * 0.15f) << mob_enum_name(static_cast<MobKind>(k));
    }

    // The whole scene, kept for a look.
    const auto drops = build_item_drops(s, now);
    const auto streaks = build_weather_streaks(s, now);
    EXPECT_FALSE(drops.empty());
    // The creatures are still in the inputs, so this frame holds everything. Its pixels are not
    // checked, just that the file is written.
    in.item_vertices = drops;
    in.rain_vertices = streaks;
    const auto scene = render(in);
    const std::filesystem::path folder = std::filesystem::path(QUERVEL_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(write_png_rgba(folder / "world_view.png", kWidth, kHeight, scene).has_value());
}

}  // namespace
}  // namespace quervel
