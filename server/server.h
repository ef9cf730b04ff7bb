// Starting and stopping the server library: the listener, the "accept" and "server" threads.
#pragma once
#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <thread>

#include "common/net/socket.h"
#include "server/config.h"

namespace quervel {

struct Connections;

// Owns the running server; stopping or dropping it stops the server and waits for the
// server thread, which saves the world before it ends. Not copyable.
class ServerHandle {
public:
    ServerHandle(ServerHandle&&) noexcept = default;
    ServerHandle& operator=(ServerHandle&& other) noexcept;
    ServerHandle(const ServerHandle&) = delete;
    ServerHandle& operator=(const ServerHandle&) = delete;
    ~ServerHandle() { stop(); }

    // The address actually bound: the real port when port 0 was asked for.
    const SocketAddress& local_addr() const { return local_addr_; }
    // True while the handle holds the server thread and that thread has not finished.
    bool is_running() const;
    // True once the server thread has ended by itself: its world did not open or its loop failed.
    // Stays known after `stop`, so a stop that met a dead loop is not taken for a clean one.
    bool failed() const { return failed_ && failed_->load(); }
    // Sets the stop flag and waits for the threads; never fails, and does nothing more the
    // second time.
    void stop();

private:
    friend std::expected<ServerHandle, std::string> start_server(ServerConfig config);
    ServerHandle() = default;

    SocketAddress local_addr_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<std::atomic<bool>> finished_;  // set by the server thread as it ends
    std::shared_ptr<std::atomic<bool>> failed_;    // set before `finished_`
    std::shared_ptr<Connections> connections_;
    std::thread server_thread_;
    std::thread accept_thread_;
};

// Binds the listener (the only blocking step) and starts both threads; the world is
// opened later, on the server thread. The error is the system's text, nothing printed.
// The view distance is limited to 0..32.
std::expected<ServerHandle, std::string> start_server(ServerConfig config);

// Consumes the handle; returns once the server thread has saved and ended.
void stop_server(ServerHandle handle);

}  // namespace quervel
