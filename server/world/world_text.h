// The text forms of the world folder's small files: each reader with the writer it must agree with.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.h"
#include "common/level_seed.h"
#include "server/world/entity_pos.h"

namespace quervel {

// Calls `f` with each line, a carriage return before the line feed removed; a final line
// feed opens no line.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        f(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// "time.txt": the trimmed text as a finite float.
std::optional<float> parse_time_of_day(std::string_view text);
std::string time_of_day_text(float time_of_day);

// A position file: exactly three finite floats among the white-space separated pieces, each
// within the world's range.
std::optional<EntityPos> parse_position_text(std::string_view text);
std::string position_text(EntityPos pos);

// A line of "crops.txt" and a ".bed" file: exactly three signed 32-bit integers among the
// white-space separated pieces.
std::optional<BlockPos> parse_xyz_line(std::string_view text);
std::string xyz_line(BlockPos pos);

// ".level": the first two unsigned numbers among the pieces, the level at most 50.
struct LevelFile {
    uint8_t level = 0;
    uint32_t xp = 0;
    friend bool operator==(const LevelFile&, const LevelFile&) = default;
};
LevelFile parse_level_text(std::string_view text);
std::string level_text(uint8_t level, uint32_t xp);

// ".quest": the step on the first line, then one progress text per line.
struct QuestFile {
    uint64_t step = 0;
    std::vector<std::string> progress;
    friend bool operator==(const QuestFile&, const QuestFile&) = default;
};
QuestFile parse_quest_text(std::string_view text);
std::string quest_text(uint64_t step, std::span<const std::string> progress);

}  // namespace quervel
