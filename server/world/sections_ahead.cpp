// Generation ahead of need: a line of sections, most needed first, made by a few makers on the pool.
#include "server/world/sections_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "common/worldgen/generate.h"
#include "common/util/file_io.h"
#include "server/world/world_store.h"

namespace quervel {

namespace {

// A section file is one blob of a few kilobytes; anything much larger is not one.
constexpr std::uintmax_t kMaxSectionFile = 1 << 20;

}  // namespace

tbb::task_arena& loading_arena() {
    static tbb::task_arena arena;
    return arena;
}

StoredChunk load_or_generate_chunk(const std::filesystem::path& dir, const WorldGen& gen, ChunkPos pos) {
    if (auto bytes = read_file_bytes(chunk_file_path(dir, pos), kMaxSectionFile)) {
        if (auto decoded = decode_chunk(*bytes)) return *decoded;
    }
    return generate_chunk(gen, pos);
}

struct SectionsAhead::Entry {
    enum State { Queued, Running, Done, Dropped };
    explicit Entry(ChunkPos pos) : pos(pos) {}
    const ChunkPos pos;
    State state = Queued;  // guarded by the line's lock
    uint64_t round = 0;    // the last call that listed it (server thread only)
    bool awaited = false;  // the server thread waits for it; guarded by the line's lock
    MadeSection result;
};

// What the makers share with the server thread. The makers hold their own copies of the
// folder and the generator, so the store may move or go while they work.
struct SectionsAhead::Line {
    std::filesystem::path dir;
    WorldGen generator;
    std::mutex lock;
    std::condition_variable done;
    std::deque<std::shared_ptr<Entry>> queued;  // most needed first; entries may have left Queued
    size_t makers = 0;                          // makers on the pool
    size_t awaited = 0;                         // awaited entries not done yet

    // Called with the lock held.
    void finish(Entry& entry, MadeSection made) {
        entry.result = std::move(made);
        entry.state = Entry::Done;
        if (entry.awaited) {
            entry.awaited = false;
            if (--awaited == 0) done.notify_all();
        }
    }
    // Marks the entries the server thread is about to wait for; called with the lock held.
    void await(Entry& entry) {
        if (entry.state == Entry::Done || entry.awaited) return;
        entry.awaited = true;
        ++awaited;
    }
    // After a wait that may have ended at its deadline.
    void stop_awaiting(std::span<const std::pair<size_t, std::shared_ptr<Entry>>> entries) {
        for (const auto& [i, entry] : entries) entry->awaited = false;
        awaited = 0;
    }

    MadeSection make(ChunkPos pos) const {
        MadeSection made{std::make_unique<StoredChunk>(load_or_generate_chunk(dir, generator, pos)), {}};
        made.blob = encode_chunk(made.chunk->chunk);
        return made;
    }

    // The next entry still queued, marked running; none when the line is empty.
    std::shared_ptr<Entry> claim_next() {
        while (!queued.empty()) {
            std::shared_ptr<Entry> entry = std::move(queued.front());
            queued.pop_front();
            if (entry->state == Entry::Queued) {
                entry->state = Entry::Running;
                return entry;
            }
        }
        return nullptr;
    }

