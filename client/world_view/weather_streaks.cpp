// Rain and snow: each drop's column, phase and sway come from its index alone, so the pattern holds still.
#include "client/world_view/weather_streaks.h"

#include <algorithm>
#include <cmath>

#include "client/world_view/entity_geometry.h"
#include "client/game/world_animation.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

// Builds the line segments of rain and snow around the player. Hashing a drop's index gives its
// place, fall phase and sway, and the session's clock moves it down a repeating span around eye
// height. The rain grid decides whether it is rain or snow and where it is hidden. No drop is
// stored, so more rain only adds higher indices.
constexpr int kMaxDrops = 700;
constexpr uint64_t kDropSalt = 0x9e3779b97f4a7c20ull;

float bits16(uint64_t a, int shift) { return static_cast<float>(a >> shift & 0xFFFF) / 65535.0f; }

// The grid cell of a drop along one axis; round() takes halves away from zero.
int64_t grid_index(float drop, int32_t centre) {
    // Cells are two blocks wide: an offset of 5 gives 2.5, rounded to 3. Drops beyond the grid use
    // its edge column.
    const float cells = std::round((drop - static_cast<float>(centre)) * 0.5f);
    return std::clamp<int64_t>(saturating_cast<int64_t>(cells) + kRainGrid / 2, 0, kRainGrid - 1);
}

}  // namespace

std::vector<ColorVertex> build_weather_streaks(const GameSession& session, Instant now) {
    std::vector<ColorVertex> out;
    const Vec3f& p = session.position;
    // The size test protects the indexing below, and the negated comparison also rejects a NaN
    // position.
    if (session.rain < 0.02f || session.rain_columns.size() != size_t{kRainGrid} * kRainGrid ||
        !(std::abs(p[0]) < 30500.0f))
        return out;
    const int n = std::clamp(saturating_cast<int>(session.rain * kMaxDrops), 0, kMaxDrops);
    out.reserve(2 * size_t(n));
    const float t = seconds_since(session.started, now);
    const float eye = p[1] + kEyeHeight;
    for (int i = 0; i < n; ++i) {
        const uint64_t a = splitmix64_mix(kDropSalt + 40503ull * static_cast<uint64_t>(i));
        float bx = (bits16(a, 0) - 0.5f) * 50 + p[0];
        const float bz = (bits16(a, 16) - 0.5f) * 50 + p[2];
        const int64_t gx = grid_index(bx, session.rain_centre.x), gz = grid_index(bz, session.rain_centre.z);
        const RainColumn& column = session.rain_columns[size_t(gx + kRainGrid * gz)];
        const float period = column.snowy ? 18.0f : 26.0f, speed = column.snowy ? 2.2f : 19.0f;
        // Wraps from 0.55 of the period above the eye to 0.45 below. Rain with phase 0.5 after one
        // second: 13 + 19 = 32, wrapped to 6, so 14.3 - 6 = 8.3 above the eye.
        const float y = 0.55f * period + eye - std::fmod(bits16(a, 32) * period + speed * t, period);
        if (static_cast<float>(column.height) + 1 >= y) continue;  // under a roof or the ground
        if (column.snowy) {
            // Swaying comes after the column lookup, so a flake keeps its column while it drifts.
            bx += 0.4f * std::sin(bits16(a, 48) * 6 + t);
            out.push_back({{bx, y, bz}, {1, 1, 1, 0.85f}});
            out.push_back({{bx + 0.06f, y + 0.09f, bz}, {1, 1, 1, 0.85f}});
        } else {
            out.push_back({{bx, y, bz}, {0.65f, 0.75f, 0.95f, 0.42f}});
            out.push_back({{bx, y + 0.75f, bz}, {0.65f, 0.75f, 0.95f, 0.42f}});
        }
    }
    return out;
}

std::vector<ColorVertex> build_weather_streaks(const GameSession& session) {
    return build_weather_streaks(session, Clock::now());
}

}  // namespace quervel
