// Block changes through the world store, crop growth and the weather spells.
#include "server/game/block_changes.h"

#include <vector>

#include "server/game/player_messages.h"

namespace quervel {

// Writes blocks into the world's sections and runs crop growth and weather on the same state.
// grow_crops visits the positions that world_set_block keeps in the crop set, and makes its own
// changes through world_set_block, so that each new stage is marked dirty and broadcast. The
// weather uses only its own timer and kind.
void world_set_block(ServerState& state, BlockPos pos, Block block) {
    if (is_growing_crop(block)) {
        state.crops.insert(pos);
    } else {
        state.crops.erase(pos);
    }
    const ChunkPos cp = chunk_pos_of(pos.x, pos.y, pos.z);
    if (!chunk_y_in_range(cp)) return;
    WorldStore& world = state.world;
    auto it = world.chunks.find(cp);
    if (it == world.chunks.end()) {
        // The second lookup is used without a test, so load_missing_chunks must have put the
        // section in the map.
        load_missing_chunks(world, std::span(&cp, 1));
        it = world.chunks.find(cp);
    }
    StoredChunk& section = *it->second;
    const BlockPos l = local_pos(pos.x, pos.y, pos.z);
    const Block old = block_from_byte(to_byte(section.chunk.at(l.x, l.y, l.z)));
    if (old == block) return;
    // Old and new differ here, so at most one of the two counts changes; stone to dirt changes
    // neither.
    if (old == Block::Air) ++section.non_air;
    if (block == Block::Air) --section.non_air;
    section.chunk.set(l.x, l.y, l.z, block);
    world.blobs.erase(cp);
    world.dirty.insert(cp);
    broadcast(state.players, server_msg::BlockChange{pos, block});
}

void grow_crops(ServerState& state) {
    // Works on a copy because the loop, directly and through world_set_block, changes the set it
    // would be walking.
    const std::vector<BlockPos> crops(state.crops.begin(), state.crops.end());
    for (BlockPos pos : crops) {
        if (!chunk_y_in_range(chunk_pos_of(pos.x, pos.y, pos.z))) {
            state.crops.erase(pos);
            continue;
        }
        const uint8_t byte = world_block_at(state.world, pos);
        if (byte == 255) continue;  // section not loaded: the crop waits
        const Block block = block_from_byte(byte);
        if (!is_growing_crop(block)) {
            state.crops.erase(pos);
            continue;
        }
        // Relies on the growth stages being consecutive Block values. Once the next value is no
        // longer a growing crop, world_set_block takes the position out of the set.
        if (next_random(state) < kCropGrowChance)
            world_set_block(state, pos, static_cast<Block>(to_byte(block) + 1));
    }
}

void update_weather(ServerState& state) {
    state.weather_timer -= 1.0f;
    if (state.weather_timer > 0.0f) return;
    const float d = next_random(state);
    // Wet weather can only follow dry, so a wet spell always ends in a dry one. With d = 0.9 and e
    // = 0.5, dry weather turns to kind 2 for 180 seconds; after a wet spell the same draws give
    // 420 dry seconds.
    const bool wet = d >= 0.55f && state.weather == 0;
    const uint8_t kind = d >= 0.87f ? 2 : 1;
    const float e = next_random(state);
    state.weather_timer = wet ? 180.0f * e + 90.0f : 360.0f * e + 240.0f;
    state.weather = wet ? kind : 0;
    broadcast(state.players, server_msg::SetWeather{state.weather});
}

}  // namespace quervel
