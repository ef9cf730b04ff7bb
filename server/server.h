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

// Owns the running server; stopping or dropping it stops the server and waits for the
// server thread, which saves the world before it ends.
class ServerHandle {
public:
    ServerHandle(SocketAddress local_addr, std::shared_ptr<std::atomic<bool>> stop, std::thread thread,
                 std::shared_ptr<std::atomic<bool>> finished);
    ServerHandle(ServerHandle&&) noexcept = default;
    ServerHandle& operator=(ServerHandle&&) noexcept;
    ServerHandle(const ServerHandle&) = delete;
    ServerHandle& operator=(const ServerHandle&) = delete;
    ~ServerHandle() { stop(); }

    const SocketAddress& local_addr() const { return local_addr_; }
    // True while the server thread is held and has not finished.
    bool is_running() const;
    // Sets the stop flag and joins the server thread; never fails, safe to repeat.
    void stop();

private:
    SocketAddress local_addr_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> finished_;  // set by the server thread as it ends
};

// Binds the listener (the only blocking step) and starts both threads; the world is
// opened later, on the server thread. The error is the system's text.
std::expected<ServerHandle, std::string> start_server(ServerConfig config);

// Consumes the handle; returns once the server thread has saved and ended.
void stop_server(ServerHandle handle);

}  // namespace quervel
