// The menus' drawing as recorded in the interface batch: rows, list, footer, caret, password, times, pause.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>

#include "client/menu/menu_draw.h"
#include "client/menu/pause_menu.h"
#include "client/ui/font.h"
#include "client/ui/logo.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// Positions, texture coordinates and colours may differ by less than 0.001, because the tests work
// out their coordinates in another order than the drawing does and float rounding follows that
// order. The layer must match exactly.
bool same_vertex(const UiVertex& a, const UiVertex& b) {
    auto near = [](float x, float y) { return std::abs(x - y) < 1e-3f; };
    for (int i = 0; i < 2; ++i)
        if (!near(a.pos[i], b.pos[i]) || !near(a.uv[i], b.uv[i])) return false;
    for (int i = 0; i < 4; ++i)
        if (!near(a.color[i], b.color[i])) return false;
    return a.layer == b.layer;
}

// Whether the batch holds the piece's vertices in one run: that text, there, in that colour.
bool holds(const UiBatch& batch, const UiBatch& piece) {
    const auto& all = batch.vertices;
    const auto& part = piece.vertices;
    // An empty piece would match at the very first position, so a text that drew nothing would
    // count as found; it is refused here instead. A piece longer than the batch cannot be in it.
    if (part.empty() || part.size() > all.size()) return false;
    // The bound keeps start + i inside the batch for the whole inner loop. The run must be
    // unbroken, but it may be part of a longer text: "Jo" is also found where "Jo_" was drawn, so
    // a test for an exact text must also check that the longer one is absent.
    for (size_t start = 0; start + part.size() <= all.size(); ++start) {
        size_t i = 0;
        while (i < part.size() && same_vertex(all[start + i], part[i])) ++i;
        if (i == part.size()) return true;
    }
    return false;
}

// Expected texts go through the same draw_text as the menus, so a comparison with holds checks
// wording, place, size and colour, not the shapes of the glyphs.
UiBatch text(float x, float y, float size, std::string_view s, Rgba colour) {
    UiBatch b;
    draw_text(b, x, y, size, s, colour);
    return b;
}
UiBatch centred(float x, float y, float size, std::string_view s, Rgba colour) {
    UiBatch b;
    draw_text_centered(b, x, y, size, s, colour);
    return b;
}

// The height comes from draw_logo's return value, so the expected positions below follow the logo
// if its drawing changes. The scratch batch is thrown away.
float logo_height(float cell) {
    UiBatch scratch;
    return draw_logo(scratch, 0, 0, cell);
}

WorldEntry world(std::string name, bool creative = false) {
    WorldEntry w;
    // The folder is built before the name is moved from on the next line; swapping the two would
    // use a moved-from string. Nothing is created on disk, as the drawing tests need just the
    // entry.
    w.folder = "/nulle/part/" + name;
    w.name = std::move(name);
    w.creative = creative;
    w.last_played = std::chrono::system_clock::now();
    return w;
}

