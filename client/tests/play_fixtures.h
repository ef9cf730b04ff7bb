// Test helpers for the play phases: what the session sent, and the input of one frame.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "client/input/frame_input.h"
#include "client/tests/game_fixtures.h"

namespace quervel::testing {

// Everything the session has queued for the server since the last call.
inline std::vector<ClientMessage> sent_messages(LinkedSession& link) {
    std::vector<ClientMessage> out;
    while (auto m = link.sent->try_receive()) out.push_back(std::move(*m));
    return out;
}

inline FrameInput typed(std::string text, std::initializer_list<uint8_t> pressed = {}) {
    FrameInput in;
    in.text_typed = std::move(text);
    in.keys_pressed = pressed;
    return in;
}

inline FrameInput pressed(std::initializer_list<uint8_t> keys) { return typed("", keys); }

inline FrameInput holding(std::initializer_list<uint8_t> keys) {
    FrameInput in;
    for (uint8_t k : keys) in.keys_held.set(k);
    return in;
}

}  // namespace quervel::testing

namespace quervel::testing {

inline constexpr float kYawEast = -1.5707964f;  // the yaw that looks along +x

inline ClientMob mob_at(MobKind kind, Vec3f p) {
    ClientMob m;
    m.kind = kind;
    m.position = m.target_position = p;
    return m;
}

// Writes one block straight into its section, which must be there (no mesh bookkeeping).
inline void put_block(ClientWorld& world, int32_t x, int32_t y, int32_t z, Block b) {
    world.sections.at(chunk_pos_of(x, y, z))->chunk.set(x & 15, y & 15, z & 15, b);
}

// A welcomed session over a flat world: `ground` up to y = 63 in the sections around the
// origin (x and z from -16 to 31), air above; the player stands at (8.5, 64, 8.5) facing -z.
struct Field {
    LinkedSession link;
    GameSession& s = link.session;
    explicit Field(Block ground = Block::Stone) {
        for (int32_t cx = -1; cx <= 1; ++cx)
            for (int32_t cz = -1; cz <= 1; ++cz)
                for (int32_t cy = kMinChunkY; cy <= kMaxChunkY; ++cy)
                    put_section(s.world, {cx, cy, cz}, cy <= 3 ? ground : Block::Air);
        s.welcomed = true;
        s.position = {8.5f, 64.0f, 8.5f};
        s.spawn_point = s.position;
        s.yaw = 0;
        s.pitch = 0;
        s.on_ground = true;
        s.peak_y = 64;
    }
    void put(int32_t x, int32_t y, int32_t z, Block b) { put_block(s.world, x, y, z, b); }
};

}  // namespace quervel::testing
