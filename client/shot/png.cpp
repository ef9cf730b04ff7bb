// PNG files through libspng over a buffered stdio stream.
#include "client/shot/png.h"

#include <spng.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quervel {

std::expected<void, std::string> write_png_rgba(const std::string& path, uint32_t width, uint32_t height,
                                                std::span<const uint8_t> pixels) {
    if (pixels.size() != uint64_t{width} * height * 4) return std::unexpected("taille d'image incohérente");
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw) return std::unexpected(std::string(std::strerror(errno)));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, std::fclose);
    std::setvbuf(raw, nullptr, _IOFBF, 8192);

    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) return std::unexpected("encodeur PNG indisponible");
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    int err = spng_set_png_file(ctx.get(), raw);
    if (!err) err = spng_set_ihdr(ctx.get(), &ihdr);
    if (!err) err = spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err) return std::unexpected(std::string(spng_strerror(err)));
    ctx.reset();
    errno = 0;
    if (std::fclose(file.release()) != 0) return std::unexpected(std::string(std::strerror(errno ? errno : EIO)));
    return {};
}

}  // namespace quervel
