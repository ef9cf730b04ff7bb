// The text of "settings.txt", apart from the data folder so that a fuzzer links it alone.
#include <algorithm>

#include <fmt/core.h>

#include "client/shell/key_value_file.h"
#include "client/shell/settings.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

// A bad number gives the key's default, not the previous line's value.
template <typename T>
T clamped_number(std::string_view value, int32_t low, int32_t high, T fallback) {
    const auto n = parse_number<int32_t>(value);
    if (!n) return fallback;
    return static_cast<T>(std::clamp(*n, low, high));
}

}  // namespace

std::string settings_text(const Settings& s) {
    return fmt::format("name={}\nserver={}\npassword={}\ntoken={}\nquality={}\nview_distance={}\nsensitivity={}\n"
                       "volume={}\nmusic={}\n",
                       clean_file_value(s.name), clean_file_value(s.server), clean_file_value(s.password),
                       clean_file_value(s.token), s.quality, s.view_distance, s.sensitivity, s.volume, s.music);
}

Settings parse_settings(std::string_view text) {
    const Settings defaults;
    Settings s;
    for_each_key_value(text, [&](std::string_view raw_key, std::string_view raw_value) {
        const std::string_view key = trim_ascii(raw_key);
        const std::string_view value = trim_ascii(raw_value);
        // Text values are cleaned as the writer cleans them: what is read is what a save keeps.
        if (key == "name") s.name = read_file_value(raw_value);
        else if (key == "server") s.server = read_file_value(raw_value);
        else if (key == "password") s.password = read_file_value(raw_value);
        else if (key == "token") s.token = read_file_value(raw_value);
        else if (key == "quality") s.quality = clamped_number<uint8_t>(value, 0, 2, defaults.quality);
        else if (key == "view_distance") s.view_distance = clamped_number<uint32_t>(value, 4, 20, defaults.view_distance);
        else if (key == "sensitivity") s.sensitivity = clamped_number<uint32_t>(value, 20, 300, defaults.sensitivity);
        else if (key == "volume") s.volume = clamped_number<uint32_t>(value, 0, 100, defaults.volume);
        else if (key == "music") s.music = clamped_number<uint32_t>(value, 0, 100, defaults.music);
    });
    return s;
}

}  // namespace quervel
