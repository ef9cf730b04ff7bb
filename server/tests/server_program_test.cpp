// The real quervel-server, driven over its standard streams, signals and TCP.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

#include "common/chunk.h"
#include "common/container.h"
#include "common/inventory.h"
#include "common/util/numeric.h"
#include "common/tests/eventually.h"
#include "common/version.h"
#include "server/command_line.h"
#include "server/config.h"
#include "server/tests/child_process.h"
#include "server/tests/net_client.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::kPatience;

// The tests start the built program as a child process in a temporary folder, wait for its printed
// lines to learn that it is ready, then talk to it over TCP or send it signals. They judge it by
// exit code, output and the files it leaves. Exit code 0 is a normal end, 101 a start that failed
// on an option or the port, and 1 a game loop that died. The path comes from a macro set by the
// build.
const std::string kProgram = QUERVEL_SERVER_EXE;
// The rest of the line is the address, which the tests cut off by this prefix's length. The
// version is part of the text, so it has to change along with the program's.
constexpr std::string_view kListening = "[serveur] Quervel 0.1.0 à l'écoute sur ";
// The folder name follows directly, then the closing quote and the seed, mode and view distance in
// force.
constexpr std::string_view kWorldLine = "[serveur] monde « ";

// Binding port 0 lets the system choose. The listener is gone once the function returns, so
// another program can take the port before the child does, and callers must allow for that.
// Returns 0 when no listener could be opened.
uint16_t free_port() {
    auto s = listen_tcp(ipv4_address(0, 0));
    return s ? s->local_address()->port() : 0;
}

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison instead of an exception.
std::string text_of(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Missing folders are created and old content is replaced. The temporary stream closes at the end
// of its statement, so the text is written out before a child process is started on it.
void put(const std::filesystem::path& p, std::string_view text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// None of these command lines may get as far as running a server: they print a text and end with
// 0, or refuse a value and end with 101.
TEST(ServerProgram, OptionsThatEndTheProgram) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        int code;
        std::string out;
        std::string err_start;
    };
    const std::string version = "quervel-server 0.1.0 (protocole 7)\n";
    const std::string usage = std::string(kServerUsage) + "\n";
    // Ports are refused both above 65535 and below zero, from the option as well as from the
    // variable. In the last case an unknown option is reported without ending the run by itself;
    // the bad port after it gives the 101.
    const Case cases[] = {
        {{"--version"}, {}, 0, version, ""},
        {{"-V"}, {}, 0, version, ""},
        {{"--port", "25000", "-V"}, {}, 0, version, ""},
        {{"-h"}, {}, 0, usage, ""},
        {{"--help"}, {"QUERVEL_PORT=70000"}, 0, usage, ""},  // before any value is read
        {{"--port", "70000"}, {}, 101, "", "port invalide"},
        {{"--port", "-1"}, {}, 101, "", "port invalide"},
        {{}, {"QUERVEL_PORT=abc"}, 101, "", "port invalide"},
        {{"--view-distance", "8.5"}, {}, 101, "", "distance invalide"},
        {{}, {"QUERVEL_MAX_PLAYERS=-1"}, 101, "", "nombre invalide"},
        {{"--max-players", "beaucoup"}, {}, 101, "", "nombre invalide"},
        {{"--verbose", "x", "--port", "x"}, {}, 101, "", "option inconnue : --verbose\nport invalide"},
    };
    // One folder serves all the cases, so the single check after the loop covers every one of
    // them.
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + ::testing::PrintToString(c.env));
        ChildProcess p(kProgram, c.args, c.env, dir.path);
        EXPECT_EQ(p.wait_exit(), c.code);
        EXPECT_EQ(p.out(), c.out);
        EXPECT_TRUE(p.err().starts_with(c.err_start)) << p.err();
        // Any output starts with an empty prefix, so the cases that expect no error need this
        // exact comparison.
        if (c.err_start.empty()) {
            EXPECT_EQ(p.err(), "");
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));  // none of them opened a world
}

