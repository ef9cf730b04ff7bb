// Joins and leaves: the four checks and their order, the key and kit files, the player files, the message order.
#include "server/game/session.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <set>

#include "common/inventory.h"
#include "common/worldgen/generate.h"
#include "common/util/file_io.h"
#include "server/game/world_folder.h"
#include "server/server.h"
#include "server/tests/net_client.h"
#include "server/tests/state_fixture.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;
using testing::drain;

// Index of alternative T within ServerMessage, found by wrapping a default-built T. These are the
// same numbers tags() returns, so the two can be compared without looking at message contents.
template <typename T>
size_t tag() {
    return ServerMessage(T{}).index();
}

// Reduces messages to their kinds, so that a test can check the order first and the fields
// afterwards.
std::vector<size_t> tags(const std::vector<ServerMessage>& messages) {
    std::vector<size_t> out;
    for (const auto& m : messages) out.push_back(m.index());
    return out;
}

// Creates the parent folders first, because an ofstream does not. Binary mode keeps "\r\n" as
// written, and the temporary stream closes at the end of the statement, so the text can be read
// back by the join that follows.
void put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that gives no text reads as "<missing>", so it cannot pass for an empty one in a
// comparison.
std::string text_of(const fs::path& path) { return read_text_file(path).value_or("<missing>"); }

// What a key file is expected to hold for a token: its seed as 16 hex digits, padded with zeros,
// and not the token itself.
std::string key_of(std::string_view token) { return fmt::format("{:016x}", seed_from_text(token)); }

// Feeds join and leave events straight to handle_session_event, without threads or sockets. What a
// client would receive is read from its reply channel.
struct Sessions : ::testing::Test {
    testing::TempDir tmp;
    // Must stay below tmp: members are initialised in declaration order, and the state is built
    // from tmp.path.
    ServerState state = testing::test_state(tmp.path / "monde");
    fs::path players = tmp.path / "monde" / "players";
    // Taken once per test and passed with each event, so times stored by the handler can be
    // compared exactly.
    Instant now = std::chrono::steady_clock::now();

    // Returns the reply channel once the event has been handled, so the caller can drain it at
    // once. The client id must be new for each join, as the players are kept under it.
    ChannelPtr<ServerMessage> join(uint32_t id, std::string name, std::string token = "jeton-ana",
                                   std::string password = "") {
        auto reply = make_channel<ServerMessage>();
        JoinEvent event;
        event.reply = reply;
        event.name = std::move(name);
        event.password = std::move(password);
        event.token = std::move(token);
        event.client_id = id;
        handle_session_event(state, std::move(event), now);
        return reply;
    }
    // What the leave printed.
    std::string leave(uint32_t id) {
        LeaveEvent event;
        event.client_id = id;
        // googletest allows one stdout capture at a time, so leave() must not be called while a
        // test holds its own.
        CaptureStdout();
        handle_session_event(state, std::move(event), now);
        return GetCapturedStdout();
    }
    // The one message of a refused join, or "" when the join was accepted.
    std::string refusal(const ChannelPtr<ServerMessage>& reply) {
        // Draining consumes the messages: after refusal(), those of an accepted join are gone.
        auto messages = drain(reply);
        // A refusal must be the only message. A Disconnect that follows anything else gives ""
        // here and fails the comparison with the expected text.
        if (messages.size() != 1 || !std::holds_alternative<server_msg::Disconnect>(messages[0])) return "";
        EXPECT_TRUE(reply->closed());
        return std::get<server_msg::Disconnect>(messages[0]).reason;
    }
};

