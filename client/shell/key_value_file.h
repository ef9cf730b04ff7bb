// The client's "key=value" text files: splitting their lines and cleaning the values written.
#pragma once
#include <string>
#include <string_view>

namespace quervel {

// Calls fn(key, value) for every line that holds a "=", lines split at "\n" with a final
// "\r" dropped; key is the text before the first "=", value the rest, both untrimmed.
template <typename Fn>
void for_each_key_value(std::string_view text, Fn fn) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos) fn(line.substr(0, eq), line.substr(eq + 1));
    }
}

// The value as a file line may hold it: control characters (CR and LF among them) are
// dropped so that a value can never add a key, and bytes that are not UTF-8 become U+FFFD
// so that the file stays readable text.
std::string clean_file_value(std::string_view value);

// A text value as read from a line: cleaned as above, then trimmed of white space, so that a
// value read is one that the writer gives back unchanged.
std::string read_file_value(std::string_view raw);

}  // namespace quervel
