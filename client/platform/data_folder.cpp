// The data folder under the XDG base directories.
#include "client/platform/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quervel {

namespace {

// Finds the data folder from the environment and creates it one path component at a time. An empty
// variable counts as unset, so an empty HOME does not yield a relative .local/share path.
const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

}  // namespace

std::filesystem::path data_dir() {
    // The base directory rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = non_empty_env("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        return std::filesystem::path(xdg) / "quervel";
    if (const char* home = non_empty_env("HOME")) return std::filesystem::path(home) / ".local" / "share" / "quervel";
    return "quervel-data";
}

std::expected<void, std::string> create_data_dir() {
    const std::filesystem::path dir = data_dir();
    std::filesystem::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        // An existing component is accepted whatever its mode; 0700 applies only to what is made
        // here.
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(std::system_category().message(errno));
    }
    // EEXIST is also returned for a plain file, so the end result is checked.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return std::unexpected(std::make_error_code(std::errc::not_a_directory).message());
    return {};
}

}  // namespace quervel
