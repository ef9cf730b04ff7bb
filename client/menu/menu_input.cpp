// The menus' input rules, screen by screen: focus, fields, Enter, the list, the form and deletion.
#include "client/menu/menu_input.h"

#include <fmt/core.h>

#include <algorithm>

#include "client/menu/text_field.h"
#include "client/menu/world_deletion.h"
#include "client/platform/data_folder.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

using Instant = std::chrono::steady_clock::time_point;

bool pressed(const FrameInput& input, uint8_t code) { return key_pressed(input, code); }
bool enter_pressed(const FrameInput& input) {
    return pressed(input, key::Enter) || pressed(input, key::NumpadEnter);
}
bool next_pressed(const FrameInput& input) { return pressed(input, key::Tab) || pressed(input, key::ArrowDown); }

// Tab or down once, then up once: both in one frame leave the focus where it was.
uint8_t cycle_focus(uint8_t focus, uint8_t count, const FrameInput& input) {
    // Wraps at both ends; adding count before subtracting keeps the remainder from going negative.
    // With 7 items, down from 6 gives 0 and up from 0 gives (0 + 7 - 1) % 7 = 6.
    if (next_pressed(input)) focus = static_cast<uint8_t>((focus + 1) % count);
    if (pressed(input, key::ArrowUp)) focus = static_cast<uint8_t>((focus + count - 1) % count);
    return focus;
}

// ---- Title ----

std::optional<TextField> title_field(uint8_t item) {
    // No value marks a button, which takes no typing. The password shares the server address's
    // editing rule.
    switch (item) {
        case title_item::Name: return TextField::PlayerName;
        case title_item::Server:
        case title_item::Password: return TextField::Address;
        default: return std::nullopt;
    }
}

// Returns a reference so the edit lands in the settings themselves. Items other than the name and
// the server fall to the password, so call it only for an item title_field accepts.
std::string& title_value(Settings& settings, uint8_t item) {
    if (item == title_item::Name) return settings.name;
    if (item == title_item::Server) return settings.server;
    return settings.password;
}

MenuAction activate_title_item(MenuState& menu, uint8_t item) {
    switch (item) {
        case title_item::PlaySolo:
            menu.message.reset();
            open_world_list(menu);
            if (menu.worlds.empty()) open_new_world_form(menu);
            return std::monostate{};
        case title_item::Join: return menu_action::JoinServer{};
        case title_item::Settings:
            menu.screen = menu_screen::SettingsScreen{};
            // The click that opened the panel must not press what lies under it there.
            menu.clicked = false;
            return std::monostate{};
        case title_item::Quit: return menu_action::Quit{};
        default: return std::monostate{};  // a field is only focused
    }
}

// Order matters: keys move the focus first, a click overrides it and ends the frame, and what is
// left goes to the focused item.
MenuAction title_input(MenuState& menu, const std::optional<MenuHit>& hit, const FrameInput& input) {
    menu.title_focus = cycle_focus(menu.title_focus, title_item::Count, input);
    if (hit && hit->id == hit_id::TitleItem) {
        if (hit->sub >= title_item::Count) return std::monostate{};  // never registered
        menu.title_focus = hit->sub;
        return activate_title_item(menu, hit->sub);  // typing in this frame is lost
    }
    const uint8_t focus = menu.title_focus;
    // Runs before the Enter test, so text typed in the same frame as Enter is in the settings when
    // the action goes out.
    if (auto field = title_field(focus)) edit_text_field(title_value(menu.settings, focus), *field, input);
    if (!enter_pressed(input)) return std::monostate{};
    // Enter in a field acts as its group's button: the name starts solo play, the server or
    // password joins.
    if (focus == title_item::Name) return activate_title_item(menu, title_item::PlaySolo);
    if (focus == title_item::Server || focus == title_item::Password)
        return activate_title_item(menu, title_item::Join);
    return activate_title_item(menu, focus);
}

// ---- World list ----

void open_delete_confirm(MenuState& menu, size_t selected) {
    if (!menu.worlds.empty()) menu.screen = menu_screen::DeleteConfirm{selected};
}

