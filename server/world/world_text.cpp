// Reading and writing the world folder's small text files.
#include "server/world/world_text.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "common/util/numeric.h"
#include "common/util/words.h"

namespace quervel {

namespace {

constexpr uint32_t kMaxLevel = 50;

}  // namespace

std::optional<float> parse_time_of_day(std::string_view text) { return parse_number<float>(trim_ascii(text)); }

std::string time_of_day_text(float time_of_day) { return float_text(time_of_day) + "\n"; }

std::optional<EntityPos> parse_position_text(std::string_view text) {
    float v[3]{};
    int found = 0;
    bool finite = true;
    for (std::string_view piece : ascii_words(text)) {
        // A number that is not finite reads as NaN here, which spoils the whole position.
        const auto parsed = parse_float_or(piece, std::numeric_limits<float>::quiet_NaN());
        if (!parsed) continue;
        const float value = *parsed;
        if (!std::isfinite(value)) finite = false;
        if (found < 3) v[found] = value;
        ++found;
    }
    if (found != 3 || !finite) return std::nullopt;
    const EntityPos pos{v[0], v[1], v[2]};
    if (!within_world(pos)) return std::nullopt;
    return pos;
}

std::string position_text(EntityPos pos) {
    return fmt::format("{} {} {}\n", float_text(pos.x), float_text(pos.y), float_text(pos.z));
}

std::optional<BlockPos> parse_xyz_line(std::string_view text) {
    int32_t v[3]{};
    int found = 0;
    for (std::string_view piece : ascii_words(text)) {
        const auto n = parse_number<int32_t>(piece);
        if (!n) {
            if (integer_word(piece)) return std::nullopt;  // out of range: never a shifted position
            continue;
        }
        if (found < 3) v[found] = *n;
        ++found;
    }
    if (found != 3) return std::nullopt;
    return BlockPos{v[0], v[1], v[2]};
}

std::string xyz_line(BlockPos pos) { return fmt::format("{} {} {}\n", pos.x, pos.y, pos.z); }

LevelFile parse_level_text(std::string_view text) {
    std::optional<uint32_t> numbers[2];
    int found = 0;
    for (std::string_view word : ascii_words(text)) {
        if (found == 2) break;
        if (auto n = parse_number<uint32_t>(word)) numbers[found++] = *n;
    }
    return LevelFile{static_cast<uint8_t>(std::min(numbers[0].value_or(0), kMaxLevel)), numbers[1].value_or(0)};
}

std::string level_text(uint8_t level, uint32_t xp) { return fmt::format("{} {}\n", level, xp); }

QuestFile parse_quest_text(std::string_view text) {
    QuestFile quest;
    bool first = true;
    for_each_line(text, [&](std::string_view line) {
        if (first) {
            quest.step = parse_number<uint64_t>(trim_ascii(line)).value_or(0);
            first = false;
            return;
        }
        // The carriage returns that end a line cannot come back from a save (the line feed
        // after them takes one off), so none is kept.
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        quest.progress.emplace_back(line);
    });
    // Nor can empty lines at the end, since the last text is written without a line feed.
    while (!quest.progress.empty() && quest.progress.back().empty()) quest.progress.pop_back();
    return quest;
}

std::string quest_text(uint64_t step, std::span<const std::string> progress) {
    std::string text = fmt::format("{}\n", step);
    for (size_t i = 0; i < progress.size(); ++i) {
        if (i > 0) text += '\n';
        text += progress[i];
    }
    return text;
}

}  // namespace quervel
