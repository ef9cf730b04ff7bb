// Scene folders: a shared temporary folder is writable by others, so nothing there is trusted.
#include "client/scene/scene_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/core.h>

#include "client/shell/worlds.h"

namespace quervel {

namespace {

// Names the scene world's folder, and removes or makes it once the path has passed a check.
// Removing and making both go through check_scene_folder first, so a path outside the temporary
// folder or without the prefix changes nothing on disk. The functions here ask temporary_folder
// each time, and it falls back to /tmp when the system gives none.
std::filesystem::path temporary_folder() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    return dir;
}

// Compares the text of the paths component by component and resolves no links. "/tmp/" and "/tmp"
// match, since the extra empty component is skipped at the end.
bool same_components(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto ai = a.begin(), bi = b.begin();
    for (; ai != a.end() && bi != b.end(); ++ai, ++bi) {
        if (ai->empty() && bi->empty()) continue;
        if (*ai != *bi) return false;
    }
    // A trailing separator gives one empty last component.
    while (ai != a.end() && ai->empty()) ++ai;
    while (bi != b.end() && bi->empty()) ++bi;
    return ai == a.end() && bi == b.end();
}

// A path ending in a separator has an empty filename, so it fails the prefix test and is refused.
std::expected<void, std::string> check_scene_folder(const std::filesystem::path& folder) {
    const std::string name = folder.filename().string();
    if (!name.starts_with(kSceneFolderPrefix) || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::unexpected(fmt::format("dossier de scène inattendu : {}", folder.string()));
    if (!same_components(folder.parent_path(), temporary_folder()))
        return std::unexpected(fmt::format("dossier de scène hors du dossier temporaire : {}", folder.string()));
    return {};
}

}  // namespace

std::filesystem::path scene_folder_path(std::string_view scene_name) {
    return temporary_folder() / (std::string(kSceneFolderPrefix) + folder_name_characters(scene_name));
}

std::expected<void, std::string> remove_scene_folder(const std::filesystem::path& folder) {
    if (auto ok = check_scene_folder(folder); !ok) return ok;
    std::error_code ec;
    // remove_all removes a symbolic link itself, not what it points to.
    std::filesystem::remove_all(folder, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return std::unexpected(fmt::format("{} : {}", folder.string(), ec.message()));
    return {};
}

std::expected<void, std::string> create_scene_folder(const std::filesystem::path& folder) {
    if (auto ok = check_scene_folder(folder); !ok) return ok;
    // mkdir fails on any existing entry, a link included, so an old folder has to be removed
    // first.
    if (::mkdir(folder.c_str(), 0700) != 0)
        return std::unexpected(fmt::format("{} : {}", folder.string(), std::strerror(errno)));
    return {};
}

}  // namespace quervel
