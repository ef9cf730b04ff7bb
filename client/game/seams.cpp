// The interim phases of the game update.
#include "client/game/seams.h"

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "client/app/frame_input.h"
#include "client/game/game_session.h"

namespace quervel {

bool open_movement_gate(GameSession& session) {
    if (!session.movement_enabled && session.welcomed && position_sections_loaded(session.world, session.position))
        session.movement_enabled = true;
    return session.movement_enabled;
}

bool move_player(GameSession& session, const FrameInput&, bool, float) { return open_movement_gate(session); }

void pick_and_act(GameSession&, const FrameInput&, bool, float) {}

uint8_t block_material(Block) { return 3; }

}  // namespace quervel
