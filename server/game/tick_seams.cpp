// Empty tick steps, kept apart so that each module's author deletes its own line here.
#include "server/game/tick_seams.h"

namespace quervel {

void step_dropped_items(ServerState&, Instant) {}
void tick_world(ServerState&, Instant) {}
void step_projectiles(ServerState&, Instant) {}

}  // namespace quervel
