// Empty tick steps, kept apart so that each module's author deletes its own line here.
#include "server/game/tick_seams.h"

namespace quervel {

void handle_player_action(ServerState&, uint32_t, ClientMessage, Instant) {}
void send_container_contents(ServerState&, BlockPos) {}
void advance_quests(ServerState&, uint32_t) {}

}  // namespace quervel
