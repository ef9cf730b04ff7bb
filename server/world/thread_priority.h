// Lowering one thread's scheduling priority, for work that must yield to the server thread.
#pragma once

namespace quervel {

// Raises the calling thread's niceness by `steps` (Linux schedules threads one by one). Best
// effort: a system that refuses leaves the priority as it was. An unprivileged thread cannot
// raise it again.
void lower_this_thread_priority(int steps);

}  // namespace quervel
