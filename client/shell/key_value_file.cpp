// Cleaning the values of the client's "key=value" files.
#include "client/shell/key_value_file.h"

#include "common/util/numeric.h"
#include "common/util/utf8.h"

namespace quervel {

// Rebuilds a value character by character so that it fits on one line of a key=value file as valid
// UTF-8.
std::string clean_file_value(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for_each_utf8_char(value, [&](UChar32 c, std::string_view bytes) {
        if (c < 0) {
            out += "\xEF\xBF\xBD";
            return;
        }
        if (u_charType(c) == U_CONTROL_CHAR) return;
        out.append(bytes);
    });
    return out;
}

// Cleaning comes first, since dropping a control character can leave white space at an end for the
// trim.
std::string read_file_value(std::string_view raw) { return std::string(trim_ascii(clean_file_value(raw))); }

}  // namespace quervel
