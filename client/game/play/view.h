// Where the player's eye is and where it looks.
#pragma once
#include <cmath>

#include "client/game/game_session.h"

namespace quervel {

// Unit length for finite angles; yaw 0 looks towards -z, a positive pitch up.
inline Vec3f look_direction(float yaw, float pitch) {
    return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

inline Vec3f eye_position(const GameSession& session) {
    return {session.position[0], session.position[1] + kEyeHeight, session.position[2]};
}

}  // namespace quervel
