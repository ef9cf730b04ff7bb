// The player-name rule: which characters a name keeps, and how many.
#include "common/player_name.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "common/util/utf8.h"

namespace quervel {

// Filters a raw player name character by character: clean_name walks the UTF-8 text, keeps what
// is_name_char accepts through ICU's character properties, and falls back to the default name when
// nothing is left.
bool is_name_char(char32_t code) {
    if (code == '-' || code == '_') return true;
    const auto c = static_cast<UChar32>(code);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string clean_name(std::string_view name) {
    std::string out;
    size_t kept = 0;
    for_each_utf8_char(name, [&](UChar32 c, std::string_view bytes) {
        // The limit counts characters, not bytes: sixteen two-byte letters give 32 bytes.
        if (kept >= kMaxNameChars || c < 0 || !is_name_char(static_cast<char32_t>(c))) return;
        out.append(bytes);
        ++kept;
    });
    if (out.empty()) return std::string(kDefaultPlayerName);
    return out;
}

}  // namespace quervel
