// The real quervel-server at night: creatures come to a joining player and go when it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/util/numeric.h"
#include "common/tests/eventually.h"
#include "common/version.h"
#include "server/tests/child_process.h"
#include "server/tests/net_client.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// Creatures come and go over many ticks, and a slow machine runs fewer ticks a second.
constexpr auto kCreatureWait = 120s;
// Has to match the server's output byte for byte up to the address that follows it.
constexpr std::string_view kListening = "[serveur] Quervel 0.1.0 à l'écoute sur ";

// Creates the missing parent folders first, and writes in binary mode so that line ends stay as
// given.
void put(const std::filesystem::path& p, std::string_view text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(CreaturesOverTcp, ANightJoinBringsCreaturesThatGoWhenThePlayerLeaves) {
    testing::TempDir dir;
    // Written before the server starts, so that the world is loaded at night.
    put(dir.path / "w" / "time.txt", "0.9\n");
    // Bob watches from far away: he hears of every creature but keeps none near Ana alive.
    put(dir.path / "w" / "players" / "bob.txt", "3000.5 120 3000.5\n");
    // Port 0 lets the system pick a free port, and the real one is read from the listening line.
    testing::ChildProcess server(QUERVEL_SERVER_EXE,
                                 {"--port", "0", "--world", "w", "--seed", "4242", "--view-distance", "2"}, {},
                                 dir.path);
    const auto listening = server.wait_for_line(kListening, testing::kPatience);
    ASSERT_TRUE(listening) << server.err();
    // The port follows the last colon. A text that does not parse gives 0, and the first hello
    // then fails the test.
    const uint16_t port = parse_number<uint16_t>(listening->substr(listening->rfind(':') + 1)).value_or(0);

    auto bob = testing::NetClient::to(port);
    ASSERT_TRUE(bob.hello("Bob", PROTOCOL_VERSION, "", "jeton-bob"));
    // Waiting for the welcome puts Bob in the game before Ana joins, so he is there to hear of all
    // her creatures.
    ASSERT_TRUE(bob.read_until<server_msg::Welcome>());
    std::set<uint32_t> near_ana;
    {
        auto ana = testing::NetClient::to(port);
        ASSERT_TRUE(ana.hello("Ana", PROTOCOL_VERSION, "", "jeton-ana"));
        const auto welcome = ana.read_until<server_msg::Welcome>();
        ASSERT_TRUE(welcome);
        EXPECT_EQ(welcome->mode, GameMode::Survival);
        bool moved = false;
        const auto deadline = std::chrono::steady_clock::now() + kCreatureWait;
        while (!moved && std::chrono::steady_clock::now() < deadline) {
            auto m = ana.read();
            ASSERT_TRUE(m);
            if (auto* s = std::get_if<server_msg::MobSpawned>(&*m)) {
                // Distance is measured on the ground plane, and only ids collected here count as
                // hers when a move arrives.
                if (std::hypot(s->x - welcome->x, s->z - welcome->z) < 100) near_ana.insert(s->id);
            } else if (auto* mv = std::get_if<server_msg::MobMoved>(&*m)) {
                moved = near_ana.contains(mv->id);
            }
        }
        ASSERT_TRUE(moved) << near_ana.size() << " creatures appeared, none moved";
    }  // Ana leaves

    const auto deadline = std::chrono::steady_clock::now() + kCreatureWait;
    // Bob has read nothing since his welcome, so this first works through the backlog from Ana's
    // stay. Erasing an id that is not in the set does nothing.
    while (!near_ana.empty() && std::chrono::steady_clock::now() < deadline) {
        auto m = bob.read();
        ASSERT_TRUE(m);
        if (auto* r = std::get_if<server_msg::MobRemoved>(&*m)) near_ana.erase(r->id);
    }
    EXPECT_TRUE(near_ana.empty()) << near_ana.size() << " creatures stayed";
    // The server must end on SIGTERM with exit code 0, not be killed by the signal.
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait_exit(), 0);
}

}  // namespace
}  // namespace quervel
