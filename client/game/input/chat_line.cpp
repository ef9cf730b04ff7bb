// Typing in the chat, counted in characters.
#include "client/game/input/chat_line.h"

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/platform/keys.h"
#include "common/util/utf8.h"

namespace quervel {

namespace {

// Edits the open chat line from one frame's text and keys, sends it on Enter and keeps the
// history. Lengths count decoded characters, so a two-byte letter counts as one. Typing is applied
// before Backspace, and both before Enter or Escape, so text arriving in the same frame as Enter
// is still sent.
bool is_control(UChar32 c) { return c < 32 || (c >= 127 && c <= 159); }

// The line holds well-formed text only: what typing appends is decoded first.
size_t count_characters(std::string_view text) {
    size_t n = 0;
    for_each_utf8_char(text, [&](UChar32, std::string_view) { ++n; });
    return n;
}


}  // namespace

void push_chat_line(GameSession& session, std::string text) {
    session.chat.push_back({std::move(text), Clock::now()});
    while (session.chat.size() > kChatHistory) session.chat.pop_front();
}

void send_chat(const ChannelEnd<ClientMessage>& outgoing, std::string_view text) {
    outgoing.send(client_msg::Chat{std::string(text)});
}

void edit_chat_line(GameSession& session, const FrameInput& input) {
    // The optional is read unchecked, so the chat must be open.
    std::string& line = *session.chat_line;
    size_t characters = count_characters(line);
    // At 199 characters one more is taken and the rest of the frame's text is dropped.
    for_each_utf8_char(input.text_typed, [&](UChar32 c, std::string_view bytes) {
        // Ill-formed bytes are dropped with the control characters.
        if (c < 0 || is_control(c) || characters >= kChatLineLimit) return;
        line.append(bytes);
        ++characters;
    });
    if (key_pressed(input, key::Backspace)) drop_last_utf8_char(line);

    if (key_pressed(input, key::Enter) || key_pressed(input, key::NumpadEnter)) {
        // The view points into the line, so it is sent before the reset destroys it. A line of
        // spaces trims to nothing and just closes the chat.
        const std::string_view text = trim_unicode_space(line);
        if (!text.empty()) send_chat(session.outgoing, text);
        session.chat_line.reset();
    } else if (key_pressed(input, key::Escape)) {
        session.chat_line.reset();
    }
}

}  // namespace quervel
