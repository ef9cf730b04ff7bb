// Stepping through UTF-8: the same characters and boundaries as ICU's walk over the whole text,
// ill-formed bytes included, and trimming Unicode's white space.
#include "common/util/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quervel {
namespace {

using Steps = std::vector<std::pair<UChar32, size_t>>;  // code, offset after (forward) or before (backward)

Steps icu_forward(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    Steps steps;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        steps.emplace_back(c, static_cast<size_t>(i));
    }
    return steps;
}

Steps icu_backward(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    Steps steps;
    for (auto i = static_cast<int32_t>(text.size()); i > 0;) {
        UChar32 c;
        U8_PREV(s, 0, i, c);
        steps.emplace_back(c, static_cast<size_t>(i));
    }
    return steps;
}

// Where ICU's U8_BACK_1 stops, from the end back to the start.
std::vector<size_t> icu_back1(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<size_t> stops;
    for (auto i = static_cast<int32_t>(text.size()); i > 0;) {
        U8_BACK_1(s, 0, i);
        stops.push_back(static_cast<size_t>(i));
    }
    return stops;
}

TEST(Utf8, StepsLikeIcuOverTheWholeTextIllFormedBytesIncluded) {
    const std::string cases[] = {
        "",
        "a",
        "Émile € 😀",
        "\xff",
        "\x80",
        "ab\xe2\x82",              // a truncated sequence at the end
        "\xe2\x82" "a\xe2\x82\xac",  // a truncated one before a whole one
        "\xc0\xaf",                 // overlong
        "\xed\xa0\x80",             // a surrogate
        "\xf4\x90\x80\x80",         // above U+10FFFF
        "\xf0\x9f\x98",
        "\x80\x80\x80\x80\x80\xc3\xa9\x80\x80",  // trail runs longer than a sequence
        "x\xf0\x80\x80\x80\x80y",
    };
    for (const std::string& text : cases) {
        Steps forward;
        for (size_t i = 0; i < text.size();) {
            const UChar32 c = next_utf8_char(text, i);
            forward.emplace_back(c, i);
        }
        EXPECT_EQ(forward, icu_forward(text)) << text;

        Steps backward;
        for (size_t i = text.size(); i > 0;) {
            const UChar32 c = previous_utf8_char(text, 0, i);
            backward.emplace_back(c, i);
        }
        EXPECT_EQ(backward, icu_backward(text)) << text;

        Steps visited;
        size_t end = 0;
        for_each_utf8_char(text, [&](UChar32 c, std::string_view bytes) {
            EXPECT_EQ(bytes.data(), text.data() + end);
            end += bytes.size();
            visited.emplace_back(c, end);
        });
        EXPECT_EQ(visited, forward) << text;

        std::vector<size_t> dropped;
        for (std::string rest = text; !rest.empty();) {
            drop_last_utf8_char(rest);
            dropped.push_back(rest.size());
        }
        EXPECT_EQ(dropped, icu_back1(text)) << text;
    }
}

TEST(Utf8, PreviousNeverStepsBelowItsBeginning) {
    const std::string text = "\xe2\x82\xac";
    size_t end = text.size();
    EXPECT_LT(previous_utf8_char(text, 1, end), 0);
    EXPECT_GE(end, 1u);
}

TEST(Utf8, TrimsUnicodeWhiteSpaceAndStopsAtIllFormedBytes) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\u00a0\u3000x\u2003", "x"},
        {"   ", ""},
        {"", ""},
        {" \xff ", "\xff"},
        {"\xe2\x80 a", "\xe2\x80 a"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_unicode_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quervel
