// Falling rain streaks and snow flakes around the camera, regenerated from their index every frame.
#pragma once
#include <vector>

#include "client/game/game_session.h"
#include "client/render/vertex.h"

namespace quervel {

// Line segments, two vertices a visible drop; empty when it does not rain here.
std::vector<ColorVertex> build_weather_streaks(const GameSession& session, Instant now);
std::vector<ColorVertex> build_weather_streaks(const GameSession& session);

}  // namespace quervel