// Every "{port}" of `text` replaced by `port`.
std::string with_port(std::string text, uint16_t port) {
    // The 6 is the length of the placeholder. Each search restarts at the beginning and the loop
    // ends because digits never form a new placeholder: with port 4000, "+{port}" becomes "+4000".
    for (size_t at; (at = text.find("{port}")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
    return text;
}

// All the servers are started first, then checked one by one, then awaited. Their start and stop
// times overlap, which keeps a long table quick.
TEST(ServerProgram, OptionsAndVariablesReachTheServer) {
    struct Case {
        std::vector<std::string> args;  // "{port}": a port chosen for the case
        std::vector<std::string> env;
        std::string listening_on;  // empty: any port but 0
        std::string world_line;    // the line once the folder text is taken off
    };
    // Held open all along: a server that listened to the variable instead of "--port" fails.
    auto held = listen_tcp(ipv4_address(0, 0));
    ASSERT_TRUE(held);
    const uint16_t held_port = held->local_address()->port();
    // A seed that is not a number is turned into one from its text, so the expected value is
    // computed with the same function.
    const std::string monde_seed = std::to_string(seed_from_text("monde"));
    // View distances are brought into 2 to 32: 1 and -5 become 2, and 40 becomes 32. An option
    // wins over its variable. Modes are case-sensitive, and unknown ones, "Creatif" included, fall
    // back to Survival. After "--motd", "-V" is taken as the message and does not print the
    // version.
    const Case cases[] = {
        {{"--port", "{port}"}, {fmt::format("QUERVEL_PORT={}", held_port)}, "0.0.0.0:{port}",
         "», graine 1, mode Survival, distance 8"},
        {{"--port", "+{port}"}, {}, "0.0.0.0:{port}", "», graine 1, mode Survival, distance 8"},
        {{"--view-distance", "1"}, {}, "", "», graine 1, mode Survival, distance 2"},
        {{"--view-distance", "40"}, {}, "", "», graine 1, mode Survival, distance 32"},
        {{}, {"QUERVEL_VIEW_DISTANCE=-5"}, "", "», graine 1, mode Survival, distance 2"},
        {{"--mode", "creatif"}, {}, "", "», graine 1, mode Creative, distance 8"},
        {{}, {"QUERVEL_MODE=c"}, "", "», graine 1, mode Creative, distance 8"},
        {{"--mode", "survie"}, {"QUERVEL_MODE=creatif"}, "", "», graine 1, mode Survival, distance 8"},
        {{"--mode", "Creatif"}, {}, "", "», graine 1, mode Survival, distance 8"},
        {{"--mode", "x"}, {}, "", "», graine 1, mode Survival, distance 8"},
        {{"--seed", "42"}, {}, "", "», graine 42, mode Survival, distance 8"},
        {{}, {"QUERVEL_SEED=monde"}, "", fmt::format("», graine {}, mode Survival, distance 8", monde_seed)},
        {{"--motd", "-V"}, {}, "", "», graine 1, mode Survival, distance 8"},
        {{"--verbose", "--port", "25000"}, {}, "", "», graine 1, mode Survival, distance 8"},
    };
    testing::TempDir dir;
    // Sized up front so that a case can be launched again in its own place, with its process and
    // port kept at the same index.
    std::vector<std::unique_ptr<ChildProcess>> running(std::size(cases));
    std::vector<uint16_t> ports(std::size(cases));
    auto launch = [&](size_t i) {
        const auto& c = cases[i];
        // Only the cases that check the exact address need a known port. The others ask for port 0
        // and read the choice from the output, which cannot collide.
        ports[i] = c.listening_on.empty() ? 0 : free_port();
        // Port, seed and folder come first: the pairs that follow are the case's own.
        std::vector<std::string> args = {"--world", fmt::format("w{}", i)};
        if (c.listening_on.empty()) args.insert(args.end(), {"--port", "0"});
        // The fixed seed makes the world line predictable. It is left out when the case brings its
        // own, because an option would override the variable under test.
        const bool seeded = std::find(c.args.begin(), c.args.end(), "--seed") != c.args.end() ||
                            std::any_of(c.env.begin(), c.env.end(), [](auto& e) { return e.starts_with("QUERVEL_SEED"); });
        if (!seeded) args.insert(args.end(), {"--seed", "1"});
        for (const std::string& a : c.args) args.push_back(with_port(a, ports[i]));
        running[i] = std::make_unique<ChildProcess>(kProgram, args, c.env, dir.path);
    };
    for (size_t i = 0; i < std::size(cases); ++i) launch(i);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::PrintToString(c.args) + ::testing::PrintToString(c.env));
        auto listening = running[i]->wait_for_line(kListening, kPatience);
        // The chosen port was free a moment before; another program may have taken it since.
        for (int again = 0; !listening && ports[i] != 0 && again < 5 && running[i]->wait_exit() == 101 &&
                            running[i]->err().starts_with("impossible d'ouvrir le port : ");
             ++again) {
            // Picks a fresh port and replaces the child at this index.
            launch(i);
            listening = running[i]->wait_for_line(kListening, kPatience);
        }
        // Taken only after the retries, because a new launch destroys the process that an earlier
        // reference would point to.
        auto& p = *running[i];
        ASSERT_TRUE(listening) << p.err();
        const std::string addr = listening->substr(kListening.size());
        if (c.listening_on.empty()) {
            EXPECT_TRUE(addr.starts_with("0.0.0.0:")) << addr;
            // The line must show the port the system gave, not the 0 that was asked for.
            EXPECT_NE(addr, "0.0.0.0:0");
            auto port = parse_number<uint16_t>(addr.substr(8));
            ASSERT_TRUE(port);
            // A real connection shows that the printed port is the one being served.
            EXPECT_TRUE(connect_tcp(testing::loopback(*port), kPatience));
        } else {
            EXPECT_EQ(addr, with_port(c.listening_on, ports[i]));
        }
        auto world = p.wait_for_line(kWorldLine, kPatience);
        ASSERT_TRUE(world);
        // For case 0 the remainder reads "w0 », graine 1, mode Survival, distance 8".
        EXPECT_EQ(world->substr(kWorldLine.size()), fmt::format("w{} {}", i, c.world_line));
        // Only the signal is sent here; the exits are collected in the next loop so that the
        // shutdowns run side by side.
        p.signal(SIGTERM);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(running[i]->wait_exit(), 0);
        // The case with the unknown option is the only one allowed to write an error, and it still
        // has to run and stop normally.
        const bool unknown = !cases[i].args.empty() && cases[i].args.front() == "--verbose";
        EXPECT_EQ(running[i]->err(), unknown ? "option inconnue : --verbose\n" : "");
    }
}

