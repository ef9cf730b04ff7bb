// The client's end of one server connection: two channels and the reader and writer threads.
#pragma once
#include <expected>
#include <string>
#include <string_view>

#include "common/net/socket.h"
#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"
#include "common/util/channel.h"

namespace quervel {

inline constexpr std::string_view kConnectionLostText = "Connexion au serveur perdue";

// Dropping it closes `outgoing` (the writer sends what is queued, then shuts the socket
// down, which ends the reader) and `incoming` (a reader still sending stops).
struct Connection {
    ChannelPtr<ClientMessage> outgoing;
    ChannelPtr<ServerMessage> incoming;
    // Set by the game once `incoming` is closed and drained.
    bool connection_lost = false;

    Connection(ChannelPtr<ClientMessage> out, ChannelPtr<ServerMessage> in);
    Connection(Connection&& other) noexcept = default;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

private:
    void close();
};

// The address as it is resolved: ":25770" is added when it holds no colon at all (so a bare
// IPv6 literal is taken as host and port, and fails).
std::string with_default_port(std::string_view address);

// Resolves the address (with_default_port), connects within 5 s, starts
// the two threads and queues the hello first. The error text is ready to show.
std::expected<Connection, std::string> connect_to_server(std::string_view address, std::string_view name,
                                                         std::string_view password, std::string_view token);

// Sets and returns `connection_lost` once the reader has ended and every message it
// delivered has been taken.
bool check_connection_lost(Connection& connection);

// The thread bodies; each owns its socket handle and ends by itself.
void net_writer_loop(ChannelPtr<ClientMessage> outgoing, Socket socket);
void net_reader_loop(ChannelPtr<ServerMessage> incoming, Socket socket);

}  // namespace quervel
