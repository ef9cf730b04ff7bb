// The picture export: painted tiles as PNG files, no window or GPU involved.
#include "client/shot/export.h"

#include <system_error>
#include <vector>

#include "client/shot/png.h"
#include "client/textures/catalogue.h"
#include "common/block.h"
#include "common/util/file_io.h"

namespace quervel {

namespace {

constexpr uint8_t kSideFace = 4;

}  // namespace

std::expected<void, std::string> export_textures(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec.message());

    const std::vector<Tile> tiles = build_block_tiles();
    std::string index;
    for (int k = 1; k < kBlockKinds; ++k) {
        const Block kind = static_cast<Block>(k);
        const std::string_view name = block_enum_name(kind);
        const Tile& tile = tiles.at(block_tile(kind, kSideFace));
        const auto path = dir / (std::string(name) + ".png");
        if (auto done = write_png_rgba(path, kTileSize, kTileSize, tile.rgba); !done) return done;
        index += block_name(kind);
        index += '\t';
        index += name;
        index += '\n';
    }

    // Written last, so a failed export leaves no new index.
    return write_file_atomically(dir / "index.tsv", index);
}

}  // namespace quervel
