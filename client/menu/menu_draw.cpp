// The title screen, the world list, the new-world form, the confirmation, the settings and the footer.
#include "client/menu/menu_draw.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "client/menu/menu_widgets.h"
#include "client/menu/text_field.h"
#include "client/shell/settings_panel.h"
#include "client/ui/font.h"
#include "client/ui/icons.h"
#include "client/ui/logo.h"
#include "common/util/numeric.h"
#include "common/version.h"

namespace quervel {

namespace {

using SystemClock = std::chrono::system_clock;

constexpr Rgba kTitleFieldFill{0.05f, 0.06f, 0.09f, 0.72f};
constexpr Rgba kFormFieldFill{0.05f, 0.06f, 0.09f, 0.75f};
constexpr Rgba kTitleButtonFocused{0.78f, 0.36f, 0.24f, 0.95f};
constexpr Rgba kTitleButton{0.16f, 0.13f, 0.12f, 0.8f};
constexpr Rgba kRowHover{0.28f, 0.24f, 0.22f, 0.9f};
constexpr Rgba kMessage{1, 0.55f, 0.45f, 1};

// Carries draw_menu's arguments to the screen functions: w and h are the window in pixels, s
// multiplies pixel sizes, and t drives the bobbing icons and the blinking caret.
struct Layout {
    float w, h, s, t;
};

// ---- Title ----

struct TitleIcon {
    Block block;
    // Added to the sine's angle in draw_title; steps of 0.7 make the bobbing run along the row as
    // a wave.
    float phase;
};
// Must keep seven entries, since draw_title indexes it with k + 3 for k from -3 to 3.
constexpr TitleIcon kTitleIcons[] = {{Block::Grass, 0.0f},     {Block::Cobblestone, 0.7f}, {Block::OakPlanks, 1.4f},
                                     {Block::Brick, 2.1f},     {Block::OakLog, 2.8f},      {Block::Sandstone, 3.5f},
                                     {Block::Glass, 4.2f}};

// Indexed by title_item values, so the order here must follow theirs.
constexpr std::string_view kTitleLabels[title_item::Count] = {
    "Pseudo", "Jouer en solo", "Serveur", "Mot de passe", "Rejoindre le serveur", "Réglages", "Quitter"};

// Lays rows from 0.38 of the height downwards and registers each one's rectangle under its item
// number, which title_input reads back as the hit's sub.
void draw_title(MenuState& menu, UiBatch& batch, const Layout& l) {
    const float w = l.w, h = l.h, s = l.s;
    const float logo = draw_logo(batch, w / 2, 0.16f * h - 2 * s, 13 * s);
    draw_text_centered(batch, w / 2, 0.16f * h + logo + 14 * s, 2.5f * s, "Construire · explorer · survivre",
                       Rgba{1, 1, 1, 0.85f});
    for (int k = -3; k <= 3; ++k) {
        const TitleIcon& icon = kTitleIcons[k + 3];
        draw_block_icon(batch, w / 2 + static_cast<float>(k) * 39.1f * s,
                        0.16f * h - 46 * s + 3 * s * std::sin(1.6f * l.t + icon.phase), 34 * s, icon.block);
    }

    // Rows shrink on short windows to make room for the footer. At h = 600 and s = 1 a row is (348
    // - 60) / 7.5 = 38.4 high, so seven rows and 56 of gaps run from 228 to about 553, above the
    // hint at 566. At h = 720 the formula gives 47.7 and the cap of 46 applies.
    const float row_h = std::min(46 * s, (0.58f * h - 60 * s) / 7.5f);
    const bool caret = caret_visible(l.t);
    float y = 0.38f * h;
    for (uint8_t item = 0; item < title_item::Count; ++item) {
        const MenuRect r{w / 2 - 210 * s, y, 420 * s, row_h};
        const bool focused = menu.title_focus == item;
        if (item == title_item::Name || item == title_item::Server || item == title_item::Password) {
            // The password is shown as stars, as many as char_count returns, so its text isn't
            // drawn.
            std::string value = item == title_item::Name     ? menu.settings.name
                                : item == title_item::Server ? menu.settings.server
                                                             : std::string(char_count(menu.settings.password), '*');
            draw_field_row(batch, r,
                           FieldRow{kTitleLabels[item], value, kTitleFieldFill, 140 * s, focused, focused && caret}, s);
        } else {
            fill_rect(batch, r, focused ? kTitleButtonFocused : kTitleButton);
            if (focused) draw_focus_outline(batch, r, s);
            draw_text_centered(batch, w / 2, row_text_top(r, s), 2.5f * s, kTitleLabels[item], kWhite);
        }
        menu.hit_rects.push_back(HitRect{hit_id::TitleItem, item, 0, r.x, r.y, r.w, r.h});
        const bool wide_gap = item == title_item::PlaySolo || item == title_item::Join;
        y += row_h + (wide_gap ? 16 : 6) * s;
    }
}

// ---- World list ----

// The logo and a title under it, as on the list and the form; the title's top.
float draw_small_header(UiBatch& batch, const Layout& l, std::string_view title) {
    const float logo = draw_logo(batch, l.w / 2, 0.07f * l.h, 8 * l.s);
    const float top = 0.07f * l.h + logo + 24 * l.s;
    draw_text_centered(batch, l.w / 2, top, 3 * l.s, title, kWhite);
    return top;
}

void draw_world_list(MenuState& menu, menu_screen::WorldList& list, UiBatch& batch, const Layout& l) {
    const float w = l.w, h = l.h, s = l.s;
    const float top = draw_small_header(batch, l, "Mondes solo");
    const float x = w / 2 - 280 * s, y = top + 40 * s, pitch = 64 * s;
    // At least two rows, even when they overlap the buttons.
    menu.visible_rows = std::max<size_t>(2, saturating_cast<uint32_t>(std::floor((h - 194 * s - y) / pitch)));
    // Kept in the menu so that world_list_input scrolls by the same number of rows. The 194 is the
    // buttons' 184 plus a margin of 10: with h = 720, s = 1 and y = 200, (720 - 194 - 200) / 64
    // rounds down to 5 rows.
    const size_t rows = menu.visible_rows, count = menu.worlds.size();
    push_flat_rect(batch, x - 8 * s, y - 8 * s, x + 568 * s, y + 2 * s + pitch * static_cast<float>(rows),
                   Rgba{0.05f, 0.06f, 0.09f, 0.55f});
    if (count == 0)
        draw_text_centered(batch, w / 2, y + 30 * s, 2.5f * s, "Aucun monde pour l'instant", Rgba{1, 1, 1, 0.75f});

    const auto now = SystemClock::now();
    // A scroll beyond the count gives first = end and draws no row. With 12 worlds, 5 rows and a
    // scroll of 3, the loop runs over indices 3 to 7 and the line under the list reads "4–8 sur
    // 12".
    const size_t first = std::min(list.scroll, count), end = std::min(count, first + rows);
    for (size_t i = first; i < end; ++i) {
        const WorldEntry& world = menu.worlds[i];
        const MenuRect r{x, y + static_cast<float>(i - first) * pitch, 560 * s, 58 * s};
        if (i == list.selected) {
            fill_rect(batch, r, kSelectedFill);
            draw_focus_outline(batch, r, s);
        } else {
            fill_rect(batch, r, r.contains(menu.cursor) ? kRowHover : kDarkFill);
        }
        draw_block_icon(batch, x + 30 * s, r.y + 29 * s, 34 * s, world.creative ? Block::Brick : Block::Grass);
        draw_shadowed_text(batch, x + 60 * s, r.y + 12 * s, 2.5f * s, world.name, Rgba{0, 0, 0, 0.55f}, kWhite);
        // The shadow's opacity is 0.55 times the text's, here 0.55 * 0.7 = 0.385; the faded texts
        // of the new-world form keep the same ratio.
        draw_shadowed_text(batch, x + 60 * s, r.y + 36 * s, 1.5f * s, world_details(world, now),
                           Rgba{0, 0, 0, 0.385f}, Rgba{1, 1, 1, 0.7f});
        // The payload is the index in menu.worlds, not the place on screen, so a click still finds
        // its world after scrolling.
        menu.hit_rects.push_back(HitRect{hit_id::WorldRow, 0, static_cast<int64_t>(i), r.x, r.y, r.w, r.h});
    }
    if (count > rows)
        draw_text_centered(batch, w / 2, y + pitch * static_cast<float>(rows) + 8 * s, 1.5f * s,
                           fmt::format("{}–{} sur {} · molette pour défiler", first + 1, end, count),
                           Rgba{1, 1, 1, 0.6f});

    // Two columns of 274 with 12 between them fill the 560 of the rows above. The second line of
    // buttons ends at h - 80 * s, clear of the footer's message at h - 62 * s.
    const float bw = 274 * s, bh = 46 * s, right = x + 286 * s, b = h - 184 * s;
    // Without worlds there is nothing to play or delete, so those buttons go and the new-world
    // button takes the primary style.
    if (count > 0) {
        draw_button(menu, batch, {hit_id::Play}, {x, b, bw, bh}, "Jouer", s, ButtonStyle::Primary);
        draw_button(menu, batch, {hit_id::NewWorld}, {right, b, bw, bh}, "Nouveau monde", s, ButtonStyle::Secondary);
        draw_button(menu, batch, {hit_id::Delete}, {x, b + 58 * s, bw, bh}, "Supprimer", s, ButtonStyle::Secondary);
    } else {
        draw_button(menu, batch, {hit_id::NewWorld}, {right, b, bw, bh}, "Nouveau monde", s, ButtonStyle::Primary);
    }
    draw_button(menu, batch, {hit_id::Back}, {right, b + 58 * s, bw, bh}, "Retour", s, ButtonStyle::Secondary);
}

// ---- New world form ----

void draw_new_world(MenuState& menu, const menu_screen::NewWorld& form, UiBatch& batch, const Layout& l) {
    const float w = l.w, s = l.s;
    const float top = draw_small_header(batch, l, "Nouveau monde");
    const float x = w / 2 - 260 * s, y = top + 50 * s;
    const bool caret = caret_visible(l.t);
    auto row = [&](int n) { return MenuRect{x, y + static_cast<float>(n) * 56 * s, 520 * s, 46 * s}; };

    const MenuRect name = row(0), seed = row(1), mode = row(2);
    const bool name_focus = form.focus == form_focus::Name, seed_focus = form.focus == form_focus::Seed;
    draw_field_row(batch, name, FieldRow{"Nom", form.name, kFormFieldFill, 110 * s, name_focus, name_focus && caret},
                   s);
    menu.hit_rects.push_back(HitRect{hit_id::NameField, 0, 0, name.x, name.y, name.w, name.h});
    draw_field_row(batch, seed,
                   FieldRow{"Graine", form.seed, kFormFieldFill, 110 * s, seed_focus, seed_focus && caret}, s);
    // The hint stands in for an empty seed. It moves from 114 to 126 while the caret shows, to
    // leave room for it.
    if (form.seed.empty())
        draw_shadowed_text(batch, x + (seed_focus && caret ? 126 : 114) * s, row_text_top(seed, s), 2 * s,
                           "au hasard", Rgba{0, 0, 0, 0.1925f}, Rgba{1, 1, 1, 0.35f});
    menu.hit_rects.push_back(HitRect{hit_id::SeedField, 0, 0, seed.x, seed.y, seed.w, seed.h});

    // This row takes no text, so it is drawn by hand; its whole area is clickable, and a click
    // both focuses and toggles it in new_world_input.
    fill_rect(batch, mode, kDarkFill);
    if (form.focus == form_focus::Mode) draw_focus_outline(batch, mode, s);
    const float ty = row_text_top(mode, s);
    draw_shadowed_text(batch, x + 14 * s, ty, 2 * s, "Mode", Rgba{0, 0, 0, 0.3025f}, Rgba{1, 1, 1, 0.55f});
    draw_shadowed_text(batch, x + 110 * s, ty, 2 * s, form.creative ? "Créatif" : "Survie", Rgba{0, 0, 0, 0.55f},
                       kWhite);
    draw_shadowed_text(batch, x + 470 * s, ty, 2 * s, "< >", Rgba{0, 0, 0, 0.495f}, Rgba{1, 0.85f, 0.6f, 0.9f});
    menu.hit_rects.push_back(HitRect{hit_id::ModeRow, 0, 0, mode.x, mode.y, mode.w, mode.h});

    const float mode_bottom = mode.y + mode.h;
    draw_text_centered(batch, w / 2, mode_bottom + 10 * s, 1.5f * s,
                       form.creative ? "Tous les blocs à volonté, vol avec double espace"
                                     : "Miner, ramasser et construire avec ce qu'on trouve",
                       Rgba{1, 1, 1, 0.7f});

    const MenuRect create{x, mode_bottom + 40 * s, 254 * s, 46 * s};
    const MenuRect cancel{x + 266 * s, create.y, 254 * s, 46 * s};
    draw_button(menu, batch, {hit_id::Create}, create, "Créer et jouer", s, ButtonStyle::Primary);
    draw_button(menu, batch, {hit_id::Back}, cancel, "Annuler", s, ButtonStyle::Secondary);
    // The button calls aren't given form.focus, so the keyboard focus is outlined here.
    if (form.focus == form_focus::Create) draw_focus_outline(batch, create, s);
    if (form.focus == form_focus::Cancel) draw_focus_outline(batch, cancel, s);
}

// ---- Deletion ----

void draw_delete_confirm(MenuState& menu, size_t index, UiBatch& batch, const Layout& l) {
    const float w = l.w, s = l.s;
    const float logo = draw_logo(batch, w / 2, 0.07f * l.h, 8 * s);
    const float v = 0.07f * l.h + logo + 60 * s;
    // An index past the list gives an empty name instead of reading out of range;
    // delete_confirm_input makes the same test before deleting.
    const std::string_view name = index < menu.worlds.size() ? std::string_view(menu.worlds[index].name) : "";
    draw_text_centered(batch, w / 2, v, 3 * s, fmt::format("Supprimer « {} » ?", name), kWhite);
    draw_text_centered(batch, w / 2, v + 44 * s, 2 * s, "Le monde et tout ce qui y a été construit seront effacés",
                       Rgba{1, 1, 1, 0.75f});
    draw_text_centered(batch, w / 2, v + 68 * s, 2 * s, "définitivement.", Rgba{1, 1, 1, 0.75f});
    draw_button(menu, batch, {hit_id::ConfirmDelete}, {w / 2 - 240 * s, v + 120 * s, 234 * s, 46 * s}, "Supprimer",
                s, ButtonStyle::Danger);
    draw_button(menu, batch, {hit_id::Back}, {w / 2 + 6 * s, v + 120 * s, 234 * s, 46 * s}, "Annuler", s,
                ButtonStyle::Secondary);
}

// Draws and handles the mouse in one call: the panel gets the cursor and the click and may change
// menu.settings while drawing, so this screen's clicks act here and not in handle_menu_input.
void draw_settings_screen(MenuState& menu, UiBatch& batch, const Layout& l) {
    const SettingsPanelResult panel = draw_settings_panel(menu.settings, batch, l.w, l.h, l.s,
                                                          UiPoint{menu.cursor[0], menu.cursor[1]}, menu.clicked);
    // Only ever raised here, so a change from an earlier frame isn't lost before the flag is read.
    menu.settings_changed = menu.settings_changed || panel.changed;
    // Replaces the variant value draw_menu is visiting, so its `shown` must not be used after this
    // call.
    if (panel.back) menu.screen = menu_screen::Title{};
}

// Places up to three lines from the bottom edge up, whichever screen is shown. Drawing doesn't
// clear the message, so it stays across frames until it is reset.
void draw_footer(const MenuState& menu, std::string_view hint, UiBatch& batch, const Layout& l) {
    const float w = l.w, h = l.h, s = l.s;
    if (menu.message) draw_text_centered(batch, w / 2, h - 62 * s, 2 * s, *menu.message, kMessage);
    draw_text_centered(batch, w / 2, h - 34 * s, 1.5f * s, fmt::format("Version {} · {}", kQuervelVersion, hint),
                       Rgba{1, 1, 1, 0.45f});
    draw_text_centered(batch, w / 2, h - 18 * s, 1.5f * s, kMakerNotice, Rgba{1, 1, 1, 0.55f});
}

}  // namespace

// The final branch catches the settings screen and also any screen type added later, which would
// compile with that hint unless given its own branch. The views point to string literals, so they
// outlive the call.
std::string_view menu_key_hint(const MenuScreen& screen) {
    return std::visit(
        [](const auto& shown) -> std::string_view {
            using S = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<S, menu_screen::Title>)
                return "Entrée pour valider, Tab pour changer de champ";
            else if constexpr (std::is_same_v<S, menu_screen::WorldList>)
                return "Double-clic ou Entrée pour jouer · Échap pour revenir";
            else if constexpr (std::is_same_v<S, menu_screen::NewWorld>)
                return "Tab pour changer de champ · Échap pour annuler";
            else if constexpr (std::is_same_v<S, menu_screen::DeleteConfirm>)
                return "Échap pour annuler";
            else
                return "Échap pour revenir";
        },
        screen);
}