// A server on a port of its own, for the options that show only to a joining player.
struct RunningServer {
    std::unique_ptr<ChildProcess> process;
    uint16_t port = 0;

    // Returns once the listening line has come or the wait has failed. A constructor cannot use
    // the ASSERT macros, which return from the function, so a failure leaves port at 0 and each
    // test checks for that before connecting.
    RunningServer(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& cwd) {
        args.insert(args.begin(), {"--port", "0"});
        process = std::make_unique<ChildProcess>(kProgram, args, env, cwd);
        auto line = process->wait_for_line(kListening, kPatience);
        EXPECT_TRUE(line) << process->err();
        // The port is whatever follows the last colon of the line.
        if (line) port = parse_number<uint16_t>(line->substr(line->rfind(':') + 1)).value_or(0);
    }
    // Asks for a normal stop and returns the exit code, 0 when the server ended well. The process
    // object stays, so its output can still be read afterwards.
    int stop() {
        process->signal(SIGTERM);
        return process->wait_exit();
    }
};

TEST(ServerProgram, OptionsThatShowAtTheJoin) {
    testing::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        // What the client sends, which may differ from what the server was told to expect.
        std::string password;
        std::string motd;     // of the welcome
        std::string refusal;  // of the disconnect instead, when not empty
    };
    // The option again wins over the variable. A limit of 0 players turns away even the first one,
    // and a wrong password gets its own refusal text.
    const Case cases[] = {
        {{}, {}, "", "Bienvenue sur Quervel !", ""},
        {{"--motd", "Salut à tous"}, {"QUERVEL_MOTD=ignoré"}, "", "Salut à tous", ""},
        {{}, {"QUERVEL_MOTD="}, "", "Bienvenue sur Quervel !", ""},
        {{"--motd", ""}, {}, "", "", ""},
        {{"--max-players", "0"}, {}, "", "", "Serveur complet"},
        {{}, {"QUERVEL_PASSWORD=sésame"}, "sésame", "Bienvenue sur Quervel !", ""},
        {{"--password", "sésame"}, {}, "faux", "", "Mot de passe du serveur incorrect"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(::testing::PrintToString(c.args) + ::testing::PrintToString(c.env));
        std::vector<std::string> args = {"--world", fmt::format("w{}", i), "--view-distance", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunningServer server(args, c.env, dir.path);
        ASSERT_NE(server.port, 0);
        auto client = testing::NetClient::to(server.port);
        ASSERT_TRUE(client.hello("Ana", PROTOCOL_VERSION, c.password, "jeton"));
        // The first message already decides the case: a welcome or a disconnect, with nothing sent
        // before it.
        auto first = client.read();
        ASSERT_TRUE(first);
        if (c.refusal.empty()) {
            auto* welcome = std::get_if<server_msg::Welcome>(&*first);
            ASSERT_TRUE(welcome);
            EXPECT_EQ(welcome->motd, c.motd);
            EXPECT_EQ(welcome->view_distance, 2);
        } else {
            EXPECT_EQ(*first, ServerMessage(server_msg::Disconnect{c.refusal}));
            // A refusal is more than a message: the server must also close the connection.
            EXPECT_TRUE(client.closed_within(kPatience));
        }
        EXPECT_EQ(server.stop(), 0);
        // Looked at after the stop, when the output also includes what the server prints while
        // shutting down.
        EXPECT_EQ(server.process->out().find("sésame"), std::string::npos);  // never printed
        EXPECT_EQ(server.process->err().find("sésame"), std::string::npos);
    }
}

// "--world" comes last without a value, so the folder falls back to its default name. No port is
// given either, so the test depends on the default one being free.
TEST(ServerProgram, DefaultsAndALoneTrailingOption) {
    testing::TempDir dir;
    ChildProcess p(kProgram, {"--world"}, {}, dir.path);
    auto listening = p.wait_for_line(kListening, kPatience);
    // Only an exit with 101 counts as a taken port and skips the test; any other end is a failure.
    if (!listening) {
        ASSERT_EQ(p.wait_exit(), 101);
        GTEST_SKIP() << "port 25770 is taken on this machine: " << p.err();
    }
    EXPECT_EQ(*listening, std::string(kListening) + "0.0.0.0:25770");
    auto world = p.wait_for_line(kWorldLine, kPatience);
    ASSERT_TRUE(world);
    // No seed was given, so only the text on both sides of it can be compared.
    EXPECT_TRUE(world->starts_with("[serveur] monde « world », graine ")) << *world;
    EXPECT_TRUE(world->ends_with(", mode Survival, distance 8")) << *world;
    p.signal(SIGINT);
    EXPECT_EQ(p.wait_exit(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "world" / "level.txt"));
}

TEST(ServerProgram, APortInUseEndsWith101) {
    testing::TempDir dir;
    // The listener lives until the end of the test, which keeps the port occupied while the child
    // tries to open it.
    auto taken = listen_tcp(ipv4_address(0, 0));
    ASSERT_TRUE(taken);
    ChildProcess p(kProgram, {"--port", std::to_string(taken->local_address()->port())}, {}, dir.path);
    EXPECT_EQ(p.wait_exit(), 101);
    EXPECT_TRUE(p.err().starts_with("impossible d'ouvrir le port : ")) << p.err();
    // The listening line must not be printed before the port has really been opened.
    EXPECT_EQ(p.out(), "");
}

// Each signal gets a new folder, so files left by one round cannot satisfy the checks of the next.
TEST(ServerProgram, SignalsSaveAndStop) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        testing::TempDir dir;
        ChildProcess p(kProgram, {"--port", "0", "--world", "neuf", "--seed", "7"}, {}, dir.path);
        ASSERT_TRUE(p.wait_for_line(kListening, kPatience)) << p.err();
        // The signal must not come before the world is open, or there would be nothing to save.
        ASSERT_TRUE(p.wait_for_line(kWorldLine, kPatience));
        p.signal(signal);
        EXPECT_EQ(p.wait_exit(), 0);
        EXPECT_TRUE(p.out().ends_with("[serveur] arrêt\n")) << p.out();
        EXPECT_EQ(p.err(), "");
        const auto world = dir.path / "neuf";
        // A world that nobody has joined still leaves its complete set of files and folders.
        for (const char* file : {"level.txt", "time.txt", "containers.txt", "crops.txt"})
            EXPECT_TRUE(std::filesystem::is_regular_file(world / file)) << file;
        for (const char* folder : {"chunks", "players"})
            EXPECT_TRUE(std::filesystem::is_directory(world / folder)) << folder;
    }
}

