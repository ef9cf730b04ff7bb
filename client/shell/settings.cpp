// Reading, writing and defaults of "settings.txt", and the identity token.
#include "client/shell/settings.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <random>

#include <fmt/core.h>

#include "client/platform/data_folder.h"
#include "common/util/file_io.h"

namespace quervel {

namespace {

constexpr const char* kSettingsFile = "settings.txt";

}  // namespace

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
