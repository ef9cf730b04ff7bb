// Stand-in for the menus until they are written: a title, one line of help, Enter plays solo.
#pragma once
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/app/frame_input.h"
#include "client/shell/settings.h"
#include "client/shell/worlds.h"
#include "client/ui/ui_batch.h"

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

enum class MenuScreen : uint8_t { Title, WorldList };

struct MenuState {
    Settings settings;  // the menu's own copy
    std::vector<HitRect> hit_rects;
    std::vector<WorldEntry> worlds;
    std::optional<std::string> message;
    MenuScreen screen = MenuScreen::Title;
    std::array<float, 2> cursor{};
    bool clicked = false;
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

// Reads the world list again and shows it.
void open_world_list(MenuState& menu);

// The first rectangle of the list that holds the point, bounds included.
std::optional<MenuHit> find_hit(const std::vector<HitRect>& rects, std::array<float, 2> point);

// Enter or the keypad's Enter opens the world played last (a new "Mon monde" when there is none).
MenuAction handle_menu_input(MenuState& menu, const std::optional<MenuHit>& hit, const FrameInput& input);

// The title, the help line and the message; registers no rectangle yet.
void draw_menu(MenuState& menu, UiBatch& batch, float width, float height, float scale, float t);

// The pause menu's buttons, tops at 0.42 h, + 58 s and + 116 s, 360 s by 46 s, centred.
inline constexpr float kPauseButtonWidth = 360.0f, kPauseButtonHeight = 46.0f;
float pause_button_top(int index, float height, float scale);
bool hit_centered_button(std::array<float, 2> cursor, float window_width, float width, float height, float top);
// Their three labels only.
void draw_pause_menu(UiBatch& batch, float width, float height, float scale);

// The world played last, stamped as played now; a new "Mon monde" when there is none. The
// error is ready to show.
std::expected<WorldEntry, std::string> latest_solo_world();

}  // namespace quervel
