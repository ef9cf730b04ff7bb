// A headless GL device per test, its errors collected and required to stay empty, and read-back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/gpu/context.h"
#include "client/gpu/gpu.h"

namespace quervel::testing {

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = gpu::create_headless_device();
        if (!made) GTEST_SKIP() << "pas de contexte OpenGL 4.5 : " << made.error();
        device = *made;
        queue = device.queue();
        device.set_error_handler([this](const std::string& e) { errors.push_back(e); });
    }
    void TearDown() override {
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    // The bytes of one mip level of one layer, rows packed.
    std::vector<uint8_t> read_back(const gpu::Texture& texture, uint32_t mip = 0, uint32_t layer = 0) {
        const uint32_t w = std::max(texture.width() >> mip, 1u), h = std::max(texture.height() >> mip, 1u);
        const uint32_t pixel = texture.format() == gpu::TextureFormat::Rgba16Float ? 8 : 4;
        const uint32_t row = (w * pixel + 255) / 256 * 256;
        gpu::Buffer buffer = device.create_buffer(
            {.label = "lecture", .size = uint64_t{row} * h, .usage = gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
        auto encoder = device.create_command_encoder();
        encoder.copy_texture_to_buffer(texture, mip, layer, buffer, row, {w, h, 1});
        queue.submit(encoder.finish());
        bool mapped = false;
        buffer.map_read_async([&](std::expected<void, std::string> r) { mapped = r.has_value(); });
        EXPECT_TRUE(device.poll_wait().has_value());
        EXPECT_TRUE(mapped);
        std::vector<uint8_t> out;
        auto bytes = buffer.mapped_range();
        for (uint32_t y = 0; y < h; ++y)
            out.insert(out.end(), bytes.begin() + y * row, bytes.begin() + y * row + w * pixel);
        buffer.unmap();
        return out;
    }

    // Declared first so that it outlives the device, whose last words may be errors.
    std::vector<std::string> errors;
    gpu::Device device;
    gpu::Queue queue;
};

}  // namespace quervel::testing
