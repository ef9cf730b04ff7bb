// Players in a hand-built patch of air around the origin, whose actions and answers a test can follow.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/game/player_actions.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel::testing {

using namespace std::chrono_literals;

struct PlayWorld : StateTest {

    // Air over sections -2..1 on x and z and layers 2..5 (cells -32..31 and 32..95), stone floor at 63.
    PlayWorld() {
        load_air(state, ChunkPos{-2, 2, -2}, ChunkPos{1, 5, 1});
        put_floor(state, -8, 8, -8, 8, 63, Block::Stone);
    }

    // A player standing at `pos`, its clocks long past every cooldown.
    ChannelPtr<ServerMessage> join(uint32_t id, std::string name, EntityPos pos = {0.5f, 64, 0.5f},
                                   GameMode mode = GameMode::Survival) {
        auto inbox = add_player(state, id, std::move(name));
        Player& p = state.players.at(id);
        p.pos = pos;
        p.fall_start_y = pos.y;
        p.mode = mode;
        p.last_move = p.last_hurt = p.last_regen = p.last_attack = p.last_shot = t0 - 10s;
        return inbox;
    }

    Player& player(uint32_t id) { return state.players.at(id); }
    void act(uint32_t id, ClientMessage m, Instant at) { handle_player_action(state, id, std::move(m), at); }
    void act(uint32_t id, ClientMessage m) { act(id, std::move(m), t0); }
    Block at(BlockPos p) { return get_or_load_chunk(state.world, p); }
    void give(uint32_t id, size_t slot, Block item, uint8_t count = 1) {
        player(id).inventory[slot] = ItemStack{item, count, 0, 0};
    }
};

// Ana at the origin, then Bob at `bob_at`.
struct AnaAndBob : PlayWorld {
    explicit AnaAndBob(EntityPos bob_at) : bob(join(2, "Bob", bob_at)) {}
    ChannelPtr<ServerMessage> ana = join(1, "Ana");
    ChannelPtr<ServerMessage> bob;
};

}  // namespace quervel::testing
