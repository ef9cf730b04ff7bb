// BSD socket helpers; every send uses MSG_NOSIGNAL so a closed peer never raises SIGPIPE.
#include "common/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

#include "common/util/numeric.h"

namespace quervel {

// Converts numeric addresses to and from text and opens, accepts, connects and writes TCP sockets.
// Most failures return the text of errno, which must be read straight after the failing call,
// before another call changes it. Connecting by text resolves to a list, then tries its addresses
// through the single-address overload, which waits in non-blocking mode and hands back a blocking
// socket. A new descriptor goes into a Socket at once, so an early return closes it.
std::string last_error_text() { return std::strerror(errno); }

uint16_t SocketAddress::port() const {
    if (storage.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage).sin_port);
    if (storage.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage).sin6_port);
    return 0;
}

// For IPv4 the top byte decides, so the whole 127 block counts; for IPv6 just the one loopback
// address does. Other families answer false.
bool SocketAddress::is_loopback() const {
    if (storage.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(storage).sin_addr.s_addr) >> 24) == 127;
    if (storage.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&a);
    }
    return false;
}

std::string SocketAddress::to_string() const {
    char buf[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(storage).sin_addr, buf, sizeof buf);
        return fmt::format("{}:{}", buf, port());
    }
    if (storage.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(storage).sin6_addr, buf, sizeof buf);
        // The brackets keep the port's colon apart from those inside the address, and
        // parse_socket_address expects them.
        return fmt::format("[{}]:{}", buf, port());
    }
    return "?";
}

// Compares the printed forms, so bytes that the text does not show, such as the padding in the
// storage, play no part.
bool operator==(const SocketAddress& a, const SocketAddress& b) {
    return a.to_string() == b.to_string();
}

// Takes both numbers in host byte order and swaps them here; a caller that had already swapped
// them would get the wrong address.
SocketAddress ipv4_address(uint32_t host_order_addr, uint16_t port) {
    SocketAddress out;
    auto& in = reinterpret_cast<sockaddr_in&>(out.storage);
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(host_order_addr);
    out.length = sizeof(sockaddr_in);
    return out;
}

std::optional<SocketAddress> parse_socket_address(std::string_view text) {
    std::string host;
    std::string_view port_text;
    bool v6 = false;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The size test comes before the index, so text ending at the bracket is refused rather
        // than read past its end.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        host = std::string(text.substr(1, close - 1));
        port_text = text.substr(close + 2);
        v6 = true;
    } else {
        // An IPv6 address without brackets also splits here, but its host part still holds colons
        // and inet_pton then refuses it as IPv4.
        const auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = std::string(text.substr(0, colon));
        port_text = text.substr(colon + 1);
    }
    const auto port = parse_number<uint16_t>(port_text);
    // A leading plus is refused even where the number parses. Testing the port first keeps front()
    // from being reached after a failed parse.
    if (!port || port_text.front() == '+') return std::nullopt;
    SocketAddress out;
    if (v6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(out.storage);
        // inet_pton answers 1 for success alone and needs a terminated string, which is why the
        // host was copied out of the view.
        if (inet_pton(AF_INET6, host.c_str(), &in6.sin6_addr) != 1) return std::nullopt;
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(*port);
        out.length = sizeof(sockaddr_in6);
    } else {
        auto& in = reinterpret_cast<sockaddr_in&>(out.storage);
        if (inet_pton(AF_INET, host.c_str(), &in.sin_addr) != 1) return std::nullopt;
        in.sin_family = AF_INET;
        in.sin_port = htons(*port);
        out.length = sizeof(sockaddr_in);
    }
    return out;
}

Socket& Socket::operator=(Socket&& o) noexcept {
    // Without this test a self-move would close the descriptor and lose it.
    if (this != &o) {
        close();
        fd_ = o.release();
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second close harmless: the destructor would otherwise close a number the system
        // may have given to another file by then.
        fd_ = -1;
    }
}

std::expected<Socket, std::string> Socket::duplicate() const {
    // The copy has its own number but shares the open socket, so non-blocking mode and socket
    // options set through one handle show in the other.
    const int d = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (d < 0) return std::unexpected(last_error_text());
    return Socket(d);
}

std::expected<void, std::string> Socket::set_nonblocking(bool on) const {
    // The current flags are read first so that just O_NONBLOCK changes and the rest are written
    // back as they were.
    const int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags < 0) return std::unexpected(last_error_text());
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(fd_, F_SETFL, wanted) < 0) return std::unexpected(last_error_text());
    return {};
}

std::expected<void, std::string> Socket::set_nodelay(bool on) const {
    const int v = on ? 1 : 0;
    if (::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) < 0) return std::unexpected(last_error_text());
    return {};
}

// Splits the time into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 µs.
static std::expected<void, std::string> set_timeout(int fd, int option, std::chrono::milliseconds t) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(t.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((t.count() % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) < 0) return std::unexpected(last_error_text());
    return {};
}

std::expected<void, std::string> Socket::set_receive_timeout(std::chrono::milliseconds t) const {
    return set_timeout(fd_, SO_RCVTIMEO, t);
}
std::expected<void, std::string> Socket::set_send_timeout(std::chrono::milliseconds t) const {
    return set_timeout(fd_, SO_SNDTIMEO, t);
}

// Ends the connection in both directions, also for duplicates of the handle, but keeps the
// descriptor open; close() still has to release it.
void Socket::shutdown_both() const {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::expected<SocketAddress, std::string> Socket::local_address() const {
    SocketAddress out;
    // getsockname reads the length as the room available and overwrites it with the address's real
    // size.
    out.length = sizeof out.storage;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&out.storage), &out.length) < 0)
        return std::unexpected(last_error_text());
    return out;
}

