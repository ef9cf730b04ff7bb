// Tick steps whose modules are not written yet: each does nothing until its module replaces it.
#pragma once
#include <cstdint>

#include "common/chunk.h"
#include "common/protocol/client_message.h"
#include "server/game/state.h"

namespace quervel {

// One message of a joined player (or of a client id with no player, which is dropped).
void handle_player_action(ServerState& state, uint32_t client_id, ClientMessage message, Instant now);

// Dropped items: ageing, pick-up, falling; called only when there is at least one.
void step_dropped_items(ServerState& state, Instant now);

// Players, creatures, crops, villages, quests and weather.
void tick_world(ServerState& state, Instant now);

// Arrows and creature shots; called only when there is at least one.
void step_projectiles(ServerState& state, Instant now);

// The container's contents to every player who has it open.
void send_container_contents(ServerState& state, BlockPos pos);


}  // namespace quervel