// The order is password, key, player limit, name online. Rows that break two rules at once prove
// it, since the text returned tells which check ran first.
TEST_F(Sessions, ChecksRunInTheirOrderWithTheirTexts) {
    struct Case {
        const char* what;
        std::string password;  // the server's
        size_t max_players;
        const char* stored_key_token;  // a key file for "ana" made from this token, if any
        bool ana_online;
        std::string name, token, hello_password;
        std::string refusal;  // "" for accepted
    };
    // The refusal quotes the name as the client typed it. The rows that expect this text join as
    // "ANA", while the key lies in ana.key.
    const std::string taken_by_other = "Le pseudo « ANA » appartient à un autre joueur";
    // With a limit of 1 and Ana online, a second Ana breaks both the limit and the name rule and
    // reads "Serveur complet". With a limit of 4 the same join reaches the last check and reads
    // "déjà connecté".
    const std::vector<Case> cases = {
        {"no server password takes any", "", 4, nullptr, false, "Ana", "t", "n'importe", ""},
        {"wrong password", "secret", 4, nullptr, false, "Ana", "t", "faux", "Mot de passe du serveur incorrect"},
        {"password checked before the key", "secret", 4, "autre", false, "ANA", "t", "",
         "Mot de passe du serveur incorrect"},
        {"right password", "secret", 4, nullptr, false, "Ana", "t", "secret", ""},
        {"key of another token", "", 4, "autre", false, "ANA", "t", "", taken_by_other},
        {"no token, key file exists", "", 4, "autre", false, "ANA", "", "", taken_by_other},
        {"no token, no key file", "", 4, nullptr, false, "Ana", "", "", ""},
        {"same token, name online", "", 4, "t", true, "Ana", "t", "", "« Ana » est déjà connecté"},
        {"other case of a name online", "", 4, "t", true, "aNA", "t", "", "« aNA » est déjà connecté"},
        {"full server before a name online", "", 1, "t", true, "Ana", "t", "", "Serveur complet"},
        {"key checked before the limit", "", 1, "autre", true, "ANA", "t", "", taken_by_other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir folder;
        // A fresh state and folder for each row, so that a key written by one row cannot decide
        // the next. The players path has to follow the new folder.
        state = testing::test_state(folder.path);
        state.config.password = c.password;
        state.config.max_players = c.max_players;
        players = folder.path / "players";
        if (c.stored_key_token) put(players / "ana.key", key_of(c.stored_key_token));
        if (c.ana_online) testing::add_player(state, 1, "Ana");
        // Counted after Ana may have been added, so an accepted join adds exactly one and a
        // refused one adds nothing.
        const size_t before = state.players.size();

        CaptureStdout();
        const std::string got = refusal(join(7, c.name, c.token, c.hello_password));
        EXPECT_EQ(GetCapturedStdout(), "");  // neither the password nor the token is ever printed
        EXPECT_EQ(got, c.refusal);
        EXPECT_EQ(state.players.size(), before + (c.refusal.empty() ? 1 : 0));
        // The kit marker would deprive the player of the kit on a later visit, so a refused join
        // must not leave one.
        if (!c.refusal.empty()) {
            EXPECT_FALSE(fs::exists(players / "ana.kit"));
        }
        // Joining without a token must not claim the name: no key is written, and the name stays
        // free for whoever brings a token later.
        if (c.token.empty() && !c.stored_key_token) {
            EXPECT_FALSE(fs::exists(players / "ana.key"));
        }
    }
}

// The key is written before the limit is checked. Bob fills the only place, so Ana is turned away,
// yet the name is already tied to her token.
TEST_F(Sessions, FullServerStillWritesTheNewKey) {
    state.config.max_players = 1;
    testing::add_player(state, 1, "Bob");
    EXPECT_EQ(refusal(join(2, "Ana", "jeton")), "Serveur complet");
    EXPECT_EQ(text_of(players / "ana.key"), key_of("jeton"));
}

// File names are folded beyond ASCII. Folding ASCII alone would turn "ÉMILE" into "Émile" and miss
// émile.key. The second join has the right token and fails only on the name being online; the
// third fails earlier, on the key.
TEST_F(Sessions, UnicodeCaseSharesOneSetOfFiles) {
    ASSERT_EQ(refusal(join(1, "ÉMILE", "jeton")), "");
    EXPECT_EQ(text_of(players / "émile.key"), key_of("jeton"));
    EXPECT_EQ(refusal(join(2, "émile", "jeton")), "« émile » est déjà connecté");
    EXPECT_EQ(refusal(join(3, "Émile", "autre")), "Le pseudo « Émile » appartient à un autre joueur");
}

TEST_F(Sessions, KeyFileIsTrimmedAndADamagedOneStillOwnsTheName) {
    // The line ending is not part of the key: without trimming, the rightful token would be
    // refused.
    put(players / "ana.key", key_of("jeton") + "\r\n");
    EXPECT_EQ(refusal(join(1, "Ana", "jeton")), "");
    leave(1);

    // Whoever joined first would take the name if a key that cannot be read counted as none.
    struct Case {
        const char* name;
        bool folder;  // else the key with one flipped bit
        std::string reason;
    };
    // Two ways to make the read fail: bytes that are not UTF-8, and a folder where the file should
    // be. The reason is the text expected in the log.
    const Case cases[] = {{"Bob", false, "UTF-8 invalide"}, {"Cleo", true, "Is a directory"}};
    uint32_t id = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path key = player_file_path(state.world.dir, c.name, ".key");
        std::string damaged = key_of(c.name);
        // Hex digits are ASCII, so setting the top bit makes invalid UTF-8: '3' (0x33) becomes
        // 0xB3, a continuation byte with no lead byte before it.
        damaged[3] = static_cast<char>(damaged[3] ^ 0x80);
        if (c.folder)
            fs::create_directories(key);
        else
            put(key, damaged);
        // Refused with a token or without one: an unreadable key counts as somebody else's.
        for (const std::string token : {"jeton", ""}) {
            CaptureStderr();
            EXPECT_EQ(refusal(join(id++, c.name, token)),
                      fmt::format("Le pseudo « {} » appartient à un autre joueur", c.name));
            // Fetched for both tokens, as a capture must end before the next begins; the text is
            // checked only for the join that has a token.
            const std::string err = GetCapturedStderr();
            if (!token.empty()) {
                EXPECT_EQ(err, fmt::format("[serveur] ERREUR : lecture de {} impossible : {} ; pseudo « {} » refusé, "
                                           "fichier conservé\n",
                                           key.string(), c.reason, c.name));
            }
        }
        if (c.folder) {
            EXPECT_TRUE(fs::is_directory(key));
        } else {
            // Compared as raw bytes, since this content is not valid UTF-8. The refusal must
            // neither repair nor overwrite the file.
            EXPECT_EQ(read_file_bytes(key), std::vector<uint8_t>(damaged.begin(), damaged.end()));
        }
    }
}

