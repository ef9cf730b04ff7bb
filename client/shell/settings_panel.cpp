// Drawing the settings panel and applying its clicks.
#include "client/shell/settings_panel.h"

#include <algorithm>
#include <string>

#include <fmt/core.h>

#include "client/ui/font.h"

namespace quervel {

namespace {

constexpr Rgba kPanel{0.10f, 0.08f, 0.08f, 0.92f};
constexpr Rgba kPanelEdge{0.86f, 0.74f, 0.55f, 0.90f};
constexpr Rgba kRow{0.05f, 0.06f, 0.09f, 0.72f};
constexpr Rgba kLabel{1, 1, 1, 0.75f};
constexpr Rgba kLabelShadow{0, 0, 0, 0.4125f};
constexpr Rgba kButtonHover{0.9f, 0.45f, 0.3f, 1};
constexpr Rgba kStepButton{0.3f, 0.24f, 0.22f, 1};
constexpr Rgba kBackButton{0.78f, 0.36f, 0.24f, 0.95f};

struct Rect {
    float x, y, w, h;
    // Edges included.
    bool contains(UiPoint p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// Converts the rectangle's width and height into the opposite corner that push_flat_rect is given.
void fill(UiBatch& batch, Rect r, Rgba colour) { push_flat_rect(batch, r.x, r.y, r.x + r.w, r.y + r.h, colour); }

// A row's label, its value as shown, and what one click of "-" or "+" does.
struct Row {
    std::string_view label;
    std::string value_text;
    int32_t step, low, high;
};

// The hover colour comes from the same Rect that the caller tests for the click, so a lit button
// is one that a click would hit.
void draw_step_button(UiBatch& batch, Rect r, std::string_view sign, float s, UiPoint cursor) {
    fill(batch, r, r.contains(cursor) ? kButtonHover : kStepButton);
    const float text_scale = 2.5f * s;
    // The 7 font rows of the sign centred in the square.
    draw_text_centered(batch, r.x + r.w / 2, r.y + (r.h - 7 * text_scale) / 2, text_scale, sign, kWhite);
}

}  // namespace

// Values above 1 all read "Haute", so a number outside the range 0 to 2 still has a label.
std::string_view quality_label(uint8_t quality) {
    switch (quality) {
        case 0: return "Basse";
        case 1: return "Moyenne";
        default: return "Haute";
    }
}

// Layout, drawing and click handling happen in one pass over the same rectangles, so what is drawn
// and what reacts cannot drift apart. The row texts are built before the click is applied, so a
// new value shows at the next call.
SettingsPanelResult draw_settings_panel(Settings& settings, UiBatch& batch, float width, float height, float s,
                                        UiPoint cursor, bool click) {
    const float x0 = (width - 560 * s) / 2;
    // Centres the block vertically, but never closer than 10 units to the top: at s = 1 a height
    // of 720 gives 190, and a height of 300 gives 10 instead of -20.
    const float y0 = std::max(10 * s, height / 2 - 170 * s);
    const Rect panel{x0 - 24 * s, y0 - 24 * s, 608 * s, 370 * s};
    fill(batch, panel, kPanel);
    draw_outline(batch, panel.x, panel.y, panel.w, panel.h, 3 * s, kPanelEdge);
    draw_text_centered(batch, width / 2, y0 - 8 * s, 3 * s, "Réglages", kWhite);

    // Signed copies, in the same order as `rows` because both are indexed by i. Being signed lets
    // a volume of 0 minus 10 become -10 and be clamped to 0, where unsigned arithmetic would wrap.
    int32_t values[] = {settings.quality, static_cast<int32_t>(settings.view_distance),
                        static_cast<int32_t>(settings.sensitivity), static_cast<int32_t>(settings.volume),
                        static_cast<int32_t>(settings.music)};
    // The last three numbers are step, low and high. The limits equal those that parse_settings
    // clamps to, so a value chosen here comes back unchanged on the next load; change both
    // together.
    const Row rows[] = {
        {"Qualité graphique", std::string(quality_label(settings.quality)), 1, 0, 2},
        {"Distance de vue (solo)", fmt::format("{} chunks", settings.view_distance), 2, 4, 20},
        {"Sensibilité de la souris", fmt::format("{} %", settings.sensitivity), 10, 20, 300},
        {"Volume des sons", fmt::format("{} %", settings.volume), 10, 0, 100},
        {"Volume de la musique", fmt::format("{} %", settings.music), 10, 0, 100},
    };

    SettingsPanelResult result;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // Rows are 44 high and 50 apart. At s = 1 the fifth starts at y0 + 226 and ends at y0 +
        // 270, above the "Retour" button at y0 + 284; a sixth row would run into it.
        const float top = y0 + 26 * s + 50 * s * static_cast<float>(i);
        fill(batch, Rect{x0, top, 560 * s, 44 * s}, kRow);
        draw_text(batch, x0 + 16 * s, top + 16 * s, 2 * s, row.label, kLabelShadow);
        draw_text(batch, x0 + 14 * s, top + 14 * s, 2 * s, row.label, kLabel);
        const Rect minus{x0 + 320 * s, top + 2 * s, 40 * s, 40 * s};
        const Rect plus{x0 + 518 * s, top + 2 * s, 40 * s, 40 * s};
        draw_step_button(batch, minus, "-", s, cursor);
        draw_step_button(batch, plus, "+", s, cursor);
        draw_text_centered(batch, x0 + 440 * s, top + 14 * s, 2 * s, row.value_text, kWhite);

        for (const auto& [button, direction] : {std::pair{minus, -1}, std::pair{plus, 1}}) {
            if (!click || !button.contains(cursor)) continue;
            // Counts as a change even when the clamp keeps the value.
            values[i] = std::clamp(values[i] + direction * row.step, row.low, row.high);
            result.changed = true;
        }
    }
    if (result.changed) {
        // Rows that were not clicked get back the value they had.
        settings.quality = static_cast<uint8_t>(values[0]);
        settings.view_distance = static_cast<uint32_t>(values[1]);
        settings.sensitivity = static_cast<uint32_t>(values[2]);
        settings.volume = static_cast<uint32_t>(values[3]);
        settings.music = static_cast<uint32_t>(values[4]);
    }

    const Rect back{x0 + 140 * s, y0 + 284 * s, 280 * s, 44 * s};
    fill(batch, back, back.contains(cursor) ? kButtonHover : kBackButton);
    draw_text_centered(batch, width / 2, back.y + 14 * s, 2.5f * s, "Retour", kWhite);
    result.back = click && back.contains(cursor);

    // Saving waits until the fields are written back, as it takes the whole record. A failed save
    // is only printed, and the new values stay in use.
    if (result.changed) save_settings(settings);
    return result;
}

}  // namespace quervel
