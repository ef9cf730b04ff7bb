// Console stop requests: SIGINT, SIGTERM and SIGHUP only raise the program's stop flag.
#pragma once

namespace quervel {

// Installs the handlers; false when the system refused one (the program goes on regardless).
bool install_stop_handlers();

// Raises the stop flag, as the handlers do; safe from any thread, any number of times.
void request_stop();

bool stop_requested();

}  // namespace quervel