TEST(MenuDrawing, TitleRowsAndTheirHeights) {
    struct Case {
        float w, h, s, row_h;
    };
    const Case cases[] = {
        {1280, 400, 1, (0.58f * 400 - 60) / 7.5f},  // about 22.9: a short window shrinks the rows
        {1280, 720, 1, 46},
        {1280, 1440, 1, 46},
        {2560, 1440, 2, 92},
    };
    for (const Case& c : cases) {
        // Height and scale are folded into one number, so the two cases 1440 high can be told
        // apart in a failure: 1440.1 for scale 1 and 1440.2 for scale 2.
        SCOPED_TRACE(c.h + c.s / 10);
        MenuState menu = title_menu(Settings{}, std::nullopt);
        UiBatch batch;
        draw_menu(menu, batch, c.w, c.h, c.s, 0);
        // Fatal, because the loop and the "Quitter" check index seven rectangles.
        ASSERT_EQ(menu.hit_rects.size(), 7u);
        float y = 0.38f * c.h;
        for (uint8_t i = 0; i < 7; ++i) {
            const HitRect& r = menu.hit_rects[i];
            EXPECT_EQ(r.id, hit_id::TitleItem);
            EXPECT_EQ(r.sub, i);
            EXPECT_FLOAT_EQ(r.x, c.w / 2 - 210 * c.s);
            EXPECT_FLOAT_EQ(r.w, 420 * c.s);
            EXPECT_NEAR(r.h, c.row_h, 1e-3f);
            EXPECT_NEAR(r.y, y, 1e-3f) << int(i);
            // The gap is 16 after rows 1 and 4 and 6 elsewhere, which splits the rows into groups
            // of two, three and two. At 1280 by 720, row 0 starts at 273.6, row 1 at 325.6 and row
            // 2, after the wide gap, at 387.6. Gaps grow with the scale but do not shrink in a
            // short window; the row height does.
            y += c.row_h + (i == 1 || i == 4 ? 16 : 6) * c.s;
        }
        // Buttons are labelled in the middle of their row.
        const HitRect& quit = menu.hit_rects[6];
        EXPECT_TRUE(holds(batch, centred(c.w / 2, quit.y + quit.h / 2 - 8 * c.s, 2.5f * c.s, "Quitter", kWhite)));
    }
}

TEST(MenuDrawing, TheCaretBlinksAndThePasswordIsMasked) {
    MenuState menu = title_menu(Settings{}, std::nullopt);
    menu.settings.name = "Jo";
    // Six characters in seven bytes, since "é" takes two in UTF-8. Finding six stars and not seven
    // shows that the mask counts characters.
    menu.settings.password = "sécret";
    menu.title_focus = title_item::Name;
    const float w = 1280, h = 720;
    struct Case {
        float t;
        bool caret;
    };
    // The times fit a caret lit during the first half of each second: 0.2 and 1.0 fall in a lit
    // half, 0.7 and 3.9 in a dark one.
    for (const Case c : {Case{0.2f, true}, Case{0.7f, false}, Case{1.0f, true}, Case{3.9f, false}}) {
        SCOPED_TRACE(c.t);
        UiBatch batch;
        draw_menu(menu, batch, w, h, 1, c.t);
        const HitRect& name = menu.hit_rects[title_item::Name];
        const float ty = name.y + name.h / 2 - 8;
        // The caret is an underscore drawn as part of the text. The next check for "Jo" alone
        // holds in both halves, since "Jo" is the start of "Jo_", and shows that the blink does
        // not move the name.
        EXPECT_EQ(holds(batch, text(name.x + 140, ty, 2, "Jo_", kWhite)), c.caret);
        EXPECT_TRUE(holds(batch, text(name.x + 140, ty, 2, "Jo", kWhite)));
        // One "*" per character, never the password, and no caret on an unfocused field.
        const HitRect& pass = menu.hit_rects[title_item::Password];
        const float py = pass.y + pass.h / 2 - 8;
        EXPECT_TRUE(holds(batch, text(pass.x + 140, py, 2, "******", kWhite)));
        EXPECT_FALSE(holds(batch, text(pass.x + 140, py, 2, "*******", kWhite)));
        EXPECT_FALSE(holds(batch, text(pass.x + 140, py, 2, "s", kWhite)));
    }
}

