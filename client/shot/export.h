// "--textures": the picture of every block and item kind as PNG files, with their index.
#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace quervel {

// Writes "<Enumerator>.png" for kinds 1 to 157 and then "index.tsv" (display name, tab,
// enumerator name); the first failure ends the export with its text.
std::expected<void, std::string> export_textures(const std::filesystem::path& dir);

}  // namespace quervel
