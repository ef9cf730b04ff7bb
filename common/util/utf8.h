// Walking a UTF-8 text one character at a time.
#pragma once
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

namespace quervel {

// Calls visit(code, bytes) for each character in order, `bytes` its span of the text; an
// ill-formed sequence comes as a negative code over the bytes it spans.
template <typename Visit>
void for_each_utf8_char(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        visit(c, text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
}

}  // namespace quervel
