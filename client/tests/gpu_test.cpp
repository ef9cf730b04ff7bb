// The GL-backed gpu layer keeps WebGPU's conventions: orientation, winding, sRGB, integers, clears.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>

#include "client/gpu/gpu.h"
#include "client/tests/gl_fixture.h"

namespace quervel {
namespace {

using testing::GlTest;

// Position and colour in; an integer attribute's bits go straight to red.
constexpr const char* kTestShaders = R"(
layout(std140, binding = 0) uniform Params { vec4 tint; } p;
#if defined(ENTRY_vs_plain)
layout(location = 0) in vec2 in_pos;
layout(location = 1) in uint in_bits;
layout(location = 0) flat out uint v_bits;
void main() { gl_Position = vec4(in_pos, 0.5, 1.0); v_bits = in_bits; }
#endif
#if defined(ENTRY_fs_plain)
layout(location = 0) flat in uint v_bits;
layout(location = 0) out vec4 out_color;
void main() { out_color = vec4(float(v_bits & 255u) / 255.0, p.tint.g, p.tint.b, 1.0); }
#endif
#if defined(ENTRY_fs_broken)
void main() { this is not glsl; }
#endif
)";

// Twelve bytes with no padding: the position at offset 0 and the bits at offset 8, matching the
// stride and attribute offsets given in pipeline().
struct Vertex {
    float pos[2];
    uint32_t bits;
};

// Adds one uniform buffer, its bind group and the test shaders to the headless device. A test
// makes a target and a pipeline, passes both to draw() and examines the bytes from read_back().
// The uniform's tint supplies green and blue, while red comes from the vertex bits.
class GpuLayer : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // GTEST_SKIP in the base class returns only from the base SetUp, so without this check the
        // lines below would run with no device.
        if (IsSkipped()) return;
        // Sixteen bytes hold the one vec4, tint.
        params = device.create_buffer(
            {.label = "params", .size = 16, .usage = gpu::BufferUsage::Uniform | gpu::BufferUsage::CopyDst});
        layout = device.create_bind_group_layout(
            {"params", {{.binding = 0, .visibility = gpu::ShaderStage::Fragment, .type = gpu::UniformBinding{}}}});
        group = device.create_bind_group({"params", layout, {{0, params}}});
        module = device.create_shader_module("test", kTestShaders);
    }

    // The colour format must match the one target() uses. Tests vary only the culling, the depth
    // state and the fragment entry.
    gpu::RenderPipeline pipeline(gpu::CullMode cull, std::optional<gpu::DepthState> depth = std::nullopt,
                                 const char* fragment = "fs_plain") {
        return device.create_render_pipeline({
            .label = "plain",
            .layout = device.create_pipeline_layout({"plain", {layout}}),
            .module = module,
            .vertex_entry = "vs_plain",
            .vertex_buffer = gpu::VertexBufferLayout{12,
                                                     {{gpu::VertexFormat::Float32x2, 0, 0}, {gpu::VertexFormat::Uint32, 8, 1}}},
            .fragment_entry = fragment,
            .color = gpu::ColorTargetState{gpu::TextureFormat::Rgba8UnormSrgb, gpu::Blend::Replace},
            .cull = cull,
            .depth = depth,
        });
    }

    // CopySrc is there for read_back(), which copies the texture into a buffer.
    gpu::Texture target(uint32_t w, uint32_t h) {
        return device.create_texture({.label = "cible",
                                      .width = w,
                                      .height = h,
                                      .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                      .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    }

    // Clears to opaque black first, so a red byte of 0 means that no triangle covered the pixel,
    // or that its bits were 0. The pass has no depth attachment, so it suits pipelines without a
    // depth state.
    void draw(const gpu::Texture& into, const gpu::RenderPipeline& p, std::span<const Vertex> vertices) {
        gpu::Buffer vb = device.create_buffer_init("sommets", gpu::BufferUsage::Vertex, gpu::as_bytes(vertices));
        auto encoder = device.create_command_encoder();
        auto pass = encoder.begin_render_pass({"test", gpu::ColorAttachment{device.default_view(into), gpu::LoadOp::Clear, {0, 0, 0, 1}}, {}});
        pass.set_pipeline(p);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, vb);
        pass.draw(static_cast<uint32_t>(vertices.size()));
        pass.end();
        queue.submit(encoder.finish());
    }

    gpu::Buffer params;
    gpu::BindGroupLayout layout;
    gpu::BindGroup group;
    gpu::ShaderModule module;
};

TEST_F(GpuLayer, TopOfClipSpaceIsFirstRowAndCounterClockwiseIsFront) {
    gpu::Texture t = target(8, 8);
    // Counter-clockwise in clip space (y up), covering the top half only; red from the integer bits.
    const Vertex ccw[] = {{{-1, 0}, 255}, {{3, 0}, 255}, {{-1, 3}, 255}};
    draw(t, pipeline(gpu::CullMode::Back), ccw);
    auto px = read_back(t);
    EXPECT_EQ(px[0], 255) << "row 0 is the top";
    // Row 7, column 0: 7 × 8 pixels of 4 bytes each, so byte 224 is that pixel's red.
    EXPECT_EQ(px[(7 * 8) * 4], 0) << "the bottom row stays clear";

    // The same triangle with its last two corners swapped, which reverses the winding.
    const Vertex cw[] = {{{-1, 0}, 255}, {{-1, 3}, 255}, {{3, 0}, 255}};
    draw(t, pipeline(gpu::CullMode::Back), cw);
    EXPECT_EQ(read_back(t)[0], 0) << "clockwise is a back face";
}

