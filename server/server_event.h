// The events that connection threads post for the server thread: the network module's header
// once it exists, else an empty stand-in so the world folder builds on its own.
#pragma once
#if __has_include("server/events.h")
#include "server/events.h"
#else
namespace quervel {
struct ServerEvent {};
}  // namespace quervel
#endif
