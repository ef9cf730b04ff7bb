// What a joined player's messages do: each one tested against the player and the world, applied and answered.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/block.h"
#include "common/chunk.h"
#include "common/item_stack.h"
#include "common/protocol/client_message.h"
#include "server/game/state.h"
#include "server/world/world_store.h"

namespace quervel {

inline constexpr float kEyeHeight = 1.62f;
inline constexpr float kBlockReach = 8.0f;
inline constexpr size_t kMaxChatChars = 256;

// One message of a joined player; a client id with no player is dropped.
void handle_player_action(ServerState& state, uint32_t client_id, ClientMessage message, Instant now);

// The block's centre lies at most 8 from the eye.
bool within_reach(EntityPos player, BlockPos block);

// A block of `kind` among the 13 x 13 x 13 cells around the floored position, in sections already in memory.
bool block_kind_near(const WorldStore& world, EntityPos position, Block kind);

// Some joined player's box overlaps the cell's inside, dead or alive, the actor included.
bool player_in_cell(const std::unordered_map<uint32_t, Player>& players, BlockPos cell);

// What a creative player may put into a slot: 1 to the kind's stack limit of a kind other than Air and Water.
bool valid_creative_stack(const ItemStack& stack);

// 29000 <= |x| < 30500: the band between the overworld and the realms, where no one may walk.
bool in_border_band(float x);

// The first 256 characters (code points) of a chat line.
std::string_view cut_chat_text(std::string_view text);

// The text with every control character (C0, DEL, C1) turned into a space, for the console.
std::string console_safe(std::string_view text);

}  // namespace quervel
