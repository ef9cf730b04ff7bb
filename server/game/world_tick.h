// The world's step each tick: the once-a-second duties, the creatures and the bosses, in order.
#pragma once
#include <span>

#include "server/game/creatures.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr float kVillageRadius = 100;

// Creatures, crops, villages, quests and weather.
void tick_world(ServerState& state, Instant now);

// Villagers for villages near players, at most once per 300 s while some of them live.
void populate_villages(ServerState& state, std::span<const PlayerSnapshot> players, Instant now);

}  // namespace quervel
