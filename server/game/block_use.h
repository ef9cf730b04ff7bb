// Using a block: containers, levers, doors, tilling, lifts, beds, realm gates and altars;
// and the server's container bookkeeping that breaking and the furnaces share.
#pragma once
#include <cstdint>

#include "common/block.h"
#include "common/chunk.h"
#include "server/game/state.h"

namespace quervel {

// A right click on the block at `pos` with the item of `slot`; the player is alive and within reach.
void use_block(ServerState& state, uint32_t client_id, BlockPos pos, uint8_t slot, Instant now);

// Creates the chest or furnace at `pos` if it has none yet; an ancient chest gets its seeded loot here, once.
void ensure_container(ServerState& state, BlockPos pos, Block block);

// The player's inventory, then the container's contents to all who have it open.
void send_container_view(ServerState& state, uint32_t client_id, BlockPos pos);

// The container's contents to every player who has it open; nothing when it is gone.
void send_container_contents(ServerState& state, BlockPos pos);

// Closes the container's panels and spills its contents around the cell.
void remove_container(ServerState& state, BlockPos pos, Instant now);

}  // namespace quervel
