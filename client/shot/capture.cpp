// capture_png: copy the capture texture into a mappable buffer, drop the row padding, write a PNG.
#include "client/shot/capture.h"

#include <fmt/core.h>

#include <vector>

#include "client/shot/png.h"

namespace quervel {

std::expected<void, std::string> capture_png(Renderer& renderer, const gpu::Texture& texture, uint32_t width,
                                             uint32_t height, const std::string& path) {
    if (!texture || texture.format() != gpu::TextureFormat::Rgba8UnormSrgb)
        return std::unexpected("capture : texture absente ou d'un autre format");
    if (width == 0 || height == 0 || width > texture.width() || height > texture.height())
        return std::unexpected(fmt::format("capture : taille {} × {} hors de la texture {} × {}", width, height,
                                           texture.width(), texture.height()));
    const uint32_t row = readback_row_bytes(width);

    // 1-2. The read-back buffer and one copy into it.
    gpu::Buffer buffer = renderer.device.create_buffer(
        {"lecture", uint64_t{row} * height, gpu::BufferUsage::CopyDst | gpu::BufferUsage::MapRead});
    gpu::CommandEncoder encoder = renderer.device.create_command_encoder();
    encoder.copy_texture_to_buffer(texture, 0, 0, buffer, row, {width, height, 1});
    renderer.queue.submit(encoder.finish());

    // 3-4. Map, wait for the device, then take the rows without their padding.
    std::expected<void, std::string> mapping = std::unexpected("projection jamais terminée");
    buffer.map_read_async([&](std::expected<void, std::string> outcome) { mapping = std::move(outcome); });
    if (auto waited = renderer.device.poll_wait(); !waited) return std::unexpected(waited.error());
    if (!mapping) return std::unexpected(mapping.error());
    const std::span<const uint8_t> mapped = buffer.mapped_range();
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t{4} * width * height);
    for (uint32_t y = 0; y < height; ++y) {
        const auto start = mapped.begin() + size_t{y} * row;
        pixels.insert(pixels.end(), start, start + size_t{4} * width);
    }
    buffer.unmap();

    // 5-6. The file.
    return write_png_rgba(path, width, height, pixels);
}

}  // namespace quervel