TEST(ServerProgram, AGameLoopThatEndsByItselfEndsWith1) {
    testing::TempDir dir;
    // A world whose seed cannot be read is never opened: the server thread ends at once.
    put(dir.path / "w" / "players" / "ana.txt", "0 64 0\n");
    put(dir.path / "w" / "level.txt", "abîmé\n");
    // No signal is sent and no line awaited: the program has to notice the dead loop and end by
    // itself.
    ChildProcess p(kProgram, {"--port", "0", "--world", "w"}, {}, dir.path);
    EXPECT_EQ(p.wait_exit(), 1);
    EXPECT_TRUE(p.err().ends_with("[serveur] ERREUR : la boucle de jeu s'est arrêtée anormalement\n")) << p.err();
    // The closing line of a normal stop must not appear, since it would hide the failure.
    EXPECT_EQ(p.out().find("[serveur] arrêt"), std::string::npos);
    // A level file that could not be read is left exactly as it was, not replaced by a new seed.
    EXPECT_EQ(text_of(dir.path / "w" / "level.txt"), "abîmé\n");

    // A stop asked for after the loop has died is still a dead loop and not a clean stop, even
    // when it comes before the program first looks at the loop. The signal follows the loop's
    // own last words, so that it comes after the death however the threads were scheduled.
    ChildProcess q(kProgram, {"--port", "0", "--world", "w"}, {}, dir.path);
    ASSERT_TRUE(q.wait_for_error_line("[serveur] ERREUR : ", kPatience)) << q.err();
    q.signal(SIGTERM);
    EXPECT_EQ(q.wait_exit(), 1);
    EXPECT_TRUE(q.err().ends_with("[serveur] ERREUR : la boucle de jeu s'est arrêtée anormalement\n")) << q.err();
}

