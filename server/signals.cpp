// The stop flag and the signal handlers that raise it; nothing else runs inside a handler.
#include "server/signals.h"

#include <signal.h>

#include <atomic>

namespace quervel {

namespace {

std::atomic<bool> g_stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch a lock-free flag");

void on_stop_signal(int) { g_stop_requested.exchange(true); }

}  // namespace

bool install_stop_handlers() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ok = ::sigaction(signal, &action, nullptr) == 0 && ok;
    return ok;
}

void request_stop() { g_stop_requested.exchange(true); }

bool stop_requested() { return g_stop_requested.load(); }

}  // namespace quervel