TEST_F(Sessions, FirstVisitGetsTheKitOnceAndTheFilesComeBack) {
    auto reply = join(1, "Ana", "jeton");
    EXPECT_EQ(text_of(players / "ana.key"), key_of("jeton"));
    EXPECT_EQ(text_of(players / "ana.kit"), "épée\n");
    // Refers into state.players, from which the leave removes the player: do not use it after
    // leave(1).
    const Player& p = state.players.at(1);
    EXPECT_EQ(count_items(p.inventory, Block::WoodSword), 1u);
    EXPECT_EQ(count_items(p.inventory, Block::Apple), 3u);
    EXPECT_EQ(p.health, 20);
    EXPECT_EQ(p.last_hurt, now);

    // These fractions are exact in binary, so the position survives the trip through text and can
    // be compared with ==.
    state.players.at(1).pos = EntityPos{1.5f, 70.25f, -3};
    state.players.at(1).level = 13;
    EXPECT_EQ(leave(1), "[serveur] départ de Ana\n");
    EXPECT_TRUE(reply->closed());
    EXPECT_EQ(text_of(players / "ana.txt"), "1.5 70.25 -3\n");

    // A new client id and another case of the name: the files are found by the folded name, not by
    // the id.
    drain(join(2, "ana", "jeton"));
    const Player& back = state.players.at(2);
    EXPECT_EQ(back.pos, (EntityPos{1.5f, 70.25f, -3}));
    EXPECT_EQ(count_items(back.inventory, Block::WoodSword), 1u);  // no second kit
    EXPECT_EQ(count_items(back.inventory, Block::Apple), 3u);
    EXPECT_EQ(back.level, 13);
    // Health follows the level read from disk: 32 at level 13, against 20 for the newcomer above.
    EXPECT_EQ(back.health, 32);
}

