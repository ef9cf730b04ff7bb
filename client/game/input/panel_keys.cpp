// The panel letters are read from typed text, so they follow the keyboard layout.
#include "client/game/input/panel_keys.h"

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/input/inventory_clicks.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

// Routes a frame's typed letters, keys and clicks to the panels. While one is open they can only
// close it or click on it; with none open they can open a panel or the chat. Both opening and
// closing clear the carry, which loses no items because a carried count still lies in its slot.
constexpr std::string_view kLettersFromGuide = "gjbcm";  // panels 4 to 8

void open_chat(GameSession& session, std::string text) { session.chat_line = std::move(text); }

}  // namespace

void open_panel(GameSession& session, uint8_t panel) {
    session.panel = panel;
    session.panel_open = true;
    session.carry = carry::None{};
    session.sounds.push_back(plain_sound(SoundKind::Click));
}

void close_panel(GameSession& session) {
    session.panel_open = false;
    session.carry = carry::None{};
    session.panel = panels::Bag;
    session.container_slots.reset();
}

// Bytes outside A-Z are compared unchanged, and no byte of a multi-byte UTF-8 character equals an
// ASCII letter.
bool text_has_letter(std::string_view text, char letter) {
    for (char c : text) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower == letter) return true;
    }
    return false;
}

char panel_letter(uint8_t panel) {
    // Panel 8 gives index 4, the "m".
    if (panel >= panels::Guide && panel <= panels::Map) return kLettersFromGuide[panel - panels::Guide];
    return 'b';
}

void panel_keys(GameSession& session, const FrameInput& input, bool input_active) {
    const std::string_view typed = input.text_typed;
    if (session.panel_open) {
        if (text_has_letter(typed, panel_letter(session.panel)) || key_pressed(input, key::Escape)) {
            // This must come before close_panel, which sets the panel back to the bag.
            if (session.panel == panels::Container) session.outgoing.send(client_msg::CloseContainer{});
            close_panel(session);
        } else if (input.left_clicked || input.right_clicked) {
            inventory_clicks(session, input);
        }
        // Returning here keeps the letter that closed a panel from opening it again in the same
        // frame, and other letters from switching panels.
        return;
    }
    // Tested only now, so an open panel can be closed while input is inactive.
    if (!input_active) return;
    struct LetterPanel {
        char letter;
        uint8_t panel;
    };
    static constexpr LetterPanel kLetters[] = {
        {'b', panels::Bag}, {'c', panels::Sheet}, {'m', panels::Map}, {'g', panels::Guide}, {'j', panels::Journal}};
    // The table's order decides, so "mb" typed in one frame opens the bag.
    for (const LetterPanel& l : kLetters) {
        if (!text_has_letter(typed, l.letter)) continue;
        if (l.panel == panels::Map) {
            // The map panel draws its picture anew from the first row.
            session.map_image.clear();
            session.map_row = 0;
        }
        open_panel(session, l.panel);
        return;
    }
    // The chat editor does not see this frame's text, so the "t" stays out of the new line, while
    // a "/" has to be put in by hand.
    if (key_pressed(input, key::T) || key_pressed(input, key::Enter))
        open_chat(session, {});
    else if (typed.find('/') != std::string_view::npos)
        open_chat(session, "/");
}

}  // namespace quervel
