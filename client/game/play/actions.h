// The two mouse buttons in play: attacking, digging and breaking, placing, using blocks, tilling,
// feeding, trading, eating and the bow. Each predicts what it can and tells the server.
#pragma once
#include <cstdint>

#include "common/block.h"
#include "common/chunk.h"
#include "common/physics.h"

namespace quervel {

struct GameSession;
struct FrameInput;
struct Aim;

inline constexpr float kUseCooldown = 0.22f;
inline constexpr float kDigSoundSeconds = 0.24f;
inline constexpr float kFullDrawSeconds = 0.9f;

// The sound material of a block: 0 plant, 1 earth, 2 gravel, 3 stone, 4 wood, 5 sand, 6 soft,
// 7 glass, 8 leaves.
uint8_t block_material(Block block);
// Whether the player's box overlaps the cell's cube; touching faces do not.
bool player_overlaps_cell(Vec3f position, float half_width, float height, BlockPos cell);
// Breaks the block here at once, and asks the server to.
void break_block(GameSession& session, BlockPos pos);
// The actions of one frame, after picking; input_active is the frame driver's.
void update_actions(GameSession& session, const FrameInput& input, float dt, const Aim& aim, bool input_active);

}  // namespace quervel
