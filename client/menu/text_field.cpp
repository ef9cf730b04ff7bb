// Filtering typed text into the menus' fields, counted in characters rather than bytes.
#include "client/menu/text_field.h"

#include "client/platform/keys.h"
#include "common/util/utf8.h"
#include "common/player_name.h"

namespace quervel {

namespace {

// C1 controls: nothing a player means to type.
bool is_c1_or_delete(char32_t c) { return c >= 127 && c <= 159; }

}  // namespace

size_t field_limit(TextField field) {
    switch (field) {
        case TextField::PlayerName: return 16;
        case TextField::Address: return 64;
        case TextField::WorldText: return 32;
    }
    return 0;
}

bool field_accepts(TextField field, char32_t c) {
    switch (field) {
        case TextField::PlayerName: return is_name_char(c);
        case TextField::Address: return c >= 33 && !is_c1_or_delete(c);
        case TextField::WorldText: return c >= 32 && !is_c1_or_delete(c);
    }
    return false;
}

size_t char_count(std::string_view text) {
    size_t count = 0;
    for_each_utf8_char(text, [&](UChar32, std::string_view) { ++count; });
    return count;
}

void edit_text_field(std::string& value, TextField field, const FrameInput& input) {
    size_t count = char_count(value);
    const size_t limit = field_limit(field);
    for_each_utf8_char(input.text_typed, [&](UChar32 c, std::string_view bytes) {
        // Ill-formed bytes come out negative and are dropped like any refused character.
        if (c < 0 || count >= limit || !field_accepts(field, static_cast<char32_t>(c))) return;
        value += bytes;
        ++count;
    });
    if (key_pressed(input, key::Backspace)) drop_last_utf8_char(value);
}

}  // namespace quervel
