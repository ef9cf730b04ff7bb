// Typing in the chat, counted in characters.
#include "client/game/input/chat_line.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

bool is_control(UChar32 c) { return c < 32 || (c >= 127 && c <= 159); }

size_t count_characters(std::string_view text) {
    size_t n = 0;
    for (char ch : text) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

void append(std::string& line, UChar32 c) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, c);
    line.append(bytes, static_cast<size_t>(length));
}

void remove_last_character(std::string& line) {
    if (line.empty()) return;
    int32_t end = static_cast<int32_t>(line.size());
    U8_BACK_1(reinterpret_cast<const uint8_t*>(line.data()), 0, end);
    line.resize(static_cast<size_t>(end));
}

// Without the white space (Unicode's) at both ends.
std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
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
    std::string& line = *session.chat_line;
    const auto* typed = reinterpret_cast<const uint8_t*>(input.text_typed.data());
    const int32_t length = static_cast<int32_t>(input.text_typed.size());
    size_t characters = count_characters(line);
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(typed, i, length, c);
        // Ill-formed bytes are dropped with the control characters.
        if (c < 0 || is_control(c) || characters >= kChatLineLimit) continue;
        append(line, c);
        ++characters;
    }
    if (key_pressed(input, key::Backspace)) remove_last_character(line);

    if (key_pressed(input, key::Enter) || key_pressed(input, key::NumpadEnter)) {
        const std::string_view text = trimmed(line);
        if (!text.empty()) send_chat(session.outgoing, text);
        session.chat_line.reset();
    } else if (key_pressed(input, key::Escape)) {
        session.chat_line.reset();
    }
}

}  // namespace quervel
