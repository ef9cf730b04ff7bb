// The box models of the 26 creature kinds, with their walk, hurt tint and death sinking.
#pragma once
#include <cstdint>
#include <vector>

#include "client/game/game_session.h"
#include "client/render/vertex.h"

namespace quervel {

// One box of a model, in the creature's own frame: x across, y up from the feet, front at -z.
struct ModelPart {
    Vec3f offset{};  // bottom centre
    Vec3f size{};
    uint32_t colour = 0;  // 0xRRGGBB
    int8_t swing = 0;     // how the part follows the walk: -1, 0 or +1
};

// The parts of the creature's kind in drawing order, at animation clock t (seconds since the
// session started). Unknown kind bytes draw as a pig.
std::vector<ModelPart> mob_model_parts(const ClientMob& mob, float t);

// Appends the creature's boxes: walk swing, red tint while hurt or dying, sinking after death.
void draw_mob_model(std::vector<ColorVertex>& out, const ClientMob& mob, float t, Instant now);

}  // namespace quervel
