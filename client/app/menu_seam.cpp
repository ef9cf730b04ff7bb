// Stand-in menus: the title screen and the world list reduced to one line each.
#include "client/app/menu_seam.h"

#include <fmt/core.h>

#include <chrono>

#include "client/platform/keys.h"
#include "client/ui/font.h"

namespace quervel {

// Everything but the two arguments keeps its default, so the menu opens on MenuScreen::Title with
// no worlds and no rectangles.
MenuState title_menu(Settings settings, std::optional<std::string> message) {
    MenuState menu;
    menu.settings = std::move(settings);
    menu.message = std::move(message);
    return menu;
}

void open_world_list(MenuState& menu) {
    menu.worlds = list_worlds();
    menu.screen = MenuScreen::WorldList;
}

std::optional<MenuHit> find_hit(const std::vector<HitRect>& rects, std::array<float, 2> point) {
    // Where rectangles overlap, or share an edge, the earliest in the list wins. With x = 10 and w
    // = 20, both 10 and 30 count as inside.
    for (const HitRect& r : rects) {
        if (r.x <= point[0] && point[0] <= r.x + r.w && r.y <= point[1] && point[1] <= r.y + r.h)
            return MenuHit{r.id, r.sub, r.payload};
    }
    return std::nullopt;
}

std::expected<WorldEntry, std::string> latest_solo_world() {
    std::vector<WorldEntry> worlds = list_worlds();
    WorldEntry entry;
    if (worlds.empty()) {
        auto created = create_world("Mon monde", "", false);
        if (!created) return std::unexpected(fmt::format("Monde impossible à créer : {}", created.error()));
        entry = std::move(*created);
    } else {
        // The front entry is taken as the world played last, so this relies on the order
        // list_worlds returns.
        entry = std::move(worlds.front());
    }
    // The returned entry carries the new stamp even if writing it fails, so such a failure never
    // keeps the world from opening.
    entry.last_played = std::chrono::system_clock::now();
    (void)write_world_txt(entry);  // the stamp only orders the list
    return entry;
}

// The hit is ignored and menu.screen is not consulted: Enter does the same on both screens. A
// monostate result means staying in the menu, with the cause in menu.message if a world could not
// be created.
MenuAction handle_menu_input(MenuState& menu, const std::optional<MenuHit>&, const FrameInput& input) {
    if (!key_pressed(input, key::Enter) && !key_pressed(input, key::NumpadEnter)) return std::monostate{};
    auto entry = latest_solo_world();
    if (!entry) {
        menu.message = entry.error();
        return std::monostate{};
    }
    menu.message.reset();
    return menu_action::OpenWorld{std::move(*entry)};
}

void draw_menu(MenuState& menu, UiBatch& batch, float width, float height, float scale, float) {
    menu.hit_rects.clear();
    const Rgba white{1, 1, 1, 1};
    draw_text_centered(batch, width / 2, height * 0.3f, 8 * scale, "Quervel", white);
    // Only the wording depends on the screen.
    const char* help = menu.screen == MenuScreen::WorldList ? "Entrée : reprendre le dernier monde"
                                                            : "Entrée : jouer en solo";
    draw_text_centered(batch, width / 2, height * 0.55f, 3 * scale, help, white);
    if (menu.message)
        draw_text_centered(batch, width / 2, height * 0.7f, 2 * scale, *menu.message, Rgba{1, 0.8f, 0.6f, 1});
}

// With height 1000 and scale 2 the tops are 420, 536 and 652; the buttons are then 92 high, which
// leaves 24 pixels between them.
float pause_button_top(int index, float height, float scale) { return 0.42f * height + 58.0f * scale * index; }

// Takes pixel sizes, so the caller must already have multiplied the button constants by the scale
// to match what draw_pause_menu outlines. A width of 360 in a 1280 window accepts x from 460 to
// 820, both included.
bool hit_centered_button(std::array<float, 2> cursor, float window_width, float width, float height, float top) {
    return window_width / 2 - width / 2 <= cursor[0] && cursor[0] <= window_width / 2 + width / 2 &&
           top <= cursor[1] && cursor[1] <= top + height;
}

void draw_pause_menu(UiBatch& batch, float width, float height, float scale) {
    static constexpr const char* labels[3] = {"Reprendre", "Réglages", "Quitter vers l'accueil"};
    for (int i = 0; i < 3; ++i) {
        const float top = pause_button_top(i, height, scale);
        draw_outline(batch, width / 2 - kPauseButtonWidth * scale / 2, top, kPauseButtonWidth * scale,
                     kPauseButtonHeight * scale, 2 * scale, Rgba{1, 1, 1, 0.8f});
        draw_text_centered(batch, width / 2, top + 16 * scale, 2 * scale, labels[i], Rgba{1, 1, 1, 1});
    }
}

}  // namespace quervel
