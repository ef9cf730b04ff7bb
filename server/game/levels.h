// Experience and levels, taking damage and dying, and the wear of the tool in hand.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "server/game/state.h"

namespace quervel {

inline constexpr uint8_t kMaxLevel = 50;

// Points that take a player from `level` to the next one.
constexpr uint32_t level_need(uint8_t level) { return 25u + 20u * level; }

// The bed when it still stands with room above it, else the world's spawn point.
EntityPos respawn_point(ServerState& state, const std::optional<BlockPos>& bed);

// Experience earned by play: nothing for a missing player or one in Creative.
void grant_xp(ServerState& state, uint32_t client_id, uint32_t points);

// Adds the points whatever the mode and applies the level-ups, with their notices.
void check_level_up(ServerState& state, uint32_t client_id, uint32_t points);

// The one way a player is hurt: armour and the 0.5 s guard for blows with knockback, the
// health and knockback messages, and the death texts when health reaches 0.
void announce_death(ServerState& state, uint32_t client_id, uint8_t damage, Vec3f knockback, std::string_view cause,
                    Instant now);

// One use of the tool in the slot; a worn-out tool breaks with a notice.
void wear_held_tool(ServerState& state, uint32_t client_id, size_t slot);

}  // namespace quervel
