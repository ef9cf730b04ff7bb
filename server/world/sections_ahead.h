// Sections that the pool reads or generates while the server thread sleeps, before a tick
// asks for them, and the line in which they are made: most needed first.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include <oneapi/tbb/task_arena.h>

#include "common/chunk.h"
#include "common/worldgen/noise.h"

namespace quervel {

// A section in memory with its count of cells that are not Air.
using StoredChunk = DecodedChunk;

// The arena in which sections are loaded, so that a thread waiting for them only ever runs
// section work, never a client's meshing job.
tbb::task_arena& loading_arena();

// The section from its file, or generated when the file is missing or does not decode.
StoredChunk load_or_generate_chunk(const std::filesystem::path& dir, const WorldGen& gen, ChunkPos pos);

// A section made off the server thread, with its blob when the pool encoded it too. The pool
// copies the blob once more for the message that first sends it, so that the server thread
// neither copies its bytes nor allocates for them.
struct MadeSection {
    std::unique_ptr<StoredChunk> chunk;
    std::vector<uint8_t> blob;
    std::vector<uint8_t> blob_to_send;  // empty, or the same bytes as blob
};

// The most a streaming tick waits for sections; what is not ready by then goes in a later tick.
inline constexpr std::chrono::milliseconds kStreamingWait{5};

// How far below the server thread the pool's makers run (niceness steps): a tick never waits
// for a core behind them.
inline constexpr int kMakerNiceness = 5;

// Whether `makers` making `sections` at `section_time` each finish them all within `left`; a
// pace not known yet (zero) is taken to fit.
bool makers_finish_within(size_t sections, size_t makers, std::chrono::nanoseconds section_time,
                          std::chrono::nanoseconds left);

// The sections stay apart from the store, so nothing the rules see changes, until a load
// takes them. The server thread never waits for a lock that a maker holds: a maker that lost
// its core (it runs lower, and the machine may be busy) would hold the tick with it. Makers and
// the server thread meet only through atomics, each section's state and the line they read.
class SectionsAhead {
public:
    using Clock = std::chrono::steady_clock;

    // At most `limit` sections are held or queued at once for `want`. A streaming tick waits
    // at most `streaming_wait` for its own sections; the default waits for every one.
    SectionsAhead(std::filesystem::path dir, const WorldGen& generator, size_t limit,
                  Clock::duration streaming_wait = Clock::duration::max());
    // Work not started is dropped; work under way finishes on the pool and is thrown away.
    ~SectionsAhead();
    SectionsAhead(const SectionsAhead&) = delete;
    SectionsAhead& operator=(const SectionsAhead&) = delete;

    // The positions wanted next, most needed first: new ones are queued up to the limit, the
    // line follows this order, and everything not listed is dropped.
    void want(std::span<const ChunkPos> positions);

    // One tick's sections, taken as made ahead or waited for, until the streaming wait from now
    // is over; a bounded wait is waited only when the makers have started every one and can
    // finish them within it. Those not ready then come back empty and stay first in line.
    std::vector<MadeSection> take_for_tick(std::span<const ChunkPos> positions);

    // A section made ahead, if it is ready. `under_way` tells whether one is still being made
    // (then `wait` hands it over); one not started yet is given up, for the caller to make.
    MadeSection take_ready(ChunkPos pos, bool& under_way);
    MadeSection wait(ChunkPos pos);

    // Sections held or queued.
    size_t held() const { return entries_.size(); }

    struct Entry;
    struct Line;

private:
    // All of these run on the server thread, which alone owns the map and the lists below.
    Entry* new_entry(ChunkPos pos);
    MadeSection take(Entry& entry);
    void give_up(Entry& entry);
    void free_finished_given_up();
    void publish(std::vector<Entry*> line);

    std::shared_ptr<Line> line_;
    size_t limit_;
    Clock::duration streaming_wait_;
    uint64_t rounds_ = 0;
    std::unordered_map<ChunkPos, Entry*, ChunkPosHash> entries_;
    std::vector<Entry*> free_;      // entries no maker can touch, for new positions
    std::vector<Entry*> given_up_;  // dropped while a maker made them: freed once it is done
    std::vector<Entry*> order_;     // the line as last published
};

}  // namespace quervel
