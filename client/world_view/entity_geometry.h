// Coloured boxes for creatures, other players, projectiles and ring effects, and the aimed block's box.
#pragma once
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "client/game/game_session.h"
#include "client/render/math.h"
#include "client/render/vertex.h"

namespace quervel {

// One face of a box: its corners as unit-cube coordinates, counter-clockwise seen from outside.
struct BoxFace {
    std::array<std::array<float, 3>, 4> corners;
    float shade;
};

// +x, -x, +y, -y, +z, -z: the face numbers of the terrain's light word.
inline constexpr std::array<BoxFace, 6> kBoxFaces{{
    {{{{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}}, 0.7f},
    {{{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}, 0.7f},
    {{{{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}}, 1.0f},
    {{{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, 0.5f},
    {{{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}, 0.85f},
    {{{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}}, 0.85f},
}};

// The turn of a yaw about the vertical axis, as sine and cosine; local -z is a model's front.
struct Turn {
    float s = 0, c = 1;
    explicit Turn(float yaw) : s(std::sin(yaw)), c(std::cos(yaw)) {}
    // The world offset (x, z) of a local offset.
    std::pair<float, float> apply(float lx, float lz) const { return {c * lx + s * lz, c * lz - s * lx}; }
};

// Seconds from one instant to a later one; 0 when the clock went backwards.
float seconds_since(Instant from, Instant now);

// 36 vertices: a box standing on its bottom centre, turned by the yaw, each face at its shade of the colour.
void push_box(std::vector<ColorVertex>& out, Vec3f bottom_centre, Vec3f size, float yaw, Vec3f colour);

// Creatures, projectiles, ring effects and remote players, in that order, as of `now`.
std::vector<ColorVertex> build_entity_geometry(const GameSession& session, Instant now);
std::vector<ColorVertex> build_entity_geometry(const GameSession& session);

// Minimum and maximum corner around the aimed block; none when nothing or a plant is aimed.
std::optional<std::pair<Vec3, Vec3>> selection_box(const GameSession& session);

}  // namespace quervel
