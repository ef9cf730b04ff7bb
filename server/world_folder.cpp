// The world folder: opening, saving and the player files.
#include "server/world_folder.h"

namespace quervel {

// Builds the paths of player files inside the world folder, and makes a server state from a config
// and a default-constructed WorldStore.
void run_server_thread(ServerConfig, ChannelPtr<ServerEvent>, std::shared_ptr<std::atomic<bool>>) {}
std::expected<ServerState, std::string> open_world(ServerConfig config) {
    // This store has no sections, an empty dir, and null writer and ahead pointers.
    return server_state_new(std::move(config), WorldStore{});
}
void save_world(ServerState&) {}
void write_file_or_report(std::filesystem::path, std::string) {}
std::filesystem::path player_file_path(const std::filesystem::path& dir, std::string_view name,
                                       std::string_view extension) {
    // Name and extension are joined as strings first, since a path append would put a separator
    // between them: "ana" and ".txt" give players/ana.txt. The case of the name is kept as passed.
    return dir / "players" / (std::string(name) + std::string(extension));
}
std::filesystem::path player_pos_path(const std::filesystem::path& dir, std::string_view name) {
    // The extension carries its own dot, as player_file_path adds none.
    return player_file_path(dir, name, ".txt");
}
void save_player_position(const std::filesystem::path&, std::string_view, Vec3f) {}
void save_player_inventory(const std::filesystem::path&, std::string_view, std::span<const Slot>) {}
void save_player_quest(const std::filesystem::path&, std::string_view, uint64_t, std::span<const std::string>) {}
void save_player_level(const std::filesystem::path&, std::string_view, uint8_t, uint32_t) {}
std::optional<Vec3f> parse_position_text(std::string_view) { return std::nullopt; }
std::optional<BlockPos> parse_xyz_line(std::string_view) { return std::nullopt; }
std::optional<std::string> read_text_file(const std::filesystem::path&) { return std::nullopt; }

}  // namespace quervel
