// Rain streaks and snow flakes: when there are none, how many, where they are hidden, how fast they fall.
#include "client/world_view/weather_streaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "client/tests/game_fixtures.h"
#include "client/game/world_animation.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// Sets up a session with the player, the rain strength and a uniform 25 by 25 grid of columns,
// which each test adjusts before asking build_weather_streaks for the vertices at a chosen
// instant. Vertices come in pairs, one per drop, with the lower end first. The early tests check
// counts, bounds, hiding and speed, while the last recomputes each drop independently and compares
// the whole list in order.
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
    // Each case breaks one condition only. The columns have height 0, far below the drops around
    // the eye, so an empty result cannot come from a roof.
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
    // Full rain is 700 drops, so half gives 350, at two vertices each.
    ASSERT_EQ(out.size(), 700u);
    const float eye = 64 + kEyeHeight;
    for (size_t i = 0; i < out.size(); i += 2) {
        EXPECT_EQ(out[i].pos[0], out[i + 1].pos[0]);
        EXPECT_FLOAT_EQ(out[i + 1].pos[1] - out[i].pos[1], 0.75f);
        // The fall window is 26 blocks high, with 45% of it below the eye and 55% above. The small
        // margin absorbs float rounding.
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
        // Columns at -1000 hide nothing, so both calls return all 70 drops and index i is the same
        // drop in each.
        Weather w(0.1f, -1000, c.snowy);
        const auto before = build_weather_streaks(w.s, w.now);
        const auto after = build_weather_streaks(w.s, w.now + 1s);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); i += 2) {
            // A drop leaving the bottom re-enters at the top, so the difference is taken modulo
            // the period. Rain going from 70 to 77 gives -7 + 52 = 45, and 45 modulo 26 is 19, the
            // distance fallen in one second.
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

// Every drop from its own draw: the finaliser of the salted index picks its column, phase and sway,
// its grid cell picks rain or snow and the height that hides it. Cells differ in both, so a drop
// read from the wrong cell, bits or salt lands elsewhere.
uint64_t finaliser(uint64_t z) {
    // Unsigned products wrap modulo 2^64, and the mixing relies on that.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

TEST(WeatherStreaks, EveryDropComesFromItsDraw) {
    Weather w(0.8f, 0);
    w.s.position = {7.25f, 60, -3.75f};
    // The grid centre differs from the player's position, so a cell looked up relative to the
    // player would often be the wrong one.
    w.s.rain_centre = {6, 60, -2};
    for (int gz = 0; gz < 25; ++gz)
        for (int gx = 0; gx < 25; ++gx)
            w.s.rain_columns[size_t(gx + 25 * gz)] = RainColumn{60 + (gx * 7 + gz * 3) % 14, (gx + 2 * gz) % 3 == 0};
    const double t = 3, eye = 60 + 1.62;
    std::vector<ColorVertex> want;
    for (int i = 0; i < 560; ++i) {
        const uint64_t a = finaliser(0x9e3779b97f4a7c20ull + 40503ull * uint64_t(i));
        // Four separate 16-bit fields of the draw, each scaled to 0 to 1 with both ends included.
        auto bits = [&](int shift) { return double(a >> shift & 0xFFFF) / 65535; };
        double bx = (bits(0) - 0.5) * 50 + 7.25, bz = (bits(16) - 0.5) * 50 - 3.75;
        auto cell = [](double drop, int centre) {
            // Cells are two blocks wide and cell 12 is the centre. The clamp matters at the edge:
            // a drop at x = 32.25 gives 13 + 12 = 25, which becomes 24.
            return std::clamp(int(std::round((drop - centre) * 0.5)) + 12, 0, 24);
        };
        // The cell is chosen before any sway is added, so a flake keeps its column while it
        // drifts.
        const RainColumn& column = w.s.rain_columns[size_t(cell(bx, 6) + 25 * cell(bz, -2))];
        const double period = column.snowy ? 18 : 26, speed = column.snowy ? 2.2 : 19;
        // With a zero phase, rain has fallen 57 blocks after 3 seconds, which wraps to 5, so y is
        // 14.3 + 61.62 - 5 = 70.92.
        const double y = 0.55 * period + eye - std::fmod(bits(32) * period + speed * t, period);
        if (column.height + 1 >= y) continue;
        const auto f = [](double v) { return static_cast<float>(v); };
        if (column.snowy) {
            bx += 0.4 * std::sin(bits(48) * 6 + t);
            want.push_back({{f(bx), f(y), f(bz)}, {1, 1, 1, 0.85f}});
            want.push_back({{f(bx + 0.06), f(y + 0.09), f(bz)}, {1, 1, 1, 0.85f}});
        } else {
            want.push_back({{f(bx), f(y), f(bz)}, {0.65f, 0.75f, 0.95f, 0.42f}});
            want.push_back({{f(bx), f(y + 0.75), f(bz)}, {0.65f, 0.75f, 0.95f, 0.42f}});
        }
    }
    const auto got = build_weather_streaks(w.s, w.now);
    ASSERT_EQ(got.size(), want.size());
    // Guards against a grid that hides nearly everything, which would leave the comparison below
    // with little to check.
    ASSERT_GT(got.size(), 200u);
    for (size_t v = 0; v < got.size(); ++v) {
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[v].pos[k], want[v].pos[k], 2e-3f) << "vertex " << v;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(got[v].color[k], want[v].color[k]) << "vertex " << v;
    }
}

}  // namespace
}  // namespace quervel
