/*
 * Pins how settings are read from text, written back and kept on disk. parse_settings turns
 * key=value lines into a Settings and settings_text does the reverse, while save_settings and
 * load_settings carry that text through settings.txt in the data folder. Loading can also write:
 * when no token is found it makes one and saves straight away. Tests that touch the disk create a
 * DataHome first, because data_dir follows the environment and must point at the test's own folder
 * before a load or save.
 */
#include "client/shell/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>


#include "client/platform/data_folder.h"
#include "client/shell/worlds.h"
#include "client/tests/data_home.h"
#include "client/tests/files.h"

namespace quervel {
namespace {

using testing::DataHome;

using testing::read_all;
using testing::write_all;

// A token is 32 lowercase hexadecimal digits, that is 16 bytes.
bool is_token(const std::string& t) {
    return t.size() == 32 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Settings, NumbersAreClampedAndBadOnesKeepTheDefault) {
    struct Case { const char* text; uint32_t Settings::*field; uint32_t expected; };
    // A number outside the range is clamped, but one that cannot be read, or is too big to hold,
    // gives the default. A bad line also undoes an earlier good one: 30 followed by "abc" ends at
    // the default 80, not 30. Keys are case-sensitive, so "Music" leaves music at 50.
    const Case cases[] = {
        {"volume=150", &Settings::volume, 100},
        {"volume=-5", &Settings::volume, 0},
        {"volume=30\nvolume=abc", &Settings::volume, 80},
        {"volume=+40", &Settings::volume, 40},
        {"volume=99999999999", &Settings::volume, 80},
        {"sensitivity=10", &Settings::sensitivity, 20},
        {"view_distance=3", &Settings::view_distance, 4},
        {"  music  =  70  ", &Settings::music, 70},
        {"Music=70", &Settings::music, 50},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text).*c.field, c.expected) << c.text;
    // Quality has the levels 0 to 2, clamped at both ends.
    EXPECT_EQ(parse_settings("quality=7").quality, 2);
    EXPECT_EQ(parse_settings("quality=-1").quality, 0);
}

TEST(Settings, TextLinesWindowsEndsAndUnknownKeys) {
    // Only the first equals sign splits a line, so a password may contain one. The carriage return
    // goes with the surrounding spaces, and lines with no equals sign or an unknown key are
    // skipped. Parsing alone makes no token; that is left to loading.
    const Settings s = parse_settings("name=\r\nserver = a:1 \r\nno equals sign\r\ncolour=red\r\npassword=x=y\r\n");
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.server, "a:1");
    EXPECT_EQ(s.password, "x=y");
    EXPECT_EQ(s.token, "");
    EXPECT_EQ(s.quality, 2);
}

