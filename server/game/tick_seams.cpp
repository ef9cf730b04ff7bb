// Empty tick steps, kept apart so that each module's author deletes its own line here.
#include "server/game/tick_seams.h"

namespace quervel {

void handle_player_action(ServerState&, uint32_t, ClientMessage, Instant) {}
void step_dropped_items(ServerState&, Instant) {}
void tick_world(ServerState&, Instant) {}
void step_projectiles(ServerState&, Instant) {}
void send_container_contents(ServerState&, BlockPos) {}

}  // namespace quervel