// What a client sees of its join: the welcome and the inventory that follows it.
struct JoinView {
    server_msg::Welcome welcome;
    server_msg::Inventory inventory;
};

// Opens a connection of its own that lasts only for this call, so each join is followed by a
// departure. Returns nothing when the server refuses, because the stream then ends without a
// welcome.
std::optional<JoinView> join(uint16_t port, const std::string& name, const std::string& token) {
    auto client = testing::NetClient::to(port);
    if (!client.hello(name, PROTOCOL_VERSION, "", token)) return std::nullopt;
    auto welcome = client.read_until<server_msg::Welcome>();
    auto inventory = client.read_until<server_msg::Inventory>();
    if (!welcome || !inventory) return std::nullopt;
    return JoinView{*welcome, *inventory};
}

// The first run creates the world and a player. With the server down, the test adds the files of a
// longer game, then a second run must load all of it and write back the same bytes, except for the
// time.
TEST(ServerProgram, ARestartKeepsTheWorld) {
    testing::TempDir dir;
    const auto world = dir.path / "w";
    // Whatever seed is asked for, the world keeps the one of its first start.
    auto start = [&](std::string seed) {
        auto server = std::make_unique<RunningServer>(
            std::vector<std::string>{"--world", "w", "--view-distance", "2", "--seed", seed}, std::vector<std::string>{},
            dir.path);
        // Compared with seed 4242 even when the caller passes 99, so each start also checks that
        // the saved seed wins.
        EXPECT_EQ(server->process->wait_for_line(kWorldLine, kPatience),
                  "[serveur] monde « w », graine 4242, mode Survival, distance 2");
        return server;
    };

    std::optional<JoinView> first;
    {
        auto started = start("4242");
        RunningServer& server = *started;
        ASSERT_NE(server.port, 0);
        first = join(server.port, "Ana", "jeton-ana");
        ASSERT_TRUE(first);
        // The departure is awaited so that the stop does not run into a player who is still
        // leaving.
        ASSERT_TRUE(server.process->wait_for_line("[serveur] départ de Ana", kPatience));
        EXPECT_EQ(server.stop(), 0);
    }
    const std::string level = text_of(world / "level.txt");
    // Every file in the players folder is kept byte for byte, and compared again after the second
    // run.
    std::vector<std::pair<std::filesystem::path, std::string>> player_files;
    for (const auto& entry : std::filesystem::directory_iterator(world / "players"))
        player_files.emplace_back(entry.path(), text_of(entry.path()));
    EXPECT_GE(player_files.size(), 3u);  // at least the key, the position and the inventory
    const auto first_time = parse_number<float>(trim_ascii(text_of(world / "time.txt")));
    ASSERT_TRUE(first_time);

    // What a longer game would have left: a changed section, a chest and a crop.
    Chunk section;
    // One stone in an otherwise default section is enough to tell the saved bytes from those of an
    // untouched one.
    section.set(1, 2, 3, Block::Stone);
    const auto blob = encode_chunk(section);
    const std::string section_text(blob.begin(), blob.end());
    // Written between the two runs, when no server has the world open and could save over it.
    put(world / "chunks" / "0_4_0.lz4", section_text);
    Container chest = container_new(ContainerKind::Chest);
    chest.slots[0] = ItemStack{Block::Dirt, 7, 0, 0};
    // The file holds one container per line, so the newline belongs to the text expected back.
    const std::string containers = container_to_text(3, 70, -2, chest) + "\n";
    put(world / "containers.txt", containers);
    put(world / "crops.txt", "5 65 -9\n");

    {
        auto started = start("99");
        RunningServer& server = *started;
        ASSERT_NE(server.port, 0);
        // The lower-case name must lead to the same saved player: position and inventory equal
        // those of "Ana".
        auto again = join(server.port, "ana", "jeton-ana");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->welcome.x, first->welcome.x);
        EXPECT_EQ(again->welcome.y, first->welcome.y);
        EXPECT_EQ(again->welcome.z, first->welcome.z);
        EXPECT_GE(again->welcome.time_of_day, *first_time);
        EXPECT_EQ(again->inventory, first->inventory);
        EXPECT_FALSE(join(server.port, "Ana", "autre-jeton"));  // the key file holds the name
        EXPECT_EQ(server.stop(), 0);
    }
    EXPECT_EQ(text_of(world / "level.txt"), level);
    for (const auto& [path, text] : player_files) EXPECT_EQ(text_of(path), text) << path;
    EXPECT_EQ(text_of(world / "chunks" / "0_4_0.lz4"), section_text);
    EXPECT_EQ(text_of(world / "containers.txt"), containers);
    EXPECT_EQ(text_of(world / "crops.txt"), "5 65 -9\n");
    const auto time = parse_number<float>(trim_ascii(text_of(world / "time.txt")));
    ASSERT_TRUE(time);
    // Strictly later, so the second run must have resumed from the saved time, moved it on and
    // saved it again.
    EXPECT_GT(*time, *first_time);
}

