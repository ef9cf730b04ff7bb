// Lowering one thread's scheduling priority, for work that must yield to the server thread.
#pragma once

namespace quervel {

// Runs the calling thread `steps` niceness steps below the program's main thread (Linux
// schedules threads one by one), whatever it inherited from the thread that started it. Best
// effort: a system that refuses leaves the priority as it was, and an unprivileged thread
// never gets a priority back once it gave it up.
void lower_this_thread_priority(int steps);

}  // namespace quervel
