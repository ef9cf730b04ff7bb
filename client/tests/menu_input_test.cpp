// The menus' input: field filters, focus, Enter, the world list, the form, deletion and the settings click.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "client/menu/menu_draw.h"
#include "client/menu/menu_input.h"
#include "client/menu/text_field.h"
#include "client/platform/keys.h"
#include "client/tests/data_home.h"
#include "client/tests/files.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

// One frame of input with its text and pressed keys. Both may be set at once, which is how the
// tests pin down whether text or keys are handled first.
FrameInput typed(std::string text, std::vector<uint8_t> keys = {}) {
    FrameInput in;
    in.text_typed = std::move(text);
    in.keys_pressed = std::move(keys);
    return in;
}
FrameInput keys(std::vector<uint8_t> pressed) { return typed("", std::move(pressed)); }

MenuHit hit(uint8_t id, uint8_t sub = 0, int64_t payload = 0) { return MenuHit{id, sub, payload}; }

// A fixed instant for the whole run. Steps that give no time of their own all happen at this same
// moment, so tests that depend on the delay between clicks pass it explicitly.
const Instant kStart = std::chrono::steady_clock::now();

// Runs one frame of input without drawing. The hit is handed in instead of being looked up from
// the cursor, and whatever the drawing would fill in, such as visible_rows, keeps the value the
// test gave it.
MenuAction step(MenuState& menu, const FrameInput& in, std::optional<MenuHit> h = std::nullopt,
                Instant now = kStart) {
    return handle_menu_input(menu, h, in, now);
}

