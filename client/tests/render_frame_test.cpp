// Whole frames rendered off-screen on the headless device and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "client/mesh/mesher.h"
#include "client/render/frame.h"
#include "client/render/renderer.h"
#include "client/tests/gl_fixture.h"

namespace quervel {
namespace {

using testing::GlTest;

// The shader's tone curve and the sRGB encoding of the target, on the CPU.
float graded(float v) {
    // Scales by 0.74 first, then applies the curve: 1.0 becomes 0.74 and comes out near 0.732,
    // which srgb_byte turns into 222.
    const float x = 0.74f * v;
    return std::clamp(x * (2.51f * x + 0.03f) / (x * (2.43f * x + 0.59f) + 0.14f), 0.0f, 1.0f);
}
int srgb_byte(float linear) {
    const float s = linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
    return static_cast<int>(std::lround(s * 255));
}

// Renders frames into a texture of its own and keeps two results for the tests: the pixels,
// returned by render, and the trace of the submitted passes, left in frame.
class Frames : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // renderer would be created with no usable device.
        if (IsSkipped()) return;
        renderer.emplace(create_renderer(device, queue, gpu::TextureFormat::Rgba8UnormSrgb));
        device.set_tracing(true);
    }

    std::vector<uint8_t> render(const FrameInputs& in, uint32_t w, uint32_t h) {
        // The texture is kept from one call to the next and replaced only when the size differs.
        if (!target || target.width() != w || target.height() != h)
            target = device.create_texture({.label = "capture",
                                            .width = w,
                                            .height = h,
                                            .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                            .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        EXPECT_TRUE(render_frame(*renderer, device.default_view(target), w, h, in).has_value());
        // Taken before the read-back, so that the trace is the frame's whatever read_back submits.
        frame = device.last_submit();
        return read_back(target);
    }

    std::vector<std::string> pass_labels() const {
        std::vector<std::string> out;
        for (const auto& p : frame.passes) out.push_back(p.label);
        return out;
    }

    // One block of `kind` at (8, 8, 8) in section (0, 0, 0), meshed by the section mesher.
    void upload_block(Block kind, ChunkPos pos = {0, 0, 0}) {
        auto section = std::make_shared<DecodedChunk>();
        section->chunk.set(8, 8, 8, kind);
        // The count is set by hand because the block is written straight into the chunk; it must
        // match the single block above.
        section->non_air = 1;
        MeshJob job;
        job.pos = pos;
        // The section being meshed goes in at offset (0, 0, 0) of its own neighbourhood; no other
        // neighbour is supplied.
        job.neighbours[neighbour_index(0, 0, 0)] = section;
        SectionMeshes meshes = mesh_section(job);
        upload_chunk_mesh(*renderer, pos, std::move(meshes.opaque), std::move(meshes.water));
    }

    std::optional<Renderer> renderer;
    gpu::Texture target;
    gpu::SubmitTrace frame;  // what the last render_frame submitted
};

// The eye is level with the centre of the block that upload_block places, at z = 14, five blocks
// from its front face at z = 9. Time 0.5 has the sun up, 0 has it down.
FrameInputs looking_north(float time_of_day) {
    FrameInputs in;
    in.camera = {8.5f, 8.5f, 14.0f};
    in.time_of_day = time_of_day;
    return in;
}

TEST_F(Frames, InterfaceColoursAreEncodedToSrgb) {
    struct Case {
        float value;
        int low, high;
    };
    // Linear 0.5 encodes to about 187.5, so either rounding is accepted; 1.0 must give exactly
    // 255.
    for (const Case c : {Case{1.0f, 255, 255}, Case{0.5f, 187, 188}}) {
        // Red shows a swapped channel, which grey would hide.
        const float other = c.value == 1.0f ? 0.0f : c.value;  // pure red, or grey
        UiBatch batch;
        // The rectangle covers the whole 16 by 8 target, so every pixel can be checked.
        push_flat_rect(batch, 0, 0, 16, 8, {c.value, other, other, 1});
        FrameInputs in = looking_north(0.5f);
        in.ui_batch = &batch;
        const auto px = render(in, 16, 8);
        for (size_t i = 0; i < px.size(); i += 4) {
            ASSERT_GE(px[i], c.low) << i;
            ASSERT_LE(px[i], c.high) << i;
            if (c.value == 1.0f) {
                ASSERT_EQ(px[i + 1], 0);
                ASSERT_EQ(px[i + 2], 0);
            }
            ASSERT_EQ(px[i + 3], 255);
        }
    }
    // No indices: no "ui" buffers and no interface draw.
    const int64_t buffers = device.stats().live_buffers;
    UiBatch empty;
    FrameInputs in = looking_north(0.5f);
    in.ui_batch = &empty;
    render(in, 16, 8);
    // The interface is drawn in the last pass; the one draw left there is the final image's own.
    EXPECT_EQ(frame.passes.back().draws.size(), 1u);
    EXPECT_EQ(device.stats().live_buffers, buffers);
}

TEST_F(Frames, SkyAtTheHorizonFollowsTheTimeOfDay) {
    renderer->quality = 0;  // no clouds, no anti-aliasing
    // An odd size puts the middle pixel's centre exactly on the view axis, the horizon towards −z.
    for (float time : {0.5f, 0.0f}) {
        const auto px = render(looking_north(time), 33, 33);
        const SkyState sky = sky_state(Region::Overworld, time, 0);
        // Pixel (16, 16) of 33 by 33 has its centre at 16.5, half the width; with four bytes per
        // pixel its offset is 544 * 4 = 2176.
        const size_t mid = (16 * 33 + 16) * 4;
        const float horizon[3] = {sky.sky_horizon.x, sky.sky_horizon.y, sky.sky_horizon.z};
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(px[mid + ch], srgb_byte(graded(horizon[ch])), 1) << "time " << time << " channel " << ch;
    }
}

TEST_F(Frames, StoneBlockCoversItsProjection) {
    const FrameInputs in = looking_north(0.5f);
    const uint32_t w = 96, h = 72;
    // The same view without the block is the reference: any pixel that differs later was changed
    // by the block.
    const auto sky = render(in, w, h);
    upload_block(Block::Stone);
    const auto block = render(in, w, h);

    // The front face z = 9, 5 blocks ahead, projected with the frame's own matrix.
    const Mat4 vp = camera_view_proj(in.camera, in.yaw, in.pitch, in.fov_y, w, h, in.view_distance);
    auto to_pixel = [&](Vec3 p) {
        Vec4 c = vp * vec4(p, 1);
        // Clip coordinates run from -1 to 1 with y upwards, while rows count downwards, hence the
        // opposite sign for y. With h = 72, a y/w of 0.5 lands on row 18.
        return std::pair{(c.x / c.w * 0.5f + 0.5f) * w, (0.5f - c.y / c.w * 0.5f) * h};
    };
    // The top left and bottom right corners of the front face. The eye faces its centre, so the
    // rest of the block stays hidden behind it and this rectangle is the whole outline.
    const auto [x0, y0] = to_pixel({8, 9, 9});
    const auto [x1, y1] = to_pixel({9, 8, 9});
    int inside = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            // One pixel on either side of the edge belongs to neither box, because coverage and
            // smoothing there may go either way.
            const bool in_box = cx > x0 + 1 && cx < x1 - 1 && cy > y0 + 1 && cy < y1 - 1;
            const bool out_box = cx < x0 - 1 || cx > x1 + 1 || cy < y0 - 1 || cy > y1 + 1;
            const size_t i = (y * w + x) * 4;
            // Compares red, green and blue and leaves alpha out.
            const bool changed = std::memcmp(&sky[i], &block[i], 3) != 0;
            if (in_box) {
                EXPECT_TRUE(changed) << x << "," << y;
                ++inside;
            }
            if (out_box) {
                EXPECT_FALSE(changed) << x << "," << y;
            }
        }
    // Keeps the test from passing with an empty box, where no inside pixel would have been
    // checked.
    EXPECT_GT(inside, 20);
}

TEST_F(Frames, WaterOnlyThroughTheWaterPass) {
    const FrameInputs in = looking_north(0.5f);
    const auto before = render(in, 32, 32);
    upload_block(Block::Water);
    // The first mesh of a pair is the opaque one, the second the water.
    const ChunkMeshPair& pair = renderer->chunk_meshes.at({0, 0, 0});
    ASSERT_FALSE(pair.first);
    ASSERT_TRUE(pair.second);
    // The trace names buffers by id, which is how the water's draws are found among all passes.
    const uint64_t water = pair.second->vertex_buffer.id();
    const auto after = render(in, 32, 32);
    EXPECT_NE(before, after) << "the water shows";
    for (const auto& pass : frame.passes)
        for (const auto& draw : pass.draws)
            if (draw.vertex_buffer == water) {
                EXPECT_EQ(pass.label, "eau") << draw.pipeline;
            }
    // The water pass is second to last, just before the final image.
    const auto& eau = frame.passes[pass_labels().size() - 2];
    ASSERT_EQ(eau.label, "eau");
    ASSERT_EQ(eau.draws.size(), 1u);
    EXPECT_EQ(eau.draws[0].vertex_buffer, water);
    EXPECT_EQ(eau.draws[0].pipeline, "eau");
}

TEST_F(Frames, ShadowPassesByQualityAndSun) {
    upload_block(Block::Stone);
    struct Case {
        uint8_t quality;
        float time;
        std::vector<std::string> passes;
    };
    // While the sun is up the number of shadow passes equals the quality, one per layer; with the
    // sun down there is none, even at quality 2.
    const std::vector<Case> cases{
        {0, 0.5f, {"scène", "eau", "image finale"}},
        {1, 0.5f, {"ombres", "scène", "eau", "image finale"}},
        {2, 0.5f, {"ombres", "ombres", "scène", "eau", "image finale"}},
        {2, 0.0f, {"scène", "eau", "image finale"}},  // the sun is down
    };
    for (const Case& c : cases) {
        renderer->quality = c.quality;
        render(looking_north(c.time), 16, 16);
        EXPECT_EQ(pass_labels(), c.passes) << int(c.quality) << " at " << c.time;
        EXPECT_EQ(frame.copies, 2u) << "the scene and its depth, before the water";
    }
}

TEST_F(Frames, ShadowLayersAreSeparateAttachments) {
    upload_block(Block::Stone);
    // Both layer views share one texture; layer 0 is the near box and layer 1 the far one.
    const gpu::Texture shadows = renderer->shadow_layer_views[0].texture();
    ASSERT_EQ(shadows.layers(), 2u);
    // The renderer starts at quality 2, so this frame fills both layers.
    render(looking_north(0.5f), 16, 16);
    const auto far = read_back(shadows, 0, 1);
    const auto near = read_back(shadows, 0, 0);
    EXPECT_NE(far, near) << "the two boxes see the block at different scales";

    // Medium quality redraws the near layer only, from elsewhere; the far one keeps its contents.
    renderer->quality = 1;
    FrameInputs moved = looking_north(0.5f);
    // Moved 191.5 blocks along x, so the near layer must come out different if it is really
    // redrawn.
    moved.camera = {200, 8.5f, 14};
    render(moved, 16, 16);
    EXPECT_EQ(read_back(shadows, 0, 1), far);
    EXPECT_NE(read_back(shadows, 0, 0), near);
}

TEST_F(Frames, SceneTargetsRebuiltOnlyOnResize) {
    render(looking_north(0.5f), 20, 10);
    const uint64_t first = renderer->targets->color.id();
    render(looking_north(0.5f), 20, 10);
    EXPECT_EQ(renderer->targets->color.id(), first);
    // One extra column is enough to force new targets.
    render(looking_north(0.5f), 21, 10);
    EXPECT_NE(renderer->targets->color.id(), first);
    EXPECT_EQ(renderer->targets->width, 21u);

    FrameInputs in = looking_north(0.5f);
    // Calls render_frame directly because the render helper expects success. The target left by
    // the last render still serves as the output view.
    EXPECT_FALSE(render_frame(*renderer, device.default_view(target), 0, 10, in).has_value());
    EXPECT_EQ(renderer->targets->width, 21u) << "a refused size changes nothing";
}

TEST_F(Frames, EveryListAndTheOutlineAreDrawn) {
    upload_block(Block::Stone);
    FrameInputs in = looking_north(0.5f);
    std::vector<ColorVertex> box;
    // Three vertices make one triangle, enough to recognise the entity list by its count in the
    // trace.
    for (const Vec3 p : {Vec3{7, 8, 10}, Vec3{8, 8, 10}, Vec3{8, 9, 10}})
        box.push_back({{p.x, p.y, p.z}, {1, 0, 0, 1}});
    // Two vertices make one line, drawn with the same pipeline as the outline.
    std::vector<ColorVertex> rain{{{8, 9, 11}, {1, 1, 1, 0.5f}}, {{8, 8, 11}, {1, 1, 1, 0.5f}}};
    std::vector<TerrainVertex> items{{{9, 8, 10}, {0, 0}, 1, pack_light(255, 255, 4, 0, 0)},
                                     {{10, 8, 10}, {1, 0}, 1, pack_light(255, 255, 4, 0, 0)},
                                     {{10, 9, 10}, {1, 1}, 1, pack_light(255, 255, 4, 0, 0)}};
    in.entity_vertices = box;
    in.rain_vertices = rain;
    in.item_vertices = items;
    in.outline_box = std::pair{Vec3{8, 8, 8}, Vec3{9, 9, 9}};
    const int64_t buffers = device.stats().live_buffers;
    render(in, 32, 32);
    // At quality 2 the two shadow passes come first, so the scene is at index 2.
    const auto& scene = frame.passes[2];
    ASSERT_EQ(scene.label, "scène");
    std::vector<std::pair<std::string, uint32_t>> draws;
    for (const auto& d : scene.draws) draws.emplace_back(d.pipeline, d.count);
    const auto terrain = renderer->chunk_meshes.at({0, 0, 0}).first->index_count;
    // Order matters here: sky, section, items, entities, outline, rain. The outline's 24 vertices
    // are the 12 edges of a box with two ends each. The section's count is read from its mesh, so
    // the test does not depend on how many faces the mesher emits.
    const std::vector<std::pair<std::string, uint32_t>> expected{
        {"ciel", 3}, {"terrain", terrain}, {"terrain", 3}, {"entités", 3}, {"contour", 24}, {"contour", 2}};
    EXPECT_EQ(draws, expected);
    // Each shadow pass: the section, the items, then the entities.
    const auto& shadow = frame.passes[0];
    // The outline and the rain are missing from this pass: they cast no shadow.
    ASSERT_EQ(shadow.draws.size(), 3u);
    EXPECT_EQ(shadow.draws[0].pipeline, "ombres terrain");
    EXPECT_EQ(shadow.draws[1].count, 3u);
    EXPECT_EQ(shadow.draws[2].pipeline, "ombres entités");
    EXPECT_EQ(device.stats().live_buffers, buffers) << "the frame's own buffers are gone";
}

}  // namespace
}  // namespace quervel
