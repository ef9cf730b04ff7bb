// "level.txt": the world's seed, written by the server and by the client's new-world form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quervel {

// "seed=" and the number, the whole text trimmed.
std::optional<uint64_t> parse_level_seed(std::string_view text);
std::string level_seed_text(uint64_t seed);

}  // namespace quervel
