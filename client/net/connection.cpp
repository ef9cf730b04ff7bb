// Connecting to a server and the two threads that own the socket afterwards.
#include "client/net/connection.h"

#include <chrono>
#include <thread>

#include <fmt/core.h>

#include "common/protocol/frame.h"
#include "server/config.h"

namespace quervel {

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr size_t kWriterBuffer = 8192;
constexpr size_t kReaderBuffer = 262'144;

}  // namespace

Connection::Connection(ChannelPtr<ClientMessage> out, ChannelPtr<ServerMessage> in)
    : outgoing(std::move(out)), incoming(std::move(in)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        outgoing = std::move(other.outgoing);
        incoming = std::move(other.incoming);
        connection_lost = other.connection_lost;
    }
    return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
    if (outgoing) outgoing->close();
    if (incoming) incoming->close();
}

std::string with_default_port(std::string_view address) {
    if (address.find(':') != std::string_view::npos) return std::string(address);
    return fmt::format("{}:{}", address, kDefaultPort);
}

std::expected<Connection, std::string> connect_to_server(std::string_view address, std::string_view name,
                                                         std::string_view password, std::string_view token) {
    auto addrs = resolve_tcp(with_default_port(address));
    if (!addrs) return std::unexpected(fmt::format("Adresse invalide : {}", addrs.error()));
    if (addrs->empty()) return std::unexpected(std::string("Adresse introuvable"));
    // Every address is tried: "localhost" gives ::1 first while servers often listen on IPv4.
    auto socket = connect_tcp(*addrs, kConnectTimeout);
    if (!socket) return std::unexpected(fmt::format("Connexion impossible : {}", socket.error()));
    (void)socket->set_nodelay(true);
    auto duplicate = socket->duplicate();
    if (!duplicate) return std::unexpected(duplicate.error());

    auto outgoing = make_channel<ClientMessage>();
    auto incoming = make_channel<ServerMessage>();
    // Neither thread is joined: each owns what it touches and ends on its own.
    std::thread(net_writer_loop, outgoing, std::move(*socket)).detach();
    std::thread(net_reader_loop, incoming, std::move(*duplicate)).detach();

    // Nothing else can have been queued yet, so the hello is the first frame on the wire.
    outgoing->send(client_msg::Hello{PROTOCOL_VERSION, std::string(name), std::string(password), std::string(token)});
    return Connection(std::move(outgoing), std::move(incoming));
}

bool check_connection_lost(Connection& connection) {
    if (!connection.connection_lost && connection.incoming && connection.incoming->finished())
        connection.connection_lost = true;
    return connection.connection_lost;
}

void net_writer_loop(ChannelPtr<ClientMessage> outgoing, Socket socket) {
    {
        BufferedWriter writer(socket.fd(), kWriterBuffer);
        bool failed = false;
        while (!failed) {
            auto message = outgoing->receive();
            if (!message) break;
            failed = !write_client_message(writer, *message);
            // Take whatever else is waiting so that one frame's messages leave together.
            while (!failed) {
                auto more = outgoing->try_receive();
                if (!more) break;
                failed = !write_client_message(writer, *more);
            }
            if (!failed) failed = !writer.flush();
        }
        // Closed by the session: the shutdown is what ends the reader.
        if (!failed && writer.flush()) socket.shutdown_both();
    }
    outgoing->close();
}

void net_reader_loop(ChannelPtr<ServerMessage> incoming, Socket socket) {
    {
        BufferedReader reader(socket.fd(), kReaderBuffer);
        // Any read or decoding failure ends the loop; the game only sees `incoming` close.
        while (auto message = read_server_message(reader)) {
            if (!incoming->send(std::move(*message))) break;
        }
    }
    incoming->close();
}

}  // namespace quervel
