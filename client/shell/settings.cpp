// Reading, writing and defaults of "settings.txt", and the identity token.
#include "client/shell/settings.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

#include <fmt/core.h>

#include "client/platform/data_folder.h"
#include "client/shell/key_value_file.h"
#include "common/util/numeric.h"
#include "server/world/file_io.h"

namespace quervel {

namespace {

constexpr const char* kSettingsFile = "settings.txt";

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
        if (key == "name") s.name = value;
        else if (key == "server") s.server = value;
        else if (key == "password") s.password = value;
        else if (key == "token") s.token = value;
        else if (key == "quality") s.quality = clamped_number<uint8_t>(value, 0, 2, defaults.quality);
        else if (key == "view_distance") s.view_distance = clamped_number<uint32_t>(value, 4, 20, defaults.view_distance);
        else if (key == "sensitivity") s.sensitivity = clamped_number<uint32_t>(value, 20, 300, defaults.sensitivity);
        else if (key == "volume") s.volume = clamped_number<uint32_t>(value, 0, 100, defaults.volume);
        else if (key == "music") s.music = clamped_number<uint32_t>(value, 0, 100, defaults.music);
    });
    return s;
}

Settings load_settings() {
    Settings s;
    if (auto text = read_text_file(data_dir() / kSettingsFile)) s = parse_settings(*text);
    if (s.token.empty()) {
        s.token = make_token();
        save_settings(s);
    }
    return s;
}

void save_settings(const Settings& settings) {
    // A folder that cannot be made shows up as the write's error below.
    (void)create_data_dir();
    if (auto done = write_file_atomically(data_dir() / kSettingsFile, settings_text(settings), 0600); !done)
        fmt::print(stderr, "réglages non sauvegardés : {}\n", done.error());
}

Settings clone_settings(const Settings& settings) { return settings; }

std::string make_token() {
    std::array<uint8_t, 16> bytes{};
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < bytes.size()) {
        // Kernels without getrandom: the library's own source of the same device.
        std::random_device device;
        for (auto& b : bytes) b = static_cast<uint8_t>(device());
    }
    std::string token;
    for (uint8_t b : bytes) token += fmt::format("{:02x}", b);
    return token;
}

void set_server_address(Settings& settings, std::string_view address) {
    if (settings.server != address) settings.password.clear();
    settings.server = address;
}

}  // namespace quervel
