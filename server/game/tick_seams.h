// Tick steps whose modules are not written yet: each does nothing until its module replaces it.
#pragma once
#include <cstdint>

#include "common/chunk.h"
#include "common/protocol/client_message.h"
#include "server/game/state.h"

namespace quervel {

// One message of a joined player (or of a client id with no player, which is dropped).
void handle_player_action(ServerState& state, uint32_t client_id, ClientMessage message, Instant now);

// The container's contents to every player who has it open.
void send_container_contents(ServerState& state, BlockPos pos);

// Once a second for every online player: quests whose condition now holds are completed.
void advance_quests(ServerState& state, uint32_t client_id);

}  // namespace quervel
