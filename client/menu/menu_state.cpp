// Making the menus and switching between their screens.
#include "client/menu/menu_state.h"

#include <fmt/core.h>

namespace quervel {

// Builds the menu state, replaces its screen variant, and turns a point or row index into a
// result. Assigning a new screen destroys the previous one's data, so anything needed from it must
// be copied out first.
MenuState title_menu(Settings settings, std::optional<std::string> message) {
    MenuState menu;
    menu.settings = std::move(settings);
    menu.message = std::move(message);
    return menu;
}

void open_world_list(MenuState& menu) {
    menu.worlds = list_worlds();
    menu.screen = menu_screen::WorldList{};
}

void open_new_world_form(MenuState& menu) {
    menu_screen::NewWorld form;
    // The list as last read decides the name: three worlds give "Monde 4".
    form.name = menu.worlds.empty() ? std::string("Mon monde") : fmt::format("Monde {}", menu.worlds.size() + 1);
    menu.screen = std::move(form);
}

// Works on a copy: the caller's entry keeps its old stamp.
WorldEntry played_now(WorldEntry entry) {
    entry.last_played = std::chrono::system_clock::now();
    (void)write_world_txt(entry);
    return entry;
}

MenuAction open_world(const std::vector<WorldEntry>& worlds, size_t index) {
    if (index >= worlds.size()) return std::monostate{};
    return menu_action::OpenWorld{played_now(worlds[index])};
}

std::optional<MenuHit> find_hit(const std::vector<HitRect>& rects, std::array<float, 2> point) {
    // Where rectangles overlap, the one registered first wins.
    for (const HitRect& r : rects) {
        if (r.x <= point[0] && point[0] <= r.x + r.w && r.y <= point[1] && point[1] <= r.y + r.h)
            return MenuHit{r.id, r.sub, r.payload};
    }
    return std::nullopt;
}

}  // namespace quervel
