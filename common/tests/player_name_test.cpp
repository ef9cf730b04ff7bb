// The player-name rule: what a name keeps, counted in characters.
#include "common/player_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quervel {
namespace {

TEST(CleanName, KeepsLettersDigitsDashAndUnderscore) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"  Ana Bel! ", "AnaBel"},
        {"Émile-Zoé_42", "Émile-Zoé_42"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"éééééééééééééééééé", "éééééééééééééééé"},  // characters are counted, not bytes
        {"?!.,;:", "Joueur"},
        {"", "Joueur"},
        {"\t\n\x7f", "Joueur"},
        {"日本語", "日本語"},
        {"Ⅻ²٣", "Ⅻ²٣"},  // letter number, other number, Arabic-Indic digit
        {"a😀b€c", "abc"},
        {"e\u0301", "e"},  // the combining accent is neither a letter nor a digit
        {"ab\xff" "cd", "abcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_name(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quervel