// What a kill may have left of a first join; the next join must end with the kit exactly once.
TEST_F(Sessions, TheKitSurvivesACrashAtAnyPointOfTheFirstJoin) {
    // The exact text expected on disk, so the slots matter too: the sword in the first, the apples
    // in the second.
    const std::string kit = inventory_to_text(Inventory{ItemStack{Block::WoodSword, 1}, ItemStack{Block::Apple, 3}});
    struct Case {
        const char* left;
        bool inventory, marker;
    };
    // A marker without an inventory is not among the cases: the inventory is written first, so a
    // kill between the two writes leaves the inventory alone.
    const Case cases[] = {
        {"nothing", false, false},
        {"the inventory alone", true, false},
        {"both files", true, true},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        // The leave of the previous round saved the inventory again, so both files are cleared
        // first. ana.key stays, which is why each round joins with the same token.
        for (const char* file : {"ana.inv", "ana.kit"}) fs::remove(players / file);
        // With the inventory alone, the join has to recognise the kit and add only the marker.
        // Giving it again would make 2 swords and 6 apples.
        if (c.inventory) put(players / "ana.inv", kit);
        if (c.marker) put(players / "ana.kit", "épée\n");
        drain(join(id, "Ana", "jeton"));
        const Player& p = state.players.at(id);
        EXPECT_EQ(count_items(p.inventory, Block::WoodSword), 1u);
        EXPECT_EQ(count_items(p.inventory, Block::Apple), 3u);
        // Before any leave or save, the disk already holds the kit and then its marker.
        EXPECT_EQ(text_of(players / "ana.inv"), kit);
        EXPECT_EQ(text_of(players / "ana.kit"), "épée\n");
        leave(id++);
    }
}

// One item, one mob and one other player, so the expected order does not depend on how the state
// walks its containers.
TEST_F(Sessions, NewcomerAndOthersGetTheirMessagesInOrder) {
    ItemEntity item;
    item.id = 5;
    item.stack = ItemStack{Block::Apple, 2, 0, 0};
    item.pos = {1, 2, 3};
    state.items.emplace(5, item);
    Mob mob;
    mob.id = 9;
    mob.kind = MobKind::Cow;
    mob.body.pos = {4, 5, 6};
    mob.yaw = 0.5f;
    state.mobs.emplace(9, mob);
    state.weather = 2;
    state.time_of_day = 0.75f;
    state.config.motd = "Salut";
    auto bob = testing::add_player(state, 3, "Bob");
    state.players.at(3).pos = {7, 8, 9};
    state.players.at(3).yaw = 1;

    auto ana = join(4, "Ana");
    const auto got = drain(ana);
    // Welcome comes first, then Ana's own state, the weather, the entities and the players already
    // there. Her own arrival is not sent to her: the last two messages are about Bob.
    EXPECT_EQ(tags(got), (std::vector<size_t>{
                             tag<server_msg::Welcome>(), tag<server_msg::Inventory>(), tag<server_msg::SetLevel>(),
                             tag<server_msg::SetHealth>(), tag<server_msg::SetQuest>(), tag<server_msg::SetWeather>(),
                             tag<server_msg::ItemSpawned>(), tag<server_msg::MobSpawned>(),
                             tag<server_msg::PlayerJoined>(), tag<server_msg::PlayerMoved>()}));
    // Ana has no position file, so she must start where the world's own generator puts the spawn
    // point.
    const SpawnPoint spawn = find_spawn_point(state.world.generator);
    const auto& welcome = std::get<server_msg::Welcome>(got[0]);
    EXPECT_EQ(welcome, (server_msg::Welcome{4, spawn.x, spawn.y, spawn.z, GameMode::Survival, 0.75f, 8, "Salut"}));
    // The whole inventory is sent, empty slots included: a newcomer holds only two stacks, yet 36
    // slots arrive.
    EXPECT_EQ(std::get<server_msg::Inventory>(got[1]).slots.size(), 36u);
    EXPECT_EQ(std::get<server_msg::SetWeather>(got[5]).weather, 2);
    EXPECT_EQ(std::get<server_msg::ItemSpawned>(got[6]), (server_msg::ItemSpawned{5, Block::Apple, 2, 1, 2, 3}));
    EXPECT_EQ(std::get<server_msg::MobSpawned>(got[7]), (server_msg::MobSpawned{9, MobKind::Cow, 4, 5, 6, 0.5f}));
    EXPECT_EQ(std::get<server_msg::PlayerJoined>(got[8]), (server_msg::PlayerJoined{3, "Bob", 7, 8, 9}));
    EXPECT_EQ(std::get<server_msg::PlayerMoved>(got[9]), (server_msg::PlayerMoved{3, 7, 8, 9, 1, 0}));

    // Exactly two messages, the arrival and then its chat line. Draining here also leaves Bob's
    // channel empty for the check of the leave.
    const auto told = drain(bob);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(std::get<server_msg::PlayerJoined>(told[0]),
              (server_msg::PlayerJoined{4, "Ana", spawn.x, spawn.y, spawn.z}));
    EXPECT_EQ(std::get<server_msg::Chat>(told[1]), (server_msg::Chat{"", "Ana a rejoint la partie"}));

    leave(4);
    const auto left = drain(bob);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::get<server_msg::PlayerLeft>(left[0]).id, 4u);
    EXPECT_EQ(std::get<server_msg::Chat>(left[1]), (server_msg::Chat{"", "Ana a quitté la partie"}));
    EXPECT_FALSE(state.players.contains(4));

    EXPECT_EQ(leave(4), "");  // a second leave, or one for a refused join, does nothing
    // An id that never joined is ignored in the same way, and Bob hears of neither leave.
    EXPECT_EQ(leave(77), "");
    EXPECT_TRUE(drain(bob).empty());
}

