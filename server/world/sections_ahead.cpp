// Generation ahead of need: a line of sections, most needed first, made by a few makers on the pool.
#include "server/world/sections_ahead.h"

#include <linux/futex.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <deque>
#include <optional>

#include <oneapi/tbb/task_scheduler_observer.h>

#include "common/worldgen/generate.h"
#include "common/util/file_io.h"
#include "server/world/thread_priority.h"
#include "server/world/world_store.h"

namespace quervel {

namespace {

// A section file is one blob of a few kilobytes; anything much larger is not one.
constexpr std::uintmax_t kMaxSectionFile = 1 << 20;

// The pool's threads make sections below the server thread's priority, so that a tick with work
// to do gets a core at once, however busy the makers are. In this program the pool does nothing
// but section work, so a thread once lowered may stay so.
class MakersBelowTheTick : public tbb::task_scheduler_observer {
public:
    explicit MakersBelowTheTick(tbb::task_arena& arena) : tbb::task_scheduler_observer(arena) { observe(true); }
    void on_scheduler_entry(bool is_worker) override {
        thread_local bool lowered = false;
        if (!is_worker || lowered) return;
        lowered = true;
        lower_this_thread_priority(kMakerNiceness);
    }
};

// Growing a heap (brk, mprotect) takes the process's memory map lock, which page faults and
// other growths take too; on a busy machine the server thread waited there for tens of
// milliseconds behind makers that had lost their core. Heaps grown by this much at a time take
// it rarely, and the pages stay off the resident set until written.
constexpr int kHeapGrowth = 16 << 20;

}  // namespace

tbb::task_arena& loading_arena() {
    [[maybe_unused]] static const int padded = ::mallopt(M_TOP_PAD, kHeapGrowth);
    static tbb::task_arena arena;
    static MakersBelowTheTick below(arena);
    return arena;
}

StoredChunk load_or_generate_chunk(const std::filesystem::path& dir, const WorldGen& gen, ChunkPos pos) {
    if (auto bytes = read_file_bytes(chunk_file_path(dir, pos), kMaxSectionFile)) {
        if (auto decoded = decode_chunk(*bytes)) return *decoded;
    }
    return generate_chunk(gen, pos);
}

bool makers_finish_within(size_t sections, size_t makers, std::chrono::nanoseconds section_time,
                          std::chrono::nanoseconds left) {
    if (left.count() < 0) return false;
    const size_t rounds = (sections + std::max<size_t>(makers, 1) - 1) / std::max<size_t>(makers, 1);
    return section_time.count() <= 0 || rounds <= static_cast<size_t>(left / section_time);
}

struct SectionsAhead::Entry {
    // Free: unused, for the server thread to give a position. Queued: wanted, not started.
    // Running: a maker makes it. Done: made, its result to be taken.
    // Queued -> Running is claimed by compare-exchange; Done is stored with release after the
    // result, so the result is the maker's while Running and the server thread's once Done.
    enum State : uint32_t { Free, Queued, Running, Done };
    std::atomic<State> state{Free};
    ChunkPos pos;        // set by the server thread while Free
    uint64_t round = 0;  // the last call that listed it (server thread only)
    MadeSection result;
};

namespace {

using Entry = SectionsAhead::Entry;

bool claim(Entry& entry) {
    Entry::State queued = Entry::Queued;
    return entry.state.load(std::memory_order_relaxed) == Entry::Queued &&
           entry.state.compare_exchange_strong(queued, Entry::Running, std::memory_order_acq_rel);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

// Sleeps while `word` still holds `seen`, for at most `timeout`; may wake early.
void sleep_while(std::atomic<uint32_t>& word, uint32_t seen, std::optional<std::chrono::nanoseconds> timeout) {
    timespec limit{};
    if (timeout) {
        limit.tv_sec = static_cast<time_t>(timeout->count() / 1'000'000'000);
        limit.tv_nsec = static_cast<long>(timeout->count() % 1'000'000'000);
    }
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout ? &limit : nullptr,
              nullptr, 0);
}

void wake_all(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

// What the makers share with the server thread. The makers hold their own copies of the
// folder and the generator, so the store may move or go while they work.
struct SectionsAhead::Line {
    // The line as the makers read it, most needed first. The server thread rewrites it in
    // place, or in a larger one when it outgrows this one; a maker may read a line half
    // rewritten, which costs at most a section taken out of order, since claiming is atomic.
    struct Order {
        explicit Order(size_t capacity) : at(capacity) {}
        std::vector<std::atomic<Entry*>> at;
        std::atomic<size_t> length{0};
    };

    std::filesystem::path dir;
    WorldGen generator;
    size_t most_makers = 1;
    // Grown by the server thread only; an entry never moves, and every one, as every line,
    // lasts as long as this, so a maker never reads freed memory.
    std::deque<Entry> entries;
    std::vector<std::unique_ptr<Order>> orders;
    std::atomic<Order*> order{nullptr};
    std::atomic<uint64_t> generation{0};  // one more at every line published
    std::atomic<size_t> makers{0};        // makers on the pool
    std::atomic<uint32_t> finished{0};    // sections made, the word the server thread sleeps on
    std::atomic<bool> server_waits{false};
    std::atomic<int64_t> section_ns{0};  // the longest a section took lately

    SectionsAhead::Clock::duration section_time() const {
        return std::chrono::nanoseconds(section_ns.load(std::memory_order_relaxed));
    }
    // After each section made. The longest, fading, since a section of air takes a tenth of
    // the time of one of land.
    void note_time(SectionsAhead::Clock::duration took) {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
        int64_t seen = section_ns.load(std::memory_order_relaxed);
        while (!section_ns.compare_exchange_weak(seen, std::max(ns, seen - seen / 8), std::memory_order_relaxed)) {
        }
    }

    MadeSection make(ChunkPos pos) {
        const auto start = SectionsAhead::Clock::now();
        MadeSection made{std::make_unique<StoredChunk>(load_or_generate_chunk(dir, generator, pos)), {}, {}};
        made.blob = encode_chunk(made.chunk->chunk);
        made.blob_to_send = made.blob;
        note_time(SectionsAhead::Clock::now() - start);
        return made;
    }

    // A maker's place in the line: where it stopped, in which line.
    struct Place {
        uint64_t generation = ~uint64_t{0};
        size_t next = 0;
    };
    // The first entry still queued from the maker's place on, claimed; none when there is none.
    Entry* claim_next(Place& place) {
        const uint64_t now = generation.load(std::memory_order_seq_cst);
        if (now != place.generation) place = Place{now, 0};
        const Order* line = order.load(std::memory_order_acquire);
        if (!line) return nullptr;
        const size_t length = std::min(line->length.load(std::memory_order_acquire), line->at.size());
        for (; place.next < length; ++place.next) {
            Entry* entry = line->at[place.next].load(std::memory_order_acquire);
            if (entry && claim(*entry)) return entry;
        }
        return nullptr;
    }
    // Called by whoever made a claimed entry's section; the entry is not touched after Done.
    void finish(Entry& entry, MadeSection made) {
        entry.result = std::move(made);
        entry.state.store(Entry::Done, std::memory_order_release);
        finished.fetch_add(1, std::memory_order_seq_cst);
        if (server_waits.load(std::memory_order_seq_cst)) wake_all(finished);
    }

    // Until every entry listed (null: not awaited) is done, or the deadline is past.
    void await(std::span<Entry* const> awaited, SectionsAhead::Clock::time_point deadline) {
        size_t first = 0;
        auto all_done = [&] {
            while (first < awaited.size() &&
                   (!awaited[first] || awaited[first]->state.load(std::memory_order_acquire) == Entry::Done))
                ++first;
            return first == awaited.size();
        };
        // Either a maker that finishes sees the flag and wakes this thread, or this thread sees
        // its count go up and does not sleep.
        server_waits.store(true, std::memory_order_seq_cst);
        for (;;) {
            const uint32_t seen = finished.load(std::memory_order_seq_cst);
            if (all_done()) break;
            std::optional<std::chrono::nanoseconds> left;
            if (deadline != SectionsAhead::Clock::time_point::max()) {
                const auto now = SectionsAhead::Clock::now();
                if (now >= deadline) break;
                left = deadline - now;
            }
            sleep_while(finished, seen, left);
        }
        server_waits.store(false, std::memory_order_relaxed);
    }

    // Whether the line holds a queued entry. The first load orders this look after what the
    // caller did before it, against a line being published (see run_maker).
    bool has_queued() const {
        generation.load(std::memory_order_seq_cst);
        const Order* line = order.load(std::memory_order_acquire);
        if (!line) return false;
        const size_t length = std::min(line->length.load(std::memory_order_acquire), line->at.size());
        for (size_t i = 0; i < length; ++i) {
            const Entry* entry = line->at[i].load(std::memory_order_acquire);
            if (entry && entry->state.load(std::memory_order_relaxed) == Entry::Queued) return true;
        }
        return false;
    }

    // One maker: takes the line's first queued section until there is none.
    static void run_maker(const std::shared_ptr<Line>& line) {
        for (;;) {
            Place place;
            while (Entry* entry = line->claim_next(place)) line->finish(*entry, line->make(entry->pos));
            // A line published meanwhile is not left without makers: either this look sees it,
            // or its publisher, which counts the makers after publishing, sees one less.
            line->makers.fetch_sub(1, std::memory_order_seq_cst);
            if (!line->has_queued()) return;
            size_t now = line->makers.load(std::memory_order_seq_cst);
            do {
                if (now >= line->most_makers) return;
            } while (!line->makers.compare_exchange_weak(now, now + 1, std::memory_order_seq_cst));
        }
    }
};

SectionsAhead::SectionsAhead(std::filesystem::path dir, const WorldGen& generator, size_t limit,
                             Clock::duration streaming_wait)
    : line_(std::make_shared<Line>()), limit_(limit), streaming_wait_(streaming_wait) {
    line_->dir = std::move(dir);
    line_->generator = generator;
    // One core is left to the server thread, which must not wait for a core while it sends.
    line_->most_makers = static_cast<size_t>(std::max(1, loading_arena().max_concurrency() - 1));
}

SectionsAhead::~SectionsAhead() {
    for (auto& [pos, entry] : entries_) give_up(*entry);
    publish({});
}

SectionsAhead::Entry* SectionsAhead::new_entry(ChunkPos pos) {
    Entry* entry = nullptr;
    if (free_.empty()) {
        entry = &line_->entries.emplace_back();
    } else {
        entry = free_.back();
        free_.pop_back();
    }
    entry->pos = pos;
    entry->round = 0;
    entry->state.store(Entry::Queued, std::memory_order_release);
    return entry;
}

MadeSection SectionsAhead::take(Entry& entry) {
    MadeSection made = std::move(entry.result);
    entry.result = {};
    entry.state.store(Entry::Free, std::memory_order_relaxed);
    free_.push_back(&entry);
    return made;
}

void SectionsAhead::give_up(Entry& entry) {
    Entry::State seen = Entry::Queued;
    if (entry.state.compare_exchange_strong(seen, Entry::Free, std::memory_order_acq_rel)) {
        free_.push_back(&entry);
    } else if (seen == Entry::Done) {
        take(entry);
    } else {
        given_up_.push_back(&entry);  // its maker finishes it, and it is thrown away then
    }
}

void SectionsAhead::free_finished_given_up() {
    std::erase_if(given_up_, [&](Entry* entry) {
        if (entry->state.load(std::memory_order_acquire) != Entry::Done) return false;
        take(*entry);
        return true;
    });
}

void SectionsAhead::publish(std::vector<Entry*> line) {
    Line::Order* order = line_->order.load(std::memory_order_relaxed);
    if (!order || order->at.size() < line.size()) {
        // The old line stays for any maker still reading it; lines double, so all of them
        // together are at most twice the largest.
        const size_t capacity = std::max<size_t>(64, 2 * line.size());
        order = line_->orders.emplace_back(std::make_unique<Line::Order>(capacity)).get();
    }
    for (size_t i = 0; i < line.size(); ++i) order->at[i].store(line[i], std::memory_order_release);
    order->length.store(line.size(), std::memory_order_release);
    line_->order.store(order, std::memory_order_release);
    line_->generation.fetch_add(1, std::memory_order_seq_cst);

    size_t now = line_->makers.load(std::memory_order_seq_cst);
    while (now < line_->most_makers && now < line.size()) {
        if (!line_->makers.compare_exchange_weak(now, now + 1, std::memory_order_seq_cst)) continue;
        ++now;
        loading_arena().enqueue([line = line_] { Line::run_maker(line); });
    }
    order_ = std::move(line);
}

void SectionsAhead::want(std::span<const ChunkPos> positions) {
    const uint64_t round = ++rounds_;
    free_finished_given_up();
    // The line in the order asked for; a position listed twice is queued once.
    std::vector<Entry*> line;
    size_t kept = 0;
    for (const ChunkPos& pos : positions) {
        auto it = entries_.find(pos);
        if (it == entries_.end()) {
            if (kept >= limit_ || !chunk_y_in_range(pos)) continue;
            it = entries_.emplace(pos, new_entry(pos)).first;
        }
        Entry& entry = *it->second;
        if (entry.round == round) continue;
        entry.round = round;
        ++kept;
        if (entry.state.load(std::memory_order_relaxed) == Entry::Queued) line.push_back(&entry);
    }
    std::erase_if(entries_, [&](auto& item) {
        if (item.second->round == round) return false;
        give_up(*item.second);
        return true;
    });
    publish(std::move(line));
}

std::vector<MadeSection> SectionsAhead::take_for_tick(std::span<const ChunkPos> positions) {
    const Clock::time_point start = Clock::now();
    const bool bounded = streaming_wait_ != Clock::duration::max();
    const Clock::time_point deadline = bounded ? start + streaming_wait_ : Clock::time_point::max();

    std::vector<MadeSection> made(positions.size());
    std::vector<size_t> index;      // of each entry waited for, in the tick's order
    std::vector<Entry*> awaited;    // null once taken
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!chunk_y_in_range(positions[i])) continue;
        auto [it, fresh] = entries_.try_emplace(positions[i]);
        if (fresh) it->second = new_entry(positions[i]);
        if (it->second->state.load(std::memory_order_acquire) == Entry::Done) {
            made[i] = take(*it->second);
            entries_.erase(it);
        } else {
            index.push_back(i);
            awaited.push_back(it->second);
        }
    }
    if (awaited.empty()) return made;

    // This tick's sections go first in line, in the tick's order.
    const uint64_t round = ++rounds_;
    free_finished_given_up();
    std::vector<Entry*> line;
    for (Entry* entry : awaited) {
        if (entry->state.load(std::memory_order_relaxed) != Entry::Queued) continue;
        entry->round = round;
        line.push_back(entry);
    }
    for (Entry* entry : order_)
        if (entry->round != round && entry->state.load(std::memory_order_relaxed) == Entry::Queued)
            line.push_back(entry);
    publish(std::move(line));

    // The makers make them; the server thread makes none itself, as time on its core is what
    // a busy machine stretches. A bounded tick waits only when every one of its sections is
    // under way and the makers, at their pace of late, finish them within the wait (a pace not
    // known yet is taken to fit). One not started means the makers are behind: the late ones
    // come in a later tick whatever this one does, and a wait, with the wake-up after it on a
    // busy machine, would cost every rule of the tick its time for a few of them.
    const bool all_started = std::none_of(awaited.begin(), awaited.end(), [](const Entry* entry) {
        return entry->state.load(std::memory_order_relaxed) == Entry::Queued;
    });
    if (!bounded || (all_started && makers_finish_within(awaited.size(), line_->most_makers, line_->section_time(),
                                                         deadline - Clock::now())))
        line_->await(awaited, deadline);
    for (size_t k = 0; k < awaited.size(); ++k) {
        if (awaited[k]->state.load(std::memory_order_acquire) != Entry::Done) continue;
        made[index[k]] = take(*awaited[k]);
        entries_.erase(positions[index[k]]);
    }
    return made;
}

MadeSection SectionsAhead::take_ready(ChunkPos pos, bool& under_way) {
    under_way = false;
    const auto it = entries_.find(pos);
    if (it == entries_.end()) return {};
    Entry& entry = *it->second;
    Entry::State seen = Entry::Queued;
    if (entry.state.compare_exchange_strong(seen, Entry::Free, std::memory_order_acq_rel)) {
        free_.push_back(&entry);
        entries_.erase(it);  // not started: the caller makes it with the rest of its batch
        return {};
    }
    if (seen != Entry::Done) {
        under_way = true;
        return {};
    }
    entries_.erase(it);
    return take(entry);
}

MadeSection SectionsAhead::wait(ChunkPos pos) {
    const auto it = entries_.find(pos);
    if (it == entries_.end()) return {};
    Entry* entry = it->second;
    entries_.erase(it);
    Entry::State seen = Entry::Queued;
    if (entry->state.compare_exchange_strong(seen, Entry::Free, std::memory_order_acq_rel)) {
        free_.push_back(entry);
        return {};  // not started: the caller makes it
    }
    line_->await(std::span(&entry, 1), Clock::time_point::max());
    return take(*entry);
}

}  // namespace quervel
