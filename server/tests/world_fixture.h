// Hand-built sections for the entity rules: air where the test says, blocks where it puts them.
#pragma once
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/util/numeric.h"
#include "server/game/state.h"

namespace quervel::testing {

// An all-air section at cp, replacing whatever was there.
inline void load_air(ServerState& state, ChunkPos cp) { state.world.chunks[cp] = std::make_unique<StoredChunk>(); }

// Air sections over a box of section positions (bounds included).
inline void load_air(ServerState& state, ChunkPos lo, ChunkPos hi) {
    for (int32_t y = lo.y; y <= hi.y; ++y)
        for (int32_t z = lo.z; z <= hi.z; ++z)
            for (int32_t x = lo.x; x <= hi.x; ++x) load_air(state, ChunkPos{x, y, z});
}

// Sets one cell, first loading an air section there if none is in memory.
inline void put_block(ServerState& state, BlockPos p, Block b) {
    const ChunkPos cp{floor_div(p.x, 16), floor_div(p.y, 16), floor_div(p.z, 16)};
    auto& section = state.world.chunks[cp];
    if (!section) section = std::make_unique<StoredChunk>();
    section->chunk.set(p.x & 15, p.y & 15, p.z & 15, b);
}

// A floor of one block kind over x0..x1, z0..z1 at height y.
inline void put_floor(ServerState& state, int32_t x0, int32_t x1, int32_t z0, int32_t z1, int32_t y, Block b) {
    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) put_block(state, BlockPos{x, y, z}, b);
}

// The messages of one kind, in order.
template <typename T>
std::vector<T> only(const std::vector<ServerMessage>& messages) {
    std::vector<T> out;
    for (const ServerMessage& m : messages)
        if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    return out;
}

// The texts of the server notices, in order.
inline std::vector<std::string> notices(const std::vector<ServerMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& chat : only<server_msg::Chat>(messages))
        if (chat.sender.empty()) out.push_back(chat.text);
    return out;
}

}  // namespace quervel::testing
