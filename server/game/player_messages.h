// The few answers every rule sends to one player: a server notice, the inventory, a teleport.
#pragma once
#include <string>
#include <utility>

#include "common/protocol/server_message.h"
#include "server/game/state.h"

namespace quervel {

// A chat line with an empty sender, which clients show as the server's.
inline void send_notice(Player& p, std::string text) { p.sender.send(server_msg::Chat{"", std::move(text)}); }

inline void send_inventory(Player& p) { p.sender.send(server_msg::Inventory{{p.inventory.begin(), p.inventory.end()}}); }

// A fall starts afresh at the new place, so a teleport down never hurts.
inline void teleport_player(Player& p, EntityPos to) {
    p.pos = to;
    p.fall_start_y = to.y;
    p.sender.send(server_msg::SetPosition{to.x, to.y, to.z});
}

inline Player* find_player(ServerState& state, uint32_t client_id) {
    auto it = state.players.find(client_id);
    return it == state.players.end() ? nullptr : &it->second;
}

}  // namespace quervel
