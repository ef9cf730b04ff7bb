// The chat: its history, the line being typed, and sending a line to the server.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "common/protocol/client_message.h"
#include "common/util/channel.h"

namespace quervel {

struct GameSession;
struct FrameInput;

inline constexpr size_t kChatLineLimit = 200;  // characters, not bytes

// Appends a line to the history and keeps the newest 50.
void push_chat_line(GameSession& session, std::string text);
// Queues the line as it is; a closed channel is ignored.
void send_chat(const ChannelEnd<ClientMessage>& outgoing, std::string_view text);
// While the chat is open: typed characters, one Backspace a frame, Enter sends the trimmed line
// and closes, Escape closes.
void edit_chat_line(GameSession& session, const FrameInput& input);

}  // namespace quervel
