// A raw protocol client over loopback for the server tests and benchmarks.
#pragma once
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "common/net/socket.h"
#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"
#include "common/tests/eventually.h"

namespace quervel::testing {

inline SocketAddress loopback(uint16_t port) { return ipv4_address(0x7f000001, port); }

struct NetClient {
    Socket socket;
    std::unique_ptr<BufferedReader> reader;

    static NetClient to(uint16_t port) {
        NetClient c;
        // A failed connect leaves no socket: every send and read then fails.
        auto s = connect_tcp(loopback(port), kPatience);
        if (s) c.socket = std::move(*s);
        (void)c.socket.set_receive_timeout(kPatience);
        c.reader = std::make_unique<BufferedReader>(c.socket.fd(), 8192);
        return c;
    }

    // From another loopback address (the whole of 127/8 is loopback), as a second host would.
    static NetClient from(uint32_t source_host, uint16_t port) {
        NetClient c;
        c.socket = Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const SocketAddress source = ipv4_address(source_host, 0), server = loopback(port);
        if (::bind(c.socket.fd(), reinterpret_cast<const sockaddr*>(&source.storage), source.length) != 0 ||
            ::connect(c.socket.fd(), reinterpret_cast<const sockaddr*>(&server.storage), server.length) != 0)
            c.socket.close();
        (void)c.socket.set_receive_timeout(kPatience);
        c.reader = std::make_unique<BufferedReader>(c.socket.fd(), 8192);
        return c;
    }

    bool send_raw(const std::vector<uint8_t>& bytes) { return send_all(socket.fd(), bytes.data(), bytes.size()); }
    bool send(const ClientMessage& m) {
        BufferedWriter w(socket.fd(), 1024);
        return write_client_message(w, m) && w.flush();
    }
    bool hello(std::string name, uint32_t version = PROTOCOL_VERSION, std::string password = "",
               std::string token = "") {
        return send(client_msg::Hello{version, std::move(name), std::move(password), std::move(token)});
    }
    std::expected<ServerMessage, ProtocolError> read() { return read_server_message(*reader); }

    // Reads messages until one of kind T arrives, skipping the others; none if the stream ends.
    template <typename T>
    std::optional<T> read_until() {
        for (int i = 0; i < 100'000; ++i) {
            auto m = read();
            if (!m) return std::nullopt;
            if (auto* hit = std::get_if<T>(&*m)) return std::move(*hit);
        }
        return std::nullopt;
    }

    // True when the server has closed the stream (end of stream or reset) within `timeout`.
    bool closed_within(std::chrono::milliseconds timeout) {
        pollfd p{socket.fd(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
        uint8_t byte = 0;
        return ::recv(socket.fd(), &byte, 1, MSG_DONTWAIT) <= 0;
    }
};

}  // namespace quervel::testing
