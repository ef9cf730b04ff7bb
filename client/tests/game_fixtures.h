// Test helpers for the game session: sections put straight into a client world, and a session
// whose two channels the test holds.
#pragma once
#include <memory>
#include <ostream>

#include "client/game/client_world.h"
#include "client/game/game_session.h"

namespace quervel {
inline void PrintTo(const ChunkPos& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ", " << p.z << ")"; }
}  // namespace quervel

namespace quervel::testing {

inline DecodedChunk& put_section(ClientWorld& world, ChunkPos pos, Block fill) {
    auto section = std::make_shared<DecodedChunk>();
    section->chunk.blocks.fill(fill);
    section->non_air = fill == Block::Air ? 0 : kChunkVolume;
    auto& slot = world.sections[pos];
    slot = std::move(section);
    return *slot;
}

inline void fill_sections(ClientWorld& world, const ChunkPosSet& positions, Block fill) {
    for (const ChunkPos& p : positions) put_section(world, p, fill);
}

// Every section position of a box, bounds included.
inline ChunkPosSet set_of(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1) {
    ChunkPosSet out;
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t z = z0; z <= z1; ++z) out.insert({x, y, z});
    return out;
}

// A session with the far ends of its connection: the test plays the reader and the writer.
struct LinkedSession {
    ChannelPtr<ClientMessage> sent = make_channel<ClientMessage>();
    ChannelPtr<ServerMessage> from_server = make_channel<ServerMessage>();
    GameSession session = new_game_session(sent, from_server);
};

}  // namespace quervel::testing
