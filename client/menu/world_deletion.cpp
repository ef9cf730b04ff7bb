// Deleting a world folder: the parent check first, then the folder itself and never a link's target.
#include "client/menu/world_deletion.h"

#include <system_error>

namespace quervel {

namespace fs = std::filesystem;

std::expected<void, std::string> delete_world_folder(const fs::path& folder, const fs::path& worlds_dir) {
    // "." or ".." would pass the parent test and name the worlds folder or the data folder.
    const fs::path name = folder.filename();
    if (!folder.has_parent_path() || folder.parent_path() != worlds_dir || name.empty() || name == "." ||
        name == "..")
        return std::unexpected(std::string(kUnexpectedFolder));

    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec) return std::unexpected(ec.message());
    if (fs::is_symlink(status)) {
        fs::remove(folder, ec);  // the link, not what it points at
    } else {
        // Links met inside are removed as links too: remove_all never follows them.
        fs::remove_all(folder, ec);
    }
    if (ec) return std::unexpected(ec.message());
    return {};
}

}  // namespace quervel
