// Tick steps whose modules are not written yet: each does nothing until its module replaces it.
#pragma once
#include <cstdint>

#include "common/chunk.h"
#include "common/protocol/client_message.h"
#include "server/game/state.h"

namespace quervel {

// Dropped items: ageing, pick-up, falling; called only when there is at least one.
void step_dropped_items(ServerState& state, Instant now);

// Players, creatures, crops, villages, quests and weather.
void tick_world(ServerState& state, Instant now);

// Arrows and creature shots; called only when there is at least one.
void step_projectiles(ServerState& state, Instant now);


}  // namespace quervel
