// Listing, naming and creating solo worlds.
#include "client/shell/worlds.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include <fmt/core.h>

#include "client/platform/data_folder.h"
#include "client/shell/key_value_file.h"
#include "common/level_seed.h"
#include "common/mob_kind.h"
#include "common/protocol/wire.h"
#include "common/util/numeric.h"
#include "common/util/utf8.h"
#include "server/config.h"
#include "common/player_name.h"
#include "common/util/file_io.h"

namespace quervel {

namespace {

using Clock = std::chrono::system_clock;

// Counted in characters, not bytes, so a name in accented letters may take more than 40 bytes.
constexpr size_t kFolderNameChars = 40;

std::filesystem::path worlds_dir() { return data_dir() / "worlds"; }

// Letters, digits and "_": what a player name keeps, less the "-" that joins words here.
bool keeps_in_folder_name(UChar32 c) { return c != '-' && is_name_char(static_cast<char32_t>(c)); }

// Strips the dashes that replaced characters leave at both ends: "Mon monde !" becomes
// "Mon-monde--" and then "Mon-monde". A name such as "!!!" leaves nothing but dashes and falls
// back to "monde", so the stem is never empty.
std::string folder_stem(std::string_view name) {
    const std::string replaced = folder_name_characters(name);
    const size_t first = replaced.find_first_not_of('-');
    if (first == std::string::npos) return "monde";
    const size_t last = replaced.find_last_not_of('-');
    std::string trimmed = replaced.substr(first, last - first + 1);
    // The first 40 characters; trimmed holds valid UTF-8 only.
    size_t end = 0;
    // next_utf8_char moves `end` past one whole character, so the cut cannot fall inside a
    // multi-byte one.
    for (size_t count = 0; end < trimmed.size() && count < kFolderNameChars; ++count) next_utf8_char(trimmed, end);
    return trimmed.substr(0, end);
}

// A file counts as much as a folder, so world_folder_for also steps past a plain file that has the
// wanted name.
bool something_at(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<Clock::time_point> modification_time(const std::filesystem::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                         std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

std::string error_text(std::error_code ec) { return ec.message(); }

}  // namespace

std::string folder_name_characters(std::string_view name) {
    // Undecodable bytes count as one "-".
    std::string replaced;
    for_each_utf8_char(name, [&](UChar32 c, std::string_view bytes) {
        if (c >= 0 && keeps_in_folder_name(c)) replaced.append(bytes);
        else replaced += '-';
    });
    return replaced;
}

// Tries the bare stem first, then numbers from 2: with "monde" and "monde-2" present it gives
// "monde-3". Nothing is created here; create_world makes the folder afterwards.
std::filesystem::path world_folder_for(std::string_view name) {
    const std::string stem = folder_stem(name);
    std::filesystem::path candidate = worlds_dir() / stem;
    for (uint64_t n = 2; something_at(candidate); ++n) candidate = worlds_dir() / fmt::format("{}-{}", stem, n);
    return candidate;
}

std::expected<void, std::string> write_world_txt(const WorldEntry& entry) {
    return write_file_atomically(entry.folder / "world.txt", world_txt_text(entry));
}

std::optional<WorldEntry> next_solo_world(const std::filesystem::directory_entry& dir_entry) {
    std::error_code ec;
    if (!dir_entry.is_directory(ec) || ec) return std::nullopt;
    const std::filesystem::path& folder = dir_entry.path();
    const bool has_level = something_at(folder / "level.txt");
    const bool has_world = something_at(folder / "world.txt");
    // Either file is enough, so a folder holding only "level.txt" is listed too, under the default
    // values set below.
    if (!has_level && !has_world) return std::nullopt;
    const std::string folder_name = folder.filename().string();
    // The folder name may become the display name, so a folder whose name is not valid UTF-8 is
    // left out.
    if (!is_valid_utf8(std::span(reinterpret_cast<const uint8_t*>(folder_name.data()), folder_name.size())))
        return std::nullopt;

    WorldEntry w;
    w.folder = folder;
    // The defaults must be set before "world.txt" is read, since read_world_txt overwrites only
    // what its accepted lines give.
    w.name = folder_name == "solo" ? "Monde solo" : folder_name;
    // Falls back from the time of "time.txt" to the folder's own, then to the clock's epoch, which
    // sorts behind any later date. A valid "last" line in "world.txt" replaces the result.
    w.last_played = modification_time(folder / "time.txt").or_else([&] { return modification_time(folder); })
                        .value_or(Clock::time_point());
    if (auto text = read_text_file(folder / "world.txt")) read_world_txt(*text, w);
    if (auto text = read_text_file(folder / "level.txt")) w.seed = parse_level_seed(*text);
    return w;
}

void sort_world_entries(std::vector<WorldEntry>& entries) {
    std::ranges::stable_sort(entries, [](const WorldEntry& a, const WorldEntry& b) {
        if (a.last_played != b.last_played) return a.last_played > b.last_played;
        return a.name < b.name;
    });
}

std::vector<WorldEntry> list_worlds() {
    std::vector<WorldEntry> worlds;
    std::error_code ec;
    // A "worlds" folder that does not exist yet reports an error here and simply gives an empty
    // list.
    std::filesystem::directory_iterator it(worlds_dir(), ec);
    if (ec) return worlds;
    // The error-code form of increment does not throw; if reading stops halfway, the worlds found
    // so far are still sorted and returned.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        if (auto w = next_solo_world(*it)) worlds.push_back(std::move(*w));
    }
    sort_world_entries(worlds);
    return worlds;
}

// Works in the order folder, "level.txt", "world.txt" and returns the first error; whatever was
// made before it stays on disk.
std::expected<WorldEntry, std::string> create_world(std::string_view name, std::string_view seed_text, bool creative) {
    WorldEntry w;
    const std::string_view trimmed_name = trim_ascii(name);
    // The display name keeps its spaces and punctuation; only the folder name goes through the
    // character rule.
    w.name = trimmed_name.empty() ? std::string("Nouveau monde") : std::string(trimmed_name);
    w.folder = world_folder_for(w.name);
    w.creative = creative;

    if (auto made = create_data_dir(); !made) return std::unexpected(made.error());
    std::error_code ec;
    std::filesystem::create_directories(w.folder, ec);
    if (ec) return std::unexpected(error_text(ec));

    // A blank seed text writes no "level.txt" and leaves w.seed empty.
    if (const std::string_view seed = trim_ascii(seed_text); !seed.empty()) {
        // The server reads 0 as "no seed given".
        const uint64_t number = std::max<uint64_t>(seed_from_text(seed), 1);
        if (auto done = write_file_atomically(w.folder / "level.txt", level_seed_text(number)); !done)
            return std::unexpected(done.error());
        w.seed = number;
    }
    // Set before the write because "world.txt" stores it. The file keeps whole seconds, so the
    // entry read back later can be a fraction of a second older than the one returned here.
    w.last_played = Clock::now();
    if (auto done = write_world_txt(w); !done) return std::unexpected(done.error());
    return w;
}

}  // namespace quervel
