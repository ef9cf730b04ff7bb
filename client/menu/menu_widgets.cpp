// Drawing the menus' buttons and field rows.
#include "client/menu/menu_widgets.h"

#include <cmath>
#include <string>

#include "client/ui/font.h"

namespace quervel {

namespace {

// Appends flat rectangles, outlines and text to a batch; buttons also leave a clickable rectangle
// in the menu state. Rectangles arrive in final pixels, while s scales text, margins and outlines.
// Hover is worked out here from the cursor, but focus and caret are the caller's decision.
struct StyleFills {
    Rgba fill, hover;
};
// Indexed by the ButtonStyle value, so the rows must keep that enum's order.
constexpr StyleFills kStyles[] = {
    {{0.78f, 0.36f, 0.24f, 0.95f}, {0.947f, 0.464f, 0.326f, 0.95f}},  // Primary
    {{0.62f, 0.16f, 0.14f, 0.95f}, {0.763f, 0.234f, 0.211f, 0.95f}},  // Danger
    {{0.16f, 0.13f, 0.12f, 0.85f}, {0.234f, 0.1995f, 0.188f, 0.85f}},  // Secondary
};

}  // namespace

void fill_rect(UiBatch& batch, MenuRect r, Rgba colour) { push_flat_rect(batch, r.x, r.y, r.x + r.w, r.y + r.h, colour); }

void draw_focus_outline(UiBatch& batch, MenuRect r, float s) {
    draw_outline(batch, r.x - 2 * s, r.y - 2 * s, r.w + 4 * s, r.h + 4 * s, 2 * s, kAccent);
}

void draw_shadowed_text(UiBatch& batch, float x, float y, float size, std::string_view text, Rgba shadow,
                        Rgba colour) {
    draw_text(batch, x + size, y + size, size, text, shadow);
    draw_text(batch, x, y, size, text, colour);
}

void draw_button(MenuState& menu, UiBatch& batch, MenuHit hit, MenuRect r, std::string_view label, float s,
                 ButtonStyle style) {
    const bool hover = r.contains(menu.cursor);
    const StyleFills& fills = kStyles[static_cast<size_t>(style)];
    fill_rect(batch, r, hover ? fills.hover : fills.fill);
    if (hover) draw_focus_outline(batch, r, s);
    draw_text_centered(batch, r.x + r.w / 2, r.y + r.h / 2 - 8 * s, 2.5f * s, label, kWhite);
    // Only appends: unless the list is emptied before each drawing, old rectangles would still
    // match clicks.
    menu.hit_rects.push_back(HitRect{hit.id, hit.sub, hit.payload, r.x, r.y, r.w, r.h});
}

void draw_field_row(UiBatch& batch, MenuRect r, const FieldRow& field, float s) {
    fill_rect(batch, r, field.fill);
    if (field.focused) draw_focus_outline(batch, r, s);
    const float ty = row_text_top(r, s), size = 2 * s;
    draw_shadowed_text(batch, r.x + 14 * s, ty, size, field.label, Rgba{0, 0, 0, 0.3025f}, Rgba{1, 1, 1, 0.55f});
    std::string shown(field.value);
    if (field.caret) shown += '_';
    // value_x is used as given, unlike the label's 14 * s, so the caller must scale it.
    draw_shadowed_text(batch, r.x + field.value_x, ty, size, shown, Rgba{0, 0, 0, 0.55f}, kWhite);
}

bool caret_visible(float t) {
    // Counts half seconds, even ones showing the caret: 0.7 gives 1, hidden; 1.2 gives 2, shown.
    const float half_seconds = std::floor(2 * t);
    return std::fmod(half_seconds, 2.0f) == 0.0f;
}

}  // namespace quervel
