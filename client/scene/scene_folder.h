// The scene world's folder in the temporary folder: its name, and removing and making it safely.
#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quervel {

inline constexpr std::string_view kSceneFolderPrefix = "quervel-shot-";

// The temporary folder ($TMPDIR, else /tmp) joined with "quervel-shot-" and the scene name under
// the character rule of world folders, so no seed text can name a folder elsewhere.
std::filesystem::path scene_folder_path(std::string_view scene_name);

// Removes the folder and all in it; a link is removed, never followed. Refused (nothing removed)
// unless the folder's parent is the temporary folder and its name starts with the prefix. A
// folder that is not there is no error.
std::expected<void, std::string> remove_scene_folder(const std::filesystem::path& folder);

// Makes the folder with mode 0700; anything already there is an error.
std::expected<void, std::string> create_scene_folder(const std::filesystem::path& folder);

}  // namespace quervel
