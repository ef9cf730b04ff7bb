// Accepting clients, the hello, and the per-client reader and writer threads.
#include "server/net/connection.h"

#include <fmt/format.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <variant>

#include "common/protocol/client_message.h"
#include "common/player_name.h"
#include "common/protocol/frame.h"
#include "server/net/console.h"

namespace quervel {

namespace {

// Carries clients from the listener to the game and back. The accept loop starts a detached thread
// per client, which checks the hello, starts a second detached thread for outgoing messages, posts
// a join and then turns frames into events until the stream fails. These threads share one
// Connections object: its mutex guards the thread counts, the hello watch and the closing flag,
// and its condition variable lets a stop wait for both counts to reach zero. A count rises before
// its thread starts and falls when that thread ends, or in the starter if the start throws.
constexpr size_t kReadBuffer = 8192;
constexpr size_t kWriteBuffer = 65536;

// Decreases a thread count and wakes whoever waits for the threads to end.
struct ThreadCount {
    // Shared ownership keeps the mutex and the condition variable alive for a detached thread,
    // even if it outlasts everyone else who held them.
    std::shared_ptr<Connections> connections;
    size_t Connections::*count;
    ~ThreadCount() {
        {
            std::lock_guard lock(connections->mutex);
            --((*connections).*count);
        }
        connections->changed.notify_all();
    }
};

// Keeps a connection in the hello watch until the hello is read or the connection ends.
struct HelloWatch {
    Connections& connections;
    uint32_t client_id;
    // Takes the mutex, so the caller must not hold it. Erasing an absent id does nothing, so this
    // may run twice, or after the deadline check has already removed the entry.
    void end() {
        std::lock_guard lock(connections.mutex);
        connections.awaiting_hello.erase(client_id);
    }
    // Runs before the connection thread closes its socket, so the map never keeps a descriptor
    // number that the system could have given to another file.
    ~HelloWatch() { end(); }
};

// Cuts the connections whose hello deadline has passed; their reads then fail at once.
void expire_hellos(Connections& connections, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(connections.mutex);
    for (auto it = connections.awaiting_hello.begin(); it != connections.awaiting_hello.end();) {
        if (it->second.deadline <= now) {
            ::shutdown(it->second.fd, SHUT_RDWR);
            it = connections.awaiting_hello.erase(it);
        } else {
            ++it;
        }
    }
}

// Sent from the connection thread itself, as no writer thread exists yet. Only the sending side is
// shut after the flush, so the client can read the refusal and then the end of the stream.
void refuse_version(const Socket& writing, uint32_t client_version) {
    ServerMessage refusal = server_msg::Disconnect{
        fmt::format("Version incompatible (serveur {}, client {})", PROTOCOL_VERSION, client_version)};
    BufferedWriter writer(writing.fd(), 256);
    if (write_server_message(writer, refusal) && writer.flush()) ::shutdown(writing.fd(), SHUT_WR);
}

void serve_client(Socket& socket, const SocketAddress& peer, ChannelPtr<ServerEvent>& events,
                  const std::shared_ptr<Connections>& connections, uint32_t client_id) {
    // Declared outside the lock's scope: on the early return the lock is released before this
    // destructor takes the same mutex, which would otherwise deadlock.
    HelloWatch watch{*connections, client_id};
    {
        std::lock_guard lock(connections->mutex);
        // The flag test and the registration share one lock, so a closing server either finds this
        // entry and cuts it, or has set the flag first and the connection leaves here.
        if (connections->closing) return;
        connections->awaiting_hello[client_id] = {socket.fd(),
                                                  std::chrono::steady_clock::now() + connections->hello_deadline};
    }
    (void)socket.set_nodelay(true);
    (void)socket.set_nonblocking(false);
    (void)socket.set_receive_timeout(connections->hello_deadline);
    (void)socket.set_send_timeout(connections->send_timeout);

    // The writer thread gets its own handle, so either side can close without the other.
    auto writing = socket.duplicate();
    if (!writing) return;

    BufferedReader reader(socket.fd(), kReadBuffer);
    auto first = read_client_message(reader);
    if (!first) return;
    auto* hello = std::get_if<client_msg::Hello>(&*first);
    if (hello == nullptr) return;
    if (hello->version != PROTOCOL_VERSION) {
        // Leaves the watch before answering, so the hello deadline cannot cut the socket while the
        // refusal is being sent.
        watch.end();
        refuse_version(*writing, hello->version);
        return;
    }

    std::string name = clean_name(hello->name);
    watch.end();
    (void)socket.set_receive_timeout(std::chrono::milliseconds(0));  // a joined player may idle
    console_out(fmt::format("[serveur] connexion de {} ({})", name, peer.to_string()));

    auto outgoing = make_channel<ServerMessage>();
    {
        std::lock_guard lock(connections->mutex);
        // Counted before the thread exists, so a waiting stop cannot miss a writer that is just
        // starting.
        ++connections->writer_threads;
    }
    try {
        std::thread(run_connection_writer, outgoing, std::move(*writing), connections).detach();
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(connections->mutex);
            // The thread never ran, so no ThreadCount will lower this for it.
            --connections->writer_threads;
        }
        connections->changed.notify_all();
        console_err(fmt::format("[serveur] ERREUR : connexion de {} : {}", name, e.what()));
        return;
    }

