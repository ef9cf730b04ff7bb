/*
 * Checks how the server's arguments and environment become settings, which happens in two stages.
 * read_server_command_line only chooses an action and pairs option names with raw text, without
 * judging either. apply_server_option then converts one pair and writes it into a ServerConfig, or
 * gives back an error message. The tests cover the stages separately, so a pair that the first
 * accepts, such as --verbose, can still be unknown to the second. The environment comes from a
 * map, so the variables of the machine have no influence.
 */
#include "server/command_line.h"

#include <gtest/gtest.h>

#include <map>

namespace quervel {
namespace {

// Gives nullopt for a name that is not in the map, which keeps "not set" apart from "set to an
// empty text".
ServerCommandLine read(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    return read_server_command_line(args, [&](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    });
}

TEST(ServerCommandLine, PairsByPositionAfterTheEnvironment) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        ServerAction action;
        std::vector<OptionPair> pairs;
    };
    // Environment pairs come first, in a fixed option order and not in that of the map, so port
    // 30000 stands before the 31000 of the arguments. An empty variable, or one that is not valid
    // UTF-8, is dropped, while an empty argument is kept. An option swallows the next word
    // whatever it is: "--motd -h" is a message, not a call for help, and "--verbose --port 25000"
    // leaves 25000 alone and unused.
    const Case cases[] = {
        {{}, {}, ServerAction::Run, {}},
        {{"--port", "31000"},
         {{"QUERVEL_PORT", "30000"}, {"QUERVEL_ADMINS", "a"}, {"QUERVEL_WORLD", "w"}},
         ServerAction::Run,
         {{"--port", "30000"}, {"--world", "w"}, {"--admins", "a"}, {"--port", "31000"}}},
        {{}, {{"QUERVEL_MOTD", ""}, {"QUERVEL_SEED", "\xff"}}, ServerAction::Run, {}},
        {{"--motd", ""}, {}, ServerAction::Run, {{"--motd", ""}}},
        {{"--motd", "-h"}, {}, ServerAction::Run, {{"--motd", "-h"}}},
        {{"--motd", "-V"}, {}, ServerAction::Run, {{"--motd", "-V"}}},
        {{"--port", "25000", "-V"}, {}, ServerAction::Version, {}},
        {{"-h", "--port"}, {}, ServerAction::Help, {}},
        {{"--help"}, {}, ServerAction::Help, {}},
        {{"--version"}, {}, ServerAction::Version, {}},
        {{"--world"}, {}, ServerAction::Run, {}},
        {{"--verbose", "--port", "25000"}, {}, ServerAction::Run, {{"--verbose", "--port"}}},
    };
    for (const auto& c : cases) {
        const auto got = read(c.args, c.env);
        EXPECT_EQ(got.action, c.action) << ::testing::PrintToString(c.args);
        EXPECT_EQ(got.pairs, c.pairs) << ::testing::PrintToString(c.args);
    }
}