TEST_F(Sessions, PlayerFilesAreReadByTheirRules) {
    struct Case {
        const char* position;  // nullptr: no file
        // Level, then experience. Words that are not numbers are skipped ("x 5 7" gives 5 and 7),
        // a third number is ignored, a missing one counts as 0, and a level of 99 is cut to 50.
        const char* level;
        // The first line is the quest number, 0 if unreadable; the lines after it are the
        // progress. "\r" is dropped and an empty line between others is kept, but a final newline
        // adds no entry.
        const char* quest;
        std::optional<EntityPos> pos;  // none: the spawn point
        uint8_t want_level;
        uint32_t want_xp;
        // Derived from the level. The rows fit 20 plus 2 for each two full levels, with 60 as the
        // top: level 5 gives 20 + 4 = 24, level 13 gives 20 + 12 = 32.
        uint8_t want_health;
        uint64_t want_quest;
        std::vector<std::string> want_progress;
    };
    // A position needs exactly three usable numbers, or the player starts at the spawn point. Two,
    // four, words and nan are refused, and so is 3e38, which fits in a float but is far out of
    // range.
    const std::vector<Case> cases = {
        {"1 2 3\n", "99 10", "3", EntityPos{1, 2, 3}, 50, 10, 60, 3, {}},
        {"1 2", "x 5 7", "", std::nullopt, 5, 7, 24, 0, {}},
        {"1 2 3 4", "13", "+7\r\nfour\r\n\r\nloup", std::nullopt, 13, 0, 32, 7, {"four", "", "loup"}},
        {"nord sud est", "", "3\n", std::nullopt, 0, 0, 20, 3, {}},
        {"1 nan 3", "40 1 2", "étape", std::nullopt, 40, 1, 60, 0, {}},
        {"3e38 -1e30 5", "1 2", "1", std::nullopt, 1, 2, 20, 1, {}},
        {nullptr, nullptr, nullptr, std::nullopt, 0, 0, 20, 0, {}},
    };
    const SpawnPoint spawn = find_spawn_point(state.world.generator);
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        const std::string name = fmt::format("Joueur{}", id);
        // Each row has its own player, so files saved for one cannot reach another. The name has a
        // capital and the file does not, as the files go by the folded name.
        const std::string file = fmt::format("joueur{}", id);
        // nullptr leaves the file out, while "" writes an empty one; both must give the defaults.
        if (c.position) put(players / (file + ".txt"), c.position);
        if (c.level) put(players / (file + ".level"), c.level);
        if (c.quest) put(players / (file + ".quest"), c.quest);
        const auto got = drain(join(id, name, ""));
        const Player& p = state.players.at(id);
        EXPECT_EQ(p.pos, c.pos.value_or(EntityPos{spawn.x, spawn.y, spawn.z}));
        // The fall is measured from the loaded height; any other start would count a drop the
        // player never made.
        EXPECT_EQ(p.fall_start_y, p.pos.y);
        // Positions 2, 3 and 4 rely on the message order checked in the test above.
        EXPECT_EQ(std::get<server_msg::SetLevel>(got[2]), (server_msg::SetLevel{c.want_level, c.want_xp}));
        EXPECT_EQ(std::get<server_msg::SetHealth>(got[3]).health, c.want_health);
        EXPECT_EQ(std::get<server_msg::SetQuest>(got[4]).quest, c.want_quest);
        EXPECT_EQ(p.quest, c.want_quest);
        EXPECT_EQ(p.quest_progress, c.want_progress);
        ++id;
    }
}

