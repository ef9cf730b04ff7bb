// The dedicated server's options: from the environment and the command line to a ServerConfig.
#pragma once
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/config.h"

namespace quervel {

inline constexpr std::string_view kServerUsage =
    "quervel-server [--version] [--port N] [--world DIR] [--seed S] [--view-distance N] "
    "[--mode survie|creatif] [--motd TXT] [--max-players N] [--password TXT] [--admins a,b,c]";

struct OptionPair {
    std::string option;
    std::string value;
    friend bool operator==(const OptionPair&, const OptionPair&) = default;
};

enum class ServerAction { Run, Help, Version };

struct ServerCommandLine {
    ServerAction action = ServerAction::Run;
    std::vector<OptionPair> pairs;  // the environment's first, in table order, then the command line's
};

// A variable's value, none when unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// Variables that are unset, empty or not UTF-8 are skipped. Arguments pair up by position
// (0 with 1, 2 with 3, ...); a help or version word at an even position wins at once.
ServerCommandLine read_server_command_line(std::span<const std::string> args, const EnvironmentReader& env);

// Applies one pair. False when the option is not known; an error text when its value does
// not parse (the program then ends).
std::expected<bool, std::string> apply_server_option(ServerConfig& config, std::string_view option,
                                                     std::string_view value);

// Split at ",", each piece trimmed of Unicode white space, empty pieces dropped.
std::vector<std::string> parse_admin_list(std::string_view text);

std::string server_version_line();

}  // namespace quervel
