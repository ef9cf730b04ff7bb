// What the player looks at: the aimed block within six blocks, the creature a ray enters, and
// the hover hint that names it with what a right click does there.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/block.h"
#include "common/physics.h"

namespace quervel {

struct GameSession;

inline constexpr float kBlockReach = 6.0f;
inline constexpr float kNoHit = 3.4028235e38f;

struct Aim {
    Vec3f direction{};     // unit length, or zero when the angles are not numbers
    float hit = kNoHit;    // distance to the aimed block's cube
};

// " (clic droit : ouvrir)" and the like for the blocks a right click uses; empty for the others.
std::string_view block_hint(Block block);
// Writes `target`, `target_normal`, `target_block` and `hover_text`.
Aim pick_target(GameSession& session);
// The nearest living creature whose box the ray from the eye enters within `reach`.
std::optional<uint32_t> pick_entity(const GameSession& session, Vec3f direction, float reach);

}  // namespace quervel