TEST_F(GpuLayer, IntegerAttributesAndSrgbEncodingOnStore) {
    gpu::Texture t = target(4, 4);
    const float tint[4] = {0, 0.5f, 1.0f, 1};
    queue.write_buffer(params, 0, gpu::object_bytes(tint));
    // One oversized triangle covers the whole target. Only the low byte, 0x80, reaches red, and
    // the other corners hold 0, so OpenGL's default of taking flat values from the last vertex
    // would give 0.
    const Vertex full[] = {{{-1, -1}, 0x1234'5680u}, {{3, -1}, 0}, {{-1, 3}, 0}};
    draw(t, pipeline(gpu::CullMode::None), full);
    auto px = read_back(t);
    // Flat value of the first vertex: 0x80 = 128 / 255 linear, then sRGB-encoded.
    EXPECT_EQ(px[0], 188);
    // Linear 0.5 encodes to about 187.5, right between two bytes, so either rounding is accepted.
    EXPECT_TRUE(px[1] == 187 || px[1] == 188) << int(px[1]);
    EXPECT_EQ(px[2], 255);
}

TEST_F(GpuLayer, DepthClearsEvenAfterAPipelineWithoutDepthWrites) {
    auto depth = device.create_texture({.label = "profondeur",
                                        .width = 4,
                                        .height = 4,
                                        .format = gpu::TextureFormat::Depth32Float,
                                        .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    gpu::Texture color = target(4, 4);
    auto no_write = pipeline(gpu::CullMode::None, gpu::DepthState{.write = false});
    const Vertex full[] = {{{-1, -1}, 255}, {{3, -1}, 255}, {{-1, 3}, 255}};
    gpu::Buffer vb = device.create_buffer_init("sommets", gpu::BufferUsage::Vertex, gpu::as_bytes(std::span(full)));
    // OpenGL's clear obeys the depth write mask, and the first round leaves a pipeline bound that
    // turns writes off. If the mask weren't restored, the second clear would do nothing and the
    // depth would still read 0.25.
    for (float clear : {0.25f, 1.0f}) {
        auto encoder = device.create_command_encoder();
        auto pass = encoder.begin_render_pass({"test", gpu::ColorAttachment{device.default_view(color)},
                                               gpu::DepthAttachment{device.default_view(depth), gpu::LoadOp::Clear, clear}});
        pass.set_pipeline(no_write);
        pass.set_bind_group(0, group);
        pass.set_vertex_buffer(0, vb);
        pass.draw(3);
        pass.end();
        queue.submit(encoder.finish());
        auto bytes = read_back(depth);
        float d = 0;
        std::memcpy(&d, bytes.data(), 4);
        // In the second round the triangle passes the depth test, so reading 1.0 rather than 0.5
        // also shows that the draw wrote no depth.
        EXPECT_EQ(d, clear);
        // Depth 0.5 passes less-or-equal against 1.0 only.
        EXPECT_EQ(read_back(color)[0], clear == 1.0f ? 255 : 0);
    }
}

TEST_F(GpuLayer, FailuresReachTheErrorHandler) {
    // Every test of this fixture creates the module containing fs_broken, and the others must end
    // with no errors. The bad source is therefore reported only once a pipeline asks for that
    // entry.
    pipeline(gpu::CullMode::None, std::nullopt, "fs_broken");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("fs_broken"), std::string::npos);
    // TearDown requires an empty list, so each expected error is cleared once checked. That also
    // lets the next count start from zero.
    errors.clear();

    // A zero width gives an empty texture handle as well as an error.
    EXPECT_FALSE(target(0, 16));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("0 × 16"), std::string::npos);
    errors.clear();

    // Bytes 8 to 23 of a 16-byte buffer.
    queue.write_buffer(params, 8, std::vector<uint8_t>(16));
    EXPECT_EQ(errors.size(), 1u) << "a write past the end";
    errors.clear();

    // A raw GL error comes through the debug output.
    glBindTexture(GL_TEXTURE_2D, 0xFFFFFF);
    EXPECT_EQ(errors.size(), 1u);
    errors.clear();
}

TEST_F(GpuLayer, CopiesAndLiveCounts) {
    // Later counts are compared with this baseline, so textures already alive don't matter.
    const int64_t before = device.stats().live_textures;
    {
        gpu::Texture a = target(4, 2), b = device.create_texture({.label = "copie",
                                                                   .width = 4,
                                                                   .height = 2,
                                                                   .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                                   .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::CopySrc});
        std::vector<uint8_t> pixels(4 * 2 * 4);
        // The largest value is 31 × 7 = 217, so nothing wraps and all 32 bytes differ; a swapped
        // row or channel would show.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
        queue.write_texture(a, 0, 0, 4, 2, 16, pixels);
        auto encoder = device.create_command_encoder();
        encoder.copy_texture_to_texture(a, b, {4, 2, 1});
        queue.submit(encoder.finish());
        EXPECT_EQ(read_back(b), pixels) << "copies move bytes, never converting sRGB";
        EXPECT_EQ(device.stats().live_textures, before + 2);
    }
    // Both handles went out of scope with the block, and dropping them must release the textures.
    EXPECT_EQ(device.stats().live_textures, before);
}

}  // namespace
}  // namespace quervel
