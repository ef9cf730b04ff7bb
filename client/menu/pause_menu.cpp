// The pause menu's geometry, its click test and its drawing.
#include "client/menu/pause_menu.h"

#include <string_view>

#include "client/ui/font.h"

namespace quervel {

namespace {

// Stacks the buttons down the middle of the window, finds the one under the cursor and draws them.
// Nothing is kept between calls: the hit test and the drawing both derive positions from window
// size and scale, so callers must pass the same values to both or the lit button and the clicked
// one would differ.
struct PauseLook {
    PauseButton button;
    std::string_view label;
    Rgba fill;
};
// This order sets only the testing and drawing sequence; each position comes from the enum value.
constexpr PauseLook kButtons[] = {
    {PauseButton::Resume, "Reprendre", {0.78f, 0.36f, 0.24f, 0.95f}},
    {PauseButton::Settings, "Réglages", {0.16f, 0.13f, 0.12f, 0.9f}},
    {PauseButton::QuitToTitle, "Quitter vers l'accueil", {0.16f, 0.13f, 0.12f, 0.9f}},
};
constexpr Rgba kHover{0.9f, 0.45f, 0.3f, 1};

}  // namespace

float pause_button_top(PauseButton button, float height, float scale) {
    // At height 1000 and scale 1 the tops are 420, 478 and 536, leaving 12 pixels between buttons.
    return 0.42f * height + 58.0f * scale * static_cast<float>(button);
}

bool hit_centered_button(std::array<float, 2> cursor, float window_width, float width, float height, float top) {
    return window_width / 2 - width / 2 <= cursor[0] && cursor[0] <= window_width / 2 + width / 2 &&
           top <= cursor[1] && cursor[1] <= top + height;
}

std::optional<PauseButton> pause_button_at(std::array<float, 2> cursor, float width, float height, float scale) {
    for (const PauseLook& look : kButtons) {
        if (hit_centered_button(cursor, width, kPauseButtonWidth * scale, kPauseButtonHeight * scale,
                                pause_button_top(look.button, height, scale)))
            return look.button;
    }
    return std::nullopt;
}

void draw_pause_menu(UiBatch& batch, float width, float height, float scale, std::array<float, 2> cursor) {
    draw_text_centered(batch, width / 2, 0.26f * height, 5 * scale, "Pause", kWhite);
    const std::optional<PauseButton> under = pause_button_at(cursor, width, height, scale);
    const float left = width / 2 - kPauseButtonWidth * scale / 2;
    for (const PauseLook& look : kButtons) {
        const float top = pause_button_top(look.button, height, scale);
        // An empty `under` equals no button, so off the buttons each keeps its own fill.
        push_flat_rect(batch, left, top, left + kPauseButtonWidth * scale, top + kPauseButtonHeight * scale,
                       under == look.button ? kHover : look.fill);
        draw_text_centered(batch, width / 2, top + 15 * scale, 2.5f * scale, look.label, kWhite);
    }
}

}  // namespace quervel
