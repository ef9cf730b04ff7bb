// Whole-file reads and writes for both programs' files: bounded reads, writes through a ".tmp",
// a flush and a rename.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quervel {

// Larger files are treated as unreadable rather than read into memory.
inline constexpr std::uintmax_t kMaxWorldFile = 256u << 20;

// Why a read gave nothing: no file there at all, or one that exists but cannot be read.
struct ReadError {
    bool missing = false;
    std::string reason;  // the system's text, or why the file was refused
};

// The whole file; only a regular file of at most `max_bytes` is read.
std::expected<std::vector<uint8_t>, ReadError> read_file(const std::filesystem::path& path,
                                                         std::uintmax_t max_bytes = kMaxWorldFile);

std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path,
                                                    std::uintmax_t max_bytes = kMaxWorldFile);

// The whole file as text; none when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// A file of lines, each line on its own: a line that is not valid UTF-8 comes back empty, so that
// a bad byte costs its line alone and the lines after it keep their places.
struct TextLines {
    std::string text;
    size_t bad_lines = 0;
    size_t first_bad_line = 0;  // counted from 1; 0 when every line was good
};
std::expected<TextLines, ReadError> read_text_lines(const std::filesystem::path& path);

// The system calls that writing goes through, so that a test can watch their order or make
// one fail. Each returns what the system call returns, with errno set on failure.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int open(const std::filesystem::path& path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const uint8_t* bytes, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual int unlink(const std::filesystem::path& path);
};

FileCalls& system_file_calls();

struct FileWrite {
    std::filesystem::path path;
    std::span<const uint8_t> bytes;
};

using WriteResult = std::expected<void, std::string>;

// Writes "<path>.tmp" in full, flushes it to the disk, renames it over `path` and flushes the
// folder, so that a crash, a power cut or a full disk leaves the old file or the new one,
// never an empty or truncated one. The error is the system's text. `mode` is the new file's
// permission bits (before the umask).
WriteResult write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                  unsigned mode = 0644, FileCalls& calls = system_file_calls());
WriteResult write_file_atomically(const std::filesystem::path& path, std::string_view text, unsigned mode = 0644,
                                  FileCalls& calls = system_file_calls());

// The same for many files, with the flushes done as a batch: every ".tmp" written, then every
// one flushed, then the renames, then each folder flushed once. One result per file, in order.
std::vector<WriteResult> write_files_atomically(std::span<const FileWrite> files, unsigned mode = 0644,
                                                FileCalls& calls = system_file_calls());

}  // namespace quervel
