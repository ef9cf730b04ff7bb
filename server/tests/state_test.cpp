// The server state's initial values, its random sequence and its id counters.
#include "server/game/state.h"

#include <gtest/gtest.h>

namespace quervel {
namespace {

TEST(ServerState, StartsWithTheDocumentedValues) {
    const ServerState s = server_state_new(server_config_default(), WorldStore{});
    // A xorshift state must be nonzero, since zero would only ever step to zero again.
    EXPECT_EQ(s.rng, 0x9E3779B97F4A7C15ull);
    EXPECT_FLOAT_EQ(s.time_of_day, 0.3f);
    EXPECT_EQ(s.weather, 0);
    EXPECT_FLOAT_EQ(s.weather_timer, 240.0f);
    EXPECT_EQ(s.second_timer, 0.0f);
    EXPECT_EQ(s.next_item_id, 1u);
    EXPECT_EQ(s.next_mob_id, 1u);
    EXPECT_EQ(s.next_projectile_id, 1u);
}

TEST(ServerState, NextRandomFollowsXorshiftFromTheFixedStart) {
    ServerState s;
    struct Step {
        uint64_t state;
        float value;
    };
    // Each value is the top 24 bits of the state beside it, times 2^-24: 0xdc1b77 is 14424951,
    // giving about 0.86. A float holds 24 bits exactly, so plain equality works.
    const Step steps[] = {
        {0xdc1b77ae0bf34dadull, 14424951 * 0x1.0p-24f},
        {0x64f0eeb9026e6076ull, 6615278 * 0x1.0p-24f},
        {0x7b07ce91e5906136ull, 8062926 * 0x1.0p-24f},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(next_random(s), step.value);
        EXPECT_EQ(s.rng, step.state);
    }
    // The largest possible value is (2^24 - 1) / 2^24, so no result rounds up to 1.
    for (int i = 0; i < 10000; ++i) {
        const float v = next_random(s);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST(ServerState, IdsStartAtOneAndSkipZeroOnWrap) {
    uint32_t counter = 1;
    EXPECT_EQ(take_id(counter), 1u);
    EXPECT_EQ(take_id(counter), 2u);
    // The counter holds the next id to hand out. Stepping past UINT32_MAX gives 0, which is
    // skipped, so 1 follows and 2 is left.
    counter = UINT32_MAX;
    EXPECT_EQ(take_id(counter), UINT32_MAX);
    EXPECT_EQ(take_id(counter), 1u);
    EXPECT_EQ(counter, 2u);
}

TEST(ServerState, RemovingAPlayerClosesItsClientChannel) {
    ServerState s;
    auto channel = make_channel<ServerMessage>();
    Player p;
    p.id = 4;
    p.sender = ClientSender(channel);
    s.players.emplace(4, std::move(p));
    s.players.at(4).sender.send(server_msg::SetWeather{1});
    EXPECT_FALSE(channel->closed());

    // Erasing destroys the player together with its sender, which closes the channel; the test's
    // own pointer keeps the queue readable.
    s.players.erase(4);
    EXPECT_TRUE(channel->closed());
    EXPECT_TRUE(channel->try_receive().has_value());  // what was queued still goes out
    EXPECT_TRUE(channel->finished());
}

}  // namespace
}  // namespace quervel
