/*
 * Exports the block textures to a temporary folder and reads the result back from disk. Each PNG
 * is decoded with libspng and compared byte for byte with the tile that build_block_tiles makes
 * for the same kind, and index.tsv is checked at both ends and by its line count. The last test
 * aims the export at a path held by a plain file and expects an error, with that file unchanged.
 */
#include "client/shot/export.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <fstream>

#include "client/tests/files.h"
#include "client/textures/catalogue.h"
#include "common/block.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using testing::TempDir;

using testing::read_all;

// The picture's header and its decoded RGBA bytes.
struct Decoded {
    spng_ihdr ihdr{};
    std::vector<uint8_t> rgba;
};

// The && chain stops at the first libspng failure, and the context is freed before either return,
// so a bad picture gives nullopt without a leak.
std::optional<Decoded> decode_png(const std::string& bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    Decoded d;
    size_t size = 0;
    bool ok = spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(ctx, &d.ihdr) == 0 &&
              spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0;
    if (ok) {
        d.rgba.resize(size);
        ok = spng_decode_image(ctx, d.rgba.data(), size, SPNG_FMT_RGBA8, 0) == 0;
    }
    spng_ctx_free(ctx);
    if (!ok) return std::nullopt;
    return d;
}

TEST(Export, EveryKindButAirDecodesBackToItsSideTile) {
    TempDir tmp;
    // Neither "a" nor "b" exists yet, so the export has to create nested folders.
    const auto dir = tmp.path / "a" / "b";
    std::ofstream(tmp.path / "keep.txt") << "x";
    ASSERT_TRUE(export_textures(dir));
    // Run twice: every file is replaced, others are left alone.
    std::ofstream(dir / "other.txt") << "x";
    ASSERT_TRUE(export_textures(dir));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Air.png"));

    const auto tiles = build_block_tiles();
    size_t pngs = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) pngs += e.path().extension() == ".png";
    EXPECT_EQ(pngs, 157u);
    // Starts at 1 to pass over Air, which has no picture.
    for (int k = 1; k < kBlockKinds; ++k) {
        const Block kind = static_cast<Block>(k);
        const auto png = decode_png(read_all(dir / (std::string(block_enum_name(kind)) + ".png")));
        ASSERT_TRUE(png) << k;
        EXPECT_EQ(png->ihdr.width, 16u);
        EXPECT_EQ(png->ihdr.height, 16u);
        EXPECT_EQ(png->ihdr.bit_depth, 8);
        EXPECT_EQ(png->ihdr.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
        const auto& tile = tiles[block_tile(kind, 4)].rgba;
        // With both ends given, std::equal also fails when the lengths differ.
        EXPECT_TRUE(std::equal(tile.begin(), tile.end(), png->rgba.begin(), png->rgba.end())) << k;
    }

    const std::string index = read_all(dir / "index.tsv");
    EXPECT_TRUE(index.starts_with("Herbe\tGrass\n"));
    EXPECT_TRUE(index.ends_with("\nOeuf au plat\tFriedEgg\n"));
    EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), 157);
}

TEST(Export, AFolderPathThatIsAFileFailsAndWritesNothing) {
    TempDir tmp;
    const auto file = tmp.path / "plain";
    std::ofstream(file) << "x";
    const auto r = export_textures(file);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
    EXPECT_EQ(read_all(file), "x");
    // A folder can't be created beneath a plain file either.
    EXPECT_FALSE(export_textures(file / "below"));
}

}  // namespace
}  // namespace quervel