// A client that keeps every section it is sent while it reads for something else.
struct WorldClient {
    testing::NetClient net;
    std::map<std::tuple<int32_t, int32_t, int32_t>, Chunk> sections{};

    // Reads messages until one satisfies `wanted`; none if the stream ends first.
    template <typename T, typename Wanted>
    std::optional<T> read_until(Wanted wanted) {
        // The limit stops a test whose message never comes while the server keeps sending others.
        for (int i = 0; i < 100'000; ++i) {
            auto m = net.read();
            if (!m) return std::nullopt;
            if (auto* data = std::get_if<server_msg::ChunkData>(&*m)) {
                // Sections are stored before the message is compared with the wanted one. block_at
                // relies on this: the section it waits for is already in the map when the read
                // returns.
                if (auto decoded = decode_chunk(data->blob))
                    sections[{data->pos.x, data->pos.y, data->pos.z}] = decoded->chunk;
            }
            if (auto* hit = std::get_if<T>(&*m); hit && wanted(*hit)) return std::move(*hit);
        }
        return std::nullopt;
    }
    // The cell once its section has arrived.
    std::optional<Block> block_at(int32_t x, int32_t y, int32_t z) {
        // Division rounds down so that negative coordinates find their section: x = -1 lies in
        // section -1, at cell -1 & 15 = 15. Plain integer division would give section 0.
        const std::tuple key{floor_div(x, 16), floor_div(y, 16), floor_div(z, 16)};
        if (!sections.contains(key) &&
            !read_until<server_msg::ChunkData>([&](auto& c) { return std::tuple{c.pos.x, c.pos.y, c.pos.z} == key; }))
            return std::nullopt;
        return sections[key].at(x & 15, y & 15, z & 15);
    }
};

