// What the minimap and the map panel draw over their pictures: creature markers and the player's arrow.
#pragma once
#include "client/ui/ui_batch.h"
#include "common/mob_kind.h"

namespace quervel {

struct MobMarker {
    Rgba colour;
    float half_size = 0;  // in interface units
};

// Enemies red, villagers green, bosses large and violet, animals small and white.
MobMarker mob_marker(MobKind kind);

// A square of side `size` centred on (x, y).
void push_centred_square(UiBatch& batch, float x, float y, float size, Rgba colour);

// A white arrow of size `size` at (x, y) pointing along the yaw (yaw 0 points up the picture, to -z).
void draw_player_arrow(UiBatch& batch, float x, float y, float size, float yaw);

}  // namespace quervel
