// What moves in the client's picture of the world between server messages: easing, walk cycles,
// removals, weather, the rain-column grid, the two maps, projectile flight and bird calls.
#pragma once
#include "client/game/game_session.h"

namespace quervel {

inline constexpr int kRainGrid = 25;  // columns two blocks apart, centred on the player

// One frame of animation as of `now`; appends the frame's calls and thunder to `sounds`.
void animate_world(GameSession& session, float dt, Instant now);
void animate_world(GameSession& session, float dt);

// Whether rain falls through the block (air, the item kinds, water, leaves, glass, plants, doors).
bool lets_rain_through(Block block);

}  // namespace quervel
