// Reading an RGBA PNG file back in tests.
#pragma once
#include <spng.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace quervel::testing {

// Rows of four bytes per pixel. A width and height of 0 with no pixels means nothing was read.
struct Png {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Gives the empty Png when the file cannot be opened or is not 8-bit RGBA; other formats are
// refused, not converted.
inline Png read_png(const std::filesystem::path& path) {
    Png out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_file(ctx, f);
    spng_ihdr ihdr{};
    size_t size = 0;
    if (spng_get_ihdr(ctx, &ihdr) == 0 && ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA && ihdr.bit_depth == 8 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        out.pixels.resize(size);
        spng_decode_image(ctx, out.pixels.data(), size, SPNG_FMT_RGBA8, 0);
        out.width = ihdr.width;
        out.height = ihdr.height;
    }
    // The context reads through f but does not own it, so f is closed separately, afterwards.
    spng_ctx_free(ctx);
    std::fclose(f);
    return out;
}

}  // namespace quervel::testing