TEST(MenuDrawing, WorldListRowsRangeAndButtons) {
    struct Case {
        const char* name;
        float h, s;
        size_t count, scroll, want_rows;
    };
    const float w = 1280;
    // The expected row count: what remains between the list's top y and the 194 units kept free
    // below it, in whole rows of 64. The top is 7 % of the height plus the logo and 64 units; the
    // percentage follows the window, the rest follows the scale.
    auto rows_for = [&](float h, float s) {
        const float y = 0.07f * h + logo_height(8 * s) + 24 * s + 40 * s;
        return static_cast<size_t>(std::floor((h - 194 * s - y) / (64 * s)));
    };
    // At 300 high the formula would leave 300 - 194 - 21 - 64 = 21 units less the logo's height,
    // not even one row of 64, so the minimum of two rows is expected there as a plain number.
    const Case cases[] = {
        {"a tall window, scrolled", 720, 1, 9, 2, rows_for(720, 1)},
        {"everything fits", 1000, 1, 3, 0, rows_for(1000, 1)},
        {"a very low window keeps two rows", 300, 1, 5, 0, 2},
        {"double scale", 1440, 2, 9, 0, rows_for(1440, 2)},
    };
    // These conditions keep the cases meaningful whatever the logo's height. At 720 the count must
    // come from the formula rather than the minimum of two, and stay below the 7 worlds left after
    // scrolling by 2, so that the window is full. At 1000 the three worlds must fit.
    ASSERT_GE(rows_for(720, 1), 2u);
    ASSERT_LT(rows_for(720, 1), 7u);
    ASSERT_GE(rows_for(1000, 1), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState menu = title_menu(Settings{}, std::nullopt);
        for (size_t i = 0; i < c.count; ++i) menu.worlds.push_back(world("Monde " + std::to_string(i), i == 1));
        // Selection and scroll get the same value, so the selected world is the top visible row.
        menu.screen = menu_screen::WorldList{c.scroll, c.scroll};
        UiBatch batch;
        draw_menu(menu, batch, w, c.h, c.s, 0);
        EXPECT_EQ(menu.visible_rows, c.want_rows);

        const float x = w / 2 - 280 * c.s;
        const float y = 0.07f * c.h + logo_height(8 * c.s) + 24 * c.s + 40 * c.s;
        const size_t shown = std::min(c.count - c.scroll, c.want_rows);
        std::vector<HitRect> rows;
        for (const HitRect& r : menu.hit_rects)
            if (r.id == hit_id::WorldRow) rows.push_back(r);
        ASSERT_EQ(rows.size(), shown);
        for (size_t n = 0; n < shown; ++n) {
            // The payload is the world's index in the whole list, not its place on screen:
            // scrolled by 2, the top row carries 2. The input handler can then use it without
            // knowing the scroll.
            EXPECT_EQ(rows[n].payload, static_cast<int64_t>(c.scroll + n));
            EXPECT_NEAR(rows[n].y, y + static_cast<float>(n) * 64 * c.s, 1e-3f);
            EXPECT_FLOAT_EQ(rows[n].x, x);
            // Rows are 58 high at a pitch of 64, which leaves a gap of 6 that belongs to no row.
            EXPECT_FLOAT_EQ(rows[n].h, 58 * c.s);
        }
        // Positions are shown counting from 1: scrolled by 2 with k rows visible, the line reads
        // from 3 to 2 + k out of 9.
        const std::string range = fmt::format("{}–{} sur {} · molette pour défiler", c.scroll + 1, c.scroll + shown,
                                              c.count);
        const UiBatch line = centred(w / 2, y + 64 * c.s * static_cast<float>(c.want_rows) + 8 * c.s, 1.5f * c.s,
                                     range, Rgba{1, 1, 1, 0.6f});
        // Tested both ways: the line must be there when worlds overflow the window, and absent
        // when they all fit, as with three worlds at 1000 high.
        EXPECT_EQ(holds(batch, line), c.count > c.want_rows);
        // Jouer, Nouveau monde, Supprimer, Retour.
        std::vector<uint8_t> buttons;
        for (const HitRect& r : menu.hit_rects)
            if (r.id != hit_id::WorldRow) buttons.push_back(r.id);
        EXPECT_EQ(buttons, (std::vector<uint8_t>{hit_id::Play, hit_id::NewWorld, hit_id::Delete, hit_id::Back}));
    }

    // An empty list: its line, and only "Nouveau monde" and "Retour".
    MenuState empty = title_menu(Settings{}, std::nullopt);
    empty.screen = menu_screen::WorldList{};
    UiBatch batch;
    draw_menu(empty, batch, w, 720, 1, 0);
    ASSERT_EQ(empty.hit_rects.size(), 2u);
    EXPECT_EQ(empty.hit_rects[0].id, hit_id::NewWorld);
    // 646, so "Nouveau monde" does not slide to the list's left edge at 360 when the buttons for a
    // selected world are gone.
    EXPECT_FLOAT_EQ(empty.hit_rects[0].x, w / 2 - 280 + 286);
    EXPECT_FLOAT_EQ(empty.hit_rects[0].y, 720 - 184);
    EXPECT_EQ(empty.hit_rects[1].id, hit_id::Back);
    const float y = 0.07f * 720 + logo_height(8) + 64;
    EXPECT_TRUE(holds(batch, centred(w / 2, y + 30, 2.5f, "Aucun monde pour l'instant", Rgba{1, 1, 1, 0.75f})));
}

