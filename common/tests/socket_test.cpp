/*
 * Exercises the TCP helpers over loopback: address text, a listener and client exchanging bytes, a
 * port already taken and a refused connection. Listeners ask for port 0, so the system picks a
 * free one, which is read back before use. Results that depend on timing are polled with
 * eventually.
 */
#include "common/net/socket.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "common/tests/eventually.h"
#include "common/tests/refusing_port.h"

namespace quervel {
namespace {

// Only numeric addresses with a port from 0 to 65535 are accepted; a host name, a sign before the
// port or a missing colon after the bracket is refused.
TEST(Socket, ParsesAndFormatsAddresses) {
    struct Case { const char* text; bool ok; const char* shown; };
    const Case cases[] = {
        {"127.0.0.1:25770", true, "127.0.0.1:25770"},
        {"[::1]:80", true, "[::1]:80"},
        {"0.0.0.0:0", true, "0.0.0.0:0"},
        {"localhost:25770", false, ""},
        {"127.0.0.1", false, ""},
        {"127.0.0.1:65536", false, ""},
        {"127.0.0.1:+5", false, ""},
        {"[::1]80", false, ""},
    };
    for (const auto& c : cases) {
        auto a = parse_socket_address(c.text);
        EXPECT_EQ(a.has_value(), c.ok) << c.text;
        if (a) {
            EXPECT_EQ(a->to_string(), c.shown);
        }
    }
    EXPECT_TRUE(parse_socket_address("127.0.0.1:1")->is_loopback());
    EXPECT_FALSE(parse_socket_address("0.0.0.0:1")->is_loopback());
}

TEST(Socket, ListensOnPortZeroAndConnects) {
    auto listener = listen_tcp(ipv4_address(0x7F000001, 0));
    ASSERT_TRUE(listener) << listener.error();
    // The accept below runs before any client exists and would otherwise block.
    ASSERT_TRUE(listener->set_nonblocking(true));
    auto bound = listener->local_address();
    ASSERT_TRUE(bound);
    EXPECT_NE(bound->port(), 0);
    auto none = accept_connection(*listener);
    ASSERT_TRUE(none);
    // No waiting connection is a success holding an empty optional, distinct from an error.
    EXPECT_FALSE(none->has_value());

    // "localhost" may resolve to ::1 first; every address is tried.
    auto client = connect_tcp("localhost:" + std::to_string(bound->port()), testing::kPatience);
    ASSERT_TRUE(client) << client.error();
    std::optional<Accepted> accepted;
    EXPECT_TRUE(testing::eventually([&] {
        auto a = accept_connection(*listener);
        if (a && *a) accepted = std::move(**a);
        // Polling also stops on a real accept error; the ASSERT afterwards then fails without
        // waiting any longer.
        return accepted.has_value() || !a;
    }));
    ASSERT_TRUE(accepted);
    ASSERT_TRUE(send_all(client->fd(), "abc", 3));
    char buf[3];
    ASSERT_EQ(::read(accepted->socket.fd(), buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    // Writing to a closed peer fails instead of killing the process.
    // The first sends may still be taken before the reset comes back.
    accepted->socket.close();
    EXPECT_TRUE(testing::eventually([&] { return !send_all(client->fd(), "x", 1); }));
}

TEST(Socket, PortInUseIsAnError) {
    auto first = listen_tcp(ipv4_address(0x7F000001, 0));
    ASSERT_TRUE(first);
    // The first listener is still open and holds the port.
    auto second = listen_tcp(*first->local_address());
    EXPECT_FALSE(second);
}

TEST(Socket, RefusedConnectionReportsError) {
    const testing::RefusingPort nobody;
    // RefusingPort does not report a failed bind; its port then stays 0, which is caught here.
    ASSERT_NE(nobody.port(), 0);
    EXPECT_FALSE(connect_tcp(nobody.address, testing::kPatience));
}

}  // namespace
}  // namespace quervel
