// Writing an RGBA picture as a PNG file.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace quervel {

// 8 bits per channel, rows from the top; creates or truncates the file. The error is the
// system's or the encoder's text.
std::expected<void, std::string> write_png_rgba(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                                std::span<const uint8_t> rgba);

}  // namespace quervel
