// The sections in memory, the blob cache, the dirty set and parallel loading of sections.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/chunk.h"
#include "common/worldgen/noise.h"
#include "server/world/sections_ahead.h"
#include "server/world/world_writer.h"

namespace quervel {

struct WorldStore {
    std::filesystem::path dir;
    std::unordered_map<ChunkPos, std::unique_ptr<StoredChunk>, ChunkPosHash> chunks;
    std::unordered_map<ChunkPos, std::vector<uint8_t>, ChunkPosHash> blobs;
    std::unordered_set<ChunkPos, ChunkPosHash> dirty;
    // How many sections of each column (y = 0) are in memory and their sum, so that unloading
    // looks at columns rather than at every section. Kept by insert_made_sections; a store
    // changed behind its back is counted again by the next unloading.
    std::unordered_map<ChunkPos, uint8_t, ChunkPosHash> columns;
    size_t column_sections = 0;
    WorldGen generator;
    // Sections whose write is under way, with the number of saves writing them: like dirty
    // ones they stay in memory, so that a failed write can be retried.
    std::unordered_map<ChunkPos, uint32_t, ChunkPosHash> saving;
    // The writer of the saves; none writes them on the server thread.
    std::unique_ptr<WorldWriter> writer;
    // Generation ahead of need; none makes every section when a load asks for it.
    std::unique_ptr<SectionsAhead> ahead;
};

WorldStore world_store_new(std::filesystem::path dir, uint64_t seed);

// Sizes the section maps for `players` players at `view_distance`, so that a tick never has to
// rehash a map of a hundred thousand sections while streaming.
void reserve_sections(WorldStore& store, size_t players, uint32_t view_distance);

// "chunks/{x}_{y}_{z}.lz4" under the world folder.
std::filesystem::path chunk_file_path(const std::filesystem::path& dir, ChunkPos pos);

// Air outside layers -3..8, 255 for a section not in memory (nothing is loaded), else the byte.
uint8_t world_block_at(const WorldStore& store, BlockPos pos);

// Like world_block_at, but a missing section is loaded or generated first.
Block get_or_load_chunk(WorldStore& store, BlockPos pos);

// Loads or generates every listed section side by side on the worker pool, then inserts
// them in list order. Positions outside layers -3..8 are skipped.
void load_missing_chunks(WorldStore& store, std::span<const ChunkPos> positions);

// Puts sections made off the server thread in the store, position by position, each with its
// blob when it has one; those made without a section are skipped. In a batch sorted by
// (x, y, z) each column is looked up in the counts once.
void insert_made_sections(WorldStore& store, std::span<const ChunkPos> positions, std::span<MadeSection> made);

// The cached blob of a section in memory, encoded on first use.
const std::vector<uint8_t>& cached_blob(WorldStore& store, ChunkPos pos);

// Drops the sections farther than view distance + 4 (in x or z) from every player,
// except dirty ones and those being written, and the blobs of sections no longer in memory.
void unload_far_sections(WorldStore& store, std::span<const ChunkPos> player_sections, uint32_t view_distance);

}  // namespace quervel
