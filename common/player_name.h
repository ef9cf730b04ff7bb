// The player-name rule, shared by the server's hello and the client's name field.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quervel {

inline constexpr size_t kMaxNameChars = 16;
inline constexpr std::string_view kDefaultPlayerName = "Joueur";

// A character that player names keep: a letter or digit in the Unicode sense, "-" or "_".
bool is_name_char(char32_t c);

// Letters and digits in the Unicode sense, "-" and "_"; at most 16 kept; "Joueur" when none.
std::string clean_name(std::string_view name);

}  // namespace quervel
