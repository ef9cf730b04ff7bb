// Sending to players, below every rule: `broadcast`, and the few answers a rule sends to one
// player (a server notice, the inventory, a teleport).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "common/protocol/server_message.h"
#include "server/game/state.h"

namespace quervel {

// Sends a copy to every player but `skip`; a client whose writer has ended is skipped silently.
inline void broadcast(std::unordered_map<uint32_t, Player>& players, ServerMessage message,
                      std::optional<uint32_t> skip = std::nullopt) {
    for (auto& [id, p] : players) {
        if (id != skip) p.sender.send(message);
    }
}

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
