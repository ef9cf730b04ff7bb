// A player's blows and arrows, a creature's death with its experience and drops, and block drops.
#pragma once
#include <cstdint>

#include "common/combat_table.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr float kAttackReach = 5.5f;
inline constexpr float kPlayerEyeHeight = 1.62f;

// Experience for killing a creature of the kind.
uint32_t kill_xp(MobKind kind);

// A melee blow at a creature with the item of a hotbar slot (ClientMessage::Attack).
void attack_mob(ServerState& state, uint32_t client_id, uint32_t mob_id, uint8_t slot, Instant now);

// A bow shot from a hotbar slot (ClientMessage::Shoot); a direction, power or yaw that is
// not finite is ignored, so no NaN velocity reaches a client.
void shoot_arrow(ServerState& state, uint32_t client_id, uint8_t slot, Vec3f direction, float power, Instant now);

// Damage from a player's blow or arrow: health, the kill's credit, the push away from (ax, az),
// MobHurt to everyone, and the death when health reaches 0.
void hit_mob(ServerState& state, uint32_t mob_id, uint8_t damage, uint32_t attacker, float ax, float az, Instant now);

// Everything that follows a creature's death; nothing when no creature has the id.
void mob_killed(ServerState& state, uint32_t mob_id, Instant now);

// The drops of a broken block, scattered around its cell.
void drop_block_items(ServerState& state, Block block, BlockPos pos, Instant now);

}  // namespace quervel
