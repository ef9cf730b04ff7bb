// Bounded whole-file reads, UTF-8 checking, and writes through a temporary file and a rename.
#include "common/util/file_io.h"

#include <fcntl.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <thread>

namespace quervel {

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
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    UErrorCode err = U_ZERO_ERROR;
    int32_t length = 0;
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

// fn(i) for every i in [begin, end), on up to kDiskThreads threads, the caller's among them.
template <typename Fn>
void side_by_side(size_t begin, size_t end, Fn fn) {
    std::atomic<size_t> next{begin};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < end;) fn(i);
    };
    std::vector<std::jthread> helpers;
    const size_t wanted = std::min(end - begin, kDiskThreads);
    for (size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads: the ones there are finish the work
        }
    }
    work();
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
        side_by_side(begin, end, [&](size_t i) {
            const int fd = fds[i - begin];
            if (fd < 0) return;
            if (errors[i] == 0 && calls.fsync(fd) != 0) errors[i] = errno;
            if (calls.close(fd) != 0 && errors[i] == 0) errors[i] = errno;
        });
    }

    side_by_side(0, files.size(), [&](size_t i) {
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
