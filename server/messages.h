// The server's outgoing message set: the shared protocol header once it exists, else a stand-in.
#pragma once
#if __has_include("common/protocol/server_message.h")
#include "common/protocol/server_message.h"
#else
// Stand-in with the messages the world state sends, until the protocol module is merged;
// names and fields follow the shared set so nothing changes when it arrives.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/block.h"
#include "common/chunk.h"

namespace quervel {
namespace server_msg {
struct Disconnect {
    std::string reason;
};
struct ChunkData {
    BlockPos pos;
    std::vector<uint8_t> blob;
};
struct BlockChange {
    BlockPos pos;
    Block block = Block::Air;
};
struct Chat {
    std::string sender;
    std::string text;
};
struct SetWeather {
    uint8_t weather = 0;
};
}  // namespace server_msg

using ServerMessage = std::variant<server_msg::Disconnect, server_msg::ChunkData, server_msg::BlockChange,
                                   server_msg::Chat, server_msg::SetWeather>;
}  // namespace quervel
#endif
