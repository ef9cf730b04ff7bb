// Option table of the dedicated server: each option, its variable and its effect.
#include "server/command_line.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/protocol/client_message.h"
#include "common/protocol/wire.h"
#include "common/util/numeric.h"
#include "common/util/utf8.h"
#include "common/version.h"

namespace quervel {

namespace {

// Turns environment variables and arguments into option and value pairs, and applies one such pair
// to a ServerConfig. Reading only collects text: names and values are not checked until
// apply_server_option sees them. Environment pairs come first in the list, so when pairs are
// applied in order a command line value replaces the one from the environment.
struct OptionRow {
    std::string_view option;
    const char* variable;
};

// An option listed here also needs a branch in apply_server_option, otherwise its pair comes back
// as not known.
constexpr std::array<OptionRow, 9> kOptions = {{
    {"--port", "QUERVEL_PORT"},
    {"--world", "QUERVEL_WORLD"},
    {"--seed", "QUERVEL_SEED"},
    {"--view-distance", "QUERVEL_VIEW_DISTANCE"},
    {"--mode", "QUERVEL_MODE"},
    {"--motd", "QUERVEL_MOTD"},
    {"--max-players", "QUERVEL_MAX_PLAYERS"},
    {"--password", "QUERVEL_PASSWORD"},
    {"--admins", "QUERVEL_ADMINS"},
}};

constexpr int32_t kMinViewDistance = 2;

bool is_utf8(std::string_view text) {
    return is_valid_utf8(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace

ServerCommandLine read_server_command_line(std::span<const std::string> args, const EnvironmentReader& env) {
    ServerCommandLine out;
    for (const auto& row : kOptions) {
        auto value = env(row.variable);
        if (!value || value->empty() || !is_utf8(*value)) continue;
        out.pairs.push_back({std::string(row.option), std::move(*value)});
    }
    // Only even positions are looked at as options, so in "--motd --help" the second word is the
    // message, not a request for help. A help or version word returns an empty pair list, dropping
    // what was gathered so far.
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& word = args[i];
        if (word == "-h" || word == "--help") return {ServerAction::Help, {}};
        if (word == "-V" || word == "--version") return {ServerAction::Version, {}};
        if (i + 1 < args.size()) out.pairs.push_back({word, args[i + 1]});
    }
    return out;
}

// Each branch that can fail parses into a local first, so an error leaves config unchanged.
std::expected<bool, std::string> apply_server_option(ServerConfig& config, std::string_view option,
                                                     std::string_view value) {
    if (option == "--port") {
        auto port = parse_number<uint16_t>(value);
        if (!port) return std::unexpected(fmt::format("port invalide : « {} » n'est pas un entier de 0 à 65535", value));
        // Keeps the same zero address as the default in ServerConfig; only the port differs.
        config.bind_addr = ipv4_address(0, *port);
    } else if (option == "--world") {
        config.world = std::filesystem::path(std::string(value));
    } else if (option == "--seed") {
        config.seed = seed_from_text(value);
    } else if (option == "--view-distance") {
        // Read as signed so that a negative number is clamped rather than refused: -5 gives 2 and
        // 100 gives 32. After the clamp the cast to unsigned cannot wrap.
        auto distance = parse_number<int32_t>(value);
        if (!distance)
            return std::unexpected(fmt::format("distance invalide : « {} » n'est pas un entier de 32 bits", value));
        config.view_distance = static_cast<uint32_t>(
            std::clamp(*distance, kMinViewDistance, static_cast<int32_t>(kMaxViewDistance)));
    } else if (option == "--mode") {
        // Only the first byte counts: "creatif" and "c" give Creative, while "survie", "Creatif"
        // and an empty value give Survival. No value is an error here.
        config.mode = !value.empty() && value.front() == 'c' ? GameMode::Creative : GameMode::Survival;
    } else if (option == "--motd") {
        config.motd = std::string(value);
    } else if (option == "--max-players") {
        auto count = parse_number<size_t>(value);
        if (!count) return std::unexpected(fmt::format("nombre invalide : « {} » n'est pas un entier positif", value));
        config.max_players = *count;
    } else if (option == "--password") {
        config.password = std::string(value);
    } else if (option == "--admins") {
        config.admins = parse_admin_list(value);
    } else {
        return false;
    }
    return true;
}

// Cuts at each comma in turn; "a, b,,c" gives a, b and c, in that order and with duplicates kept.
std::vector<std::string> parse_admin_list(std::string_view text) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // For the last piece comma is npos, and npos - start is still at least the length left, so
        // substr takes the rest of the text.
        const std::string_view piece = trim_unicode_space(text.substr(start, comma - start));
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

std::string server_version_line() {
    return fmt::format("quervel-server {} (protocole {})", kQuervelVersion, PROTOCOL_VERSION);
}

}  // namespace quervel