    // One maker: takes the line's first section until the line is empty.
    static void run_maker(const std::shared_ptr<Line>& line) {
        std::unique_lock held(line->lock);
        while (std::shared_ptr<Entry> entry = line->claim_next()) {
            held.unlock();
            MadeSection made = line->make(entry->pos);
            held.lock();
            line->finish(*entry, std::move(made));
        }
        --line->makers;
    }
};

SectionsAhead::SectionsAhead(std::filesystem::path dir, const WorldGen& generator, size_t limit,
                             Clock::duration streaming_wait)
    : line_(std::make_shared<Line>()), limit_(limit), streaming_wait_(streaming_wait) {
    line_->dir = std::move(dir);
    line_->generator = generator;
}

SectionsAhead::~SectionsAhead() {
    std::lock_guard held(line_->lock);
    for (auto& [pos, entry] : entries_)
        if (entry->state == Entry::Queued) entry->state = Entry::Dropped;
    line_->queued.clear();
}

void SectionsAhead::start_makers() {
    // Called with the lock held. Each maker drains the line; one core is left to the server
    // thread, which must not wait for a core while it sends.
    const size_t most = static_cast<size_t>(std::max(1, loading_arena().max_concurrency() - 1));
    while (line_->makers < most && line_->makers < line_->queued.size()) {
        ++line_->makers;
        loading_arena().enqueue([line = line_] { Line::run_maker(line); });
    }
}

void SectionsAhead::want(std::span<const ChunkPos> positions) {
    const uint64_t round = ++rounds_;
    std::lock_guard held(line_->lock);
    // The line in the order asked for; a position listed twice is queued once.
    line_->queued.clear();
    size_t kept = 0;
    for (const ChunkPos& pos : positions) {
        auto it = entries_.find(pos);
        if (it == entries_.end()) {
            if (kept >= limit_ || !chunk_y_in_range(pos)) continue;
            it = entries_.emplace(pos, std::make_shared<Entry>(pos)).first;
        }
        Entry& entry = *it->second;
        if (entry.round == round) continue;
        entry.round = round;
        ++kept;
        if (entry.state == Entry::Queued) line_->queued.push_back(it->second);
    }
    std::erase_if(entries_, [&](auto& item) {
        if (item.second->round == round) return false;
        if (item.second->state == Entry::Queued) item.second->state = Entry::Dropped;
        return true;  // work under way finishes on the pool and its section is thrown away
    });
    start_makers();
}

std::vector<MadeSection> SectionsAhead::take_for_tick(std::span<const ChunkPos> positions) {
    const Clock::time_point start = Clock::now();
    const bool bounded = streaming_wait_ != Clock::duration::max();
    const Clock::time_point deadline = bounded ? start + streaming_wait_ : Clock::time_point::max();
    auto time_left = [&] { return !bounded || Clock::now() < deadline; };

    std::vector<MadeSection> made(positions.size());
    std::vector<std::pair<size_t, std::shared_ptr<Entry>>> waiting;
    std::unique_lock held(line_->lock);
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!chunk_y_in_range(positions[i])) continue;
        auto [it, fresh] = entries_.try_emplace(positions[i]);
        if (fresh) it->second = std::make_shared<Entry>(positions[i]);
        if (it->second->state == Entry::Done) {
            made[i] = std::move(it->second->result);
            entries_.erase(it);
        } else {
            waiting.emplace_back(i, it->second);
        }
    }
    if (waiting.empty()) return made;

    // This tick's sections go first in line, in the tick's order.
    const uint64_t round = ++rounds_;
    std::deque<std::shared_ptr<Entry>> line;
    for (auto& [i, entry] : waiting) {
        line_->await(*entry);
        if (entry->state != Entry::Queued) continue;
        entry->round = round;
        line.push_back(entry);
    }
    for (auto& entry : line_->queued)
        if (entry->round != round) line.push_back(std::move(entry));
    line_->queued = std::move(line);
    start_makers();

    // The server thread makes some itself rather than sit idle, while the wait lasts.
    for (auto& [i, entry] : waiting) {
        if (!time_left()) break;
        if (entry->state != Entry::Queued) continue;
        entry->state = Entry::Running;
        held.unlock();
        MadeSection section = line_->make(entry->pos);
        held.lock();
        line_->finish(*entry, std::move(section));
    }
    auto all_done = [&] { return line_->awaited == 0; };
    if (bounded)
        line_->done.wait_until(held, deadline, all_done);
    else
        line_->done.wait(held, all_done);
    line_->stop_awaiting(waiting);
    for (auto& [i, entry] : waiting) {
        if (entry->state != Entry::Done) continue;
        made[i] = std::move(entry->result);
        entries_.erase(entry->pos);
    }
    return made;
}

MadeSection SectionsAhead::take_ready(ChunkPos pos, bool& under_way) {
    under_way = false;
    std::lock_guard held(line_->lock);
    const auto it = entries_.find(pos);
    if (it == entries_.end()) return {};
    Entry& entry = *it->second;
    if (entry.state == Entry::Queued) {
        entry.state = Entry::Dropped;
        entries_.erase(it);  // not started: the caller makes it with the rest of its batch
        return {};
    }
    if (entry.state != Entry::Done) {
        under_way = true;
        return {};
    }
    MadeSection result = std::move(entry.result);
    entries_.erase(it);
    return result;
}

MadeSection SectionsAhead::wait(ChunkPos pos) {
    std::unique_lock held(line_->lock);
    const auto it = entries_.find(pos);
    if (it == entries_.end()) return {};
    std::shared_ptr<Entry> entry = it->second;
    entries_.erase(it);
    line_->await(*entry);
    line_->done.wait(held, [&] { return entry->state == Entry::Done; });
    return std::move(entry->result);
}

}  // namespace quervel