// Each limit is exclusive and tested in rising order, and divisions round down: 3599 seconds give
// "il y a 59 min", 3600 give "il y a 1 h".
std::string played_ago(SystemClock::time_point last_played, SystemClock::time_point now) {
    if (last_played > now) return "à l'instant";  // a clock set back, or a stamp from elsewhere
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - last_played).count();
    if (seconds < 60) return "à l'instant";
    if (seconds < 3600) return fmt::format("il y a {} min", seconds / 60);
    if (seconds < 24 * 3600) return fmt::format("il y a {} h", seconds / 3600);
    // Means 24 to 48 hours elapsed, not the calendar's yesterday.
    if (seconds < 48 * 3600) return "hier";
    // From 48 hours on the quotient is at least 2, so the plural "jours" fits.
    return fmt::format("il y a {} jours", seconds / (24 * 3600));
}

std::string world_details(const WorldEntry& world, SystemClock::time_point now) {
    // Tests presence, not value, so a seed of 0 is still shown, as in "Survie · joué hier · graine
    // 0".
    const std::string seed = world.seed ? fmt::format(" · graine {}", *world.seed) : std::string();
    return fmt::format("{} · joué {}{}", world.creative ? "Créatif" : "Survie", played_ago(world.last_played, now),
                       seed);
}

void draw_menu(MenuState& menu, UiBatch& batch, float w, float h, float s, float t) {
    // The drawing functions only append, so without this the last frame's areas would pile up and
    // catch clicks for a screen no longer shown.
    menu.hit_rects.clear();
    const Layout l{w, h, s, t};
    // The hint is the one of the screen drawn, even when the settings' "Retour" leaves it.
    const std::string_view hint = menu_key_hint(menu.screen);
    std::visit(
        [&](auto& shown) {
            using S = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<S, menu_screen::Title>)
                draw_title(menu, batch, l);
            else if constexpr (std::is_same_v<S, menu_screen::WorldList>)
                draw_world_list(menu, shown, batch, l);
            else if constexpr (std::is_same_v<S, menu_screen::NewWorld>)
                draw_new_world(menu, shown, batch, l);
            else if constexpr (std::is_same_v<S, menu_screen::DeleteConfirm>)
                draw_delete_confirm(menu, shown.index, batch, l);
            else
                draw_settings_screen(menu, batch, l);
        },
        menu.screen);
    draw_footer(menu, hint, batch, l);
}

}  // namespace quervel
