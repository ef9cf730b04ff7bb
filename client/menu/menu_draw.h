// Drawing the current menu screen, its footer, and the rectangles the next frame's clicks test.
#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "client/menu/menu_state.h"
#include "client/ui/ui_batch.h"

namespace quervel {

// The maker's line under the version: 42 bytes of UTF-8 opening with the sign ©.
inline constexpr std::string_view kMakerNotice = "© 2026 Tessarin · un jeu de construction";
static_assert(kMakerNotice.size() == 42);

// The footer's key hint of the screen.
std::string_view menu_key_hint(const MenuScreen& screen);

// "à l'instant", "il y a N min", "il y a N h", "hier" or "il y a N jours".
std::string played_ago(std::chrono::system_clock::time_point last_played, std::chrono::system_clock::time_point now);

// A world row's second line: mode, when it was played, and its seed when known.
std::string world_details(const WorldEntry& world, std::chrono::system_clock::time_point now);

// Empties the rectangles, draws the screen for a window of w by h pixels at scale s and t
// seconds since start, then the message and the footer. The settings screen may change the
// settings (setting `settings_changed`) and leave for the title.
void draw_menu(MenuState& menu, UiBatch& batch, float w, float h, float s, float t);

}  // namespace quervel
