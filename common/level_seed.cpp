// "level.txt": its one line read and written.
#include "common/level_seed.h"

#include <fmt/format.h>

#include "common/util/numeric.h"
#include "common/util/words.h"

namespace quervel {

namespace {

// Turns a seed into one prefixed line and back; reading trims the text first, and answers none
// both for a missing prefix and for a number that parse_number refuses.
constexpr std::string_view kSeedPrefix = "seed=";

}  // namespace

std::optional<uint64_t> parse_level_seed(std::string_view text) {
    text = trim_ascii(text);
    if (!text.starts_with(kSeedPrefix)) return std::nullopt;
    return parse_number<uint64_t>(text.substr(kSeedPrefix.size()));
}

std::string level_seed_text(uint64_t seed) { return fmt::format("{}{}\n", kSeedPrefix, seed); }

}  // namespace quervel
