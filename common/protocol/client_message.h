// Everything a client says to the server, the hello first; the index is the tag.
#pragma once
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <tuple>
#include <variant>

#include "common/protocol/frame.h"
#include "common/protocol/wire.h"

namespace quervel {

// Defines the messages a client can send as plain structs gathered in one variant, whose index
// goes on the wire as the tag. Each struct's fields function ties its members in wire order, and
// because it takes `auto&` the same list serves a const message being encoded and a mutable one
// being decoded. Reordering a tie or the variant's alternatives therefore changes the wire format
// for both peers. The functions at the end convert between a message and a body, or move a whole
// frame through a buffered writer or reader.
inline constexpr uint32_t PROTOCOL_VERSION = 7;

namespace client_msg {
using wire_detail::operator==;

struct Hello {
    // Filled in by default, so a client that builds a Hello announces the version it was compiled
    // with; a decoded Hello holds the peer's value instead.
    uint32_t version = PROTOCOL_VERSION;
    std::string name;
    std::string password;
    std::string token;
    static auto fields(auto& m) { return std::tie(m.version, m.name, m.password, m.token); }
};
// The bottom centre of the player's box, the view and whether the player flies.
struct Move {
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
    bool flying = false;
    static auto fields(auto& m) { return std::tie(m.x, m.y, m.z, m.yaw, m.pitch, m.flying); }
};
struct BreakBlock {
    BlockPos pos;
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.pos, m.slot); }
};
// pos is the cell that receives the block.
struct PlaceBlock {
    BlockPos pos;
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.pos, m.slot); }
};
struct Chat {
    std::string text;
    static auto fields(auto& m) { return std::tie(m.text); }
};
// Has the same three bytes as ContainerMoveSlot; only the tag, 5 here and 16 there, tells the two
// apart on the wire.
struct MoveSlot {
    uint8_t from = 0, to = 0, amount = 0;
    static auto fields(auto& m) { return std::tie(m.from, m.to, m.amount); }
};
struct QuickMove {
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.slot); }
};
struct DropItem {
    uint8_t slot = 0;
    uint8_t count = 0;
    float dir_x = 0, dir_y = 0, dir_z = 0;
    static auto fields(auto& m) { return std::tie(m.slot, m.count, m.dir_x, m.dir_y, m.dir_z); }
};
// Carries a whole stack, unlike the other slot messages, which send only indices and amounts.
struct SetSlot {
    uint8_t slot = 0;
    Slot stack;
    static auto fields(auto& m) { return std::tie(m.slot, m.stack); }
};
struct Attack {
    uint32_t entity = 0;
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.entity, m.slot); }
};
struct Eat {
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.slot); }
};
// An empty tie means that no field follows: the tag 11 is the entire message.
struct Respawn {
    static auto fields(auto&) { return std::tie(); }
};
// all: as many crafts as the ingredients allow.
struct Craft {
    uint16_t recipe = 0;
    bool all = false;
    static auto fields(auto& m) { return std::tie(m.recipe, m.all); }
};
struct UseBlock {
    BlockPos pos;
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.pos, m.slot); }
};
struct FeedMob {
    uint32_t mob = 0;
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.mob, m.slot); }
};
struct CloseContainer {
    static auto fields(auto&) { return std::tie(); }
};
struct ContainerMoveSlot {
    uint8_t from = 0, to = 0, amount = 0;
    static auto fields(auto& m) { return std::tie(m.from, m.to, m.amount); }
};
struct ContainerQuickMove {
    uint8_t slot = 0;
    static auto fields(auto& m) { return std::tie(m.slot); }
};
// power: the draw strength, 0 to 1.
struct Shoot {
    uint8_t slot = 0;
    float dir_x = 0, dir_y = 0, dir_z = 0, power = 0;
    static auto fields(auto& m) { return std::tie(m.slot, m.dir_x, m.dir_y, m.dir_z, m.power); }
};
struct EngraveRune {
    uint8_t slot = 0;
    uint8_t rune = 0;
    static auto fields(auto& m) { return std::tie(m.slot, m.rune); }
};
}  // namespace client_msg

using ClientMessage = std::variant<
    client_msg::Hello, client_msg::Move, client_msg::BreakBlock, client_msg::PlaceBlock, client_msg::Chat,
    client_msg::MoveSlot, client_msg::QuickMove, client_msg::DropItem, client_msg::SetSlot, client_msg::Attack,
    client_msg::Eat, client_msg::Respawn, client_msg::Craft, client_msg::UseBlock, client_msg::FeedMob,
    client_msg::CloseContainer, client_msg::ContainerMoveSlot, client_msg::ContainerQuickMove, client_msg::Shoot,
    client_msg::EngraveRune>;
// Catches an alternative added or removed without thought for the tags, which run from 0 for Hello
// to 19 for EngraveRune. A mere swap of two alternatives passes this check.
static_assert(std::variant_size_v<ClientMessage> == 20);

// Appends the body: the tag, then the fields in wire order.
void encode_client_message(const ClientMessage& message, WireBuffer& out);
// Expects one body without its length prefix, and returns a CodecError if the tag is unknown or a
// field cannot be read.
std::expected<ClientMessage, CodecError> decode_client_message(std::span<const uint8_t> body);

// The frame may stay in the writer's buffer, so flush the writer when the message has to leave
// now.
std::expected<void, ProtocolError> write_client_message(BufferedWriter& writer, const ClientMessage& message);
std::expected<ClientMessage, ProtocolError> read_client_message(BufferedReader& reader);

}  // namespace quervel
