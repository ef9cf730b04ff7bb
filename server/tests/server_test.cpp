#include "server/server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/tests/eventually.h"
#include "server/net/connection.h"
#include "server/tests/net_client.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::kPatience;
using testing::NetClient;

size_t thread_count() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator{}));
}

// Detached threads are gone from the system a moment after they have signed off.
bool threads_back_to(size_t count) {
    return eventually([&] { return thread_count() == count; });
}

// Whether a thread of this process goes by `name` (threads name themselves as they start).
bool has_thread_named(std::string_view name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) return true;
    }
    return false;
}

ServerConfig loopback_config(const std::filesystem::path& world, uint16_t port = 0) {
    ServerConfig c = server_config_default();
    c.world = world;
    c.bind_addr = testing::loopback(port);
    c.seed = 42;
    return c;
}

bool refuses_connections(const SocketAddress& addr) { return !connect_tcp(addr, 1000ms); }

TEST(Server, PortZeroReportsTheRealPortAndStopEndsEveryThread) {
    testing::TempDir dir;
    const size_t before = thread_count();
    auto handle = start_server(loopback_config(dir.path));
    ASSERT_TRUE(handle) << handle.error();
    const SocketAddress addr = handle->local_addr();
    EXPECT_NE(addr.port(), 0);
    EXPECT_TRUE(handle->is_running());

    // A client still saying hello does not hold up the stop: the stop cuts it, where only its
    // own 10 s deadline would otherwise (the one bound here is that deadline, not a speed).
    const auto hello_deadline = std::chrono::steady_clock::now() + kHelloDeadline;
    auto waiting = NetClient::to(addr.port());
    std::this_thread::sleep_for(100ms);
    stop_server(std::move(*handle));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(hello_deadline - std::chrono::steady_clock::now());
    EXPECT_TRUE(waiting.closed_within(std::max(left, 0ms))) << "still open when the stop returned";
    EXPECT_TRUE(refuses_connections(addr));
    EXPECT_TRUE(threads_back_to(before));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "level.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "time.txt"));  // the final save
}

TEST(Server, StopEndsTheConnectionsOfJoinedPlayers) {
    testing::TempDir dir;
    auto handle = start_server(loopback_config(dir.path));
    ASSERT_TRUE(handle);
    auto joined = NetClient::to(handle->local_addr().port());
    ASSERT_TRUE(joined.hello("Ana"));
    ASSERT_TRUE(joined.read_until<server_msg::Welcome>());
    handle->stop();
    for (int i = 0; i < 1000; ++i) {  // whatever the join brought, the stream then ends
        auto m = joined.read();
        if (!m) break;
    }
    EXPECT_TRUE(joined.closed_within(kPatience));
}

TEST(Server, PortInUseIsAnErrorAndStartsNoThread) {
    testing::TempDir dir;
    auto first = start_server(loopback_config(dir.path / "a"));
    ASSERT_TRUE(first);
    // The first server opens its world on its own thread, which then starts the writer "save":
    // counted only once that is done, or the count moves by itself.
    ASSERT_TRUE(eventually([] { return has_thread_named("save"); }));
    const size_t before = thread_count();
    auto second = start_server(loopback_config(dir.path / "b", first->local_addr().port()));
    ASSERT_FALSE(second);
    EXPECT_FALSE(second.error().empty());
    EXPECT_EQ(thread_count(), before);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "b"));
}

TEST(Server, DroppingTheHandleStopsAndSaves) {
    testing::TempDir dir;
    const size_t before = thread_count();
    SocketAddress addr;
    {
        auto handle = start_server(loopback_config(dir.path));
        ASSERT_TRUE(handle);
        addr = handle->local_addr();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(refuses_connections(addr));
    EXPECT_TRUE(threads_back_to(before));
    EXPECT_TRUE(std::filesystem::exists(dir.path / "time.txt"));
}

TEST(Server, StoppingTwiceAndMovingAreHarmless) {
    testing::TempDir dir;
    auto a = start_server(loopback_config(dir.path / "a"));
    auto b = start_server(loopback_config(dir.path / "b"));
    ASSERT_TRUE(a && b);
    const SocketAddress first = a->local_addr();
    *a = std::move(*b);  // stops the first server
    EXPECT_TRUE(refuses_connections(first));
    EXPECT_TRUE(a->is_running());
    a->stop();
    EXPECT_FALSE(a->is_running());
    EXPECT_FALSE(a->failed());  // stopped, not dead
    a->stop();
}

TEST(Server, ViewDistanceIsLimited) {
    testing::TempDir dir;
    ServerConfig config = loopback_config(dir.path);
    config.view_distance = 1000;
    ::testing::internal::CaptureStdout();
    {
        auto handle = start_server(std::move(config));
        ASSERT_TRUE(handle);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("distance 32\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[serveur] arrêt\n"), std::string::npos) << out;
}

TEST(Server, AServerThreadThatEndsByItselfIsNotRunning) {
    testing::TempDir dir;
    // A world whose seed cannot be read is not opened: the server thread ends at once.
    std::filesystem::create_directories(dir.path / "players");
    std::ofstream(dir.path / "players" / "ana.pos") << "0 64 0\n";
    std::ofstream(dir.path / "level.txt") << "abîmé\n";
    ::testing::internal::CaptureStderr();
    auto handle = start_server(loopback_config(dir.path));
    ASSERT_TRUE(handle);
    EXPECT_TRUE(eventually([&] { return !handle->is_running(); }));
    EXPECT_TRUE(handle->failed());
    (void)::testing::internal::GetCapturedStderr();
    // Nobody is admitted by a dead server.
    auto c = NetClient::to(handle->local_addr().port());
    ASSERT_TRUE(c.hello("Ana"));
    EXPECT_TRUE(c.closed_within(kPatience));
    handle->stop();
    EXPECT_TRUE(handle->failed());  // still known after the stop
}

}  // namespace
}  // namespace quervel
