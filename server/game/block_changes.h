// Every change to a block of the world, wheat growth and the weather.
#pragma once
#include "common/block.h"
#include "common/chunk.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr float kCropGrowChance = 0.025f;

constexpr bool is_growing_crop(Block b) { return b == Block::Wheat0 || b == Block::Wheat1 || b == Block::Wheat2; }

// Keeps the crop set, the section (loaded first if needed), its non-air count, blob cache and
// dirty mark consistent, and tells every player. Setting the block it already holds does nothing.
void world_set_block(ServerState& state, BlockPos pos, Block block);

// Once a second: each growing crop in a loaded section advances one stage with chance 0.025.
void grow_crops(ServerState& state);

// Once a second: counts the weather spell down and, at its end, picks the next one.
void update_weather(ServerState& state);

}  // namespace quervel
