// The network side of the server: the "accept" thread, and per client a connection thread
// (hello, name, one event per frame) and a writer thread (outgoing frames).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/net/socket.h"
#include "common/protocol/server_message.h"
#include "common/util/channel.h"
#include "server/net/events.h"

namespace quervel {

inline constexpr std::chrono::milliseconds kHelloDeadline{10'000};
inline constexpr std::chrono::milliseconds kAcceptPoll{50};
inline constexpr std::chrono::milliseconds kSendTimeout{30'000};

// What the accept thread, the connection and writer threads and the stop share.
struct Connections {
    std::chrono::milliseconds hello_deadline = kHelloDeadline;  // for the whole hello, not per read
    std::chrono::milliseconds send_timeout = kSendTimeout;      // a client that stops reading is dropped

    std::mutex mutex;
    std::condition_variable changed;
    size_t connection_threads = 0;  // the connection limit applies to these
    size_t writer_threads = 0;
    struct Waiting {
        int fd = -1;  // owned by its connection thread, which leaves this map before closing it
        std::chrono::steady_clock::time_point deadline;
    };
    std::unordered_map<uint32_t, Waiting> awaiting_hello;  // by client id
    bool closing = false;  // the server has gone: connections still saying hello are cut
};

// Body of the "accept" thread, until the stop flag is set; then the listener closes.
void accept_loop(Socket listener, ChannelPtr<ServerEvent> events, std::shared_ptr<std::atomic<bool>> stop,
                 std::shared_ptr<Connections> connections, size_t limit);

// Body of one connection thread; the caller has counted it in `connection_threads`.
void run_connection(Socket socket, SocketAddress peer, ChannelPtr<ServerEvent> events,
                    std::shared_ptr<Connections> connections, uint32_t client_id);

// Body of one writer thread; the caller has counted it in `writer_threads`. Ends when the
// channel is closed and empty or a write fails, then shuts the socket down.
void run_connection_writer(ChannelPtr<ServerMessage> outgoing, Socket socket, std::shared_ptr<Connections> connections);

// The client's outgoing channel as the server holds it: dropping the last copy closes the
// channel, which ends the writer. The writer keeps `channel` itself.
ChannelPtr<ServerMessage> closing_sender(const ChannelPtr<ServerMessage>& channel);

// The server has gone: cut every connection still waiting for its hello, and every later one.
void close_waiting_connections(Connections& connections);

// True once every connection and writer thread has ended; false if `timeout` passed first.
bool wait_for_connections(Connections& connections, std::chrono::milliseconds timeout);

}  // namespace quervel