// Two clients show that chat and block changes reach the other player as well as the sender. A
// restart with a fresh client then shows that the broken block was saved.
TEST(ServerProgram, ChatCommandsAndABrokenBlockReachEveryoneAndTheDisk) {
    testing::TempDir dir;
    const std::vector<std::string> args{"--world", "w", "--view-distance", "2", "--seed", "4242"};
    // The sender is copied into the returned predicate, which outlives the call that made it.
    auto is_chat_of = [](std::string sender) { return [sender](const server_msg::Chat& c) { return c.sender == sender; }; };
    std::optional<BlockPos> ground;
    {
        RunningServer server(args, {}, dir.path);
        ASSERT_NE(server.port, 0);
        WorldClient ana{testing::NetClient::to(server.port)};
        ASSERT_TRUE(ana.net.hello("Ana", PROTOCOL_VERSION, "", "jeton-ana"));
        const auto welcome = ana.read_until<server_msg::Welcome>([](auto&) { return true; });
        ASSERT_TRUE(welcome);
        WorldClient bob{testing::NetClient::to(server.port)};
        ASSERT_TRUE(bob.net.hello("Bob", PROTOCOL_VERSION, "", "jeton-bob"));
        ASSERT_TRUE(bob.read_until<server_msg::Welcome>([](auto&) { return true; }));
        // Makes sure Ana has seen Bob's join before the chat checks begin.
        ASSERT_TRUE(ana.read_until<server_msg::Chat>([](auto& c) { return c.text == "Bob a rejoint la partie"; }));

        // The console line loses its terminal escape; the players get the text as sent.
        ASSERT_TRUE(ana.net.send(client_msg::Chat{"bonjour\x1b[2J à tous"}));
        // The escape character becomes a space in the console line, and the rest of the sequence
        // stays as plain text.
        EXPECT_EQ(server.process->wait_for_line("<Ana>", kPatience), "<Ana> bonjour [2J à tous");
        for (auto* client : {&ana, &bob}) {
            const auto chat = client->read_until<server_msg::Chat>(is_chat_of("Ana"));
            ASSERT_TRUE(chat);
            EXPECT_EQ(chat->text, "bonjour\x1b[2J à tous");
        }
        ASSERT_TRUE(ana.net.send(client_msg::Chat{"/seed"}));
        const auto seed = ana.read_until<server_msg::Chat>(is_chat_of(""));
        ASSERT_TRUE(seed);
        EXPECT_EQ(seed->text, "Graine : 4242");

        // The first block under the feet, as the client sees it; Bob holds that section too.
        const int32_t x = saturating_cast<int32_t>(std::floor(welcome->x));
        const int32_t feet = saturating_cast<int32_t>(std::floor(welcome->y));
        const int32_t z = saturating_cast<int32_t>(std::floor(welcome->z));
        // Looks at up to seven cells straight down and stops at the first that is neither air nor
        // water. Cells below that one are not read.
        for (int32_t y = feet - 1; y >= feet - 7 && !ground; --y) {
            const auto b = ana.block_at(x, y, z);
            ASSERT_TRUE(b);
            if (*b != Block::Air && *b != Block::Water) ground = BlockPos{x, y, z};
        }
        ASSERT_TRUE(ground);
        ASSERT_TRUE(bob.block_at(x, ground->y, z));
        ASSERT_TRUE(ana.net.send(client_msg::BreakBlock{*ground, 0}));
        for (auto* client : {&ana, &bob}) {
            const auto change = client->read_until<server_msg::BlockChange>([&](auto& c) { return c.pos == *ground; });
            ASSERT_TRUE(change);
            EXPECT_EQ(change->block, Block::Air);
        }
        // The stop has to write the changed section, since the second server knows only what is on
        // disk.
        server.process->signal(SIGINT);
        EXPECT_EQ(server.process->wait_exit(), 0);
    }
    RunningServer again(args, {}, dir.path);
    ASSERT_NE(again.port, 0);
    // A new client starts with no sections, so its answer comes from the restarted server and not
    // from memory of the first run.
    WorldClient ana{testing::NetClient::to(again.port)};
    ASSERT_TRUE(ana.net.hello("Ana", PROTOCOL_VERSION, "", "jeton-ana"));
    EXPECT_EQ(ana.block_at(ground->x, ground->y, ground->z), Block::Air);
    EXPECT_EQ(again.stop(), 0);
}

