// Stand-ins for the phases of the game update that are not written yet: each does the least that
// keeps a frame running, and is replaced by its own module.
#pragma once
#include <cstdint>
#include <string>

#include "common/block.h"

namespace quervel {

struct GameSession;
struct FrameInput;

// Movement starts once the player is welcomed and the sections around it have arrived, and then
// stays on. Returns whether it is on.
bool open_movement_gate(GameSession& session);
// Only the gate so far. Returns whether picking and actions run this frame.
bool move_player(GameSession& session, const FrameInput& input, bool input_active, float dt);
// Picking, hover hint and the player's actions: nothing yet.
void pick_and_act(GameSession& session, const FrameInput& input, bool input_active, float dt);
// The sound material of a block; every block sounds as stone for now.
uint8_t block_material(Block block);

}  // namespace quervel
