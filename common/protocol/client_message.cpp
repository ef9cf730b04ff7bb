// Encoding, decoding and framing of ClientMessage.
#include "common/protocol/client_message.h"

#include "common/protocol/message_codec.h"

namespace quervel {

// Binds the generic variant codec to ClientMessage, so that the templates are instantiated here
// and users of the header need not include them; the encode and decode pair handles bare bodies,
// the write and read pair whole frames.
void encode_client_message(const ClientMessage& message, WireBuffer& out) { encode_variant(message, out); }

std::expected<ClientMessage, CodecError> decode_client_message(std::span<const uint8_t> body) {
    return decode_variant<ClientMessage>(body);
}

std::expected<void, ProtocolError> write_client_message(BufferedWriter& writer, const ClientMessage& message) {
    return write_variant_frame(writer, message);
}

std::expected<ClientMessage, ProtocolError> read_client_message(BufferedReader& reader) {
    return read_variant_frame<ClientMessage>(reader);
}

}  // namespace quervel
