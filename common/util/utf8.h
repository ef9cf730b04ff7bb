// Walking a UTF-8 text one character at a time, over ICU's stepping.
#pragma once
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quervel {

// The character that starts at byte `i` (below the size), moving `i` past it. An ill-formed
// sequence gives a negative code and moves `i` past the bytes it spans, as ICU's U8_NEXT does.
inline UChar32 next_utf8_char(std::string_view text, size_t& i) {
    // A sequence is at most four bytes, so a window of four keeps ICU's 32-bit offsets small.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + i;
    const auto window = static_cast<int32_t>(std::min<size_t>(text.size() - i, 4));
    int32_t step = 0;
    UChar32 c;
    U8_NEXT(bytes, step, window, c);
    i += static_cast<size_t>(step);
    return c;
}

// The character that ends at byte `end` (above `begin`), moving `end` back to its start but
// never below `begin`; ill-formed bytes as ICU's U8_PREV takes them.
inline UChar32 previous_utf8_char(std::string_view text, size_t begin, size_t& end) {
    const size_t base = std::max(begin, end >= 4 ? end - 4 : size_t{0});
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + base;
    auto at = static_cast<int32_t>(end - base);
    UChar32 c;
    U8_PREV(bytes, 0, at, c);
    end = base + static_cast<size_t>(at);
    return c;
}

// Drops the text's last character, ill-formed bytes as U8_PREV takes them; nothing when empty.
inline void drop_last_utf8_char(std::string& text) {
    if (text.empty()) return;
    size_t end = text.size();
    previous_utf8_char(text, 0, end);
    text.resize(end);
}

// Calls visit(code, bytes) for each character in order, `bytes` its span of the text; an
// ill-formed sequence comes as a negative code over the bytes it spans.
template <typename Visit>
void for_each_utf8_char(std::string_view text, Visit visit) {
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const UChar32 c = next_utf8_char(text, i);
        visit(c, text.substr(start, i - start));
    }
}

// Without the white space (Unicode's) at both ends; trimming stops at ill-formed bytes.
inline std::string_view trim_unicode_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        const UChar32 c = next_utf8_char(text, next);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t previous = end;
        const UChar32 c = previous_utf8_char(text, begin, previous);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return text.substr(begin, end - begin);
}

}  // namespace quervel
