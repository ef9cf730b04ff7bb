// How every creature thinks and moves each tick, what follows from it, and the boss's attacks.
#pragma once
#include <span>

#include "server/game/creatures.h"
#include "server/game/state.h"

namespace quervel {

// Every creature once, drawing from a copy of the generator; then the generator's own step, and
// the queued removals, hits on players and shots, in that order.
void tick_mobs(ServerState& state, std::span<const PlayerSnapshot> players, Instant now);

// The first boss in the registry: shock waves, minions when enraged, status to players near it.
void tick_boss(ServerState& state, std::span<const PlayerSnapshot> players, Instant now);

}  // namespace quervel