template <typename S>
S& screen_as(MenuState& menu) {
    // The check reports the wrong screen, then std::get throws, which ends the test. The returned
    // reference points into the menu's variant, so it must not be used once the menu has moved to
    // another screen; ask again instead.
    EXPECT_TRUE(std::holds_alternative<S>(menu.screen));
    return std::get<S>(menu.screen);
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(MenuTextField, FiltersAndLimitsCountCharacters) {
    struct Case {
        const char* name;
        TextField field;
        std::string before, typed, want;
    };
    // The limits are 16, 64 and 32 characters, each tried from one below with two or three more
    // typed. The starting letters take two bytes each: 15 "é" are already 30 bytes, so a limit
    // counted in bytes would refuse the "x" that must still go in. In the last case the lone lead
    // byte is dropped but the "z" after it is kept.
    const Case cases[] = {
        {"a name takes Unicode letters", TextField::PlayerName, "", "é_Ω-9", "é_Ω-9"},
        {"a name refuses space and dot", TextField::PlayerName, "", "a b.c", "abc"},
        {"a 17th character is dropped", TextField::PlayerName, repeat("é", 15), "xyz", repeat("é", 15) + "x"},
        {"an address refuses space and controls", TextField::Address, "", "a b\tc\x7f\u0085d", "abcd"},
        {"a 65th character is dropped", TextField::Address, repeat("ü", 63), "12", repeat("ü", 63) + "1"},
        {"a world name takes spaces", TextField::WorldText, "", "Mon monde\n!", "Mon monde!"},
        {"a 33rd character is dropped", TextField::WorldText, repeat("à", 31), "bc", repeat("à", 31) + "b"},
        {"ill-formed bytes are dropped", TextField::WorldText, "", "a\xff\xc3z", "az"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value = c.before;
        edit_text_field(value, c.field, typed(c.typed));
        EXPECT_EQ(value, c.want);
    }
}

TEST(MenuTextField, BackspaceRemovesOneCharacterPerFrame) {
    std::string value = "Zoé";
    // Three presses in one frame count as one. The "é" that goes takes two bytes; removing a
    // single byte would leave ill-formed text.
    edit_text_field(value, TextField::PlayerName, keys({key::Backspace, key::Backspace, key::Backspace}));
    EXPECT_EQ(value, "Zo");
    // Typing comes first, so a typed character and Backspace cancel out.
    edit_text_field(value, TextField::PlayerName, typed("é", {key::Backspace}));
    EXPECT_EQ(value, "Zo");
    std::string empty;
    edit_text_field(empty, TextField::PlayerName, keys({key::Backspace}));
    EXPECT_EQ(empty, "");
}

TEST(MenuTitle, FocusCyclesOnceAFrame) {
    struct Case {
        const char* name;
        uint8_t from;
        std::vector<uint8_t> pressed;
        uint8_t want;
    };
    // A frame adds at most one step down, whether from Tab, the down arrow or both, and at most
    // one up, over seven items. From 3, Tab and up give 3 + 1 - 1 = 3; from 6, down wraps to 0.
    const Case cases[] = {
        {"tab", 1, {key::Tab}, 2},
        {"tab and down move once", 1, {key::Tab, key::ArrowDown, key::Tab}, 2},
        {"tab and up cancel out", 3, {key::Tab, key::ArrowUp}, 3},
        {"down wraps", 6, {key::ArrowDown}, 0},
        {"up wraps", 0, {key::ArrowUp}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuState menu = title_menu(Settings{}, std::nullopt);
        menu.title_focus = c.from;
        step(menu, keys(c.pressed));
        EXPECT_EQ(menu.title_focus, c.want);
    }
}

TEST(MenuTitle, EnterOnEachItem) {
    testing::DataHome home;
    struct Case {
        uint8_t focus;
        size_t action;  // index in MenuAction
        size_t screen;  // index in MenuScreen
    };
    // No world yet, so "Jouer en solo" goes straight to the form.
    const Case cases[] = {
        {title_item::Name, 0, 2},   {title_item::PlaySolo, 0, 2}, {title_item::Server, 2, 0},
        {title_item::Password, 2, 0}, {title_item::Join, 2, 0},    {title_item::Settings, 0, 4},
        {title_item::Quit, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.focus));
        MenuState menu = title_menu(Settings{}, "ancien message");
        menu.title_focus = c.focus;
        EXPECT_EQ(step(menu, keys({key::NumpadEnter})).index(), c.action);
        EXPECT_EQ(menu.screen.index(), c.screen);
    }
    // This must come after the loop, which shares the same data folder: with one world on disk,
    // solo play opens the list rather than the form expected above.
    ASSERT_TRUE(create_world("Un", "", false));
    MenuState menu = title_menu(Settings{}, "ancien message");
    step(menu, keys({key::Enter}));  // a fresh title focuses "Jouer en solo"
    EXPECT_EQ(screen_as<menu_screen::WorldList>(menu).selected, 0u);
    EXPECT_EQ(menu.worlds.size(), 1u);
    // The old message is dropped once the player moves on.
    EXPECT_FALSE(menu.message);
}

TEST(MenuTitle, FieldsEditTheSettingsAndAClickLosesTheTyping) {
    MenuState menu = title_menu(Settings{}, std::nullopt);
    menu.settings.name = "Jo";
    menu.title_focus = title_item::Name;
    step(menu, typed("é x"));
    // The typed space is refused by the name's filter, which shows that the title applies the
    // field's own rules.
    EXPECT_EQ(menu.settings.name, "Joéx");

    step(menu, typed("serveur:1"), hit(hit_id::TitleItem, title_item::Server));
    EXPECT_EQ(menu.title_focus, title_item::Server);
    EXPECT_EQ(menu.settings.server, "localhost:25770");  // the click's frame types nothing
    // Typing is handled before Backspace, so the "9" goes in and comes straight out again. Had the
    // click not moved the focus to the server, this would have changed the name instead.
    step(menu, typed("9", {key::Backspace}));
    EXPECT_EQ(menu.settings.server, "localhost:25770");

    // A click on a button activates it whatever the focus; an unknown item does nothing.
    EXPECT_TRUE(std::holds_alternative<menu_action::Quit>(
        step(menu, keys({}), hit(hit_id::TitleItem, title_item::Quit))));
    // The items are numbered 0 to 6, so 7 is the first number past the end. The focus stays on
    // "Quitter", where the previous click put it.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(step(menu, keys({}), hit(hit_id::TitleItem, 7))));
    EXPECT_EQ(menu.title_focus, title_item::Quit);
}

TEST(MenuSettings, TheClickThatOpensThePanelPressesNothingInIt) {
    testing::DataHome home;
    const float w = 1280;
    // At 400 pixels high the panel's "Retour" lies under the title's "Réglages".
    for (const float h : {400.0f, 720.0f}) {
        MenuState menu = title_menu(Settings{}, std::nullopt);
        UiBatch batch;
        draw_menu(menu, batch, w, h, 1, 0);
        const HitRect& settings = menu.hit_rects[title_item::Settings];
        // The whole button is swept, edges included, in steps of 4 by 20, since the overlap with
        // the panel's controls depends on where the click lands.
        for (float y = settings.y; y <= settings.y + settings.h; y += 4) {
            for (float x = settings.x; x <= settings.x + settings.w; x += 20) {
                MenuState m = title_menu(Settings{}, std::nullopt);
                m.cursor = {x, y};
                m.clicked = true;
                // The rectangles come from the menu drawn above, because the fresh one has never
                // been drawn and has none of its own.
                step(m, keys({}), find_hit(menu.hit_rects, m.cursor));
                ASSERT_TRUE(std::holds_alternative<menu_screen::SettingsScreen>(m.screen));
                UiBatch b;
                draw_menu(m, b, w, h, 1, 0);
                // Checked again after drawing, because draw_menu receives the menu itself and the
                // panel's controls appear at this point, under the same cursor.
                ASSERT_TRUE(std::holds_alternative<menu_screen::SettingsScreen>(m.screen)) << x << "," << y;
                ASSERT_FALSE(m.settings_changed) << x << "," << y;
            }
        }
    }
    // Nothing was changed in any of the sweeps, so no settings file may have been written to the
    // temporary folder.
    EXPECT_FALSE(fs::exists(home.data() / "settings.txt"));

    const float h = 720;
    UiBatch batch;

    // The next frame's click is the panel's: "Retour" goes back to the title, Escape too.
    MenuState m = title_menu(Settings{}, std::nullopt);
    m.screen = menu_screen::SettingsScreen{};
    // Panel top max(10, 360 - 170) = 190, plus 304: the click lands at 640 by 494, on "Retour".
    m.cursor = {w / 2, std::max(10.0f, h / 2 - 170) + 284 + 20};
    m.clicked = true;
    // Input first, then drawing, as in the sweep above. The result is checked after both; for
    // Escape below, the step alone is enough.
    step(m, keys({}));
    draw_menu(m, batch, w, h, 1, 0);
    EXPECT_TRUE(std::holds_alternative<menu_screen::Title>(m.screen));
    m.screen = menu_screen::SettingsScreen{};
    step(m, keys({key::Escape}));
    EXPECT_TRUE(std::holds_alternative<menu_screen::Title>(m.screen));
}

// A menu on the world list with `count` worlds made in the temporary data folder, oldest last.
struct ListFixture {
    // Declared before the menu, so the temporary folder is in place before the menu is built and
    // goes away after it.
    testing::DataHome home;
    MenuState menu = title_menu(Settings{}, std::nullopt);

    explicit ListFixture(int count) {
        for (int i = 0; i < count; ++i) {
            auto made = create_world(fmt::format("Monde {}", i), "", i % 2 == 1);
            EXPECT_TRUE(made);
            // Worlds made in the same instant could tie, so each gets its own time: "Monde 0" at
            // 1000 hours, "Monde 1" at 999, and so on. With the latest first, index i in the list
            // is "Monde i", which the tests rely on.
            made->last_played = std::chrono::system_clock::time_point(std::chrono::hours(1000 - i));
            // Saved to disk, because open_world_list reads the worlds from there and would not see
            // a time changed just in memory.
            EXPECT_TRUE(write_world_txt(*made));
        }
        open_world_list(menu);
        EXPECT_EQ(menu.worlds.size(), static_cast<size_t>(count));
    }
    // Looks the screen up again on every call, so it stays right after the menu has left the list
    // and come back.
    menu_screen::WorldList& list() { return screen_as<menu_screen::WorldList>(menu); }
};

TEST(MenuWorldList, DoubleClickOpensWithinFourTenthsOfASecond) {
    struct Case {
        const char* name;
        int64_t first, second;
        std::chrono::milliseconds gap;
        bool opens;
    };
    // The gaps of 300 and 500 ms lie on either side of the 400 ms limit.
    const Case cases[] = {
        {"same row 0.3 s apart", 1, 1, 300ms, true},
        {"two rows 0.3 s apart", 0, 1, 300ms, false},
        {"same row 0.5 s apart", 1, 1, 500ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(3);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(
            step(f.menu, keys({}), hit(hit_id::WorldRow, 0, c.first), kStart)));
        const MenuAction second = step(f.menu, keys({}), hit(hit_id::WorldRow, 0, c.second), kStart + c.gap);
        EXPECT_EQ(std::holds_alternative<menu_action::OpenWorld>(second), c.opens);
        // The second click selects its row even when it opens nothing.
        EXPECT_EQ(f.list().selected, static_cast<size_t>(c.second));
        if (c.opens) {
            const WorldEntry& opened = std::get<menu_action::OpenWorld>(second).entry;
            EXPECT_EQ(opened.name, "Monde 1");
            // Stamped as played now, on disk too.
            EXPECT_GT(opened.last_played, std::chrono::system_clock::now() - 60s);
            // The world is read back from its folder and compared in whole seconds, so fractions
            // lost in the file do not matter.
            EXPECT_EQ(next_solo_world(fs::directory_entry(opened.folder))->last_played.time_since_epoch() / 1s,
                      opened.last_played.time_since_epoch() / 1s);
        }
    }
}

TEST(MenuWorldList, ArrowsWheelAndScroll) {
    ListFixture f(8);
    // Drawing normally sets this; no frame is drawn here, so the scroll limits need it by hand.
    f.menu.visible_rows = 3;
    auto& list = f.list();
    FrameInput wheel_down = keys({});
    wheel_down.wheel = -2.5f;  // one row whatever the amount
    step(f.menu, wheel_down);
    EXPECT_EQ(list.scroll, 1u);
    EXPECT_EQ(list.selected, 0u);  // the wheel never moves the selection
    for (int i = 0; i < 10; ++i) step(f.menu, wheel_down);
    EXPECT_EQ(list.scroll, 5u);  // 8 - 3
    // The selection went from 0 to 1 while the list showed rows 5 to 7, so the scroll jumps back
    // to 1 to make it visible.
    step(f.menu, keys({key::ArrowDown}));  // the next move brings the selection back on screen
    EXPECT_EQ(list.selected, 1u);
    EXPECT_EQ(list.scroll, 1u);
    for (int i = 0; i < 10; ++i) step(f.menu, keys({key::ArrowDown}));
    EXPECT_EQ(list.selected, 7u);
    // With row 7 selected at the bottom of three visible rows, the scroll is 7 - 3 + 1 = 5.
    EXPECT_EQ(list.scroll, 5u);
    FrameInput wheel_up = keys({});
    wheel_up.wheel = 0.1f;
    step(f.menu, wheel_up);
    EXPECT_EQ(list.scroll, 4u);
    // Down is stopped at the last row, 7, then up gives 6. In the other order the selection would
    // go to 6 and return to 7. Rows 4 to 6 are visible, so the scroll need not move.
    step(f.menu, keys({key::ArrowUp, key::ArrowDown}));  // down first, then up
    EXPECT_EQ(list.selected, 6u);
    EXPECT_EQ(list.scroll, 4u);

    // No scrolling when every world fits.
    ListFixture few(3);
    few.menu.visible_rows = 3;
    step(few.menu, wheel_down);
    EXPECT_EQ(few.list().scroll, 0u);
}

TEST(MenuWorldList, ButtonsAndKeys) {
    {
        ListFixture f(2);
        f.list().selected = 1;
        const MenuAction play = step(f.menu, keys({}), hit(hit_id::Play));
        ASSERT_TRUE(std::holds_alternative<menu_action::OpenWorld>(play));
        EXPECT_EQ(std::get<menu_action::OpenWorld>(play).entry.name, "Monde 1");
        // Opening a world leaves the menu on the list with its selection, so the next key still
        // acts on the same row. The keypad's Enter works here too.
        EXPECT_TRUE(std::holds_alternative<menu_action::OpenWorld>(step(f.menu, keys({key::NumpadEnter}))));
        step(f.menu, keys({key::Delete}));
        EXPECT_EQ(screen_as<menu_screen::DeleteConfirm>(f.menu).index, 1u);
        step(f.menu, keys({key::Escape}));  // back with the selection kept
        EXPECT_EQ(f.list().selected, 1u);
        step(f.menu, keys({}), hit(hit_id::Delete));
        EXPECT_EQ(screen_as<menu_screen::DeleteConfirm>(f.menu).index, 1u);
        step(f.menu, keys({}), hit(hit_id::Back));
        step(f.menu, keys({}), hit(hit_id::NewWorld));
        // The suggested number is the count of worlds plus one: two worlds give 3, although "Monde
        // 2" is free.
        EXPECT_EQ(screen_as<menu_screen::NewWorld>(f.menu).name, "Monde 3");
        step(f.menu, keys({key::Escape}));
        step(f.menu, keys({}), hit(hit_id::Back));
        EXPECT_TRUE(std::holds_alternative<menu_screen::Title>(f.menu.screen));
    }
    // Without a world there is nothing to open or delete, so these keys and the button must leave
    // the empty list where it is. Escape still leads back to the title.
    ListFixture empty(0);
    for (const FrameInput& in : {keys({key::Delete}), keys({key::Backspace}), keys({key::Enter})}) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(step(empty.menu, in)));
        EXPECT_TRUE(std::holds_alternative<menu_screen::WorldList>(empty.menu.screen));
    }
    step(empty.menu, keys({}), hit(hit_id::Delete));
    EXPECT_TRUE(std::holds_alternative<menu_screen::WorldList>(empty.menu.screen));
    step(empty.menu, keys({key::Escape}));
    EXPECT_TRUE(std::holds_alternative<menu_screen::Title>(empty.menu.screen));
}