std::expected<Socket, std::string> listen_tcp(const SocketAddress& addr, int backlog) {
    Socket s(::socket(addr.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) return std::unexpected(last_error_text());
    // Lets a restarted listener bind its port while old connections linger in TIME_WAIT. The
    // result is ignored, as listening can work without it.
    const int one = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&addr.storage), addr.length) < 0)
        return std::unexpected(last_error_text());
    if (::listen(s.fd(), backlog) < 0) return std::unexpected(last_error_text());
    return s;
}

std::expected<std::optional<Accepted>, std::string> accept_connection(const Socket& listener) {
    for (;;) {
        Accepted a;
        // Set afresh for each attempt, because accept4 takes the length as capacity and replaces
        // it with the peer's size.
        a.peer.length = sizeof a.peer.storage;
        const int fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&a.peer.storage), &a.peer.length,
                                 SOCK_CLOEXEC);
        if (fd >= 0) {
            a.socket = Socket(fd);
            return std::optional<Accepted>(std::move(a));
        }
        // A signal interrupted the wait, so accept again; the next test turns an empty queue into
        // an empty optional, not an error.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Accepted>();
        return std::unexpected(last_error_text());
    }
}

std::expected<Socket, std::string> connect_tcp(const SocketAddress& addr, std::chrono::milliseconds timeout) {
    Socket s(::socket(addr.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid()) return std::unexpected(last_error_text());
    // A blocking connect could outlast the time-out; in this mode it returns at once and poll does
    // the waiting.
    if (auto r = s.set_nonblocking(true); !r) return std::unexpected(r.error());
    int rc;
    do {
        rc = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr.storage), addr.length);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        // EINPROGRESS means the attempt is under way; any other code is a real failure.
        if (errno != EINPROGRESS) return std::unexpected(last_error_text());
        pollfd p{s.fd(), POLLOUT, 0};
        // The end time is fixed once and the remainder recomputed each round, so repeated signals
        // cannot stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Less than a millisecond rounds down to 0 and counts as expired. Stopping here also
            // keeps a negative value from poll, which would wait without limit.
            if (left.count() <= 0) return std::unexpected(std::string("délai de connexion dépassé"));
            rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) return std::unexpected(last_error_text());
            if (rc == 0) return std::unexpected(std::string("délai de connexion dépassé"));
            break;
        }
        // Poll also wakes when the attempt failed, so SO_ERROR tells the outcome. The code arrives
        // in err, not errno, hence strerror on it directly.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) < 0) return std::unexpected(last_error_text());
        if (err != 0) return std::unexpected(std::string(std::strerror(err)));
    }
    // Callers get a blocking socket, so this failure is reported; turning on no-delay afterwards
    // is optional and its result is dropped.
    if (auto r = s.set_nonblocking(false); !r) return std::unexpected(r.error());
    (void)s.set_nodelay(true);
    return s;
}

std::expected<std::vector<SocketAddress>, std::string> resolve_tcp(std::string_view host_port) {
    if (auto numeric = parse_socket_address(host_port)) return std::vector<SocketAddress>{*numeric};
    std::string host, port;
    if (!host_port.empty() && host_port.front() == '[') {
        const auto close = host_port.find(']');
        if (close == std::string_view::npos || close + 1 >= host_port.size() || host_port[close + 1] != ':')
            return std::unexpected(std::string("adresse invalide"));
        host = std::string(host_port.substr(1, close - 1));
        port = std::string(host_port.substr(close + 2));
    } else {
        const auto colon = host_port.rfind(':');
        if (colon == std::string_view::npos) return std::unexpected(std::string("adresse invalide"));
        host = std::string(host_port.substr(0, colon));
        port = std::string(host_port.substr(colon + 1));
    }
    // Checks that the port is a number in range, then discards the value, since getaddrinfo takes
    // the text. Service names are refused here.
    if (host.empty() || !parse_number<uint16_t>(port)) return std::unexpected(std::string("adresse invalide"));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    // getaddrinfo returns its own codes, which strerror does not know.
    if (rc != 0) return std::unexpected(std::string(gai_strerror(rc)));
    std::vector<SocketAddress> out;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        // Keeps the copy below within the storage. Entries are copied in the resolver's order, and
        // the list is freed after the loop.
        if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
        SocketAddress addr;
        std::memcpy(&addr.storage, ai->ai_addr, ai->ai_addrlen);
        addr.length = ai->ai_addrlen;
        out.push_back(addr);
    }
    ::freeaddrinfo(found);
    return out;
}

// The time-out applies to each address in turn: three silent hosts at 2 s each can take 6 s.
std::expected<Socket, std::string> connect_tcp(std::span<const SocketAddress> addrs, std::chrono::milliseconds timeout) {
    // This text is returned when the list is empty; otherwise each failure replaces it.
    std::string last = "aucune adresse";
    for (const SocketAddress& addr : addrs) {
        auto s = connect_tcp(addr, timeout);
        if (s) return s;
        last = s.error();
    }
    return std::unexpected(last);
}

// The time-out covers the connection attempts alone; resolving happens before it starts.
std::expected<Socket, std::string> connect_tcp(std::string_view host_port, std::chrono::milliseconds timeout) {
    auto addrs = resolve_tcp(host_port);
    if (!addrs) return std::unexpected(addrs.error());
    return connect_tcp(*addrs, timeout);
}

// A send may take part of the data: of 10000 bytes, 4000 accepted moves the pointer on and leaves
// 6000 for the next round. After false, some bytes may already have gone out. A size of zero
// succeeds without a call.
bool send_all(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace quervel
