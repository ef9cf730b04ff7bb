// Creature markers and the player's arrow on the minimap and the map.
#include "client/hud/markers.h"

#include <cmath>

namespace quervel {

MobMarker mob_marker(MobKind kind) {
    using enum MobKind;
    switch (kind) {
        case Zombie: case Spider: case Scarecrow: case Troll: case Mandrake: case Stalker: case Wisp: case Sentinel:
        case Toad: case Eel: case CoralGuard:
            return {{1, 0.2f, 0.15f, 1}, 2};
        case Villager: return {{0.4f, 1, 0.45f, 1}, 2};
        case Watcher: case Tidemother: return {{0.75f, 0.35f, 1, 1}, 4};
        default: return {{1, 1, 1, 0.9f}, 1.5f};
    }
}

void push_centred_square(UiBatch& batch, float x, float y, float size, Rgba colour) {
    const float h = size / 2;
    push_flat_rect(batch, x - h, y - h, x + h, y + h, colour);
}

void draw_player_arrow(UiBatch& batch, float x, float y, float size, float yaw) {
    const float sx = std::sin(yaw), sz = std::cos(yaw), s = size;
    const UiPoint tip{x - s * sx, y - s * sz};
    const UiPoint left{x + s * (0.7f * sx + 0.65f * sz), y + s * (0.7f * sz - 0.65f * sx)};
    const UiPoint notch{x + 0.35f * s * sx, y + 0.35f * s * sz};
    const UiPoint right{x + s * (0.7f * sx - 0.65f * sz), y + s * (0.7f * sz + 0.65f * sx)};
    push_quad(batch, {tip, left, notch, right}, {}, kFlatLayer, kWhite);
}

}  // namespace quervel
