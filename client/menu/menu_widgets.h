// The menus' pieces: buttons in three looks, text field rows with their caret, the focus outline.
#pragma once
#include <cstdint>
#include <string_view>

#include "client/menu/menu_state.h"
#include "client/ui/ui_batch.h"

namespace quervel {

inline constexpr Rgba kAccent{1, 0.85f, 0.6f, 1};
inline constexpr Rgba kDarkFill{0.16f, 0.13f, 0.12f, 0.85f};
inline constexpr Rgba kSelectedFill{0.78f, 0.36f, 0.24f, 0.9f};

struct MenuRect {
    float x = 0, y = 0, w = 0, h = 0;
    // Bounds included.
    bool contains(std::array<float, 2> p) const { return x <= p[0] && p[0] <= x + w && y <= p[1] && p[1] <= y + h; }
};

enum class ButtonStyle : uint8_t { Primary = 0, Danger = 1, Secondary = 2 };

void fill_rect(UiBatch& batch, MenuRect r, Rgba colour);

// The accent outline 2 s outside the rectangle.
void draw_focus_outline(UiBatch& batch, MenuRect r, float s);

// The shadow one text size right and down, then the text.
void draw_shadowed_text(UiBatch& batch, float x, float y, float size, std::string_view text, Rgba shadow, Rgba colour);

// Registers the hit over the rectangle; brighter and outlined under the cursor.
void draw_button(MenuState& menu, UiBatch& batch, MenuHit hit, MenuRect r, std::string_view label, float s,
                 ButtonStyle style);

// A labelled field: the value at `value_x` from the row's left, the caret "_" after it when
// `caret` (the focused field, every other half second).
struct FieldRow {
    std::string_view label;
    std::string_view value;
    Rgba fill;
    float value_x = 0;
    bool focused = false;
    bool caret = false;
};
void draw_field_row(UiBatch& batch, MenuRect r, const FieldRow& field, float s);

// The top of a row's text: 8 s above the middle.
inline float row_text_top(MenuRect r, float s) { return r.y + r.h / 2 - 8 * s; }

// On for half a second, off for half a second.
bool caret_visible(float t);

}  // namespace quervel