    // The event holds the only closing sender. If the send fails, its destruction closes the
    // channel and the writer thread ends by itself. Posting the join before reading on also keeps
    // a client's events in order: join, messages, leave.
    if (!events->send(JoinEvent{closing_sender(outgoing), std::move(name), std::move(hello->password),
                                std::move(hello->token), client_id}))
        return;
    for (;;) {
        auto message = read_client_message(reader);
        if (!message) {
            (void)events->send(LeaveEvent{client_id});
            return;
        }
        if (!events->send(MessageEvent{client_id, std::move(*message)})) return;
    }
}

}  // namespace

ChannelPtr<ServerMessage> closing_sender(const ChannelPtr<ServerMessage>& channel) {
    // A separate reference count over the same channel: its deleter closes instead of freeing, and
    // the captured copy keeps the channel alive until then.
    return ChannelPtr<ServerMessage>(channel.get(), [keep = channel](Channel<ServerMessage>*) { keep->close(); });
}

void accept_loop(Socket listener, ChannelPtr<ServerEvent> events, std::shared_ptr<std::atomic<bool>> stop,
                 std::shared_ptr<Connections> connections, size_t limit) {
    uint32_t next_client_id = 1;
    while (!stop->load()) {
        try {
            // Checked on each pass, so with an idle listener a hello due at 10.00 s is cut by
            // about 10.05 s.
            expire_hellos(*connections, std::chrono::steady_clock::now());
            auto accepted = accept_connection(listener);
            if (!accepted) {
                console_err(fmt::format("[serveur] accept : {}", accepted.error()));
                // Out of descriptors and the like: retrying at once would only spin.
                std::this_thread::sleep_for(kAcceptPoll);
                continue;
            }
            // The outer result carries an error, the inner one is empty when no client is waiting.
            if (!*accepted) {
                std::this_thread::sleep_for(kAcceptPoll);
                continue;
            }
            {
                std::lock_guard lock(connections->mutex);
                if (connections->connection_threads >= limit) continue;  // the socket closes, unanswered
                ++connections->connection_threads;
            }
            const uint32_t client_id = next_client_id;
            try {
                std::thread(run_connection, std::move((*accepted)->socket), (*accepted)->peer, events, connections,
                            client_id)
                    .detach();
                // Advanced only once the thread has started, so a refused client or a failed start
                // uses up no id.
                ++next_client_id;
            } catch (const std::exception&) {
                {
                    std::lock_guard lock(connections->mutex);
                    --connections->connection_threads;
                }
                connections->changed.notify_all();
                // Passed on to the outer handler, which reports it and pauses before the next
                // accept.
                throw;
            }
        } catch (const std::exception& e) {
            console_err(fmt::format("[serveur] accept : {}", e.what()));
            std::this_thread::sleep_for(kAcceptPoll);
        }
    }
}

void run_connection(Socket socket, SocketAddress peer, ChannelPtr<ServerEvent> events,
                    std::shared_ptr<Connections> connections, uint32_t client_id) {
    ThreadCount count{connections, &Connections::connection_threads};
    // An exception leaving a detached thread would terminate the whole process, so it ends here as
    // a console line.
    try {
        serve_client(socket, peer, events, connections, client_id);
    } catch (const std::exception& e) {
        console_err(fmt::format("[serveur] ERREUR : connexion {} : {}", client_id, e.what()));
    }
    // The socket closes before the count drops, so a finished stop leaves no descriptor open.
    socket.close();
    // Released before the count falls, so once the wait for connections succeeds no connection
    // thread still holds the event channel.
    events.reset();
}

void run_connection_writer(ChannelPtr<ServerMessage> outgoing, Socket socket, std::shared_ptr<Connections> connections) {
    ThreadCount count{connections, &Connections::writer_threads};
    try {
        BufferedWriter writer(socket.fd(), kWriteBuffer);
        // Blocks for the first message, then takes whatever else is queued without waiting, and
        // flushes when the queue is empty: five queued messages share one flush call, and a lone
        // one is not held back.
        while (auto message = outgoing->receive()) {
            bool ok = static_cast<bool>(write_server_message(writer, *message));
            while (ok) {
                auto more = outgoing->try_receive();
                if (!more) break;
                ok = static_cast<bool>(write_server_message(writer, *more));
            }
            if (!ok || !writer.flush()) break;
        }
    } catch (const std::exception& e) {
        console_err(fmt::format("[serveur] ERREUR : envoi : {}", e.what()));
    }
    // Nothing more will be sent: whatever the server still queues goes nowhere. Closed before
    // the shutdown, so by the time the reader posts its leave, sends to this client fail.
    outgoing->close();
    // A write failed or the server let the client go: either way the reader must stop too.
    socket.shutdown_both();
    socket.close();
}

void close_waiting_connections(Connections& connections) {
    std::lock_guard lock(connections.mutex);
    connections.closing = true;
    // Shutdown only wakes the blocked reads. Each descriptor stays open until its own connection
    // thread closes it.
    for (const auto& [id, waiting] : connections.awaiting_hello) ::shutdown(waiting.fd, SHUT_RDWR);
    connections.awaiting_hello.clear();
}

bool wait_for_connections(Connections& connections, std::chrono::milliseconds timeout) {
    std::unique_lock lock(connections.mutex);
    // The condition is tested under the mutex before the first wait and after each wake-up, so
    // counts already at zero return at once. After a false result, threads may still be running.
    return connections.changed.wait_for(
        lock, timeout, [&] { return connections.connection_threads == 0 && connections.writer_threads == 0; });
}

}  // namespace quervel