TEST(MenuDrawing, FooterMessageAndHints) {
    const float w = 1280, h = 720, s = 1;
    struct Case {
        MenuScreen screen;
        const char* hint;
    };
    const Case cases[] = {
        {menu_screen::Title{}, "Entrée pour valider, Tab pour changer de champ"},
        {menu_screen::WorldList{}, "Double-clic ou Entrée pour jouer · Échap pour revenir"},
        {menu_screen::NewWorld{}, "Tab pour changer de champ · Échap pour annuler"},
        {menu_screen::DeleteConfirm{}, "Échap pour annuler"},
        {menu_screen::SettingsScreen{}, "Échap pour revenir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        MenuState menu = title_menu(Settings{}, "Connexion au serveur perdue");
        // The screen is set directly because reaching it through the input can clear the message,
        // as entering the world list from the title does.
        menu.screen = c.screen;
        UiBatch batch;
        draw_menu(menu, batch, w, h, s, 0);
        // Footer lines are placed from the bottom edge: at 720 high the message is at 658, the
        // version with its hint at 686 and the notice at 702. Just the hint depends on the screen.
        EXPECT_TRUE(holds(batch, centred(w / 2, h - 34, 1.5f, fmt::format("Version 0.1.0 · {}", c.hint),
                                         Rgba{1, 1, 1, 0.45f})));
        EXPECT_TRUE(holds(batch, centred(w / 2, h - 18, 1.5f, kMakerNotice, Rgba{1, 1, 1, 0.55f})));
        EXPECT_TRUE(holds(batch, centred(w / 2, h - 62, 2, "Connexion au serveur perdue", Rgba{1, 0.55f, 0.45f, 1})));
    }
    EXPECT_TRUE(kMakerNotice.starts_with("©"));
}

TEST(MenuDrawing, NewWorldFormAndConfirmation) {
    const float w = 1280, h = 720;
    MenuState menu = title_menu(Settings{}, std::nullopt);
    open_new_world_form(menu);
    UiBatch batch;
    draw_menu(menu, batch, w, h, 1, 0.7f);  // caret off
    std::vector<uint8_t> ids;
    for (const HitRect& r : menu.hit_rects) ids.push_back(r.id);
    // The order matters as well as the content, since the checks below pick the seed and the mode
    // by their index.
    EXPECT_EQ(ids, (std::vector<uint8_t>{hit_id::NameField, hit_id::SeedField, hit_id::ModeRow, hit_id::Create,
                                         hit_id::Back}));
    const HitRect& seed = menu.hit_rects[1];
    EXPECT_FLOAT_EQ(seed.x, w / 2 - 260);
    EXPECT_FLOAT_EQ(seed.w, 520);
    EXPECT_NEAR(menu.hit_rects[2].y - seed.y, 56, 1e-3f);
    // The hint of an empty seed, which registers nothing of its own.
    EXPECT_TRUE(holds(batch, text(seed.x + 114, seed.y + 23 - 8, 2, "au hasard", Rgba{1, 1, 1, 0.35f})));
    const HitRect& mode = menu.hit_rects[2];
    EXPECT_TRUE(holds(batch, text(mode.x + 110, mode.y + 23 - 8, 2, "Survie", kWhite)));

    menu.worlds = {world("Mon monde"), world("Château")};
    menu.screen = menu_screen::DeleteConfirm{1};
    UiBatch confirm;
    draw_menu(menu, confirm, w, h, 1, 0);
    // At 720 high the question sits at 50.4 plus the logo's height plus 60; the confirm button
    // comes 120 below it.
    const float v = 0.07f * h + logo_height(8) + 60;
    EXPECT_TRUE(holds(confirm, centred(w / 2, v, 3, "Supprimer « Château » ?", kWhite)));
    // The same menu held five rectangles from the form, so two here means that drawing replaces
    // the previous ones instead of adding to them.
    ASSERT_EQ(menu.hit_rects.size(), 2u);
    EXPECT_EQ(menu.hit_rects[0].id, hit_id::ConfirmDelete);
    EXPECT_FLOAT_EQ(menu.hit_rects[0].x, w / 2 - 240);
    EXPECT_NEAR(menu.hit_rects[0].y, v + 120, 1e-3f);
}

TEST(MenuDrawing, TimeSincePlayed) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        std::chrono::seconds ago;
        const char* want;
    };
    // Each pair sits on both sides of a limit, and durations round down: 3599 s is 59 min and
    // 86399 s is 23 h. "hier" means 24 to 48 hours ago, whatever the calendar day. A time in the
    // future, as after a clock change, reads as just now.
    const Case cases[] = {
        {0s, "à l'instant"},          {59s, "à l'instant"},    {-3600s, "à l'instant"},
        {60s, "il y a 1 min"},        {3599s, "il y a 59 min"}, {3600s, "il y a 1 h"},
        {86399s, "il y a 23 h"},      {30h, "hier"},            {48h - 1s, "hier"},
        {49h, "il y a 2 jours"},      {24h * 400, "il y a 400 jours"},
    };
    // The current time is passed in rather than read inside, so a case one second from a limit
    // cannot drift over it.
    for (const Case& c : cases) EXPECT_EQ(played_ago(now - c.ago, now), c.want) << c.ago.count();

    WorldEntry w = world("Plaine");
    w.last_played = now;
    // An entry without a seed has no "graine" part; the second check below sets one.
    EXPECT_EQ(world_details(w, now), "Survie · joué à l'instant");
    w.creative = true;
    w.seed = 12;
    w.last_played = now - 30h;
    EXPECT_EQ(world_details(w, now), "Créatif · joué hier · graine 12");
}

