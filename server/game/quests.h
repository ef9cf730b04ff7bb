// The quest chain on the server: testing the current quest, paying its reward, moving on.
#pragma once
#include <cstdint>

#include "common/quest.h"
#include "server/game/state.h"

namespace quervel {

// Whether the player meets the condition now.
bool quest_condition_holds(const Player& p, const QuestCondition& condition);

// Completes every quest in a row whose condition holds, each with its reward and messages,
// then grants the summed experience once (not in Creative). Once a second per online player.
void advance_quests(ServerState& state, uint32_t client_id, Instant now);

}  // namespace quervel
