// Bounded whole-file reads, UTF-8 checking line by line, and writes through a temporary file and a rename.
#include "common/util/file_io.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

namespace quervel {

namespace {

std::string errno_text(int err) { return std::system_category().message(err); }

ReadError read_error(int err) {
    return ReadError{err == ENOENT || err == ENOTDIR, errno_text(err)};
}

bool valid_utf8(std::string_view text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &err);
    return err == U_BUFFER_OVERFLOW_ERROR || err == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(err);
}

// Closes the descriptor however the read ends.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::expected<std::vector<uint8_t>, ReadError> read_file(const std::filesystem::path& path,
                                                         std::uintmax_t max_bytes) {
    // Not blocking, so that a pipe put in the file's place cannot stall the server at the open.
    const OpenFile file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return std::unexpected(read_error(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::unexpected(read_error(errno));
    if (S_ISDIR(info.st_mode)) return std::unexpected(read_error(EISDIR));
    if (!S_ISREG(info.st_mode)) return std::unexpected(ReadError{false, "ce n'est pas un fichier ordinaire"});
    const auto too_large = [&] { return ReadError{false, fmt::format("plus de {} octets", max_bytes)}; };
    if (static_cast<std::uintmax_t>(info.st_size) > max_bytes) return std::unexpected(too_large());

    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    for (;;) {
        // One byte beyond the size seen, to notice a file that grew meanwhile.
        if (done == bytes.size()) {
            if (bytes.size() >= max_bytes) {
                uint8_t extra;
                const ssize_t n = ::read(file.fd, &extra, 1);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return std::unexpected(read_error(errno));
                if (n > 0) return std::unexpected(too_large());
                break;
            }
            bytes.resize(std::min<std::uintmax_t>(max_bytes, std::max<size_t>(bytes.size() * 2, 4096)));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(read_error(errno));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::vector<uint8_t>> read_file_bytes(const std::filesystem::path& path, std::uintmax_t max_bytes) {
    auto bytes = read_file(path, max_bytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return std::nullopt;
    std::string text(bytes->begin(), bytes->end());
    if (!valid_utf8(text)) return std::nullopt;
    return text;
}

std::expected<TextLines, ReadError> read_text_lines(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    TextLines read;
    read.text.assign(bytes->begin(), bytes->end());
    if (valid_utf8(read.text)) return read;
    std::string kept;
    kept.reserve(read.text.size());
    std::string_view rest = read.text;
    for (size_t line = 1; !rest.empty(); ++line) {
        const size_t end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        if (valid_utf8(text)) {
            kept += text;
        } else {
            if (read.bad_lines++ == 0) read.first_bad_line = line;
        }
        if (end == std::string_view::npos) break;
        kept += '\n';
        rest.remove_prefix(end + 1);
    }
    read.text = std::move(kept);
    return read;
}

int FileCalls::open(const std::filesystem::path& path, int flags, mode_t mode) {
    return ::open(path.c_str(), flags, mode);
}
ssize_t FileCalls::write(int fd, const uint8_t* bytes, size_t size) { return ::write(fd, bytes, size); }
int FileCalls::fsync(int fd) { return ::fsync(fd); }
int FileCalls::close(int fd) { return ::close(fd); }
int FileCalls::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str());
}
int FileCalls::unlink(const std::filesystem::path& path) { return ::unlink(path.c_str()); }

FileCalls& system_file_calls() {
    static FileCalls calls;
    return calls;
}

namespace {

// Enough files in flight for the flushes to share the disk's work, few enough descriptors.
constexpr size_t kOpenAtOnce = 128;
// Flushes and renames each wait on the disk, which serves many at once much faster than one
// after another (a journal commit shared by many flushes, the old files freed side by side).
constexpr size_t kDiskThreads = 16;
// A group whose files go quickly (a file system in memory, a disk that keeps its flushes in a
// cache) is not worth starting a thread for: starting one costs more than the files. So the
// caller writes alone until the group has taken this long, and helpers take what is left then.
constexpr auto kAloneFor = std::chrono::milliseconds(1);

// Whether the last group of one kind of call needed helpers; the next one calls them at once,
// so that a slow disk costs only the first group's wait.
std::atomic<bool> flushes_slow{false}, renames_slow{false};

// fn(i) for every i in [begin, end), on up to kDiskThreads threads, the caller's among them.
template <typename Fn>
void side_by_side(std::atomic<bool>& slow, size_t begin, size_t end, Fn fn) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::atomic<size_t> next{begin};
    if (end - begin < 2 || !slow.load(std::memory_order_relaxed)) {
        for (size_t i = begin; i < end && Clock::now() - start < kAloneFor; ++i) fn(next++);
        if (next == end) return;
    }
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < end;) fn(i);
    };
    {
        std::vector<std::jthread> helpers;
        const size_t wanted = std::min(end - next, kDiskThreads);
        for (size_t t = 1; t < wanted; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads: the ones there are finish the work
            }
        }
        work();
    }
    slow.store(Clock::now() - start >= kAloneFor, std::memory_order_relaxed);
}

std::filesystem::path tmp_path_of(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    return tmp;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// 0 or the errno of the failed write.
int write_fully(FileCalls& calls, int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// The rename is only durable once the folder that holds the name is on the disk too.
int flush_folder(FileCalls& calls, const std::filesystem::path& folder) {
    const int fd = calls.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    int err = calls.fsync(fd) == 0 ? 0 : errno;
    // Some file systems cannot flush a folder at all; the files themselves are on the disk.
    if (err == EINVAL) err = 0;
    calls.close(fd);
    return err;
}

}  // namespace

std::vector<WriteResult> write_files_atomically(std::span<const FileWrite> files, unsigned mode, FileCalls& calls) {
    std::vector<int> errors(files.size(), 0);
    for (size_t begin = 0; begin < files.size(); begin += kOpenAtOnce) {
        const size_t end = std::min(files.size(), begin + kOpenAtOnce);
        std::vector<int> fds(end - begin, -1);
        for (size_t i = begin; i < end; ++i) {
            const std::filesystem::path tmp = tmp_path_of(files[i].path);
            // A leftover ".tmp" would keep its old permissions through O_CREAT.
            calls.unlink(tmp);
            const int fd = calls.open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
            if (fd < 0) {
                errors[i] = errno;
                continue;
            }
            fds[i - begin] = fd;
            errors[i] = write_fully(calls, fd, files[i].bytes);
        }
        // Flushing after the whole group is written lets the disk take their data together.
        side_by_side(flushes_slow, begin, end, [&](size_t i) {
            const int fd = fds[i - begin];
            if (fd < 0) return;
            if (errors[i] == 0 && calls.fsync(fd) != 0) errors[i] = errno;
            if (calls.close(fd) != 0 && errors[i] == 0) errors[i] = errno;
        });
    }

    side_by_side(renames_slow, 0, files.size(), [&](size_t i) {
        const std::filesystem::path tmp = tmp_path_of(files[i].path);
        if (errors[i] == 0 && calls.rename(tmp, files[i].path) != 0) errors[i] = errno;
        if (errors[i] != 0) calls.unlink(tmp);
    });

    std::vector<std::filesystem::path> folders;
    std::vector<size_t> folder_index(files.size(), 0);
    for (size_t i = 0; i < files.size(); ++i) {
        if (errors[i] != 0) continue;
        const std::filesystem::path folder = folder_of(files[i].path);
        const auto known = std::find(folders.begin(), folders.end(), folder);
        folder_index[i] = static_cast<size_t>(known - folders.begin());
        if (known == folders.end()) folders.push_back(folder);
    }
    std::vector<int> folder_errors(folders.size(), 0);
    for (size_t f = 0; f < folders.size(); ++f) folder_errors[f] = flush_folder(calls, folders[f]);

    std::vector<WriteResult> results;
    results.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // A folder that could not be flushed leaves the new name at risk: the caller writes again.
        const int err = errors[i] != 0 ? errors[i] : folder_errors[folder_index[i]];
        if (err != 0)
            results.emplace_back(std::unexpected(errno_text(err)));
        else
            results.emplace_back();
    }
    return results;
}

WriteResult write_file_atomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, unsigned mode,
                                  FileCalls& calls) {
    const FileWrite file{path, bytes};
    return std::move(write_files_atomically(std::span(&file, 1), mode, calls).front());
}

WriteResult write_file_atomically(const std::filesystem::path& path, std::string_view text, unsigned mode,
                                  FileCalls& calls) {
    return write_file_atomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), mode,
                                 calls);
}

}  // namespace quervel
