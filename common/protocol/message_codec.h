// Encoding and decoding a message set: a variant whose alternative index is the tag.
#pragma once
#include <array>
#include <expected>
#include <span>
#include <utility>
#include <variant>

#include "common/protocol/frame.h"
#include "common/protocol/wire.h"

namespace quervel {

// Turns a message variant into bytes and back. Encoding writes the alternative's index as the tag
// and then its record; decoding reads the tag, picks the matching decoder from a table and runs it
// on the same reader. The frame functions wrap these two with the length prefix and buffered I/O.
template <typename Variant>
void encode_variant(const Variant& message, WireBuffer& out) {
    write_u32(static_cast<uint32_t>(message.index()), out);
    std::visit([&](const auto& m) { write_record(m, out); }, message);
}

namespace wire_detail {
template <typename Variant, size_t I>
Variant decode_alternative(WireReader& r) {
    std::variant_alternative_t<I, Variant> m{};
    read_record(r, m);
    return Variant(std::in_place_index<I>, std::move(m));
}
}  // namespace wire_detail

// Bytes after the last field are ignored.
template <typename Variant>
std::expected<Variant, CodecError> decode_variant(std::span<const uint8_t> body) {
    constexpr size_t kCount = std::variant_size_v<Variant>;
    // One function pointer per alternative, built at compile time in index order, so decoders[tag]
    // always yields the type with that index.
    static constexpr auto decoders = []<size_t... I>(std::index_sequence<I...>) {
        return std::array{&wire_detail::decode_alternative<Variant, I>...};
    }(std::make_index_sequence<kCount>{});

    WireReader r(body);
    const uint32_t tag = r.read_u32();
    if (!r.ok()) return std::unexpected(*r.error());
    // This check must precede the lookup, since the tag comes from the peer and indexes the table.
    if (tag >= kCount) return std::unexpected(CodecError::OutOfRangeVariant);
    // A decoder returns a message even when a field failed to read; the reader's error state
    // decides whether it counts.
    Variant message = decoders[tag](r);
    if (!r.ok()) return std::unexpected(*r.error());
    return message;
}

template <typename Variant>
std::expected<void, ProtocolError> write_variant_frame(BufferedWriter& writer, const Variant& message) {
    std::vector<uint8_t> frame = new_frame();
    encode_variant(message, frame);
    return write_frame(writer, frame);
}

template <typename Variant>
std::expected<Variant, ProtocolError> read_variant_frame(BufferedReader& reader) {
    auto body = read_frame(reader);
    if (!body) return std::unexpected(body.error());
    auto message = decode_variant<Variant>(*body);
    if (!message) return std::unexpected(codec_error(message.error()));
    return std::move(*message);
}

}  // namespace quervel
