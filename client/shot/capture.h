// Reading a rendered frame back from the GPU and writing it as an RGBA PNG file.
#pragma once
#include <cstdint>
#include <expected>
#include <string>

#include "client/gpu/gpu.h"
#include "client/render/renderer.h"

namespace quervel {

// Bytes of one row in the read-back buffer: 4 × width rounded up to a multiple of 256.
constexpr uint32_t readback_row_bytes(uint32_t width) { return (4 * width + 252) & ~uint32_t{255}; }

// `texture` is the RGBA8 sRGB "capture" target the renderer has just drawn into.
std::expected<void, std::string> capture_png(Renderer& renderer, const gpu::Texture& texture, uint32_t width,
                                             uint32_t height, const std::string& path);

}  // namespace quervel
