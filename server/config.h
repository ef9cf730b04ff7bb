// What starts the server library, and how a seed typed as text becomes a number.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/mob_kind.h"
#include "common/net/socket.h"

namespace quervel {

inline constexpr uint16_t kDefaultPort = 25770;
inline constexpr uint32_t kMaxViewDistance = 32;

struct ServerConfig {
    std::filesystem::path world = "world";
    std::string motd = "Bienvenue sur Quervel !";
    std::string password;
    std::vector<std::string> admins;
    SocketAddress bind_addr = ipv4_address(0, kDefaultPort);
    uint64_t seed = 0;  // 0: none given
    size_t max_players = 32;
    uint32_t view_distance = 8;
    GameMode mode = GameMode::Survival;
    bool all_admin = true;
};

ServerConfig server_config_default();

// max_players * 2 + 16, saturating.
size_t connection_limit(size_t max_players);

// Decimal (one optional '+') when it parses, else the 64-bit FNV-1a hash of the bytes.
uint64_t seed_from_text(std::string_view text);

}  // namespace quervel