// Resident memory of a process in KiB, from its status file.
long resident_kib(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(in, line);) {
        // The 9 is the 6 characters of "VmRSS:" plus the 3 of the closing " kB". For "VmRSS:
        // 5120 kB" the middle is "    5120", which trims to 5120.
        if (line.starts_with("VmRSS:")) return parse_number<long>(trim_ascii(line.substr(6, line.size() - 9))).value_or(-1);
    }
    return -1;
}

// A frame's announced length must not reserve memory by itself. Many idle connections are opened,
// and the growth of the server's resident memory is shared out among them.
TEST(ServerProgram, AnnouncedFramesCostOnlyWhatArrives) {
    testing::TempDir dir;
    RunningServer server({"--world", "w", "--view-distance", "2"}, {}, dir.path);
    ASSERT_NE(server.port, 0);
    const pid_t pid = server.process->pid();
    // Measured from an open world, so that its own memory does not count as the connections'.
    ASSERT_TRUE(server.process->wait_for_line(kWorldLine, kPatience));
    const long before = resident_kib(pid);
    ASSERT_GT(before, 0);

    // Each announces the largest frame a reader accepts, then sends nothing.
    constexpr int kConnections = 70;
    const std::vector<uint8_t> largest{0x00, 0x00, 0x10, 0x00};
    // Keeps the connections open until the measurement is done; a closed one would give its memory
    // back.
    std::vector<testing::NetClient> clients;
    for (int i = 0; i < kConnections; ++i) {
        clients.push_back(testing::NetClient::to(server.port));
        ASSERT_TRUE(clients.back().send_raw(largest));
    }
    // The server gives no visible sign that it has read the announcements, so it gets a fixed
    // second to accept and handle them.
    std::this_thread::sleep_for(1s);
    const long with = resident_kib(pid);
    const long per_connection = (with - before) / kConnections;
    std::printf("resident memory: %ld KiB before, %ld KiB with %d announced frames (%ld KiB each)\n", before, with,
                kConnections, per_connection);
    // A connection thread's stack, its reader and the first step of the body, with room for the
    // sanitizers' bookkeeping; never the megabyte a whole body would cost.
    EXPECT_LT(per_connection, 512);

    clients.clear();
    EXPECT_EQ(server.stop(), 0);
}


// Whenever the kill falls, the next join must show the starting items exactly once. Lost items
// would mean the player was saved before receiving them, doubled ones that they were given again.
TEST(ServerProgram, AKillDuringAFirstJoinNeverLosesNorDoublesTheKit) {
    testing::TempDir dir;
    // Killed once the welcome has come, and at a few moments of the join itself.
    const std::optional<std::chrono::milliseconds> kills[] = {std::nullopt, 0ms, 5ms, 20ms, 45ms};
    int trial = 0;
    for (const auto& kill_after_hello : kills) {
        SCOPED_TRACE(trial);
        // Each trial has its own world, so Ana's join is always her first there.
        const std::string world = fmt::format("w{}", trial++);
        {
            RunningServer server({"--world", world, "--view-distance", "2"}, {}, dir.path);
            ASSERT_NE(server.port, 0);
            auto client = testing::NetClient::to(server.port);
            ASSERT_TRUE(client.hello("Ana", PROTOCOL_VERSION, "", "jeton-ana"));
            if (kill_after_hello)
                std::this_thread::sleep_for(*kill_after_hello);
            else
                ASSERT_TRUE(client.read_until<server_msg::Inventory>());
            // SIGKILL cannot be caught, so nothing is saved on the way out and only what the join
            // itself wrote survives.
            server.process->signal(SIGKILL);
            // The killed process must be gone before a second server opens the same folder.
            server.process->wait_exit();
        }
        RunningServer server({"--world", world, "--view-distance", "2"}, {}, dir.path);
        ASSERT_NE(server.port, 0);
        // The same token is used again, because the first join may already have tied the name to
        // it.
        auto view = join(server.port, "Ana", "jeton-ana");
        ASSERT_TRUE(view);
        // One sword and three apples are right for both outcomes: a kit already saved and loaded
        // again, or a join that left nothing behind and starts over.
        EXPECT_EQ(count_items(view->inventory.slots, Block::WoodSword), 1u);
        EXPECT_EQ(count_items(view->inventory.slots, Block::Apple), 3u);
        EXPECT_EQ(server.stop(), 0);
    }
}

}  // namespace
}  // namespace quervel
