// Server configuration defaults and the seed rule.
#include "server/config.h"

#include <limits>

namespace quervel {

// Hands out the defaults written in ServerConfig itself, and derives two numbers: a connection
// limit from the player limit and a seed from text.
ServerConfig server_config_default() { return ServerConfig{}; }

size_t connection_limit(size_t max_players) {
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    // Tested before the arithmetic so that neither the product nor the sum can wrap; 32 players
    // give 80.
    if (max_players > (kMax - 16) / 2) return kMax;
    return max_players * 2 + 16;
}

uint64_t seed_from_text(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    bool numeric = !digits.empty();
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            numeric = false;
            break;
        }
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Checks the next step before taking it: 18446744073709551616, one above the 64-bit
        // maximum, is hashed as text instead of wrapping to 0.
        if (value > (std::numeric_limits<uint64_t>::max() - d) / 10) {
            numeric = false;
            break;
        }
        value = value * 10 + d;
    }
    if (numeric) return value;
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace quervel
