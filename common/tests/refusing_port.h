// A loopback port where nothing listens, for tests of refused connections.
#pragma once
#include <sys/socket.h>

#include "common/net/socket.h"

namespace quervel::testing {

// Bound but never listening, so connections to it are refused; and since it stays bound, no
// other program can start listening there while the test runs (a port merely let go could be).
struct RefusingPort {
    Socket socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    SocketAddress address = ipv4_address(0x7F000001, 0);

    RefusingPort() {
        if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) return;
        if (auto bound = socket.local_address()) address = *bound;
    }
    uint16_t port() const { return address.port(); }
};

}  // namespace quervel::testing
