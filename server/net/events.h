// What connections tell the server thread: joins, messages and leaves.
#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"
#include "common/util/channel.h"

namespace quervel {

// After a hello with the right protocol version.
struct JoinEvent {
    ChannelPtr<ServerMessage> reply;  // the client's outgoing channel; dropping it ends the connection
    std::string name;                 // cleaned
    std::string password;             // as the hello carried it: never print it
    std::string token;                // as the hello carried it: never print it
    uint32_t client_id = 0;
};

// Every further frame of a joined client.
struct MessageEvent {
    uint32_t client_id = 0;
    ClientMessage message;
};

// The client's stream failed or ended.
struct LeaveEvent {
    uint32_t client_id = 0;
};

using ServerEvent = std::variant<JoinEvent, MessageEvent, LeaveEvent>;

}  // namespace quervel
