/*
 * Checks how worlds are named, created, listed, stamped and sorted. Each test that touches files
 * opens a DataHome first and then works in its worlds folder, which starts without any worlds.
 * Some tests create worlds and read back level.txt, with the seed, and world.txt, with the name,
 * mode and last-played seconds; others write those files by hand, broken ones included, and look
 * at what the listing makes of them. Written files are compared as whole texts in places, so a
 * change to their format shows here.
 */
#include "client/shell/worlds.h"

#include <gtest/gtest.h>


#include "client/tests/data_home.h"
#include "client/tests/files.h"
#include "server/config.h"

namespace quervel {
namespace {

using testing::DataHome;
using Clock = std::chrono::system_clock;

using testing::read_all;
using testing::write_all;

std::vector<std::string> names(const std::vector<WorldEntry>& worlds) {
    std::vector<std::string> out;
    for (const auto& w : worlds) out.push_back(w.name);
    return out;
}

TEST(Worlds, FolderNamesFollowTheDisplayName) {
    DataHome home;
    struct Case { std::string name; std::string folder; };
    // Spaces turn into dashes, marks such as ! and ? are dropped, dashes at the ends are cut, and
    // a name with nothing left becomes monde. Fifty letters are cut to forty. The literal with
    // \xff is split in two, since abc would otherwise be read as more hex digits.
    const Case cases[] = {
        {"Mon monde", "Mon-monde"},
        {"Château", "Château"},
        {"  --A b!?", "A-b"},
        {"!?.", "monde"},
        {"", "monde"},
        {"snake_case 42 ½", "snake_case-42-½"},
        {std::string(50, 'a'), std::string(40, 'a')},
        {std::string(45, 'e') + "é", std::string(40, 'e')},
        {"\xff" "abc", "abc"},
    };
    // Nothing is created in this loop, so both names that fall back to monde get it without a
    // number.
    for (const auto& c : cases)
        EXPECT_EQ(world_folder_for(c.name), home.data() / "worlds" / c.folder) << c.name;
}

TEST(Worlds, ATakenFolderNameGetsANumber) {
    DataHome home;
    auto first = create_world("Mon monde", "", false);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->folder.filename(), "Mon-monde");
    auto second = create_world("Mon monde", "", false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->folder.filename(), "Mon-monde-2");
    // Anything at the path counts as taken, a plain file too.
    write_all(home.data() / "worlds" / "Mon-monde-3", "");
    EXPECT_EQ(world_folder_for("Mon monde").filename(), "Mon-monde-4");
}

TEST(Worlds, CreatingWritesTheSeedLineAndWorldTxt) {
    DataHome home;
    // A second of slack, in case the stored time is cut to whole seconds.
    const auto before = Clock::now() - std::chrono::seconds(1);
    auto w = create_world("  Île perdue ", "12", true);
    ASSERT_TRUE(w) << w.error();
    EXPECT_EQ(w->name, "Île perdue");
    EXPECT_EQ(w->seed, 12u);
    EXPECT_TRUE(w->creative);
    EXPECT_GE(w->last_played, before);
    EXPECT_EQ(read_all(w->folder / "level.txt"), "seed=12\n");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(w->last_played.time_since_epoch()).count();
    EXPECT_EQ(read_all(w->folder / "world.txt"), "name=Île perdue\nmode=creatif\nlast=" + std::to_string(seconds) + "\n");

    struct Case { const char* seed_text; std::optional<uint64_t> seed; };
    const Case cases[] = {
        {"0", 1u},
        {"   ", std::nullopt},
        {"+7", 7u},
        {"quervel", seed_from_text("quervel")},
    };
    // The same name four times is fine, since each folder gets its own number. A seed of 0 becomes
    // 1, and a blank one leaves both the seed and level.txt out.
    for (const auto& c : cases) {
        auto made = create_world("graine", c.seed_text, false);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->seed, c.seed) << c.seed_text;
        EXPECT_EQ(std::filesystem::exists(made->folder / "level.txt"), c.seed.has_value()) << c.seed_text;
    }

    auto unnamed = create_world(" ", "", false);
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->name, "Nouveau monde");
    EXPECT_EQ(unnamed->folder.filename(), "Nouveau-monde");
}

TEST(Worlds, CreatingFailsWithTheSystemsText) {
    DataHome home;
    // A plain file where the folder should go makes creating it fail.
    write_all(home.data() / "worlds", "not a folder");
    auto w = create_world("A", "", false);
    ASSERT_FALSE(w);
    EXPECT_FALSE(w.error().empty());
}

