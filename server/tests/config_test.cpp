/*
 * Checks the default settings, the connection limit and how seed text becomes a 64-bit number.
 */
#include "server/config.h"

#include <gtest/gtest.h>

namespace quervel {
namespace {

// Recomputes FNV-1a here to give expected seeds; unsigned char keeps bytes above 127 from being
// sign-extended before the xor.
uint64_t fnv1a(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

TEST(ServerConfig, Defaults) {
    const auto c = server_config_default();
    EXPECT_EQ(c.world, "world");
    EXPECT_EQ(c.motd, "Bienvenue sur Quervel !");
    EXPECT_EQ(c.bind_addr.to_string(), "0.0.0.0:25770");
    EXPECT_EQ(c.max_players, 32u);
    EXPECT_EQ(c.view_distance, 8u);
    EXPECT_EQ(c.mode, GameMode::Survival);
    EXPECT_TRUE(c.all_admin);
    // Both fit 2 * players + 16, and SIZE_MAX must saturate instead of wrapping.
    EXPECT_EQ(connection_limit(32), 80u);
    EXPECT_EQ(connection_limit(1), 18u);
    EXPECT_EQ(connection_limit(SIZE_MAX), SIZE_MAX);
}

TEST(ServerConfig, SeedFromText) {
    struct Case { const char* text; uint64_t seed; };
    // Digits with at most one leading plus are numbers; a sign, space or overflow sends the text
    // to the hash.
    const Case cases[] = {
        {"12345", 12345}, {"+7", 7}, {"0", 0}, {"18446744073709551615", UINT64_MAX},
        {"-7", fnv1a("-7")}, {"7 ", fnv1a("7 ")}, {"", 0xcbf29ce484222325ull},
        {"18446744073709551616", fnv1a("18446744073709551616")}, {"+", fnv1a("+")}, {"++1", fnv1a("++1")},
    };
    for (const auto& c : cases) EXPECT_EQ(seed_from_text(c.text), c.seed) << c.text;
}

}  // namespace
}  // namespace quervel