// A bed needs three numbers: Bob's two give him none, and he still joins.
TEST_F(Sessions, BedAndInventoryFilesAreRead) {
    put(players / "ana.bed", "10 64 -3\n");
    // The marker says the kit was already given, so Ana keeps just her stone and gets no sword.
    put(players / "ana.kit", "épée\n");
    put(players / "ana.inv", inventory_to_text(Inventory{ItemStack{Block::Stone, 5}}));
    put(players / "bob.bed", "1 2\n");
    drain(join(1, "Ana", ""));
    drain(join(2, "Bob", ""));
    EXPECT_EQ(state.players.at(1).bed, (BlockPos{10, 64, -3}));
    EXPECT_EQ(state.players.at(1).inventory[0], (ItemStack{Block::Stone, 5}));
    EXPECT_EQ(count_items(state.players.at(1).inventory, Block::WoodSword), 0u);
    EXPECT_FALSE(state.players.at(2).bed.has_value());
}

TEST_F(Sessions, AdministratorsByConfigurationOrByNameWithAToken) {
    // Switched off first, because it makes players administrators whatever their name.
    state.config.all_admin = false;
    state.config.admins = {"ana"};
    drain(join(1, "ANA", "jeton"));
    drain(join(2, "Bob", "jeton-bob"));
    EXPECT_TRUE(state.players.at(1).admin);
    EXPECT_FALSE(state.players.at(2).admin);

    // Cleo is on the list but shows no token, and without one nothing proves the name is hers.
    state.config.admins = {"cleo"};
    drain(join(4, "Cleo", ""));
    EXPECT_FALSE(state.players.at(4).admin);  // never by name without a token
    state.config.all_admin = true;
    // Dan is neither listed nor has a token: all_admin alone is enough.
    drain(join(5, "Dan", ""));
    EXPECT_TRUE(state.players.at(5).admin);
}

// Narrower than the folding of player files: "éMILE" matches "émile" but "ÉMILE" does not,
// although both would share one set of files. A mere beginning such as "An" does not match either.
TEST(IsAdminName, ComparesAsciiCaseOnly) {
    const std::vector<std::string> admins = {"Ana", "émile"};
    EXPECT_TRUE(is_admin_name(admins, "ana"));
    EXPECT_TRUE(is_admin_name(admins, "ANA"));
    EXPECT_TRUE(is_admin_name(admins, "éMILE"));
    EXPECT_FALSE(is_admin_name(admins, "ÉMILE"));
    EXPECT_FALSE(is_admin_name(admins, "An"));
    EXPECT_FALSE(is_admin_name({}, "Ana"));
}

