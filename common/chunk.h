// Sections of 16 x 16 x 16 cells, their positions and their compressed blob form.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/block.h"

namespace quervel {

inline constexpr int kChunkSize = 16;
inline constexpr int kChunkVolume = 4096;
inline constexpr int32_t kMinChunkY = -3;
inline constexpr int32_t kMaxChunkY = 8;

// A block position (or, in the section message, a section position).
struct BlockPos {
    int32_t x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const BlockPos&, const BlockPos&) = default;
    friend constexpr auto operator<=>(const BlockPos&, const BlockPos&) = default;
};

struct ChunkPos {
    int32_t x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const ChunkPos&, const ChunkPos&) = default;
    friend constexpr auto operator<=>(const ChunkPos&, const ChunkPos&) = default;
};

struct ChunkPosHash {
    size_t operator()(const ChunkPos& p) const noexcept {
        uint64_t h = static_cast<uint32_t>(p.x);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(p.y);
        h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint32_t>(p.z);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
struct BlockPosHash {
    size_t operator()(const BlockPos& p) const noexcept { return ChunkPosHash{}(ChunkPos{p.x, p.y, p.z}); }
};

constexpr int chunk_index(int lx, int ly, int lz) { return ly * 256 + lz * 16 + lx; }

// One section: cell (lx, ly, lz) at ly * 256 + lz * 16 + lx.
// Asks for a section whose cells are written next, so that they are not cleared first.
struct Uninitialised {};

struct Chunk {
    std::array<Block, kChunkVolume> blocks;
    Chunk() : blocks{} {}
    explicit Chunk(Uninitialised) {}
    Block at(int lx, int ly, int lz) const { return blocks[chunk_index(lx, ly, lz)]; }
    void set(int lx, int ly, int lz, Block b) { blocks[chunk_index(lx, ly, lz)] = b; }
    friend bool operator==(const Chunk&, const Chunk&) = default;
};

struct DecodedChunk {
    DecodedChunk() = default;
    explicit DecodedChunk(Uninitialised) : chunk(Uninitialised{}) {}
    Chunk chunk;
    uint16_t non_air = 0;
    // False only when the section is known to hold no block that emits light: the client's copy
    // learns it once per section, so that meshing need not look again. True when not known.
    bool may_hold_light_sources = true;
};

ChunkPos chunk_pos_of(int32_t x, int32_t y, int32_t z);
BlockPos local_pos(int32_t x, int32_t y, int32_t z);
bool chunk_y_in_range(ChunkPos pos);
uint16_t count_non_air(const Chunk& chunk);
std::vector<uint8_t> encode_chunk(const Chunk& chunk);
std::optional<DecodedChunk> decode_chunk(std::span<const uint8_t> blob);

}  // namespace quervel
