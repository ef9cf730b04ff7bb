// PNG files through libspng, written through an 8 KiB stdio buffer.
#include "client/shot/png.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quervel {

namespace {

// Closes the file on the early error returns, where the result of fclose no longer matters; the
// success path closes by hand to see it.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
struct ContextFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

}  // namespace

std::expected<void, std::string> write_png_rgba(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                                std::span<const uint8_t> rgba) {
    // Checked before fopen, whose "wb" mode would already have emptied an existing file.
    if (rgba.size() != static_cast<size_t>(width) * height * 4) return std::unexpected(std::string("taille d'image incohérente"));
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) return std::unexpected(std::string(std::strerror(errno)));
    // setvbuf has to come before any other operation on the stream.
    std::setvbuf(file.get(), nullptr, _IOFBF, 8192);

    // Declared after `file`, so an early return frees the context while the FILE it writes to is
    // still open.
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) return std::unexpected(std::string(std::strerror(ENOMEM)));
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    // Each step runs only if the previous one gave 0, so rc keeps the first error.
    int rc = spng_set_png_file(ctx.get(), file.get());
    if (rc == 0) rc = spng_set_ihdr(ctx.get(), &ihdr);
    if (rc == 0) rc = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (rc != 0) return std::unexpected(std::string(spng_strerror(rc)));
    ctx.reset();
    // fclose flushes the last buffered bytes, so a full disk may show only here. release() gives
    // up ownership first, which prevents a second close.
    if (std::fclose(file.release()) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return {};
}

}  // namespace quervel
