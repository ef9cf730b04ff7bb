// capture_png: padding dropped, the file holds exactly the rendered pixels, failures are texts.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>
#include <filesystem>

#include <fmt/core.h>

#include "client/render/frame.h"
#include "client/shot/capture.h"
#include "client/tests/gl_fixture.h"
#include "client/tests/png_file.h"

namespace quervel {
namespace {

using testing::GlTest;
using testing::Png;
using testing::read_png;

// A row of width x 4 bytes is rounded up to the next multiple of 256. Width 100 gives 400 bytes
// and so 512, width 64 gives exactly 256 with nothing added, and width 65 gives 260 and so 512
// again.
TEST(Capture, RowBytes) {
    EXPECT_EQ(readback_row_bytes(1280), 5120u);
    EXPECT_EQ(readback_row_bytes(100), 512u);
    EXPECT_EQ(readback_row_bytes(1), 256u);
    EXPECT_EQ(readback_row_bytes(64), 256u);
    EXPECT_EQ(readback_row_bytes(65), 512u);
}

// Gives each test an output directory named after the process id, so two test processes running at
// once don't overwrite each other's pictures.
class Captures : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // IsSkipped is set when the base fixture skips the test. gtest still calls TearDown then,
        // with dir empty, and remove_all on a path that doesn't exist is no error.
        if (IsSkipped()) return;
        dir = std::filesystem::temp_directory_path() / fmt::format("quervel-capture-{}", ::getpid());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        GlTest::TearDown();
    }
    std::filesystem::path dir;
};

TEST_F(Captures, FileHoldsExactlyTheRenderedPixels) {
    Renderer r = create_renderer(device, queue, gpu::TextureFormat::Rgba8UnormSrgb);
    // Widths 100 and 1 leave padding after each row (400 of 512 bytes and 4 of 256), while 64
    // fills its 256 bytes exactly, so both kinds of row are covered.
    for (const uint32_t width : {100u, 1u, 64u}) {
        const uint32_t height = 3;
        gpu::Texture capture = device.create_texture({.label = "capture",
                                                      .width = width,
                                                      .height = height,
                                                      .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                      .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        // A red column at the right edge, where padding would begin.
        UiBatch batch;
        push_flat_rect(batch, static_cast<float>(width) - 1, 0, static_cast<float>(width), 3, {1, 0, 0, 1});
        FrameInputs in;
        in.camera = {0, 80, 0};
        in.ui_batch = &batch;
        ASSERT_TRUE(render_frame(r, device.default_view(capture), width, height, in).has_value());
        const auto path = dir / fmt::format("w{}.png", width);
        ASSERT_TRUE(capture_png(r, capture, width, height, path.string()).has_value());
        const Png png = read_png(path);
        EXPECT_EQ(png.width, width);
        EXPECT_EQ(png.height, height);
        EXPECT_EQ(png.pixels, read_back(capture));
        // Red byte of the last pixel in the first row, for example index 396 at width 100. It
        // shows that the column was really drawn, which the comparison with the texture's own
        // pixels can't tell.
        EXPECT_EQ(png.pixels[(width - 1) * 4], 255);
    }
}

// Failures come back in the result, with the system's own wording for a path that can't be opened.
// The tiles are blank because no picture is looked at here.
TEST_F(Captures, FailuresAreTexts) {
    Renderer r = create_renderer_with_tiles(device, queue, gpu::TextureFormat::Rgba8UnormSrgb, std::vector<Tile>(166));
    gpu::Texture capture = device.create_texture({.label = "capture",
                                                  .width = 8,
                                                  .height = 8,
                                                  .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                  .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    const auto missing = dir / "absent" / "shot.png";
    auto result = capture_png(r, capture, 8, 8, missing.string());
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().find("No such file"), std::string::npos) << result.error();
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A zero width and a width of 9 on a texture 8 wide are both refused, and the zero-width call
    // leaves no file behind.
    EXPECT_FALSE(capture_png(r, capture, 0, 8, (dir / "zero.png").string()).has_value());
    EXPECT_FALSE(capture_png(r, capture, 9, 8, (dir / "wide.png").string()).has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "zero.png"));
}

}  // namespace
}  // namespace quervel
