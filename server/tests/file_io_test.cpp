// Writing files through a ".tmp": the order of write, flush, rename and folder flush, and failures.
#include "common/util/file_io.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

// Forwards to the system and logs every write, flush and rename by file name; a folder
// shows as "<dossier>". Flushes and renames of a batch come from several threads.
struct RecordingCalls : FileCalls {
    // Guards log and names. It is not recursive, so note() and name_of() each take and release it,
    // and neither may be called with it held.
    std::mutex lock;
    std::vector<std::string> log;
    // The system reuses descriptor numbers after a close, so each successful open overwrites the
    // name stored for its number.
    std::map<int, std::string> names;
    std::string failing_flush;  // the file whose flush fails as a full disk would

    void note(std::string line) {
        std::lock_guard held(lock);
        log.push_back(std::move(line));
    }
    std::string name_of(int fd) {
        std::lock_guard held(lock);
        return names[fd];
    }
    int open(const fs::path& path, int flags, mode_t mode) override {
        const int fd = FileCalls::open(path, flags, mode);
        // The name is stored before the descriptor is returned, so the caller cannot write or
        // flush it while it is still unnamed.
        std::lock_guard held(lock);
        if (fd >= 0) names[fd] = (flags & O_DIRECTORY) ? "<dossier>" : path.filename().string();
        return fd;
    }
    ssize_t write(int fd, const uint8_t* bytes, size_t size) override {
        note("write " + name_of(fd));
        return FileCalls::write(fd, bytes, size);
    }
    int fsync(int fd) override {
        const std::string name = name_of(fd);
        // Logged before the failure is decided, so a flush that fails still shows in the log. The
        // failure itself looks like the system's: errno set and -1 returned.
        note("fsync " + name);
        if (name == failing_flush) {
            errno = ENOSPC;
            return -1;
        }
        return FileCalls::fsync(fd);
    }
    int rename(const fs::path& from, const fs::path& to) override {
        note("rename " + from.filename().string() + " " + to.filename().string());
        return FileCalls::rename(from, to);
    }

    // The log with each run of one kind of call sorted: the steps keep their order, while
    // the files within a step may come in any.
    std::vector<std::string> steps() const {
        // Copied without the lock, so call this only once the writing calls have returned.
        std::vector<std::string> out = log;
        auto kind = [](const std::string& line) { return line.substr(0, line.find(' ')); };
        for (auto run = out.begin(); run != out.end();) {
            // A run ends at the first line whose first word differs. "fsync b", "fsync a", "rename
            // c d" becomes "fsync a", "fsync b", "rename c d"; a later fsync after the rename
            // forms a run of its own.
            auto end = std::find_if(run, out.end(), [&](const std::string& l) { return kind(l) != kind(*run); });
            std::sort(run, end);
            run = end;
        }
        return out;
    }
};

std::string text_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened yields an empty string, so existence needs its own check.
    s << in.rdbuf();
    return s.str();
}

std::span<const uint8_t> bytes_of(std::string_view text) {
    // The span only points into the text and copies nothing, so the text must outlive every use of
    // it.
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(FileIo, OneFileIsWrittenFlushedRenamedThenItsFolderFlushed) {
    testing::TempDir dir;
    RecordingCalls calls;
    ASSERT_TRUE(write_file_atomically(dir.path / "time.txt", "0.5\n", 0644, calls));
    // The content is flushed before the rename so that the final name cannot point to unwritten
    // data after a crash. The folder flush then makes the rename itself durable.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"write time.txt.tmp", "fsync time.txt.tmp",
                                                   "rename time.txt.tmp time.txt", "fsync <dossier>"}));
    EXPECT_EQ(text_of(dir.path / "time.txt"), "0.5\n");
    EXPECT_FALSE(fs::exists(dir.path / "time.txt.tmp"));
}

TEST(FileIo, ABatchFlushesAllItsFilesBeforeAnyRenameAndEachFolderOnce) {
    testing::TempDir dir;
    fs::create_directories(dir.path / "chunks");
    fs::create_directories(dir.path / "players");
    const std::vector<FileWrite> files = {
        {dir.path / "chunks" / "0_0_0.lz4", bytes_of("a")},
        {dir.path / "chunks" / "1_0_0.lz4", bytes_of("b")},
        {dir.path / "players" / "ana.inv", bytes_of("c")},
    };
    RecordingCalls calls;
    const auto results = write_files_atomically(files, 0644, calls);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results) EXPECT_TRUE(r);
    // Three files lie in two folders, so exactly two folder flushes end the log. The renames
    // between them and the file flushes keep steps() from sorting both kinds of flush together.
    EXPECT_EQ(calls.steps(), (std::vector<std::string>{
                             "write 0_0_0.lz4.tmp", "write 1_0_0.lz4.tmp", "write ana.inv.tmp",
                             "fsync 0_0_0.lz4.tmp", "fsync 1_0_0.lz4.tmp", "fsync ana.inv.tmp",
                             "rename 0_0_0.lz4.tmp 0_0_0.lz4", "rename 1_0_0.lz4.tmp 1_0_0.lz4",
                             "rename ana.inv.tmp ana.inv", "fsync <dossier>", "fsync <dossier>"}));
    EXPECT_EQ(text_of(files[1].path), "b");
    EXPECT_EQ(text_of(files[2].path), "c");
}

