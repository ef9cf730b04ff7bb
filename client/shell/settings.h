// The client's settings record and its file "settings.txt" in the data folder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quervel {

inline constexpr std::string_view kDefaultServerAddress = "localhost:25770";

struct Settings {
    std::string name = "Joueur";
    std::string server = std::string(kDefaultServerAddress);
    std::string password;
    std::string token;  // 32 lowercase hex digits once loaded
    uint8_t quality = 2;
    uint32_t view_distance = 10;
    uint32_t sensitivity = 100;
    uint32_t volume = 80;
    uint32_t music = 50;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// The file's exact text, text values cleaned of control characters.
std::string settings_text(const Settings& settings);

// The record that the lines of a "settings.txt" give, over the defaults; the token is left
// as the text has it (possibly empty).
Settings parse_settings(std::string_view text);

// Never fails: an unreadable file gives the defaults. A missing token is made and saved.
Settings load_settings();

// Replaces "settings.txt" through a ".tmp" file with mode 0600 (it holds the password and
// the token); a failure is printed on standard error and otherwise ignored.
void save_settings(const Settings& settings);

Settings clone_settings(const Settings& settings);

// A fresh identity token: 128 bits from the system's random source as 32 hex digits.
std::string make_token();

// Points the settings at a server; the saved password belongs to the server it was saved
// for, so it is cleared when the address changes.
void set_server_address(Settings& settings, std::string_view address);

}  // namespace quervel