MenuAction world_list_input(MenuState& menu, menu_screen::WorldList& list, const std::optional<MenuHit>& hit,
                            const FrameInput& input, Instant now) {
    if (pressed(input, key::Escape)) {
        menu.screen = menu_screen::Title{};
        return std::monostate{};
    }
    const size_t count = menu.worlds.size();
    // The row count comes from the last drawing; the minimum of 1 keeps the scroll sums below
    // valid when it is 0.
    const size_t rows = std::max<size_t>(menu.visible_rows, 1);
    bool moved = false;
    // Guards count - 1, which would wrap round to a huge index on an empty list. The selection
    // stops at the ends instead of cycling.
    if (count > 0) {
        if (pressed(input, key::ArrowDown)) {
            list.selected = std::min(list.selected + 1, count - 1);
            moved = true;
        }
        if (pressed(input, key::ArrowUp)) {
            list.selected = list.selected > 0 ? list.selected - 1 : 0;
            moved = true;
        }
    }
    // Requiring count > rows keeps count - rows, the largest scroll, above zero.
    if (input.wheel != 0.0f && count > rows) {
        // One row per frame, whatever the amount; positive is turned away from the user.
        if (input.wheel > 0.0f)
            list.scroll = list.scroll > 0 ? list.scroll - 1 : 0;
        else
            list.scroll = std::min(list.scroll + 1, count - rows);
    }
    // Only a move of the selection brings it back on screen, so the wheel can look away from it.
    if (moved) {
        // Scrolls just enough to show the selection at the nearer edge: with 5 rows and a scroll
        // of 0, moving to index 5 gives 5 - 5 + 1 = 1.
        if (list.selected < list.scroll)
            list.scroll = list.selected;
        else if (list.selected >= list.scroll + rows)
            list.scroll = list.selected - rows + 1;
    }

    if (hit) {
        switch (hit->id) {
            case hit_id::WorldRow: {
                if (hit->payload < 0 || static_cast<uint64_t>(hit->payload) >= count) break;
                const auto index = static_cast<size_t>(hit->payload);
                // Computed before last_click is overwritten below. Both clicks must fall on the
                // same index within kDoubleClick, so two quick clicks on different rows only move
                // the selection.
                const bool twice =
                    menu.last_click && menu.last_click->first == index && now - menu.last_click->second < kDoubleClick;
                menu.last_click = std::pair{index, now};
                list.selected = index;
                if (twice) return open_world(menu.worlds, index);
                break;
            }
            case hit_id::Play: return open_world(menu.worlds, list.selected);
            case hit_id::NewWorld: open_new_world_form(menu); return std::monostate{};
            case hit_id::Delete:
                if (count == 0) break;
                // The selection is passed by value, as the new screen replaces the one `list`
                // lives in; nothing may touch `list` afterwards.
                open_delete_confirm(menu, list.selected);
                return std::monostate{};
            case hit_id::Back: menu.screen = menu_screen::Title{}; return std::monostate{};
            default: break;
        }
    }
    if (enter_pressed(input)) return open_world(menu.worlds, list.selected);
    if (pressed(input, key::Delete) || pressed(input, key::Backspace)) open_delete_confirm(menu, list.selected);
    return std::monostate{};
}

// ---- New world form ----

enum class FormStep : uint8_t { None, Toggle, Cancel, Create };