TEST(PauseMenu, ButtonsAreCentredWithTheirEdgesIncluded) {
    struct Case {
        float x, y, s;
        std::optional<PauseButton> want;
    };
    const float w = 1280, h = 720;
    const float top = 0.42f * h;
    // Buttons are 360 by 46 at a pitch of 58, starting at 302.4, so offsets 46 to 58 fall in a
    // gap. The third button covers 116 to 162: 162 still hits and 163 misses. At scale 2 all of
    // these double, but the top stays at 42 % of the window's height.
    const Case cases[] = {
        {w / 2, top + 20, 1, PauseButton::Resume},
        {w / 2 - 180, top, 1, PauseButton::Resume},
        {w / 2 + 180, top + 46, 1, PauseButton::Resume},
        {w / 2 + 181, top + 20, 1, std::nullopt},
        {w / 2, top + 50, 1, std::nullopt},  // between two buttons
        {w / 2, top + 58, 1, PauseButton::Settings},
        {w / 2, top + 116 + 46, 1, PauseButton::QuitToTitle},
        {w / 2 + 360, top + 232 + 92, 2, PauseButton::QuitToTitle},  // double scale, bottom right corner
        {w / 2, top + 116 + 47, 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pause_button_at({c.x, c.y}, w, h, c.s), c.want) << c.x << "," << c.y;

    UiBatch batch;
    // The cursor is in the corner, over no button, so the labels are compared in their plain
    // colour.
    draw_pause_menu(batch, w, h, 1, {0, 0});
    EXPECT_TRUE(holds(batch, centred(w / 2, 0.26f * h, 5, "Pause", kWhite)));
    // The label's offset of 15 is half the button's height, 23, less 8, as for the title's
    // buttons.
    EXPECT_TRUE(holds(batch, centred(w / 2, top + 116 + 15, 2.5f, "Quitter vers l'accueil", kWhite)));
}

}  // namespace
}  // namespace quervel