TEST(Worlds, ListingReadsTheFoldersNewestFirst) {
    DataHome home;
    const auto worlds = home.data() / "worlds";
    EXPECT_TRUE(list_worlds().empty());

    write_all(worlds / "solo" / "level.txt", "seed=12");
    // Neither this folder, which has no world.txt or level.txt, nor the plain file below is
    // listed.
    write_all(worlds / "bare" / "notes.txt", "");
    write_all(worlds / "plain-file", "");
    write_all(worlds / "b" / "world.txt", "name=Bravo\nmode=creatif\nlast=2000\n");
    write_all(worlds / "a" / "world.txt", "name=Alpha\nlast=2000\n");
    write_all(worlds / "ab" / "world.txt", "name=Alphabet\nlast=2000\n");
    // Each line tests a rule: a name that is empty once the \r is gone falls back to the folder's,
    // Creatif with a capital and a key with spaces do not set the mode, and last=x does not undo
    // the 3000 before it.
    write_all(worlds / "c" / "world.txt", "name=\r\nmode=Creatif\n mode =creatif\nlast=3000\nlast=x\n");
    write_all(worlds / "c" / "level.txt", " seed=abc ");
    write_all(worlds / "d" / "world.txt", "name=Delta\nlast=99999999999999999999\n");
    write_all(worlds / "d" / "level.txt", "\nseed=+5\n");
    // A readable world.txt is not enough: a folder whose name is not valid UTF-8 is left out.
    write_all(worlds / "\xff" / "world.txt", "name=Bad\n");

    const auto list = list_worlds();
    // "d" has no usable last line, so its folder time (now) stands; "solo" is stamped now too.
    ASSERT_EQ(list.size(), 6u);
    const auto rest = std::vector<WorldEntry>(list.begin() + 2, list.end());
    EXPECT_EQ(names(rest), (std::vector<std::string>{"c", "Alpha", "Alphabet", "Bravo"}));
    const std::vector<std::string> newest{names(list)[0], names(list)[1]};
    EXPECT_TRUE((newest == std::vector<std::string>{"Delta", "Monde solo"}) ||
                (newest == std::vector<std::string>{"Monde solo", "Delta"}));

    for (const auto& w : list) {
        if (w.name == "Monde solo") {
            EXPECT_EQ(w.seed, 12u);
            EXPECT_FALSE(w.creative);
        } else if (w.name == "c") {
            EXPECT_FALSE(w.seed);
            EXPECT_FALSE(w.creative);
            EXPECT_EQ(w.last_played, Clock::time_point(std::chrono::seconds(3000)));
        } else if (w.name == "Delta") {
            EXPECT_EQ(w.seed, 5u);
        } else if (w.name == "Bravo") {
            EXPECT_TRUE(w.creative);
            EXPECT_EQ(w.folder, worlds / "b");
        }
    }
}

TEST(Worlds, TimeTxtGivesTheLastPlayedTimeWithoutWorldTxt) {
    DataHome home;
    const auto folder = home.data() / "worlds" / "w";
    write_all(folder / "level.txt", "seed=1\n");
    write_all(folder / "time.txt", "0\n");
    // Thirty hours back, while level.txt has just been written, so the result shows which file's
    // time was taken.
    const auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(30);
    std::filesystem::last_write_time(folder / "time.txt", stamp);
    const auto list = list_worlds();
    ASSERT_EQ(list.size(), 1u);
    const auto expected = std::chrono::file_clock::to_sys(stamp);
    EXPECT_LT(std::chrono::abs(list[0].last_played - expected), std::chrono::seconds(1));
}

TEST(Worlds, StampingRewritesWorldTxt) {
    DataHome home;
    auto w = create_world("Mon monde", "", false);
    ASSERT_TRUE(w);
    w->last_played = Clock::time_point(std::chrono::seconds(1234));
    // The line break is dropped on writing; kept, it would add a second last line to world.txt.
    w->name = "Renommé\nlast=1";
    ASSERT_TRUE(write_world_txt(*w));
    EXPECT_EQ(read_all(w->folder / "world.txt"), "name=Renommélast=1\nmode=survie\nlast=1234\n");
    // A time before 1970 is written as 0.
    w->last_played = Clock::time_point(-std::chrono::seconds(5));
    ASSERT_TRUE(write_world_txt(*w));
    EXPECT_NE(read_all(w->folder / "world.txt").find("\nlast=0\n"), std::string::npos);
    // Writing does not create a folder that is absent; it reports failure.
    EXPECT_FALSE(write_world_txt(WorldEntry{std::nullopt, home.data() / "missing", "x", {}, false}));
}

TEST(Worlds, SortingIsStableOnFullTies) {
    const auto t = Clock::time_point(std::chrono::seconds(10));
    std::vector<WorldEntry> v{
        {std::nullopt, "1", "b", t, false},
        {std::nullopt, "2", "a", t, false},
        {std::nullopt, "3", "b", t, false},
        {std::nullopt, "4", "z", t + std::chrono::seconds(1), false},
    };
    // Newest first, then by name; the two called b keep their order, 1 before 3.
    sort_world_entries(v);
    std::vector<std::string> folders;
    for (const auto& w : v) folders.push_back(w.folder.string());
    EXPECT_EQ(folders, (std::vector<std::string>{"4", "2", "1", "3"}));
}

}  // namespace
}  // namespace quervel