TEST(MenuNewWorld, FocusEnterAndMode) {
    struct Case {
        const char* name;
        uint8_t focus;
        std::vector<uint8_t> pressed;
        std::optional<MenuHit> click;
        bool want_creative;
        size_t want_screen;  // index in MenuScreen; 2 stays on the form
        bool want_open;
    };
    // The click with the right arrow must toggle once; twice would end on survival again. Tab with
    // Enter shows that the focus moves first: from cancel it reaches the name, and Enter creates
    // instead of cancelling. After Escape, the rest of the frame's keys count for nothing.
    const Case cases[] = {
        {"enter on the mode toggles", form_focus::Mode, {key::Enter}, {}, true, 2, false},
        {"space on the mode toggles", form_focus::Mode, {key::Space}, {}, true, 2, false},
        {"a click on the mode row and a right arrow toggle once", form_focus::Name, {key::ArrowRight},
         hit(hit_id::ModeRow), true, 2, false},
        {"enter on cancel", form_focus::Cancel, {key::Enter}, {}, false, 1, false},
        {"enter in the name field creates", form_focus::Name, {key::Enter}, {}, false, 2, true},
        {"enter in the seed field creates", form_focus::Seed, {key::NumpadEnter}, {}, false, 2, true},
        {"a click on create", form_focus::Mode, {}, hit(hit_id::Create), false, 2, true},
        {"tab from cancel wraps to the name", form_focus::Cancel, {key::Tab, key::Enter}, {}, false, 2, true},
        {"escape drops the form", form_focus::Mode, {key::Escape, key::Space}, {}, false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new data folder for each case, so a world made by one cannot affect the next.
        testing::DataHome home;
        MenuState menu = title_menu(Settings{}, std::nullopt);
        open_new_world_form(menu);
        screen_as<menu_screen::NewWorld>(menu).focus = c.focus;
        const MenuAction action = step(menu, keys(c.pressed), c.click);
        EXPECT_EQ(std::holds_alternative<menu_action::OpenWorld>(action), c.want_open);
        EXPECT_EQ(menu.screen.index(), c.want_screen);
        // Cases that leave the form end on the list, where there is no mode left to check.
        // Creating a world stays on the form.
        if (auto* form = std::get_if<menu_screen::NewWorld>(&menu.screen))
            EXPECT_EQ(form->creative, c.want_creative);
    }
}

TEST(MenuNewWorld, CreatesTheWorldItsFolderAndItsSeed) {
    struct Case {
        const char* name;
        std::string typed_name, seed;
        bool creative;
        const char* folder;
        std::optional<std::string> level;  // "level.txt"
    };
    // Spaces in a name become hyphens in the folder while accents are kept. An empty name falls
    // back to "Nouveau-monde". The seed "0" is stored as 1, and a seed that is empty or just
    // spaces leaves no level.txt at all.
    const Case cases[] = {
        {"a seed text is stored as its number", "Château fort", "42", true, "Château-fort", "seed=42\n"},
        {"an empty seed writes no level.txt", "Plaine", "", false, "Plaine", std::nullopt},
        {"a seed of spaces is no seed", "Mers", "   ", false, "Mers", std::nullopt},
        {"an empty name", "", "0", false, "Nouveau-monde", "seed=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DataHome home;
        MenuState menu = title_menu(Settings{}, std::nullopt);
        open_new_world_form(menu);
        EXPECT_EQ(screen_as<menu_screen::NewWorld>(menu).name, "Mon monde");
        auto& form = screen_as<menu_screen::NewWorld>(menu);
        // The form opens with a suggested name, and typing adds to the end, so it has to be
        // cleared first.
        form.name.clear();
        form.creative = c.creative;
        step(menu, typed(c.typed_name));
        // In this one frame the focus moves from the name to the seed before the text is entered;
        // otherwise the seed would end up in the name.
        step(menu, typed(c.seed, {key::Tab}));  // typing after the move, into the seed
        const MenuAction action = step(menu, keys({}), hit(hit_id::Create));
        ASSERT_TRUE(std::holds_alternative<menu_action::OpenWorld>(action));
        const WorldEntry& entry = std::get<menu_action::OpenWorld>(action).entry;
        const fs::path folder = home.data() / "worlds" / c.folder;
        EXPECT_EQ(entry.folder, folder);
        EXPECT_EQ(entry.creative, c.creative);
        EXPECT_TRUE(fs::exists(folder / "world.txt"));
        // Compared with the expectation both ways, so a level.txt written without a seed fails as
        // well.
        EXPECT_EQ(fs::exists(folder / "level.txt"), c.level.has_value());
        if (c.level) EXPECT_EQ(testing::read_all(folder / "level.txt"), *c.level);
    }
}

TEST(MenuNewWorld, AFailedCreationLeavesTheFormAsItWas) {
    testing::DataHome home;
    // A plain file named "worlds" stands where the folder is needed, so no world folder can be
    // made under it.
    testing::write_all(home.data() / "worlds", "a file where the folder should be");
    MenuState menu = title_menu(Settings{}, std::nullopt);
    open_new_world_form(menu);
    screen_as<menu_screen::NewWorld>(menu).seed = "7";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(step(menu, keys({key::Enter}))));
    ASSERT_TRUE(menu.message);
    // Just the start is compared, since the rest is the reason for the failure and may differ
    // between systems.
    EXPECT_TRUE(menu.message->starts_with("Création impossible : ")) << *menu.message;
    const auto& form = screen_as<menu_screen::NewWorld>(menu);
    EXPECT_EQ(form.name, "Mon monde");
    EXPECT_EQ(form.seed, "7");
}

TEST(MenuDelete, ConfirmingRemovesTheFolderAndSelectsWhatTookItsPlace) {
    struct Case {
        const char* name;
        int count;
        size_t index;
        std::vector<uint8_t> pressed;
        std::optional<MenuHit> click;
        bool deleted;
        size_t want_selected;
    };
    const Case cases[] = {
        {"enter deletes the middle of five", 5, 2, {key::Enter}, {}, true, 2},
        {"the button deletes the last", 1, 0, {}, hit(hit_id::ConfirmDelete), true, 0},
        {"the bottom one of three", 3, 2, {key::Enter}, {}, true, 1},
        {"cancel keeps everything", 3, 1, {}, hit(hit_id::Back), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFixture f(c.count);
        // A copy, because the list is read again after a deletion and a reference into it would no
        // longer hold.
        const WorldEntry doomed = f.menu.worlds[c.index];
        // The name of the world below, or empty for the last one, which has none to take its
        // place.
        const std::string next = c.index + 1 < f.menu.worlds.size() ? f.menu.worlds[c.index + 1].name : "";
        f.menu.screen = menu_screen::DeleteConfirm{c.index};
        step(f.menu, keys(c.pressed), c.click);
        const auto& list = screen_as<menu_screen::WorldList>(f.menu);
        EXPECT_EQ(fs::exists(doomed.folder), !c.deleted);
        EXPECT_EQ(f.menu.worlds.size(), static_cast<size_t>(c.count) - (c.deleted ? 1 : 0));
        // The index stays and the next world moves into it: deleting 2 of five selects 2, formerly
        // 3. Deleting the bottom one of three moves the selection up to 1, and an emptied list
        // keeps 0.
        EXPECT_EQ(list.selected, c.want_selected);
        EXPECT_EQ(list.scroll, 0u);
        EXPECT_FALSE(f.menu.message);
        if (c.deleted && !next.empty()) EXPECT_EQ(f.menu.worlds[list.selected].name, next);
    }

    ListFixture f(3);
    f.menu.screen = menu_screen::DeleteConfirm{1};
    // Unlike on the other screens, the keypad's Enter does nothing here, so the confirmation stays
    // open with its world intact.
    step(f.menu, keys({key::NumpadEnter}));  // only the main Enter confirms
    EXPECT_EQ(screen_as<menu_screen::DeleteConfirm>(f.menu).index, 1u);
    EXPECT_TRUE(fs::exists(f.menu.worlds[1].folder));
}

TEST(MenuDelete, OnlyAFolderDirectlyInTheWorldsFolderAndNeverALinksTarget) {
    ListFixture f(1);
    const fs::path worlds = f.home.data() / "worlds";
    // A link in the list: the link goes, what it points at stays.
    const fs::path elsewhere = f.home.home.path / "ailleurs";
    testing::write_all(elsewhere / "world.txt", "name=Lié\n");
    fs::create_directory_symlink(elsewhere, worlds / "Lien");
    open_world_list(f.menu);
    ASSERT_EQ(f.menu.worlds.size(), 2u);
    // The order depends on the time last played, so the linked world is found by its name.
    const size_t linked = f.menu.worlds[0].name == "Lié" ? 0 : 1;
    f.menu.screen = menu_screen::DeleteConfirm{linked};
    step(f.menu, keys({key::Enter}));
    // symlink_status looks at the link itself. A plain exists would follow it and answer for the
    // target, so it could not tell a removed link from one left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(worlds / "Lien")));
    EXPECT_TRUE(fs::exists(elsewhere / "world.txt"));
    EXPECT_FALSE(f.menu.message);
    ASSERT_EQ(f.menu.worlds.size(), 1u);

    // Entries that do not name a folder right inside "worlds" are refused, whatever they hold.
    const fs::path kept = f.menu.worlds[0].folder;
    // In turn: another parent folder, the worlds folder itself, its parent, a path ending in a
    // separator and so without a last name, a relative path, and an empty one. Most of them are
    // easy to mistake for a world's folder if just the last name or just the prefix is compared.
    for (const fs::path& folder : {f.home.data() / "autres" / "Monde-0", worlds / "." , worlds / "..",
                                   worlds / "Monde-0" / "", fs::path("Monde-0"), fs::path()}) {
        SCOPED_TRACE(folder.string());
        // Cleared on each round, so the message found below must come from this refusal and not
        // the one before.
        f.menu.message.reset();
        // The list is read from disk after each attempt, which restores the real folder, so the
        // entry has to be altered again every time.
        f.menu.worlds[0].folder = folder;
        f.menu.screen = menu_screen::DeleteConfirm{0};
        step(f.menu, keys({key::Enter}));
        EXPECT_EQ(f.menu.message, "Suppression impossible : dossier inattendu");
        EXPECT_TRUE(fs::exists(kept / "world.txt"));
        EXPECT_EQ(f.menu.worlds.size(), 1u);  // read again from the disk
    }
}

TEST(MenuDelete, AnIndexOutsideTheListDeletesNothing) {
    ListFixture f(2);
    // Five is past the end of a list of two. Confirming goes back to the list without a message,
    // with the selection pulled down to the last row, 1.
    f.menu.screen = menu_screen::DeleteConfirm{5};
    step(f.menu, keys({key::Enter}));
    EXPECT_EQ(f.menu.worlds.size(), 2u);
    EXPECT_EQ(screen_as<menu_screen::WorldList>(f.menu).selected, 1u);
    EXPECT_FALSE(f.menu.message);
}

}  // namespace
}  // namespace quervel
