// Sections in memory: reading blocks, loading or generating on the worker pool, the blob cache, unloading.
#include "server/world/world_store.h"

#include <fmt/format.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <cstdlib>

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

    std::vector<std::unique_ptr<StoredChunk>> loaded(wanted.size());
    const std::filesystem::path& dir = store.dir;
    const WorldGen& gen = store.generator;
    auto load_one = [&](size_t i) {
        loaded[i] = std::make_unique<StoredChunk>(load_or_generate_chunk(dir, gen, wanted[i]));
    };
    if (wanted.size() == 1) {
        load_one(0);
    } else {
        loading_arena().execute([&] {
            tbb::this_task_arena::isolate([&] { tbb::parallel_for(size_t{0}, wanted.size(), load_one); });
        });
    }
    for (size_t i = 0; i < wanted.size(); ++i) store.chunks.insert_or_assign(wanted[i], std::move(loaded[i]));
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