TEST(FileIo, AFileThatCannotBeFlushedKeepsItsOldContent) {
    testing::TempDir dir;
    const fs::path kept = dir.path / "containers.txt", other = dir.path / "crops.txt";
    // Written with the default calls, so the old content is in place before the recorder and its
    // failing flush come in.
    ASSERT_TRUE(write_file_atomically(kept, "ancien\n"));
    RecordingCalls calls;
    calls.failing_flush = "containers.txt.tmp";
    const std::vector<FileWrite> files = {{kept, bytes_of("nouveau\n")}, {other, bytes_of("1 2 3\n")}};
    const auto results = write_files_atomically(files, 0644, calls);
    // Results come in the order of the files handed in. The failed flush costs only its own file:
    // the other one in the batch is still renamed into place.
    ASSERT_FALSE(results[0]);
    EXPECT_EQ(results[0].error(), std::system_category().message(ENOSPC));
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(text_of(kept), "ancien\n");
    EXPECT_FALSE(fs::exists(dir.path / "containers.txt.tmp"));
    EXPECT_EQ(text_of(other), "1 2 3\n");
    for (const auto& line : calls.log) EXPECT_NE(line, "rename containers.txt.tmp containers.txt");
}

// Files kept in memory; a flush in the folder "lent" takes as long as `slow_flush`, others none.
struct MemoryCalls : FileCalls {
    std::chrono::microseconds slow_flush{0};
    std::mutex lock;
    // The first descriptor handed out is 3, above the standard streams. Numbers only go up and are
    // not reused after a close.
    int last_fd = 2;
    std::map<int, std::string> open_files;
    std::map<std::string, std::string> files;

    int open(const fs::path& path, int flags, mode_t) override {
        std::lock_guard held(lock);
        // Opening a file creates or empties it, so rewriting a ".tmp" starts from nothing. A
        // folder gets a descriptor but no entry in files.
        if (!(flags & O_DIRECTORY)) files[path.string()].clear();
        open_files[++last_fd] = path.string();
        return last_fd;
    }
    ssize_t write(int fd, const uint8_t* bytes, size_t size) override {
        std::lock_guard held(lock);
        files[open_files.at(fd)].append(reinterpret_cast<const char*>(bytes), size);
        return static_cast<ssize_t>(size);
    }
    int fsync(int fd) override {
        bool slow;
        {
            std::lock_guard held(lock);
            slow = open_files.at(fd).starts_with("lent/");
        }
        // Slept outside the lock, so flushes on several threads can overlap. Holding it here would
        // make every other call wait and take the concurrency out of the test.
        if (slow) std::this_thread::sleep_for(slow_flush);
        return 0;
    }
    int close(int fd) override {
        std::lock_guard held(lock);
        open_files.erase(fd);
        return 0;
    }
    int rename(const fs::path& from, const fs::path& to) override {
        std::lock_guard held(lock);
        // Replaces whatever the target held, as a real rename does. A missing source makes at()
        // throw.
        files[to.string()] = std::move(files.at(from.string()));
        files.erase(from.string());
        return 0;
    }
    int unlink(const fs::path& path) override {
        std::lock_guard held(lock);
        // The comma expression sets errno and yields -1 when there was nothing to erase.
        return files.erase(path.string()) == 1 ? 0 : (errno = ENOENT, -1);
    }
};

// Groups that writers hand in at the same time, small and big, must each come back whole,
// every file renamed with its own bytes and no ".tmp" left. The big group's slow flushes call
// helpers in, and the quick groups that follow a slow one call them at once.
TEST(FileIo, GroupsWrittenFromSeveralThreadsAtOnceAllLand) {
    MemoryCalls calls;
    // The 40 files of the last writer would take at least 6 ms to flush one after another, long
    // enough for the other writers' groups to arrive meanwhile.
    calls.slow_flush = std::chrono::microseconds(150);
    constexpr size_t kWriters = 4, kRounds = 300;
    const size_t sizes[kWriters] = {2, 3, 17, 40};
    std::vector<std::string> failures[kWriters];
    {
        std::vector<std::jthread> writers;
        for (size_t w = 0; w < kWriters; ++w) {
            // w is copied because the loop goes on changing it while the thread runs. The rest is
            // captured by reference and outlives the threads.
            writers.emplace_back([&, w] {
                for (size_t round = 0; round < kRounds; ++round) {
                    std::vector<std::string> texts;
                    std::vector<FileWrite> files;
                    // All texts are made before any span is taken: a growing vector moves its
                    // strings, which would leave earlier spans dangling. The round number in each
                    // text exposes content left from an earlier round, as the paths stay the same.
                    for (size_t i = 0; i < sizes[w]; ++i) texts.push_back(fmt::format("{} {} {}\n", w, round, i));
                    for (size_t i = 0; i < sizes[w]; ++i)
                        files.push_back({fmt::format("{}/{}_{}.txt", w == 3 ? "lent" : "monde", w, i),
                                         bytes_of(texts[i])});
                    const auto results = write_files_atomically(files, 0644, calls);
                    // The other writers are still changing the map, so even looking up this
                    // writer's own files needs the lock. Each writer has its own failures list.
                    std::lock_guard held(calls.lock);
                    for (size_t i = 0; i < files.size(); ++i)
                        if (!results[i] || calls.files[files[i].path.string()] != texts[i])
                            failures[w].push_back(files[i].path.filename().string());
                }
            });
        }
    }
    // The threads joined at the end of the block above, so the lists and the map can be read
    // without the lock.
    for (size_t w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], std::vector<std::string>{}) << "writer " << w;
    for (const auto& [path, text] : calls.files) EXPECT_FALSE(path.ends_with(".tmp")) << path;
}

}  // namespace
}  // namespace quervel