MenuAction new_world_input(MenuState& menu, menu_screen::NewWorld& form, const std::optional<MenuHit>& hit,
                           const FrameInput& input) {
    if (pressed(input, key::Escape)) {
        open_world_list(menu);
        return std::monostate{};
    }
    form.focus = cycle_focus(form.focus, form_focus::Count, input);

    // A click or Enter is gathered into a single step, run at the end, so one frame can't act
    // twice.
    FormStep step = FormStep::None;
    if (hit) {
        switch (hit->id) {
            case hit_id::Back: step = FormStep::Cancel; break;
            case hit_id::NameField: form.focus = form_focus::Name; break;
            case hit_id::SeedField: form.focus = form_focus::Seed; break;
            case hit_id::ModeRow:
                form.focus = form_focus::Mode;
                step = FormStep::Toggle;
                break;
            case hit_id::Create: step = FormStep::Create; break;
            default: break;
        }
    }
    // Comes after the click has moved the focus, so text typed in the same frame goes to the field
    // just clicked.
    if (form.focus == form_focus::Name) edit_text_field(form.name, TextField::WorldText, input);
    if (form.focus == form_focus::Seed) edit_text_field(form.seed, TextField::WorldText, input);
    // Enter replaces a step set by a click. On a text field it creates the world, just as on the
    // create button.
    if (enter_pressed(input)) {
        if (form.focus == form_focus::Mode)
            step = FormStep::Toggle;
        else if (form.focus == form_focus::Cancel)
            step = FormStep::Cancel;
        else
            step = FormStep::Create;
    }
    if (form.focus == form_focus::Mode &&
        (pressed(input, key::ArrowLeft) || pressed(input, key::ArrowRight) || pressed(input, key::Space))) {
        form.creative = !form.creative;  // one toggle, whatever else was pending
        return std::monostate{};
    }

    switch (step) {
        case FormStep::None: break;
        case FormStep::Toggle: form.creative = !form.creative; break;
        case FormStep::Cancel: open_world_list(menu); break;
        case FormStep::Create: {
            // On failure the form stays open with its text, and the error shows in the footer.
            auto created = create_world(form.name, form.seed, form.creative);
            if (!created) {
                menu.message = fmt::format("Création impossible : {}", created.error());
                break;
            }
            return menu_action::OpenWorld{std::move(*created)};
        }
    }
    return std::monostate{};
}

// ---- Deletion ----

void delete_confirm_input(MenuState& menu, size_t index, const std::optional<MenuHit>& hit,
                          const FrameInput& input) {
    if (pressed(input, key::Escape) || (hit && hit->id == hit_id::Back)) {
        // Hands the index back so the same world stays selected; it is a copy, so it outlives the
        // screen replaced here.
        menu.screen = menu_screen::WorldList{index, 0};
        return;
    }
    // The keypad's Enter does not confirm: only the main Enter, or the button.
    if (!(hit && hit->id == hit_id::ConfirmDelete) && !pressed(input, key::Enter)) return;
    // An index past the list deletes nothing, but the list still reopens.
    if (index < menu.worlds.size()) {
        if (auto done = delete_world_folder(menu.worlds[index].folder, data_dir() / "worlds"); !done)
            menu.message = fmt::format("Suppression impossible : {}", done.error());
    }
    open_world_list(menu);
    const size_t count = menu.worlds.size();
    // Needs open_world_list to have made the list the current screen, as std::get throws
    // otherwise. Deleting index 2 of 3 worlds leaves 2 and selects 1; deleting index 0 keeps 0,
    // now the world that followed.
    std::get<menu_screen::WorldList>(menu.screen).selected = count == 0 ? 0 : std::min(index, count - 1);
}

}  // namespace

// Hands the frame to the current screen's handler and returns what the caller must carry out, or
// monostate for nothing. Handlers may replace menu.screen, ending the object `screen` refers to,
// so they return without using it again.
MenuAction handle_menu_input(MenuState& menu, const std::optional<MenuHit>& hit, const FrameInput& input,
                             Instant now) {
    return std::visit(
        [&](auto& screen) -> MenuAction {
            using S = std::decay_t<decltype(screen)>;
            if constexpr (std::is_same_v<S, menu_screen::Title>) {
                return title_input(menu, hit, input);
            } else if constexpr (std::is_same_v<S, menu_screen::WorldList>) {
                return world_list_input(menu, screen, hit, input, now);
            } else if constexpr (std::is_same_v<S, menu_screen::NewWorld>) {
                return new_world_input(menu, screen, hit, input);
            } else if constexpr (std::is_same_v<S, menu_screen::DeleteConfirm>) {
                delete_confirm_input(menu, screen.index, hit, input);
                return std::monostate{};
            } else {
                // The panel's own buttons act while it is drawn.
                if (pressed(input, key::Escape)) menu.screen = menu_screen::Title{};
                return std::monostate{};
            }
        },
        menu.screen);
}

}  // namespace quervel
