// Starting and leaving games: the in-process solo server, joining by address, settings and cursor.
#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/app/app.h"
#include "client/shell/worlds.h"
#include "server/config.h"
#include "server/server.h"

namespace quervel {

inline constexpr std::string_view kSurvivalMotd = "Survie — B sac, C personnage, M carte, G recettes, J quêtes";
inline constexpr std::string_view kCreativeMotd = "Créatif — double espace pour voler, B pour le catalogue";

// A solo server and the password of its session: every player of a solo world is an
// administrator, so only the client that started it may join.
struct SoloServer {
    ServerHandle handle;
    std::string password;
};

// The seed number of "--seed": the seed text rule, 0 becoming 1 as for a new world; no
// text gives 0 (the world keeps its stored seed).
uint64_t solo_seed(const std::optional<std::string>& seed_text);

// The solo server's configuration (loopback, a port the system picks, 8 players).
ServerConfig solo_server_config(const std::optional<std::string>& seed_text, const std::filesystem::path& folder,
                                bool creative, uint32_t view_distance, std::string password);

std::expected<SoloServer, std::string> start_solo_server(const std::optional<std::string>& seed_text,
                                                         const std::filesystem::path& folder, bool creative,
                                                         uint32_t view_distance);

// An entry starts that solo world, none joins the server of the settings; failures end on
// the title menu with their message.
void start_session(App& app, std::optional<WorldEntry> entry);

// Leaves the game, if any, for the menus; a solo server is stopped (and saves) first.
void back_to_title(App& app, std::optional<std::string> message);

// Leaves the game, if any, for the title screen showing the text.
void show_menu_message(App& app, std::string text);

// Pushes the settings into the renderer, the mixer and a running game.
void apply_settings(App& app);

void set_cursor_grab(App& app, bool grab);

}  // namespace quervel
