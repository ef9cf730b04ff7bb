// A small server state over a temporary world folder, with players whose messages can be read back.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/game/state.h"
#include "server/tests/temp_dir.h"

namespace quervel::testing {

inline ServerState test_state(const std::filesystem::path& dir, uint64_t seed = 7) {
    ServerConfig config = server_config_default();
    config.world = dir;
    std::filesystem::create_directories(dir / "chunks");
    std::filesystem::create_directories(dir / "players");
    return server_state_new(std::move(config), world_store_new(dir, seed));
}

// Adds a player and returns the receiving end of its messages.
inline ChannelPtr<ServerMessage> add_player(ServerState& state, uint32_t id, std::string name) {
    auto channel = make_channel<ServerMessage>();
    Player p;
    p.id = id;
    p.sender = ClientSender(channel);
    p.name = std::move(name);
    state.players.emplace(id, std::move(p));
    return channel;
}

inline std::vector<ServerMessage> drain(const ChannelPtr<ServerMessage>& channel) {
    std::vector<ServerMessage> out;
    while (auto m = channel->try_receive()) out.push_back(std::move(*m));
    return out;
}

// A test over a fresh state in its own folder, with a clock long past zero.
struct StateTest : ::testing::Test {
    TempDir dir;
    ServerState state = test_state(dir.path);
    Instant t0 = Instant{} + std::chrono::seconds(1000);
};

}  // namespace quervel::testing
