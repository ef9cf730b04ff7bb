// The text of a solo world's "world.txt", apart from the file system so that a fuzzer links it alone.
#include <fmt/core.h>

#include "client/shell/key_value_file.h"
#include "client/shell/worlds.h"
#include "common/mob_kind.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

using Clock = std::chrono::system_clock;

// Seconds beyond what the clock type holds are ignored like any other bad value.
std::optional<Clock::time_point> time_from_seconds(std::string_view value) {
    const auto seconds = parse_number<uint64_t>(value);
    constexpr auto kMaxSeconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count();
    if (!seconds || *seconds > static_cast<uint64_t>(kMaxSeconds)) return std::nullopt;
    return Clock::time_point(std::chrono::seconds(static_cast<int64_t>(*seconds)));
}

uint64_t seconds_since_epoch(Clock::time_point t) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
    return s < 0 ? 0 : static_cast<uint64_t>(s);
}

}  // namespace

std::string world_txt_text(const WorldEntry& entry) {
    return fmt::format("name={}\nmode={}\nlast={}\n", clean_file_value(entry.name),
                       game_mode_text(entry.creative ? GameMode::Creative : GameMode::Survival),
                       seconds_since_epoch(entry.last_played));
}

void read_world_txt(std::string_view text, WorldEntry& entry) {
    // Keys are compared exactly, untrimmed; a later line wins.
    for_each_key_value(text, [&](std::string_view key, std::string_view raw_value) {
        if (key == "name") {
            // Cleaned as the writer cleans it, so that what is read is what a save writes back.
            const std::string name = read_file_value(raw_value);
            if (!name.empty()) entry.name = name;
        } else if (key == "mode") {
            entry.creative = trim_ascii(raw_value) == game_mode_text(GameMode::Creative);
        } else if (key == "last") {
            if (auto t = time_from_seconds(trim_ascii(raw_value))) entry.last_played = *t;
        }
    });
}

}  // namespace quervel
