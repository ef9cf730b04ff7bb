// What the menus keep between frames: the screen and its data, the clickable rectangles, the worlds.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/shell/settings.h"
#include "client/shell/worlds.h"

namespace quervel {

// One clickable rectangle that the last drawing registered, window pixels from the top left.
struct HitRect {
    uint8_t id = 0;
    uint8_t sub = 0;
    int64_t payload = 0;
    float x = 0, y = 0, w = 0, h = 0;
};

// What a click hit: the rectangle's identity.
struct MenuHit {
    uint8_t id = 0;
    uint8_t sub = 0;
    int64_t payload = 0;
};

// The rectangle ids, by screen.
namespace hit_id {
inline constexpr uint8_t TitleItem = 0;
inline constexpr uint8_t WorldRow = 1, Play = 2, NewWorld = 3, Delete = 4;
inline constexpr uint8_t Back = 5;  // "Retour" or "Annuler" on the list, the form and the confirmation
inline constexpr uint8_t NameField = 6, SeedField = 7, ModeRow = 8, Create = 9;
inline constexpr uint8_t ConfirmDelete = 10;
}  // namespace hit_id

// The title screen's seven items, by index.
namespace title_item {
inline constexpr uint8_t Name = 0, PlaySolo = 1, Server = 2, Password = 3, Join = 4, Settings = 5, Quit = 6;
inline constexpr uint8_t Count = 7;
}  // namespace title_item

// The new-world form's focus values.
namespace form_focus {
inline constexpr uint8_t Name = 0, Seed = 1, Mode = 2, Create = 3, Cancel = 4;
inline constexpr uint8_t Count = 5;
}  // namespace form_focus

namespace menu_screen {
struct Title {};
struct WorldList {
    size_t selected = 0;
    size_t scroll = 0;  // the first row shown
};
struct NewWorld {
    std::string name;
    std::string seed;
    uint8_t focus = form_focus::Name;
    bool creative = false;
};
struct DeleteConfirm {
    size_t index = 0;  // the list's selection, given back on the way out
};
struct SettingsScreen {};
}  // namespace menu_screen

using MenuScreen = std::variant<menu_screen::Title, menu_screen::WorldList, menu_screen::NewWorld,
                                menu_screen::DeleteConfirm, menu_screen::SettingsScreen>;

struct MenuState {
    Settings settings;                // the menu's own copy
    std::vector<HitRect> hit_rects;   // registered by the last drawing, in drawing order
    std::vector<WorldEntry> worlds;   // most recently played first
    std::optional<std::string> message;
    MenuScreen screen = menu_screen::Title{};
    std::optional<std::pair<size_t, std::chrono::steady_clock::time_point>> last_click;  // the world row clicked last, for the double click
    uint8_t title_focus = title_item::PlaySolo;
    std::array<float, 2> cursor{};
    bool clicked = false;
    size_t visible_rows = 5;  // written by the list's drawing, read by the next frame's input
    bool settings_changed = false;
};

namespace menu_action {
struct OpenWorld {
    WorldEntry entry;
};
struct JoinServer {};
struct Quit {};
}  // namespace menu_action
using MenuAction = std::variant<std::monostate, menu_action::OpenWorld, menu_action::JoinServer, menu_action::Quit>;

// The title screen with the given settings and message.
MenuState title_menu(Settings settings, std::optional<std::string> message);

// Reads the worlds again and shows the list from its top; the form's texts go.
void open_world_list(MenuState& menu);

// "Mon monde" for the first world, "Monde N" after it; survival, an empty seed.
void open_new_world_form(MenuState& menu);

// The world stamped as played now, its "world.txt" rewritten (a failure only leaves the old
// stamp, which merely orders the list).
WorldEntry played_now(WorldEntry entry);

// Opens world `index` of the list; an index outside it gives no action.
MenuAction open_world(const std::vector<WorldEntry>& worlds, size_t index);

// The first rectangle of the list that holds the point, bounds included.
std::optional<MenuHit> find_hit(const std::vector<HitRect>& rects, std::array<float, 2> point);

}  // namespace quervel
