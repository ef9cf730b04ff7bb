// BSD sockets behind a small owning handle: listening, accepting, connecting, options.
#pragma once
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace quervel {

// An IPv4 or IPv6 address with its port.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    uint16_t port() const;
    bool is_loopback() const;
    // "127.0.0.1:25770" or "[::1]:25770".
    std::string to_string() const;
    friend bool operator==(const SocketAddress& a, const SocketAddress& b);
};

// A numeric address "a.b.c.d:port" or "[v6]:port"; none when it is not one.
std::optional<SocketAddress> parse_socket_address(std::string_view text);
SocketAddress ipv4_address(uint32_t host_order_addr, uint16_t port);

// Owns one file descriptor; closes it when it goes.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& o) noexcept : fd_(o.release()) {}
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(); }

    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { int f = fd_; fd_ = -1; return f; }
    void close();

    std::expected<Socket, std::string> duplicate() const;
    std::expected<void, std::string> set_nonblocking(bool on) const;
    std::expected<void, std::string> set_nodelay(bool on) const;
    // Zero clears the time-out.
    std::expected<void, std::string> set_receive_timeout(std::chrono::milliseconds t) const;
    std::expected<void, std::string> set_send_timeout(std::chrono::milliseconds t) const;
    void shutdown_both() const;
    std::expected<SocketAddress, std::string> local_address() const;

private:
    int fd_ = -1;
};

std::string last_error_text();

std::expected<Socket, std::string> listen_tcp(const SocketAddress& addr, int backlog = 128);

struct Accepted {
    Socket socket;
    SocketAddress peer;
};
// On a non-blocking listener: none when nothing is waiting; an error text otherwise.
std::expected<std::optional<Accepted>, std::string> accept_connection(const Socket& listener);

// Resolves "host:port" (or "[v6]:port"), the host and port split at the last colon;
// numeric addresses need no resolver. The list may be empty.
std::expected<std::vector<SocketAddress>, std::string> resolve_tcp(std::string_view host_port);

// Tries every address in order until one connects within the time-out; the error is the
// last one met.
std::expected<Socket, std::string> connect_tcp(std::span<const SocketAddress> addrs, std::chrono::milliseconds timeout);
std::expected<Socket, std::string> connect_tcp(std::string_view host_port, std::chrono::milliseconds timeout);
std::expected<Socket, std::string> connect_tcp(const SocketAddress& addr, std::chrono::milliseconds timeout);

// Writes everything (EINTR retried, never SIGPIPE); false on error.
bool send_all(int fd, const void* data, size_t size);

}  // namespace quervel
