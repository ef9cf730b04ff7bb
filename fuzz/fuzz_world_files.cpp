// Fuzzes the readers of the world folder's small files with every input: "crops.txt" line by
// line, then the whole input as a ".bed", a position, a ".level", a ".quest", a "level.txt"
// and a "time.txt". Whatever one accepts must write back and read again the same.
#include <bit>
#include <cstdlib>
#include <string_view>

#include "server/world/world_text.h"

namespace {

using namespace quervel;

void check(bool same) {
    if (!same) std::abort();
}

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

void xyz_round_trip(std::string_view text) {
    if (auto read = parse_xyz_line(text)) check(parse_xyz_line(xyz_line(*read)) == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for_each_line(text, xyz_round_trip);
    xyz_round_trip(text);
    if (auto read = parse_position_text(text)) {
        const auto again = parse_position_text(position_text(*read));
        check(again && bits(again->x) == bits(read->x) && bits(again->y) == bits(read->y) &&
              bits(again->z) == bits(read->z));
    }
    const LevelFile level = parse_level_text(text);
    check(parse_level_text(level_text(level.level, level.xp)) == level);
    const QuestFile quest = parse_quest_text(text);
    check(parse_quest_text(quest_text(quest.step, quest.progress)) == quest);
    if (auto seed = parse_level_seed(text)) check(parse_level_seed(level_seed_text(*seed)) == seed);
    if (auto time = parse_time_of_day(text)) {
        const auto again = parse_time_of_day(time_of_day_text(*time));
        check(again && bits(*again) == bits(*time));
    }
    return 0;
}
