// Thread niceness through the thread's own id, which Linux takes where POSIX names a process.
#include "server/world/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace quervel {

void lower_this_thread_priority(int steps) {
    const auto self = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int main_thread = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno != 0 || now >= main_thread + steps) return;
    ::setpriority(PRIO_PROCESS, self, main_thread + steps);
}

}  // namespace quervel
