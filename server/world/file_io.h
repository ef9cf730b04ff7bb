// Whole-file reads and writes for the world folder: bounded reads, writes through a ".tmp" and a rename.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quervel {

// Larger files are treated as unreadable rather than read into memory.
inline constexpr std::uintmax_t kMaxWorldFile = 256u << 20;

std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path,
                                                    std::uintmax_t max_bytes = kMaxWorldFile);

// The whole file as text; none when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// Writes "<path>.tmp" in full, then renames it over `path`, so a crash or a full disk leaves
// the old file or the new one, never a truncated one. The error is the system's text.
// `mode` is the new file's permission bits (before the umask).
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::span<const uint8_t> bytes, unsigned mode = 0644);
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                                       unsigned mode = 0644);

}  // namespace quervel
