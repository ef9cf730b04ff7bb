// Saves off the server thread: what one save writes, taken in a tick, and the thread "save"
// that writes it while the game goes on.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/chunk.h"
#include "common/util/file_io.h"

namespace quervel {

// One text file of a save; the container list has its own error line.
struct SaveFile {
    std::filesystem::path path;
    std::string text;
    bool containers = false;
};

// Everything one save writes, as the state was in one tick.
struct SaveJob {
    std::filesystem::path dir;         // the world folder, named in the summary line
    std::vector<SaveFile> files;       // one batch; failures reported in this order
    std::vector<std::string> players;  // lower-cased names whose files the job writes
    size_t sections_taken = 0;         // dirty positions taken, some perhaps no longer in memory
    std::vector<ChunkPos> positions;
    std::vector<Chunk> sections;       // copies of those sections, so the game may change them meanwhile
};

// The sections of a job that were written, and those to put back in the dirty set.
struct SaveOutcome {
    std::vector<ChunkPos> written, failed;
};

// Writes a job on the calling thread, with the console lines of a save.
SaveOutcome write_save(const SaveJob& job, FileCalls& calls = system_file_calls());

// Owns the thread "save", which writes the jobs handed to it one after another, in order.
class WorldWriter {
public:
    explicit WorldWriter(FileCalls& calls = system_file_calls());
    // Writes every job already handed over, then ends the thread.
    ~WorldWriter();
    WorldWriter(const WorldWriter&) = delete;
    WorldWriter& operator=(const WorldWriter&) = delete;

    // Queues a job; the result is its ticket.
    uint64_t submit(SaveJob job);
    // Returns once the job with this ticket, and every one before it, is written.
    void wait_for(uint64_t ticket);
    void wait_idle();
    // Returns once no queued or running job still has to write this player's files.
    void wait_for_player(std::string_view lower_name);
    // The outcomes of the jobs finished since the last call; never waits.
    std::vector<SaveOutcome> take_outcomes();

private:
    void run();

    FileCalls& calls_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<uint64_t, SaveJob>> queue_;
    std::vector<SaveOutcome> outcomes_;
    std::unordered_map<std::string, uint64_t> last_job_of_player_;
    uint64_t submitted_ = 0, written_ = 0;
    bool closing_ = false;
    std::jthread thread_;  // last, so that it starts once everything above exists
};

}  // namespace quervel