// Reads messages until one of kind T arrives, skipping the others.
template <typename T>
std::optional<T> read_until(testing::NetClient& client) {
    // The bound ends the search if the wanted kind never comes while others keep arriving. Skipped
    // messages are lost, so calls must follow the order in which the server sends.
    for (int i = 0; i < 10000; ++i) {
        auto m = client.read();
        if (!m) return std::nullopt;
        if (auto* hit = std::get_if<T>(&*m)) return *hit;
    }
    return std::nullopt;
}

TEST(SessionOverLoopback, JoinStreamRefuseLeaveAndStop) {
    testing::TempDir tmp;
    ServerConfig config = server_config_default();
    config.world = tmp.path / "monde";
    config.bind_addr = testing::loopback(0);
    // A distance of 2 reaches two columns each way: 5 x 5 = 25 columns of 12 sections, or 300 in
    // all, few enough to read in full.
    config.view_distance = 2;
    config.password = "mdp";
    config.seed = 99;
    // Captures from the start until after the stop, so the final checks for secrets cover the
    // server's whole life.
    CaptureStdout();
    // Copied rather than moved, because config.world is read again after the stop.
    auto server = start_server(config);
    ASSERT_TRUE(server.has_value()) << server.error();
    const uint16_t port = server->local_addr().port();

    auto ana = testing::NetClient::to(port);
    ASSERT_TRUE(ana.hello("Ana", PROTOCOL_VERSION, "mdp", "jeton-ana"));
    const auto welcome = read_until<server_msg::Welcome>(ana);
    ASSERT_TRUE(welcome.has_value());
    EXPECT_EQ(welcome->view_distance, 2);
    std::set<BlockPos> sections;
    for (size_t i = 0; i < 25 * 12; ++i) {
        auto data = read_until<server_msg::ChunkData>(ana);
        ASSERT_TRUE(data.has_value()) << i;
        EXPECT_TRUE(decode_chunk(data->blob).has_value());
        sections.insert(data->pos);
    }
    // As many different positions as messages read: no section was sent twice in place of another.
    EXPECT_EQ(sections.size(), 25u * 12);

    auto intruder = testing::NetClient::to(port);
    ASSERT_TRUE(intruder.hello("Eve", PROTOCOL_VERSION, "faux", "x"));
    const auto refused = read_until<server_msg::Disconnect>(intruder);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason, "Mot de passe du serveur incorrect");
    EXPECT_TRUE(intruder.closed_within(testing::kPatience));

    auto bob = testing::NetClient::to(port);
    ASSERT_TRUE(bob.hello("Bob", PROTOCOL_VERSION, "mdp", "jeton-bob"));
    const auto joined = read_until<server_msg::PlayerJoined>(ana);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->name, "Bob");
    // Closed without a word of farewell: the server must treat the lost connection as a leave and
    // tell Ana.
    bob.socket.close();
    const auto left = read_until<server_msg::PlayerLeft>(ana);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->id, joined->id);

    // Stopped before the output and files are examined, as the stop prints its own line and saves
    // Ana, who is still connected.
    stop_server(std::move(*server));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("[serveur] départ de Bob\n"), std::string::npos);
    EXPECT_NE(out.find("[serveur] arrêt\n"), std::string::npos);
    EXPECT_EQ(out.find("mdp"), std::string::npos);
    EXPECT_EQ(out.find("jeton"), std::string::npos);
    const fs::path players = config.world / "players";
    for (const char* file : {"ana.txt", "ana.inv", "ana.level", "ana.quest", "ana.key", "ana.kit", "bob.txt", "bob.key"})
        EXPECT_TRUE(fs::exists(players / file)) << file;
    // The password is checked before the key, so a client with the wrong one cannot reserve a
    // name.
    EXPECT_FALSE(fs::exists(players / "eve.key"));
    // What is still queued for Ana arrives, then the stream ends.
    for (int i = 0; i < 100'000 && ana.read(); ++i) {
    }
    EXPECT_TRUE(ana.closed_within(testing::kPatience));
}

}  // namespace
}  // namespace quervel
