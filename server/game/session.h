// Joins and leaves: the admission checks, loading a player from its files, saving it at its leave.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "server/net/events.h"
#include "server/game/state.h"

namespace quervel {

// Turns one event of the server channel into players; `now` stamps a new player's clocks.
void handle_session_event(ServerState& state, ServerEvent event, Instant now);
void handle_session_event(ServerState& state, ServerEvent event);

// Some entry equals the name once ASCII A-Z are lower-cased on both sides.
bool is_admin_name(std::span<const std::string> admins, std::string_view name);

}  // namespace quervel
