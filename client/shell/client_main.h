// The whole of the client program's main function.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "client/shell/settings.h"

namespace quervel {

// args holds every argument, the program name first; the result is the exit code.
int client_main(std::span<const std::string> args);

// The settings the window starts with: loaded, and with "--name" given, renamed and saved.
Settings load_start_settings(const std::optional<std::string>& name);

}  // namespace quervel
