// Dropped items: creating them within the limit, and their fall, float, pick-up and expiry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "server/game/state.h"

namespace quervel {

inline constexpr size_t kMaxItems = 600;

// Evicts the oldest item at the limit first; returns the new item's id.
uint32_t spawn_item(ServerState& state, ItemStack stack, Vec3f pos, Vec3f vel, float pickup_delay, Instant now);

// Once per tick while any item exists.
void step_dropped_items(ServerState& state, Instant now);

}  // namespace quervel
