// Cleaning the values of the client's "key=value" files.
#include "client/shell/key_value_file.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "common/util/numeric.h"

namespace quervel {

std::string clean_file_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    const int32_t length = static_cast<int32_t>(value.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD";
            continue;
        }
        if (u_charType(c) == U_CONTROL_CHAR) continue;
        out.append(value.data() + start, static_cast<size_t>(i - start));
    }
    return out;
}

std::string read_file_value(std::string_view raw) { return std::string(trim_ascii(clean_file_value(raw))); }

}  // namespace quervel
