// The solo world list: world folders under the data folder's "worlds", with "world.txt".
#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quervel {

struct WorldEntry {
    std::optional<uint64_t> seed;  // as "level.txt" gives it
    std::filesystem::path folder;
    std::string name;
    std::chrono::system_clock::time_point last_played;
    bool creative = false;
};

// A folder under data folder + "worlds" that does not exist yet, named after the display
// name (letters, digits and "_" kept, the rest "-"), "-2", "-3", ... added when taken.
std::filesystem::path world_folder_for(std::string_view name);

// The character rule of world folder names: letters, digits and "_" kept, every other
// character (and every undecodable byte) "-".
std::string folder_name_characters(std::string_view name);

// The text of "world.txt" for the entry, and its lines read over an entry: a non-empty
// name, the mode and the last-played time.
std::string world_txt_text(const WorldEntry& entry);
void read_world_txt(std::string_view text, WorldEntry& entry);

// Replaces the entry's "world.txt"; the folder must exist.
std::expected<void, std::string> write_world_txt(const WorldEntry& entry);

// Every solo world, most recently played first; never fails.
std::vector<WorldEntry> list_worlds();

// One entry of the "worlds" folder as a world, or none when it is not one.
std::optional<WorldEntry> next_solo_world(const std::filesystem::directory_entry& entry);

// Later last_played first, then names byte by byte; stable.
void sort_world_entries(std::vector<WorldEntry>& entries);

// Creates the folder, "level.txt" when a seed text is given, and "world.txt".
std::expected<WorldEntry, std::string> create_world(std::string_view name, std::string_view seed_text, bool creative);

}  // namespace quervel
