// The per-user data folder that holds the settings and the solo worlds.
#pragma once
#include <expected>
#include <filesystem>
#include <string>

namespace quervel {

// $XDG_DATA_HOME/quervel, else ~/.local/share/quervel, else the relative "quervel-data".
// Worked out anew on every call; reading it creates nothing.
std::filesystem::path data_dir();

// Creates the data folder and whichever of its parents are missing, each with mode 0700.
std::expected<void, std::string> create_data_dir();

}  // namespace quervel
