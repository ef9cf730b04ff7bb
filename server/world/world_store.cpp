// Sections in memory: reading blocks, loading or generating on the worker pool, the blob cache, unloading.
#include "server/world/world_store.h"

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "common/worldgen/generate.h"
#include "server/world/file_io.h"

namespace quervel {

WorldStore world_store_new(std::filesystem::path dir, uint64_t seed) {
    WorldStore store;
    store.dir = std::move(dir);
    store.generator = worldgen_new(seed);
    return store;
}

std::filesystem::path chunk_file_path(const std::filesystem::path& dir, ChunkPos pos) {
    return dir / "chunks" / fmt::format("{}_{}_{}.lz4", pos.x, pos.y, pos.z);
}

uint8_t world_block_at(const WorldStore& store, BlockPos pos) {
    const ChunkPos cp = chunk_pos_of(pos.x, pos.y, pos.z);
    if (!chunk_y_in_range(cp)) return to_byte(Block::Air);
    const auto it = store.chunks.find(cp);
    if (it == store.chunks.end()) return 255;
    const BlockPos l = local_pos(pos.x, pos.y, pos.z);
    return to_byte(block_from_byte(to_byte(it->second->chunk.at(l.x, l.y, l.z))));
}

Block get_or_load_chunk(WorldStore& store, BlockPos pos) {
    const ChunkPos cp = chunk_pos_of(pos.x, pos.y, pos.z);
    if (!chunk_y_in_range(cp)) return Block::Air;
    auto it = store.chunks.find(cp);
    if (it == store.chunks.end()) {
        load_missing_chunks(store, std::span(&cp, 1));
        it = store.chunks.find(cp);
        if (it == store.chunks.end()) std::abort();  // load_missing_chunks always inserts
    }
    const BlockPos l = local_pos(pos.x, pos.y, pos.z);
    return block_from_byte(to_byte(it->second->chunk.at(l.x, l.y, l.z)));
}

namespace {

// A section file is one blob of a few kilobytes; anything much larger is not one.
constexpr std::uintmax_t kMaxSectionFile = 1 << 20;

// Loading waits inside its own arena and isolation region, so the server thread only ever
// runs its own section jobs while it waits, never a client meshing job or another server's.
tbb::task_arena& loading_arena() {
    static tbb::task_arena arena;
    return arena;
}

}  // namespace

StoredChunk load_or_generate_chunk(const std::filesystem::path& dir, const WorldGen& gen, ChunkPos pos) {
    if (auto bytes = read_file_bytes(chunk_file_path(dir, pos), kMaxSectionFile)) {
        if (auto decoded = decode_chunk(*bytes)) return *decoded;
    }
    return generate_chunk(gen, pos);
}

void load_missing_chunks(WorldStore& store, std::span<const ChunkPos> positions) {
    std::vector<ChunkPos> wanted;
    wanted.reserve(positions.size());
    for (ChunkPos p : positions)
        if (chunk_y_in_range(p)) wanted.push_back(p);
    if (wanted.empty()) return;

    // What was made ahead is taken ready-made; what is still being made is waited for after
    // the rest, which is made here side by side.
    std::vector<std::unique_ptr<StoredChunk>> loaded(wanted.size());
    std::vector<size_t> to_make, to_wait;
    for (size_t i = 0; i < wanted.size(); ++i) {
        bool under_way = false;
        if (store.ahead) loaded[i] = store.ahead->take_ready(wanted[i], under_way);
        if (under_way)
            to_wait.push_back(i);
        else if (!loaded[i])
            to_make.push_back(i);
    }
    const std::filesystem::path& dir = store.dir;
    const WorldGen& gen = store.generator;
    auto load_one = [&](size_t k) {
        const size_t i = to_make[k];
        loaded[i] = std::make_unique<StoredChunk>(load_or_generate_chunk(dir, gen, wanted[i]));
    };
    if (to_make.size() == 1) {
        load_one(0);
    } else if (to_make.size() > 1) {
        loading_arena().execute([&] {
            tbb::this_task_arena::isolate([&] { tbb::parallel_for(size_t{0}, to_make.size(), load_one); });
        });
    }
    for (size_t i : to_wait) {
        loaded[i] = store.ahead->wait(wanted[i]);
        if (!loaded[i]) loaded[i] = std::make_unique<StoredChunk>(load_or_generate_chunk(dir, gen, wanted[i]));
    }
    for (size_t i = 0; i < wanted.size(); ++i) store.chunks.insert_or_assign(wanted[i], std::move(loaded[i]));
}

// What the pool's work reads: its own copies, so that the store may move or go meanwhile.
struct SectionsAhead::Source {
    std::filesystem::path dir;
    WorldGen generator;
};

struct SectionsAhead::Entry {
    enum State : int { Queued, Running, Done, Dropped };
    std::atomic<int> state{Queued};
    std::mutex lock;
    std::condition_variable done;
    std::unique_ptr<StoredChunk> result;
};

SectionsAhead::SectionsAhead(std::filesystem::path dir, const WorldGen& generator, size_t limit)
    : source_(std::make_shared<const Source>(Source{std::move(dir), generator})), limit_(limit) {}

SectionsAhead::~SectionsAhead() {
    for (auto& [pos, entry] : entries_) {
        int queued = Entry::Queued;
        entry->state.compare_exchange_strong(queued, Entry::Dropped);
    }
}

void SectionsAhead::want(std::span<const ChunkPos> positions) {
    std::unordered_set<ChunkPos, ChunkPosHash> listed(positions.begin(), positions.end());
    std::erase_if(entries_, [&](auto& item) {
        if (listed.contains(item.first)) return false;
        int queued = Entry::Queued;
        item.second->state.compare_exchange_strong(queued, Entry::Dropped);
        return true;  // work under way finishes on the pool and its section is thrown away
    });
    for (const ChunkPos& pos : positions) {
        if (entries_.size() >= limit_) break;
        if (!chunk_y_in_range(pos) || entries_.contains(pos)) continue;
        auto entry = std::make_shared<Entry>();
        entries_.emplace(pos, entry);
        loading_arena().enqueue([entry, source = source_, pos] {
            int queued = Entry::Queued;
            if (!entry->state.compare_exchange_strong(queued, Entry::Running)) return;
            auto made = std::make_unique<StoredChunk>(load_or_generate_chunk(source->dir, source->generator, pos));
            {
                std::lock_guard held(entry->lock);
                entry->result = std::move(made);
                entry->state = Entry::Done;
            }
            entry->done.notify_all();
        });
    }
}

std::unique_ptr<StoredChunk> SectionsAhead::take_ready(ChunkPos pos, bool& under_way) {
    under_way = false;
    const auto it = entries_.find(pos);
    if (it == entries_.end()) return nullptr;
    Entry& entry = *it->second;
    int queued = Entry::Queued;
    if (entry.state.compare_exchange_strong(queued, Entry::Dropped)) {
        entries_.erase(it);  // not started: the caller makes it with the rest of its batch
        return nullptr;
    }
    std::lock_guard held(entry.lock);
    if (entry.state != Entry::Done) {
        under_way = true;
        return nullptr;
    }
    auto result = std::move(entry.result);
    entries_.erase(it);
    return result;
}

std::unique_ptr<StoredChunk> SectionsAhead::wait(ChunkPos pos) {
    const auto it = entries_.find(pos);
    if (it == entries_.end()) return nullptr;
    std::shared_ptr<Entry> entry = it->second;
    entries_.erase(it);
    std::unique_lock held(entry->lock);
    entry->done.wait(held, [&] { return entry->state == Entry::Done; });
    return std::move(entry->result);
}

const std::vector<uint8_t>& cached_blob(WorldStore& store, ChunkPos pos) {
    auto it = store.blobs.find(pos);
    if (it == store.blobs.end()) it = store.blobs.emplace(pos, encode_chunk(store.chunks.at(pos)->chunk)).first;
    return it->second;
}

void unload_far_sections(WorldStore& store, std::span<const ChunkPos> player_sections, uint32_t view_distance) {
    const int64_t reach = static_cast<int64_t>(view_distance) + 4;
    auto near_player = [&](ChunkPos p) {
        for (ChunkPos c : player_sections) {
            if (std::abs(int64_t{p.x} - c.x) <= reach && std::abs(int64_t{p.z} - c.z) <= reach) return true;
        }
        return false;
    };
    std::erase_if(store.chunks, [&](const auto& entry) {
        return !near_player(entry.first) && !store.dirty.contains(entry.first) && !store.saving.contains(entry.first);
    });
    std::erase_if(store.blobs, [&](const auto& entry) { return !store.chunks.contains(entry.first); });
}

}  // namespace quervel