TEST(Settings, RoundTripsThroughTheFile) {
    DataHome home;
    Settings s;
    s.name = "Élodie";
    s.server = "exemple.fr:1234";
    s.password = "secret";
    s.token = "0123456789abcdef0123456789abcdef";
    s.quality = 1;
    s.view_distance = 12;
    s.sensitivity = 150;
    s.volume = 10;
    s.music = 0;
    save_settings(s);
    const auto file = home.data() / "settings.txt";
    // The whole text is compared, so the order of the keys and the final newline are part of the
    // format.
    EXPECT_EQ(read_all(file),
              "name=Élodie\nserver=exemple.fr:1234\npassword=secret\ntoken=0123456789abcdef0123456789abcdef\n"
              "quality=1\nview_distance=12\nsensitivity=150\nvolume=10\nmusic=0\n");
    const Settings back = load_settings();
    EXPECT_EQ(settings_text(back), settings_text(s));

    // The file holds the password and the token; its folder is the user's alone.
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(home.data().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // No temporary file may stay behind after a save.
    EXPECT_FALSE(std::filesystem::exists(home.data() / "settings.txt.tmp"));
}

TEST(Settings, AMissingFileOrTokenGetsAFreshTokenSavedAtOnce) {
    DataHome home;
    const Settings first = load_settings();
    EXPECT_TRUE(is_token(first.token)) << first.token;
    EXPECT_EQ(first.name, "Joueur");
    EXPECT_EQ(first.server, "localhost:25770");
    // The second load finds the same token, which proves that the first load saved it.
    EXPECT_EQ(load_settings().token, first.token);

    // A file without a token keeps its other values, gets a new token and is rewritten in full,
    // including the keys it lacked.
    write_all(home.data() / "settings.txt", "name=Bob\nvolume=20\n");
    const Settings second = load_settings();
    EXPECT_TRUE(is_token(second.token));
    EXPECT_NE(second.token, first.token);
    EXPECT_EQ(read_all(home.data() / "settings.txt"), settings_text(second));
    EXPECT_EQ(second.name, "Bob");
    EXPECT_EQ(second.volume, 20u);
}

// A save drops control characters, so reading drops them too: what is read is what is kept.
TEST(Settings, TextValuesAreReadAsASaveWritesThem) {
    // Control characters have to go before the spaces are trimmed: otherwise the leading \x01
    // would shield the space after it and the name would start with a space.
    const Settings s = parse_settings("name=\x01 Zo\xC3\xA9\x7f\npassword=a\tb\n");
    EXPECT_EQ(s.name, "Zoé");
    EXPECT_EQ(s.password, "ab");
    EXPECT_EQ(parse_settings(settings_text(s)), s);
    WorldEntry w;
    // World names follow the same rule as the settings' text values.
    read_world_txt("name=\x01 Mon monde\x7f\n", w);
    EXPECT_EQ(w.name, "Mon monde");
}

TEST(Settings, ValuesCannotAddLinesOrBreakTheFile) {
    DataHome home;
    Settings s;
    s.token = "0123456789abcdef0123456789abcdef";
    // A line break inside a value would start a new line in the file and could replace the
    // password or the server. The breaks are dropped, so the whole text stays one name.
    s.name = "Bob\npassword=volé\rserver=evil:1\t\x7f";
    s.server = "ok:1";
    s.password = "p\xff";
    save_settings(s);
    const Settings back = load_settings();
    EXPECT_EQ(back.name, "Bobpassword=voléserver=evil:1");
    EXPECT_EQ(back.server, "ok:1");
    // The byte 0xFF is not valid UTF-8 and is saved as the replacement character U+FFFD, whose
    // bytes are EF BF BD.
    EXPECT_EQ(back.password, "p\xEF\xBF\xBD");
    EXPECT_EQ(back.token, s.token);
}

TEST(Settings, AnUnwritableFolderIsReportedAndEachLoadMakesANewToken) {
    DataHome home;
    // A plain file where the data folder should be.
    write_all(home.data(), "");
    ::testing::internal::CaptureStderr();
    // Neither load can save its token, so the second finds none and makes another. Both still
    // return usable settings.
    const Settings a = load_settings();
    const Settings b = load_settings();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(a.token, b.token);
    EXPECT_NE(err.find("réglages non sauvegardés : "), std::string::npos) << err;
    // The message on stderr must not give the token away.
    EXPECT_EQ(err.find(a.token), std::string::npos);
}

TEST(Settings, ThePasswordStaysWithItsServer) {
    Settings s;
    s.server = "a:1";
    s.password = "pw";
    // Setting the same address again keeps the password; only a different one clears it, so a
    // password is not sent to a server it was not typed for.
    set_server_address(s, "a:1");
    EXPECT_EQ(s.password, "pw");
    set_server_address(s, "b:1");
    EXPECT_EQ(s.server, "b:1");
    EXPECT_EQ(s.password, "");
}

TEST(DataFolder, FollowsTheBaseDirectories) {
    DataHome home;
    EXPECT_EQ(data_dir(), home.data());
    ::setenv("XDG_DATA_HOME", "relative/dir", 1);
    // A relative XDG_DATA_HOME is ignored and the folder under HOME is used. The check is skipped
    // where HOME is unset or empty.
    const char* user_home = ::getenv("HOME");
    if (user_home != nullptr && *user_home != '\0') {
        EXPECT_EQ(data_dir(), std::filesystem::path(user_home) / ".local/share/quervel");
    }
}

}  // namespace
}  // namespace quervel
