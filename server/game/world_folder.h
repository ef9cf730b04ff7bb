// The world folder on disk: opening it, saving it, and the player files.
#pragma once
#include <expected>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.h"
#include "common/item_stack.h"
#include "server/config.h"
#include "common/util/file_io.h"
#include "server/world/world_text.h"
#include "server/game/state.h"

namespace quervel {

// What opening the folder reads, before the tick loop starts; an error text when the
// folder must not be opened (its seed is unreadable while it holds a world).
std::expected<ServerState, std::string> open_world(ServerConfig config);

// Writes players, time, containers, crops and dirty sections, and returns once they are on the
// disk (after any save still under way); failures are reported and retried next time.
void save_world(ServerState& state);

// The same save taken now from the state, but written by the world's writer while the game
// goes on (at once when the world has none). Its console lines come when it is written.
void start_save(ServerState& state);

// Takes in what the writer has finished: failed sections become dirty again.
void collect_saves(WorldStore& world);

// A leaving player's position, inventory, quest and level, through the writer when there is one.
void save_player_files(ServerState& state, const Player& p);

// Returns once no save under way still has to write this player's files, so a join reads the last ones.
void wait_for_player_files(ServerState& state, std::string_view name);

// Writes through "<path>.tmp" and a rename; a failure is reported on standard error. True
// when the file is on the disk.
bool write_file_or_report(std::filesystem::path path, std::string text);

// A text file of the world folder as its line readers take it. A line that is not UTF-8 reads as
// empty, and the console names the file. A file that exists but cannot be read is renamed aside
// (see `keep_aside`) before any save can replace it, and the console says why; the error then
// tells it from a missing file.
std::expected<std::string, ReadError> read_world_file(const std::filesystem::path& path);

// Renames a file to "<name>.illisible" ("<name>.illisible-2" and so on when that is taken, never
// over an earlier one); the new path, or the system's text.
std::expected<std::filesystem::path, std::string> keep_aside(const std::filesystem::path& path);

// The full Unicode lower-case mapping of a name: the key of its player files.
std::string lower_case_name(std::string_view name);

// "players/<lower-cased name><extension>" under the world folder.
std::filesystem::path player_file_path(const std::filesystem::path& dir, std::string_view name,
                                       std::string_view extension);
std::filesystem::path player_pos_path(const std::filesystem::path& dir, std::string_view name);

void save_player_position(const std::filesystem::path& dir, std::string_view name, EntityPos pos);
bool save_player_inventory(const std::filesystem::path& dir, std::string_view name, std::span<const Slot> inventory);
void save_player_quest(const std::filesystem::path& dir, std::string_view name, uint64_t quest,
                       std::span<const std::string> progress);
void save_player_level(const std::filesystem::path& dir, std::string_view name, uint8_t level, uint32_t xp);

}  // namespace quervel
