// Splitting a line of a text file into its words.
#pragma once
#include <string_view>
#include <vector>

#include "common/util/numeric.h"

namespace quervel {

// The words of a line, split on ASCII white space (carriage returns included).
inline std::vector<std::string_view> ascii_words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_ascii_space(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !is_ascii_space(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace quervel
