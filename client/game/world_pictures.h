// The two top-down pictures of the terrain around the player: the minimap and the map panel's picture.
#pragma once
#include <cstdint>

#include "client/game/game_session.h"

namespace quervel {

inline constexpr int kMinimapSide = 49;   // samples two blocks apart
inline constexpr int kMapSide = 113;      // samples three blocks apart
inline constexpr int kMapRowsPerFrame = 6;
inline constexpr uint8_t kMapPanel = 8;
inline constexpr Rgba kPictureBackground{0.04f, 0.04f, 0.07f, 1.0f};

// The shaded colour of the highest block of column (x, z) that the pictures do not look through,
// scanning down from `top` to just above base - 56; the background when there is none.
Rgba block_colour_shaded(const GameSession& session, int32_t x, int32_t z, int32_t top, int32_t base);

// Where both pictures start their scan: two cells above `base` under a roof, so caves and houses
// show their floor, else 48.
int32_t picture_top(const GameSession& session, int32_t base);

// Six more rows of the map picture, while the map panel is open.
void update_map_image(GameSession& session);
// The whole minimap again, when half a second has passed or the player has moved two blocks.
void update_minimap(GameSession& session);

}  // namespace quervel
