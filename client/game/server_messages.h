// Applying what the server sends to the client's game session.
#pragma once

#include "common/protocol/server_message.h"

namespace quervel {

struct GameSession;

inline constexpr int kMessagesPerFrame = 400;

// The first phase of the frame: up to 400 queued messages in arrival order, then a closed
// connection becomes the status text that ends the game.
void apply_server_messages(GameSession& session);
// One message's effect on the session.
void apply_server_message(GameSession& session, ServerMessage message);

}  // namespace quervel
