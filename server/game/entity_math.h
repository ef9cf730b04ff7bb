// Small vector and clock helpers shared by the creature, item and projectile rules.
#pragma once
#include <chrono>
#include <cmath>
#include <cstdint>

#include "common/physics.h"
#include "common/util/numeric.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kTickSeconds = 0.05f;

// A clock that ran backwards counts as no time at all.
inline std::chrono::nanoseconds elapsed(Instant since, Instant now) {
    return now > since ? std::chrono::nanoseconds(now - since) : std::chrono::nanoseconds::zero();
}

inline Instant after_seconds(Instant now, float seconds) {
    if (!(seconds > 0)) return now;
    return now + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<float>(seconds));
}

constexpr Vec3f vec_sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
constexpr Vec3f vec_add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
constexpr Vec3f vec_scale(const Vec3f& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
constexpr float vec_dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
constexpr float distance_sq(const Vec3f& a, const Vec3f& b) {
    const Vec3f d = vec_sub(a, b);
    return vec_dot(d, d);
}
inline float distance(const Vec3f& a, const Vec3f& b) { return std::sqrt(distance_sq(a, b)); }

inline Vec3f to_vec(const EntityPos& p) { return {p.x, p.y, p.z}; }

// In double: the square of a huge finite direction (3e38) overflows a float.
inline double length_sq_in_double(const Vec3f& v) {
    const double x = v[0], y = v[1], z = v[2];
    return x * x + y * y + z * z;
}
inline Vec3f unit_in_double(const Vec3f& v, double length_sq) {
    const double length = std::sqrt(length_sq);
    return {static_cast<float>(v[0] / length), static_cast<float>(v[1] / length), static_cast<float>(v[2] / length)};
}

// The cell holding a coordinate, saturated at the 32-bit edge (NaN gives 0).
inline int32_t cell_of(float v) { return saturating_cast<int32_t>(std::floor(v)); }

// A cell as the creature rules read it: outside the world's layers (or the 32-bit range), in a
// section that is not in memory, or its block (a stray byte reads as Air).
enum class CellState : uint8_t { Outside, Unloaded, Loaded };
struct CellRead {
    CellState state = CellState::Outside;
    Block block = Block::Air;
};

inline CellRead read_cell(const WorldStore& world, int64_t x, int64_t y, int64_t z) {
    constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
    if (x < lo || x > hi || y < lo || y > hi || z < lo || z > hi) return {};
    const ChunkPos cp{floor_div(static_cast<int32_t>(x), kChunkSize), floor_div(static_cast<int32_t>(y), kChunkSize),
                      floor_div(static_cast<int32_t>(z), kChunkSize)};
    if (cp.y < kMinChunkY || cp.y > kMaxChunkY) return {};
    const auto it = world.chunks.find(cp);
    if (it == world.chunks.end()) return {CellState::Unloaded, Block::Air};
    const Block b = it->second->chunk.at(static_cast<int>(x & 15), static_cast<int>(y & 15), static_cast<int>(z & 15));
    return {CellState::Loaded, block_from_byte(to_byte(b))};
}

}  // namespace quervel
