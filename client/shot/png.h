// Writing RGBA 8-bit pixels as a PNG file.
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace quervel {

// Creates or truncates `path`; rows from the top, 4 bytes a pixel, no padding. Writes go through
// an 8,192-byte buffer. Errors carry the system's or the encoder's description.
std::expected<void, std::string> write_png_rgba(const std::string& path, uint32_t width, uint32_t height,
                                                std::span<const uint8_t> pixels);

}  // namespace quervel
