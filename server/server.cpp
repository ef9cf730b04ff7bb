// Server start and stop: binding, the two long-lived threads, and the orderly end.
#include "server/server.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "server/net/connection.h"
#include "server/net/events.h"
#include "server/game/tick.h"

namespace quervel {

namespace {

// Connection and writer threads normally end at once when the server goes; a client whose
// socket is stuck is left to its send time-out rather than holding up the stop.
constexpr std::chrono::milliseconds kConnectionsGrace{2000};

void name_this_thread(const char* name) { pthread_setname_np(pthread_self(), name); }

}  // namespace

ServerHandle& ServerHandle::operator=(ServerHandle&& other) noexcept {
    if (this != &other) {
        stop();
        local_addr_ = other.local_addr_;
        stop_ = std::move(other.stop_);
        finished_ = std::move(other.finished_);
        failed_ = std::move(other.failed_);
        connections_ = std::move(other.connections_);
        server_thread_ = std::move(other.server_thread_);
        accept_thread_ = std::move(other.accept_thread_);
    }
    return *this;
}

bool ServerHandle::is_running() const { return server_thread_.joinable() && finished_ && !finished_->load(); }

void ServerHandle::stop() {
    if (stop_) stop_->exchange(true);
    if (server_thread_.joinable()) server_thread_.join();
    if (accept_thread_.joinable()) accept_thread_.join();
    if (connections_) {
        (void)wait_for_connections(*connections_, kConnectionsGrace);
        connections_.reset();
    }
    stop_.reset();
}

std::expected<ServerHandle, std::string> start_server(ServerConfig config) {
    config.view_distance = std::min(config.view_distance, kMaxViewDistance);
    auto listener = listen_tcp(config.bind_addr);
    if (!listener) return std::unexpected(listener.error());
    auto local = listener->local_address();
    if (!local) return std::unexpected(local.error());
    if (auto r = listener->set_nonblocking(true); !r) return std::unexpected(r.error());

    ServerHandle handle;
    handle.local_addr_ = *local;
    handle.stop_ = std::make_shared<std::atomic<bool>>(false);
    handle.finished_ = std::make_shared<std::atomic<bool>>(false);
    handle.failed_ = std::make_shared<std::atomic<bool>>(false);
    handle.connections_ = std::make_shared<Connections>();
    auto events = make_channel<ServerEvent>();
    const size_t limit = connection_limit(config.max_players);

    try {
        handle.accept_thread_ = std::thread(
            [](Socket listener, ChannelPtr<ServerEvent> events, std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<Connections> connections, size_t limit) {
                name_this_thread("accept");
                accept_loop(std::move(listener), std::move(events), std::move(stop), std::move(connections), limit);
            },
            std::move(*listener), events, handle.stop_, handle.connections_, limit);
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }

    try {
        handle.server_thread_ = std::thread(
            [](ServerConfig config, ChannelPtr<ServerEvent> events, std::shared_ptr<std::atomic<bool>> stop,
               std::shared_ptr<Connections> connections, std::shared_ptr<std::atomic<bool>> finished,
               std::shared_ptr<std::atomic<bool>> failed) {
                name_this_thread("server");
                try {
                    failed->store(!run_server_thread(std::move(config), events, std::move(stop)));
                } catch (...) {
                    // Reported by the world's own thread body; the handle sees the thread finished.
                    failed->store(true);
                }
                // The players are gone with the state; joins still queued or yet to come find
                // the channel closed, and clients still saying hello are cut.
                events->close();
                while (events->try_receive()) {
                }
                close_waiting_connections(*connections);
                finished->store(true);
            },
            std::move(config), events, handle.stop_, handle.connections_, handle.finished_, handle.failed_);
    } catch (const std::exception& e) {
        // The accept thread is already listening: stop it before reporting.
        handle.stop();
        return std::unexpected(std::string(e.what()));
    }
    return handle;
}

void stop_server(ServerHandle handle) { handle.stop(); }

}  // namespace quervel
