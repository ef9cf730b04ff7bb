// The world folder: opening, the seed rule, saving, failed writes and a restart over the same folder.
#include "server/game/world_folder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "common/inventory.h"
#include "common/worldgen/generate.h"
#include "server/game/block_changes.h"
#include "server/game/session.h"
#include "server/game/tick.h"
#include "server/tests/state_fixture.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

void put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // The unnamed stream dies at the end of this statement, which flushes and closes the file
    // before the caller opens the world. Binary mode keeps "\r\n" and stray bytes as written.
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file gives a text that no test expects, so the comparison fails with a readable
// message instead of an exception.
std::string text_of(const fs::path& path) { return read_text_file(path).value_or("<missing>"); }

// Overlapping matches count, since the search resumes one character after each hit: "aa" is found
// twice in "aaa".
size_t count_of(const std::string& haystack, std::string_view needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// A test may point `dir` elsewhere before it calls config or open, which read it at that moment.
// The default folder does not exist until something creates it.
struct WorldFolder : ::testing::Test {
    testing::TempDir tmp;
    fs::path dir = tmp.path / "monde";

    ServerConfig config(uint64_t seed = 0) {
        ServerConfig c = server_config_default();
        c.world = dir;
        c.seed = seed;
        return c;
    }
    // Opens the world and drops its start line. Standard output can have only one capture at a
    // time, so call this outside a CaptureStdout; a running CaptureStderr does not get in the way.
    ServerState open(uint64_t seed = 0) {
        CaptureStdout();
        auto state = open_world(config(seed));
        GetCapturedStdout();
        EXPECT_TRUE(state.has_value()) << (state ? "" : state.error());
        return std::move(*state);
    }
};

TEST_F(WorldFolder, NewFolderGetsItsSubfoldersSeedAndStartLine) {
    // Two levels that do not exist yet: opening has to create the parents as well.
    dir = tmp.path / "a" / "b";
    CaptureStdout();
    auto state = open_world(config(42));
    const std::string out = GetCapturedStdout();
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(fs::is_directory(dir / "chunks"));
    EXPECT_TRUE(fs::is_directory(dir / "players"));
    EXPECT_EQ(text_of(dir / "level.txt"), "seed=42\n");
    EXPECT_EQ(out, "[serveur] monde « " + dir.string() + " », graine 42, mode Survival, distance 8\n");
    EXPECT_EQ(state->world.generator.seed, 42u);
    EXPECT_FLOAT_EQ(state->time_of_day, 0.3f);
    EXPECT_TRUE(state->containers.empty());
    EXPECT_TRUE(state->crops.empty());

    // Without a configured seed the clock chooses one, and it is stored.
    dir = tmp.path / "c";
    const ServerState clocked = open();
    EXPECT_NE(clocked.world.generator.seed, 0u);
    EXPECT_EQ(text_of(dir / "level.txt"), fmt::format("seed={}\n", clocked.world.generator.seed));
}

// A readable seed beats the configured 9 and its file is left byte for byte. An unreadable one is
// replaced by 9 in a folder without a world, but over an existing world the opening is refused and
// the file kept, as another seed would generate terrain that does not match the saved sections. A
// file that is absent altogether takes the configured seed in either case. The overflow case is
// 2^64, one above the largest uint64_t.
TEST_F(WorldFolder, StoredSeedRule) {
    struct Case {
        const char* name;
        std::optional<std::string> level;  // none: no file
        bool has_world;
        bool opens;
        uint64_t seed;
        std::string level_after;
    };
    const Case cases[] = {
        {"valid, padded", "  seed=+42 \n", true, true, 42, "  seed=+42 \n"},
        {"trailing word", "seed=42 extra", false, true, 9, "seed=9\n"},
        {"prefix case", "SEED=42", false, true, 9, "seed=9\n"},
        {"overflow", "seed=18446744073709551616", false, true, 9, "seed=9\n"},
        {"zero is a seed", "seed=0", true, true, 0, "seed=0"},
        {"missing file", std::nullopt, true, true, 9, "seed=9\n"},
        {"empty, fresh folder", "", false, true, 9, "seed=9\n"},
        {"truncated over a world", "see", true, false, 0, "see"},
        {"empty over a world", "", true, false, 0, ""},
        {"not UTF-8 over a world", "seed=\xff", true, false, 0, "seed=\xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, since an earlier case leaves its level file and perhaps a
        // player behind.
        testing::TempDir folder;
        dir = folder.path;
        if (c.level) put(dir / "level.txt", *c.level);
        // One player file is enough for the folder to count as holding a world.
        if (c.has_world) put(dir / "players" / "ana.txt", "1 2 3\n");
        CaptureStdout();
        CaptureStderr();
        auto state = open_world(config(9));
        GetCapturedStdout();
        const std::string err = GetCapturedStderr();
        ASSERT_EQ(state.has_value(), c.opens);
        if (c.opens) {
            EXPECT_EQ(state->world.generator.seed, c.seed);
        } else {
            EXPECT_NE(state.error().find("level.txt"), std::string::npos);
        }
        // Compared as raw bytes, because one case expects a 0xff that is not valid UTF-8.
        std::ifstream in(dir / "level.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.level_after);
    }
}

// The number may have blanks and a carriage return around it. "inf" and "nan" parse as floats but
// are not finite, and 1e39 is beyond the largest float (about 3.4e38), so they give the default
// 0.3 like plain rubbish.
TEST_F(WorldFolder, TimeOfDayFallsBackOnBadOrNonFiniteText) {
    const std::pair<const char*, float> cases[] = {
        {"0.75\n", 0.75f}, {" 0.5\r\n", 0.5f}, {"abc", 0.3f}, {"inf", 0.3f}, {"nan\n", 0.3f}, {"1e39", 0.3f}, {"", 0.3f},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        put(dir / "time.txt", text);
        EXPECT_FLOAT_EQ(open(5).time_of_day, expected);
    }
}

// A line that does not parse is skipped and costs nothing else. On a container line the eighth
// number is the slot, followed by the block and the count: "4 2 7" puts 7 of block 2, dirt, in
// slot 4. Two lines for the same position do not merge; the last one stands.
TEST_F(WorldFolder, ContainersAndCropsLoadLineByLine) {
    put(dir / "containers.txt",
        "1 2 3 0 0 0 0 0 1 5 0\r\n"
        "not a container\r\n"
        "10 64 -3 1 0 0 0 1 40 5 0\r\n"
        "1 2 3 0 0 0 0 4 2 7 0\r\n");
    put(dir / "crops.txt", "1 70 1\n1 2\n-5 +6 7\r\nx\n");
    const ServerState s = open(5);
    ASSERT_EQ(s.containers.size(), 2u);
    const Container& chest = s.containers.at({1, 2, 3});
    EXPECT_FALSE(chest.slots[0].has_value());  // the later line replaced the earlier one
    EXPECT_EQ(chest.slots[4], (ItemStack{Block::Dirt, 7, 0, 0}));
    EXPECT_EQ(s.containers.at({10, 64, -3}).slots[1], (ItemStack{Block::Coal, 5, 0, 0}));
    EXPECT_EQ(s.crops, (std::unordered_set<BlockPos, BlockPosHash>{{1, 70, 1}, {-5, 6, 7}}));
}

// Saves one state and opens a second one over the same folder, then checks what comes back and
// what does not. Connected players and the weather are not part of the saved world: the new state
// has no player and the starting weather.
TEST_F(WorldFolder, RestartBringsBackWhatWasSaved) {
    ServerState s = open(1234);
    auto inbox = testing::add_player(s, 1, "Émile");
    Player& p = s.players.at(1);
    p.pos = {10.5f, 64.0f, -3.25f};
    p.level = 13;
    p.xp = 77;
    p.quest = 4;
    // The space in the second entry shows that progress is stored as one entry per line, not split
    // into words.
    p.quest_progress = {"loup", "deux mots"};
    add_items(p.inventory, Block::Apple, 3);
    s.time_of_day = 0.625f;
    Container chest = container_new(ContainerKind::Chest);
    chest.slots[3] = ItemStack{Block::IronIngot, 12, 0, 0};
    Container furnace = container_new(ContainerKind::Furnace);
    furnace.burn_left = 7.5f;
    furnace.burn_total = 15.0f;
    furnace.cook_progress = 0.1f;
    s.containers[{1, 2, 3}] = chest;
    s.containers[{-4, 70, 9}] = furnace;
    world_set_block(s, {3, 90, 3}, Block::Wheat0);
    world_set_block(s, {-40, 20, 100}, Block::Brick);
    world_set_block(s, {0, 200, 0}, Block::Wheat1);  // above the layers: a crop entry only
    // Copied before the save, so the comparison below is with what the tests put in and not with
    // anything the save might have altered.
    const auto crops = s.crops;
    const auto inventory = p.inventory;

    CaptureStdout();
    save_world(s);
    // Three blocks were set but two sections are written: the one at height 200 has no section to
    // mark dirty.
    EXPECT_EQ(GetCapturedStdout(), "[serveur] 2 chunk(s) sauvegardé(s)\n");
    EXPECT_TRUE(s.world.dirty.empty());

    ServerState again = open(99);  // the stored seed wins over the configuration
    EXPECT_EQ(again.world.generator.seed, 1234u);
    EXPECT_FLOAT_EQ(again.time_of_day, 0.625f);
    EXPECT_EQ(again.containers.size(), 2u);
    EXPECT_EQ(again.containers.at({1, 2, 3}), chest);
    EXPECT_EQ(again.containers.at({-4, 70, 9}), furnace);
    EXPECT_EQ(again.crops, crops);
    EXPECT_EQ(get_or_load_chunk(again.world, {-40, 20, 100}), Block::Brick);
    EXPECT_EQ(get_or_load_chunk(again.world, {3, 90, 3}), Block::Wheat0);
    EXPECT_TRUE(again.players.empty());
    EXPECT_EQ(again.weather, 0);
    EXPECT_FLOAT_EQ(again.weather_timer, 240.0f);

    // The player was saved as "Émile"; other spellings of the case must lead to the same files,
    // accented letter included.
    EXPECT_EQ(parse_position_text(text_of(player_pos_path(dir, "ÉMILE"))), p.pos);
    EXPECT_EQ(inventory_from_text(text_of(player_file_path(dir, "émile", ".inv"))), inventory);
    EXPECT_EQ(text_of(player_file_path(dir, "Émile", ".quest")), "4\nloup\ndeux mots");
    EXPECT_EQ(text_of(player_file_path(dir, "Émile", ".level")), "13 77\n");
    EXPECT_EQ(text_of(dir / "time.txt"), "0.625\n");
    // Files are written under a .tmp name and then renamed, so a leftover means that a write did
    // not finish.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A section file that cannot be decoded is replaced in memory by the generated section, but
// loading alone does not mark it dirty. The damaged bytes thus stay on disk until a block changes,
// and then the whole section is written over them.
TEST_F(WorldFolder, CorruptSectionFileStaysUntilTheSectionChanges) {
    ServerState s = open(3);
    const ChunkPos cp{2, 1, 2};
    const fs::path file = chunk_file_path(dir, cp);
    put(file, "not a blob");
    // Cell (1, 1, 1) of section (2, 1, 2) in world coordinates: (33, 17, 33).
    const BlockPos block{cp.x * 16 + 1, cp.y * 16 + 1, cp.z * 16 + 1};
    EXPECT_EQ(get_or_load_chunk(s.world, block),
              generate_chunk(s.world.generator, cp).chunk.at(1, 1, 1));
    CaptureStdout();
    save_world(s);
    EXPECT_EQ(GetCapturedStdout(), "");  // no dirty section: no summary
    EXPECT_EQ(text_of(file), "not a blob");

    world_set_block(s, block, Block::Glass);
    CaptureStdout();
    save_world(s);
    EXPECT_EQ(GetCapturedStdout(), "[serveur] 1 chunk(s) sauvegardé(s)\n");
    const auto saved = decode_chunk(*read_file_bytes(file));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->chunk, s.world.chunks.at(cp)->chunk);
}

// Sections that could not be written must stay dirty and in memory, or the players' changes would
// be lost. The next save tries them again.
TEST_F(WorldFolder, FailedSectionWritesReportOnceKeepTheSectionsAndRetry) {
    ServerState s = open(3);
    // One block in each of three neighbouring sections: x 0, 16 and 32, all at height 100, which
    // is section layer 6 (96 to 111).
    for (int32_t x = 0; x < 3; ++x) world_set_block(s, {x * 16, 100, 0}, Block::Stone);
    fs::remove_all(dir / "chunks");
    // A plain file in the folder's place makes each section write fail, even for a user whom
    // permissions would not stop.
    put(dir / "chunks", "a file where the folder should be");

    CaptureStdout();
    CaptureStderr();
    save_world(s);
    const std::string out = GetCapturedStdout(), err = GetCapturedStderr();
    EXPECT_EQ(out, "");
    // The detail is printed for the first failure alone, and the line with the total covers the
    // rest, so a full disk does not flood the log.
    EXPECT_EQ(count_of(err, "[serveur] ERREUR : écriture du chunk "), 1u);
    EXPECT_NE(err.find("[serveur] ERREUR : 3 chunk(s) NON sauvegardé(s), vérifiez les droits et l'espace disque de " +
                       dir.string() + "\n"),
              std::string::npos);
    EXPECT_EQ(s.world.dirty.size(), 3u);
    // With no section to stay near, clean sections would all be unloaded; these three remain
    // because they are dirty.
    unload_far_sections(s.world, {}, 8);
    EXPECT_EQ(s.world.chunks.size(), 3u);

    // Only the obstacle is removed. The retry has to create the chunks folder again by itself.
    fs::remove(dir / "chunks");
    CaptureStdout();
    CaptureStderr();
    save_world(s);
    EXPECT_EQ(GetCapturedStdout(), "[serveur] 3 chunk(s) sauvegardé(s)\n");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(s.world.dirty.empty());
    for (int32_t x = 0; x < 3; ++x) EXPECT_TRUE(fs::exists(chunk_file_path(dir, {x, 6, 0})));
}

TEST_F(WorldFolder, OtherFailedWritesAreReportedAndTheSaveGoesOn) {
    ServerState s = open(3);
    testing::add_player(s, 1, "Ana");
    // Unlike the chunks folder, this one is not created again by a save, so the four files of Ana
    // (position, inventory, level and quest) each fail with their own line.
    fs::remove_all(dir / "players");
    fs::create_directories(dir / "containers.txt");  // a folder: the rename over it fails
    CaptureStderr();
    save_world(s);
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(count_of(err, "[serveur] ERREUR : écriture de " + (dir / "players").string()), 4u);
    EXPECT_NE(err.find("[serveur] ERREUR : écriture de " + player_pos_path(dir, "Ana").string() +
                       " impossible : No such file or directory\n"),
              std::string::npos);
    EXPECT_NE(err.find("[serveur] ERREUR : coffres et fours non sauvegardés : "), std::string::npos);
    // The crops are written although the containers failed: one failed file does not end the save.
    EXPECT_EQ(text_of(dir / "crops.txt"), "");
    // The temporary file was written before the rename failed, and has to be cleaned up.
    EXPECT_FALSE(fs::exists(dir / "containers.txt.tmp"));

    fs::remove(dir / "containers.txt");
    // The players folder is still missing, so this save reports errors again; they are captured
    // only to keep them out of the test output.
    CaptureStderr();
    save_world(s);
    GetCapturedStderr();
    EXPECT_EQ(text_of(dir / "containers.txt"), "");  // an empty save still replaces the file
}

// Ana's join and leave through the server's own path, over a state opened from the folder.
void join_ana(ServerState& s) {
    JoinEvent join;
    join.reply = make_channel<ServerMessage>();
    join.name = "Ana";
    join.token = "jeton-ana";
    join.client_id = 1;
    handle_session_event(s, std::move(join));
}

// Takes the player out of the state. Its files have to be written by then, since a later
// save_world no longer finds the player there.
void leave_ana(ServerState& s) {
    LeaveEvent leave;
    leave.client_id = 1;
    handle_session_event(s, std::move(leave));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for_each_line(text, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// One file of the folder with a damaged line: a flipped bit, or a line typed by hand in Latin-1.
struct DamagedFile {
    fs::path file;
    std::string text;
    // Counted from 1, as in the error line.
    size_t bad_line;
    std::vector<std::string> kept;  // the good lines, found again after the save
};

std::vector<DamagedFile> damaged_files(const fs::path& dir) {
    const fs::path ana = dir / "players" / "ana";
    // Appends to the file name itself; the / operator would make the extension a new path
    // component. The path is taken by value, so `ana` is unchanged.
    auto with = [](fs::path p, std::string_view ext) { return p += ext; };
    // In the first file 0xb4 is the digit 4 (0x34) with its top bit set, so y was 64. The crops
    // text is split into two literals because the 5 after \xad would otherwise be read as part of
    // the hex escape.
    return {
        {dir / "containers.txt", "1 2 3 0 0 0 0 0 1 5 0\n10 6\xb4 -3 1 0 0 0 1 40 5 0\n-4 70 9 0 0 0 0 3 4 2 0\n", 2,
         {"1 2 3 0 0 0 0 0 1 5 0", "-4 70 9 0 0 0 0 3 4 2 0"}},
        {dir / "crops.txt", "1 70 1\n\xad" "5 6 7\n8 60 -2\n", 2, {"1 70 1", "8 60 -2"}},
        {with(ana, ".inv"), "# coffre de l'\xe9t\xe9\n0 3 5 0\n9 39 30 0\n", 1, {"0 3 5 0", "9 39 30 0"}},
        {with(ana, ".txt"), "1.5 64 -3\n# pr\xe8s du puits\n", 2, {"1.5 64 -3"}},
        {with(ana, ".level"), "13 77\nniveau \xe0 revoir\n", 2, {"13 77"}},
        {with(ana, ".quest"), "4\nloup\n\xefours\nours", 3, {"4", "loup", "ours"}},
    };
}

// Each file loses its bad line and keeps the others, from reading through to the rewritten file.
// The container and crop files are read on opening, the four player files on the join; the leave
// and the save then write them again.
TEST_F(WorldFolder, ABadByteCostsItsLineAloneThroughAJoinALeaveAndASave) {
    put(dir / "level.txt", "seed=5\n");
    const auto files = damaged_files(dir);
    for (const DamagedFile& f : files) put(f.file, f.text);

    // Only the error lines are held back: a failed check still shows on standard output.
    CaptureStderr();
    ServerState s = open(0);
    ASSERT_EQ(s.containers.size(), 2u);
    EXPECT_EQ(s.containers.at({-4, 70, 9}).slots[3], (ItemStack{Block::Cobblestone, 2}));
    EXPECT_EQ(s.crops.size(), 2u);
    join_ana(s);
    const Player& ana = s.players.at(1);
    EXPECT_EQ(ana.pos, (EntityPos{1.5f, 64, -3}));
    EXPECT_EQ(ana.inventory[0], (ItemStack{Block::Stone, 5}));
    EXPECT_EQ(ana.inventory[9], (ItemStack{Block::Stick, 30}));
    // A player whose inventory file was found, even damaged, is not treated as new and gets no
    // starting kit.
    EXPECT_EQ(count_items(ana.inventory, Block::WoodSword), 0u);  // no second kit
    EXPECT_EQ(ana.level, 13);
    EXPECT_EQ(ana.xp, 77u);
    EXPECT_EQ(ana.quest, 4u);
    EXPECT_EQ(ana.quest_progress, (std::vector<std::string>{"loup", "", "ours"}));  // the bad line's place stays
    leave_ana(s);
    CaptureStdout();
    save_world(s);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();

    for (const DamagedFile& f : files) {
        SCOPED_TRACE(f.file.filename().string());
        // Counted over all the error output from the opening to the save, so a file reported twice
        // fails as surely as one not reported.
        EXPECT_EQ(count_of(err, fmt::format("[serveur] ERREUR : {} : 1 ligne(s) en UTF-8 invalide ignorée(s), dès la "
                                            "ligne {}\n",
                                            f.file.string(), f.bad_line)),
                  1u);
        const auto saved = read_text_file(f.file);  // written again, and whole
        ASSERT_TRUE(saved.has_value());
        const std::vector<std::string> lines = lines_of(*saved);
        // Lines are looked up wherever they stand, because a save may order containers and crops
        // differently from the file it read.
        for (const std::string& good : f.kept) EXPECT_NE(std::ranges::find(lines, good), lines.end()) << good;
    }
}

// When a file as a whole cannot be read, its content is still worth keeping, but the next save
// will write to that name. It is therefore renamed at once, and the game goes on as if it held
// nothing.
TEST_F(WorldFolder, AFileThatCannotBeReadIsKeptAsideBeforeAnySave) {
    put(dir / "level.txt", "seed=5\n");
    // The plain name is already taken, so containers.txt must move to ".illisible-2" and leave
    // this one untouched.
    put(dir / "containers.txt.illisible", "an earlier one");
    struct Case {
        fs::path file;
        bool folder;  // else a file too large to read
        std::string aside;
    };
    const fs::path ana = dir / "players" / "ana";
    auto with = [](fs::path p, std::string_view ext) { return p += ext; };
    const Case cases[] = {
        {dir / "containers.txt", false, ".illisible-2"},
        {dir / "crops.txt", true, ".illisible"},
        {dir / "time.txt", false, ".illisible"},
        {with(ana, ".inv"), false, ".illisible"},
        {with(ana, ".txt"), true, ".illisible"},
        {with(ana, ".level"), false, ".illisible"},
        {with(ana, ".quest"), false, ".illisible"},
    };
    for (const Case& c : cases) {
        if (c.folder) {
            put(c.file / "inside", "kept");
        } else {
            put(c.file, "kept");
            // One byte over the limit. Growing the file keeps its first bytes and fills the rest
            // with zeros, so "kept" can still be checked at its head afterwards.
            fs::resize_file(c.file, kMaxWorldFile + 1);
        }
    }

    CaptureStderr();
    ServerState s = open(0);
    join_ana(s);
    // The inventory is empty rather than filled with a kit: unreadable is not the same as absent,
    // or a player could end up with the kit on top of the items kept aside.
    EXPECT_EQ(s.players.at(1).inventory, inventory_new());  // the inventory file was there: no second kit
    leave_ana(s);
    CaptureStdout();
    save_world(s);
    GetCapturedStdout();
    const std::string err = GetCapturedStderr();

    EXPECT_EQ(text_of(dir / "containers.txt.illisible"), "an earlier one");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        fs::path aside = c.file;
        aside += c.aside;
        const std::string reason = c.folder ? "Is a directory" : "plus de 268435456 octets";
        EXPECT_EQ(count_of(err, fmt::format("[serveur] ERREUR : lecture de {} impossible : {} ; fichier mis de côté "
                                            "sous {}\n",
                                            c.file.string(), reason, aside.string())),
                  1u);
        if (c.folder) {
            // The folder was moved with its content, not emptied or recreated.
            EXPECT_EQ(text_of(aside / "inside"), "kept");
        } else {
            EXPECT_EQ(fs::file_size(aside), kMaxWorldFile + 1);
            std::ifstream in(aside, std::ios::binary);
            char head[4]{};
            in.read(head, 4);
            EXPECT_EQ(std::string_view(head, 4), "kept");
        }
        EXPECT_TRUE(read_text_file(c.file).has_value());  // the save wrote a new one
    }
}

TEST(WorldFolderText, XyzLinesAndPositionFiles) {
    // Words between the numbers are ignored, but there must be exactly three numbers. One outside
    // int32_t spoils the line instead of being passed over like a word: "2147483648 1 2 3" does
    // not become 1 2 3. Both int32_t limits are accepted.
    const std::pair<const char*, std::optional<BlockPos>> xyz[] = {
        {"1 2 x 3", BlockPos{1, 2, 3}}, {"+5\t-6  7\r\n", BlockPos{5, -6, 7}}, {"1 2", std::nullopt},
        {"1 2 3 4", std::nullopt},      {"2147483648 1 2", std::nullopt},      {"", std::nullopt},
        {"2147483648 1 2 3", std::nullopt},    {"1 -2147483649 2 3", std::nullopt},
        {"-2147483648 2147483647 0", BlockPos{INT32_MIN, INT32_MAX, 0}},
    };
    for (const auto& [text, expected] : xyz) EXPECT_EQ(parse_xyz_line(text), expected) << text;

    // Words are ignored here as well, and non-finite values count as numbers, so they refuse the
    // text. The range is that of int32_t cells: -2147483648 is in, 2147483648 is out, and
    // 2147483520 is the last float below it, floats being 128 apart there.
    const std::pair<const char*, std::optional<EntityPos>> pos[] = {
        {"1.5 64 -3\n", EntityPos{1.5f, 64, -3}},
        {"a 1 b 2 3", EntityPos{1, 2, 3}},
        {"1 2", std::nullopt},
        {"1 2 3 4", std::nullopt},
        {"words only", std::nullopt},
        {"1 inf 3", std::nullopt},
        {"1 2 3 nan", std::nullopt},  // four numbers, one of them not finite
        {"nan 2 3", std::nullopt},
        {"1e39 2 3", std::nullopt},
        // Beyond the cells of the world, where "/tp" would not take a player.
        {"1e30 64 0", std::nullopt},
        {"0 -3e38 0", std::nullopt},
        {"2147483648 0 0", std::nullopt},
        {"2147483520 -2147483648 0.5", EntityPos{2147483520.0f, -2147483648.0f, 0.5f}},
    };
    for (const auto& [text, expected] : pos) EXPECT_EQ(parse_position_text(text), expected) << text;
}

// Lower-casing reaches accented letters, while the hyphen, underscore and digits pass through. Two
// spellings that differ only in case therefore share one set of files.
TEST(WorldFolderText, PlayerFilesUseTheLowerCasedName) {
    EXPECT_EQ(player_pos_path("w", "Ana"), player_pos_path("w", "ANA"));
    EXPECT_EQ(player_pos_path("w", "ÉMILE-Zoé_42"), fs::path("w") / "players" / "émile-zoé_42.txt");
    EXPECT_EQ(player_file_path("w", "Ana", ".key"), fs::path("w") / "players" / "ana.key");
}

// Empty lines at the end and the carriage returns that end a line cannot come back from a save,
// so they are not read as progress.
TEST(WorldFolderText, QuestLinesASaveCannotGiveBackAreDropped) {
    // The first empty line is kept because entries follow it and its place matters. "chasse" loses
    // both carriage returns, and the last two lines, one empty and one a lone carriage return, are
    // dropped. Writing the result and reading it again must give the same value.
    const QuestFile read = parse_quest_text("3\n\nchasse\r\r\nmine\n\n\r\n");
    EXPECT_EQ(read.step, 3u);
    EXPECT_EQ(read.progress, (std::vector<std::string>{"", "chasse", "mine"}));
    EXPECT_EQ(parse_quest_text(quest_text(read.step, read.progress)), read);
}

TEST_F(WorldFolder, QuestFileWithoutProgressIsTheStepAndALineFeed) {
    // Saving a quest does not create the players folder, so it has to be there first.
    fs::create_directories(dir / "players");
    save_player_quest(dir, "Ana", 3, {});
    EXPECT_EQ(text_of(player_file_path(dir, "ana", ".quest")), "3\n");
}

TEST_F(WorldFolder, ServerThreadOpensRunsAndSavesOnStop) {
    // Set in advance, so the call below runs on this thread and returns without a tick: it opens,
    // saves and stops. The time written is thus still the starting 0.3.
    auto stop = std::make_shared<std::atomic<bool>>(true);
    CaptureStdout();
    run_server_thread(config(8), make_channel<ServerEvent>(), stop);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out.find("[serveur] monde « "), 0u);
    EXPECT_TRUE(out.ends_with("[serveur] arrêt\n"));
    EXPECT_EQ(text_of(dir / "time.txt"), "0.3\n");

    // A world whose seed cannot be read is not opened, and its file is kept.
    put(dir / "level.txt", "seed=");
    // With this player file the folder counts as a world, so the empty seed is a refusal and not a
    // reason to store 8.
    put(dir / "players" / "ana.txt", "1 2 3\n");
    CaptureStdout();
    CaptureStderr();
    run_server_thread(config(8), make_channel<ServerEvent>(), stop);
    // Neither the start line nor the stop line: the loop is not entered, and no save touches the
    // folder.
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_NE(GetCapturedStderr().find("[serveur] ERREUR : "), std::string::npos);
    EXPECT_EQ(text_of(dir / "level.txt"), "seed=");
}

}  // namespace
}  // namespace quervel
