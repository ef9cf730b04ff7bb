// Arrows and creature shots: registering them, and their flight, hits and expiry.
#pragma once
#include <cstdint>

#include "server/game/state.h"

namespace quervel {

// Gives the record its id, tells every player and stores it; returns the id.
uint32_t spawn_projectile(ServerState& state, ProjectileEntity projectile);

// Once per tick while any projectile exists.
void step_projectiles(ServerState& state, Instant now);

}  // namespace quervel
