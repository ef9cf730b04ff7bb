// Bounded whole-file reads, UTF-8 checking, and writes through a temporary file and a rename.
#include "server/world/file_io.h"

#include <fcntl.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace quervel {

// Reads whole files up to a size limit and replaces files by way of a temporary one. Reading text
// is the byte read followed by a UTF-8 check, and writing text passes its bytes to the byte write.
// A failed read gives no value whatever the cause, so callers cannot tell an absent file from an
// oversized one, while a failed write returns the system's message.
std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > max_bytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size()) return std::nullopt;
    return bytes;
}

namespace {

bool valid_utf8(std::string_view text) {
    // ICU takes lengths as 32-bit signed integers, so longer text is refused before the cast.
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination, ICU only measures the text. Valid non-empty text thus ends in a buffer
    // overflow error, which counts as success here; malformed bytes give a different error.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &err);
    return err == U_BUFFER_OVERFLOW_ERROR || err == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(err);
}

std::string errno_text(int err) { return std::system_category().message(err); }

}  // namespace

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (!valid_utf8(text)) return std::nullopt;
    return text;
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::span<const uint8_t> bytes, unsigned mode) {
    std::filesystem::path tmp = path;
    // Stays in the same folder as the target, because a rename cannot cross file systems.
    tmp += ".tmp";
    // A leftover ".tmp" would keep its old permissions through O_CREAT.
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return std::unexpected(errno_text(errno));
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: if 4 of 10 go through, the next round sends the
        // 6 from offset 4.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Closing can report a late write error, but an earlier error is kept, being the first cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return std::unexpected(errno_text(err));
    }
    return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view text,
                                                       unsigned mode) {
    return write_file_atomically(
        path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), mode);
}

}  // namespace quervel
