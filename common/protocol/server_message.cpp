// Encoding, decoding and framing of ServerMessage.
#include "common/protocol/server_message.h"

#include "common/protocol/message_codec.h"

namespace quervel {

// Binds the generic variant codec to ServerMessage, the counterpart of the client side: bodies go
// through encode and decode, whole frames through write and read, and the tag and error handling
// stay in the shared templates.
void encode_server_message(const ServerMessage& message, WireBuffer& out) { encode_variant(message, out); }

std::expected<ServerMessage, CodecError> decode_server_message(std::span<const uint8_t> body) {
    return decode_variant<ServerMessage>(body);
}

std::expected<void, ProtocolError> write_server_message(BufferedWriter& writer, const ServerMessage& message) {
    return write_variant_frame(writer, message);
}

std::expected<ServerMessage, ProtocolError> read_server_message(BufferedReader& reader) {
    return read_variant_frame<ServerMessage>(reader);
}

}  // namespace quervel