TEST(ServerCommandLine, OptionValues) {
    struct Case {
        const char* option;
        const char* value;
        bool (*check)(const ServerConfig&);
    };
    // View distances are clamped to 2 to 32, so -5 gives 2 and 40 gives 32. A seed that is no
    // number is turned into one by seed_from_text. Modes are compared exactly: "Creatif" with a
    // capital falls back to Survival.
    const Case cases[] = {
        {"--port", "8080", [](const ServerConfig& c) { return c.bind_addr.to_string() == "0.0.0.0:8080"; }},
        {"--port", "+8080", [](const ServerConfig& c) { return c.bind_addr.port() == 8080; }},
        {"--port", "0", [](const ServerConfig& c) { return c.bind_addr.port() == 0; }},
        {"--world", "mondes/un", [](const ServerConfig& c) { return c.world == "mondes/un"; }},
        {"--seed", "42", [](const ServerConfig& c) { return c.seed == 42; }},
        {"--seed", "monde", [](const ServerConfig& c) { return c.seed == seed_from_text("monde"); }},
        {"--view-distance", "1", [](const ServerConfig& c) { return c.view_distance == 2; }},
        {"--view-distance", "-5", [](const ServerConfig& c) { return c.view_distance == 2; }},
        {"--view-distance", "+12", [](const ServerConfig& c) { return c.view_distance == 12; }},
        {"--view-distance", "40", [](const ServerConfig& c) { return c.view_distance == 32; }},
        {"--mode", "creatif", [](const ServerConfig& c) { return c.mode == GameMode::Creative; }},
        {"--mode", "c", [](const ServerConfig& c) { return c.mode == GameMode::Creative; }},
        {"--mode", "Creatif", [](const ServerConfig& c) { return c.mode == GameMode::Survival; }},
        {"--mode", "", [](const ServerConfig& c) { return c.mode == GameMode::Survival; }},
        {"--motd", "", [](const ServerConfig& c) { return c.motd.empty(); }},
        {"--max-players", "0", [](const ServerConfig& c) { return c.max_players == 0; }},
        {"--max-players", "18446744073709551615", [](const ServerConfig& c) { return c.max_players == SIZE_MAX; }},
        {"--password", "s3cret", [](const ServerConfig& c) { return c.password == "s3cret"; }},
        {"--admins", " ana , ,Bob,, ",
         [](const ServerConfig& c) { return c.admins == std::vector<std::string>{"ana", "Bob"}; }},
    };
    for (const auto& c : cases) {
        ServerConfig config = server_config_default();
        // Start from the other mode, so that every mode case shows a change.
        const bool creative = std::string_view(c.value).starts_with('c');
        // "creatif" and "c" start in Survival; "Creatif" and the empty text start in Creative and
        // must leave it.
        config.mode = creative ? GameMode::Survival : GameMode::Creative;
        auto applied = apply_server_option(config, c.option, c.value);
        ASSERT_TRUE(applied) << c.option << " " << c.value << ": " << applied.error();
        // True says that the option name was known.
        EXPECT_TRUE(*applied);
        EXPECT_TRUE(c.check(config)) << c.option << " " << c.value;
    }
}

TEST(ServerCommandLine, BadValuesAndUnknownOptions) {
    struct Case { const char* option; const char* value; const char* error_start; };
    // 70000 is above the highest port, 65535, and "80 " fails for its trailing space. A distance
    // of 3000000000 does not fit a signed 32-bit number, so it is an error, whereas 40 is merely
    // clamped.
    const Case cases[] = {
        {"--port", "70000", "port invalide"},   {"--port", "-1", "port invalide"},
        {"--port", "", "port invalide"},        {"--port", "80 ", "port invalide"},
        {"--view-distance", "8.5", "distance invalide"},
        {"--view-distance", "3000000000", "distance invalide"},
        {"--max-players", "-3", "nombre invalide"}, {"--max-players", "dix", "nombre invalide"},
    };
    for (const auto& c : cases) {
        ServerConfig config = server_config_default();
        auto applied = apply_server_option(config, c.option, c.value);
        ASSERT_FALSE(applied) << c.option << " " << c.value;
        // Only the start is compared, so the rest of the message may change freely.
        EXPECT_TRUE(applied.error().starts_with(c.error_start)) << applied.error();
    }
    ServerConfig config = server_config_default();
    auto unknown = apply_server_option(config, "--verbose", "--port");
    ASSERT_TRUE(unknown);
    // An unknown option is no error: the call succeeds and holds false, which leaves the reaction
    // to the caller.
    EXPECT_FALSE(*unknown);
}

TEST(ServerCommandLine, AdminListTrimsUnicodeWhiteSpace) {
    using List = std::vector<std::string>;
    EXPECT_EQ(parse_admin_list(""), List{});
    EXPECT_EQ(parse_admin_list(",,"), List{});
    // The no-break space, the ideographic space, the tab and the line separator all go, though an
    // ASCII-only trim would keep three of them. The space inside "a b" stays.
    EXPECT_EQ(parse_admin_list("\u00a0Émile\u3000,\tzoé\u2028"), (List{"Émile", "zoé"}));
    EXPECT_EQ(parse_admin_list("a b,c"), (List{"a b", "c"}));
}

TEST(ServerCommandLine, UsageAndVersion) {
    // The usage text is 171 bytes long, so any change of its wording must be followed here.
    EXPECT_EQ(kServerUsage.size() + 1, 172u);
    // Holds both the version and the protocol number; raising either one means changing this line.
    EXPECT_EQ(server_version_line(), "quervel-server 0.1.0 (protocole 7)");
}

}  // namespace
}  // namespace quervel
