// Removing a solo world's folder from the disk, only ever directly inside the worlds folder.
#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quervel {

inline constexpr std::string_view kUnexpectedFolder = "dossier inattendu";

// Removes `folder` with everything in it when its parent is `worlds_dir` (compared component
// by component) and its own name is a real one; otherwise "dossier inattendu" and nothing is
// touched. A folder that is a symbolic link loses the link only, its target stays.
std::expected<void, std::string> delete_world_folder(const std::filesystem::path& folder,
                                                     const std::filesystem::path& worlds_dir);

}  // namespace quervel
