// Sections in memory: reading blocks, loading or generating on the worker pool, the blob cache, unloading.
#include "server/world/world_store.h"

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>

#include <cstdlib>

#include "common/worldgen/generate.h"
#include "server/config.h"
#include "common/util/file_io.h"

namespace quervel {

WorldStore world_store_new(std::filesystem::path dir, uint64_t seed) {
    WorldStore store;
    store.dir = std::move(dir);
    store.generator = worldgen_new(seed);
    return store;
}

void reserve_sections(WorldStore& store, size_t players, uint32_t view_distance) {
    // What unloading keeps for one player: view distance + 4 columns each way, twelve layers.
    const size_t side = 2 * (size_t{std::min(view_distance, kMaxViewDistance)} + 4) + 1;
    constexpr size_t kMostReserved = size_t{1} << 20;  // 8 MiB of buckets a map
    const size_t sections = std::min(kMostReserved, std::max<size_t>(players, 1) * side * side * 12);
    store.chunks.reserve(sections);
    store.blobs.reserve(sections);
    store.columns.reserve(sections / 12);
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

void load_missing_chunks(WorldStore& store, std::span<const ChunkPos> positions) {
    std::vector<ChunkPos> wanted;
    wanted.reserve(positions.size());
    for (ChunkPos p : positions)
        if (chunk_y_in_range(p)) wanted.push_back(p);
    if (wanted.empty()) return;

    // What was made ahead is taken ready-made; what is still being made is waited for after
    // the rest, which is made here side by side.
    std::vector<MadeSection> loaded(wanted.size());
    std::vector<size_t> to_make, to_wait;
    for (size_t i = 0; i < wanted.size(); ++i) {
        bool under_way = false;
        if (store.ahead) loaded[i] = store.ahead->take_ready(wanted[i], under_way);
        if (under_way)
            to_wait.push_back(i);
        else if (!loaded[i].chunk)
            to_make.push_back(i);
    }
    const std::filesystem::path& dir = store.dir;
    const WorldGen& gen = store.generator;
    auto load_one = [&](size_t k) {
        const size_t i = to_make[k];
        loaded[i].chunk = std::make_unique<StoredChunk>(load_or_generate_chunk(dir, gen, wanted[i]));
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
        if (!loaded[i].chunk) loaded[i].chunk = std::make_unique<StoredChunk>(load_or_generate_chunk(dir, gen, wanted[i]));
    }
    insert_made_sections(store, wanted, loaded);
}

namespace {

// The counts of the columns met lately: a batch sorted by (x, y, z) meets each column of one x
// again and again, and looks each up in the map once.
struct ColumnCounts {
    int32_t x = 0;
    std::vector<std::pair<int32_t, uint8_t*>> by_z;  // a map node's count, which stays put while the map grows

    uint8_t& at(WorldStore& store, ChunkPos pos) {
        if (by_z.empty() || x != pos.x || by_z.size() >= 32) {
            x = pos.x;
            by_z.clear();
        }
        for (auto& [z, count] : by_z)
            if (z == pos.z) return *count;
        return *by_z.emplace_back(pos.z, &store.columns[ChunkPos{pos.x, 0, pos.z}]).second;
    }
};

void insert_one(WorldStore& store, ChunkPos pos, MadeSection& made, ColumnCounts& columns) {
    if (store.chunks.insert_or_assign(pos, std::move(made.chunk)).second) {
        ++columns.at(store, pos);
        ++store.column_sections;
    }
    if (made.blob.empty())
        store.blobs.erase(pos);
    else
        store.blobs.insert_or_assign(pos, std::move(made.blob));
}

}  // namespace

void insert_made_sections(WorldStore& store, std::span<const ChunkPos> positions, std::span<MadeSection> made) {
    ColumnCounts columns;
    for (size_t i = 0; i < positions.size() && i < made.size(); ++i)
        if (made[i].chunk) insert_one(store, positions[i], made[i], columns);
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
    auto keep = [&](ChunkPos pos) { return store.dirty.contains(pos) || store.saving.contains(pos); };
    // A blob exists only for a section in memory, so only the dropped sections' blobs go.
    if (store.column_sections != store.chunks.size()) {
        // Sections put in behind the counts' back: every section is looked at, and counted again.
        std::erase_if(store.chunks, [&](const auto& entry) {
            const bool drop = !near_player(entry.first) && !keep(entry.first);
            if (drop) store.blobs.erase(entry.first);
            return drop;
        });
        store.columns.clear();
        for (const auto& [pos, chunk] : store.chunks) ++store.columns[ChunkPos{pos.x, 0, pos.z}];
        store.column_sections = store.chunks.size();
        return;
    }
    for (auto column = store.columns.begin(); column != store.columns.end();) {
        if (near_player(column->first)) {
            ++column;
            continue;
        }
        for (int32_t y = kMinChunkY; y <= kMaxChunkY && column->second > 0; ++y) {
            const ChunkPos pos{column->first.x, y, column->first.z};
            const auto it = store.chunks.find(pos);
            if (it == store.chunks.end() || keep(pos)) continue;
            store.chunks.erase(it);
            store.blobs.erase(pos);
            --column->second;
            --store.column_sections;
        }
        column = column->second == 0 ? store.columns.erase(column) : std::next(column);
    }
}

}  // namespace quervel
