// Rain streaks and snow flakes: when there are none, how many, where they are hidden, how fast they fall.
#include "client/world_view/weather_streaks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/tests/game_fixtures.h"
#include "client/game/world_animation.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

struct Weather {
    testing::LinkedSession linked;
    GameSession& s = linked.session;
    Instant now = s.started + 3s;
    Weather(float rain, int32_t column_height, bool snowy = false) {
        s.position = {0.5f, 64, 0.5f};
        s.rain = rain;
        s.rain_centre = {0, 64, 0};
        s.rain_columns.assign(625, RainColumn{column_height, snowy});
    }
};

TEST(WeatherStreaks, NoneWithoutRainHere) {
    struct Case {
        const char* what;
        float rain;
        float x;
        bool columns;
    };
    for (const Case c : {Case{"drizzle below the threshold", 0.01f, 0.5f, true}, Case{"far realm", 1, 30600, true},
                         Case{"no column grid yet", 1, 0.5f, false}}) {
        Weather w(c.rain, 0);
        w.s.position[0] = c.x;
        if (!c.columns) w.s.rain_columns.clear();
        EXPECT_TRUE(build_weather_streaks(w.s, w.now).empty()) << c.what;
    }
}

TEST(WeatherStreaks, HalfRainIsThreeHundredFiftyVerticalStreaks) {
    Weather w(0.5f, -1000);
    const auto out = build_weather_streaks(w.s, w.now);
    ASSERT_EQ(out.size(), 700u);
    const float eye = 64 + kEyeHeight;
    for (size_t i = 0; i < out.size(); i += 2) {
        EXPECT_EQ(out[i].pos[0], out[i + 1].pos[0]);
        EXPECT_FLOAT_EQ(out[i + 1].pos[1] - out[i].pos[1], 0.75f);
        EXPECT_TRUE(out[i].pos[1] > eye - 0.45f * 26 - 1e-3f && out[i].pos[1] <= eye + 0.55f * 26 + 1e-3f);
        EXPECT_LE(std::abs(out[i].pos[0] - 0.5f), 25.0f);
        EXPECT_EQ(out[i].color[3], 0.42f);
    }
    EXPECT_EQ(build_weather_streaks(w.s, w.now).size(), out.size()) << "the same drops every frame";
}

TEST(WeatherStreaks, RoofsHideDropsBelowThem) {
    Weather roofed(1, 64 + 30);  // a roof above the whole window
    EXPECT_TRUE(build_weather_streaks(roofed.s, roofed.now).empty());

    Weather ground(1, 64);  // drops stop one block above the ground
    const auto out = build_weather_streaks(ground.s, ground.now);
    EXPECT_FALSE(out.empty());
    EXPECT_LT(out.size(), 1400u);
    for (size_t i = 0; i < out.size(); i += 2) EXPECT_GT(out[i].pos[1], 65.0f);
}

TEST(WeatherStreaks, FallSpeedsOfRainAndSnow) {
    struct Case {
        bool snowy;
        float speed, period;
    };
    for (const Case c : {Case{false, 19, 26}, Case{true, 2.2f, 18}}) {
        Weather w(0.1f, -1000, c.snowy);
        const auto before = build_weather_streaks(w.s, w.now);
        const auto after = build_weather_streaks(w.s, w.now + 1s);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); i += 2) {
            const float fallen = std::fmod(before[i].pos[1] - after[i].pos[1] + 2 * c.period, c.period);
            EXPECT_NEAR(std::min(std::abs(fallen - c.speed), std::abs(fallen - c.speed + c.period)), 0, 2e-3f) << i;
        }
        if (c.snowy) {
            EXPECT_NEAR(before[1].pos[1] - before[0].pos[1], 0.09f, 1e-4f);
            EXPECT_NEAR(before[1].pos[0] - before[0].pos[0], 0.06f, 1e-4f);
            EXPECT_EQ(before[0].color[3], 0.85f);
        }
    }
}

}  // namespace
}  // namespace quervel
