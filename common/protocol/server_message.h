// Everything the server tells a client, one message per frame; the index is the tag.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "common/protocol/frame.h"
#include "common/protocol/wire.h"

namespace quervel {

namespace server_msg {
using wire_detail::operator==;

// Defines the messages a server can send as plain structs gathered in one variant, whose index is
// the tag on the wire. Each struct lists its members in wire order through fields, which the codec
// uses for both writing and reading, so a member left out of the tie is never transmitted and
// keeps its default at the receiver. Entities are announced with an id, and later messages refer
// to that id alone. The functions at the end convert between a message and a body or a whole
// frame.
struct Welcome {
    uint32_t player_id = 0;
    float x = 0, y = 0, z = 0;
    GameMode mode = GameMode::Survival;
    float time_of_day = 0;
    int32_t view_distance = 0;
    std::string motd;
    static auto fields(auto& m) { return std::tie(m.player_id, m.x, m.y, m.z, m.mode, m.time_of_day, m.view_distance, m.motd); }
};
struct Disconnect {
    std::string reason;
    static auto fields(auto& m) { return std::tie(m.reason); }
};
// pos is the section position; blob the section's compressed form.
struct ChunkData {
    // Counts in sections, not blocks: with 16 blocks to a side, section (1, 4, -1) covers x 16 to
    // 31, y 64 to 79 and z -16 to -1.
    BlockPos pos;
    // Travels as opaque bytes: decoding the message does not unpack the section, so a corrupt blob
    // shows up only when it is decompressed.
    std::vector<uint8_t> blob;
    static auto fields(auto& m) { return std::tie(m.pos, m.blob); }
};
// Here pos is a block position, unlike the section position in ChunkData.
struct BlockChange {
    BlockPos pos;
    Block block = Block::Air;
    static auto fields(auto& m) { return std::tie(m.pos, m.block); }
};
struct PlayerJoined {
    uint32_t id = 0;
    std::string name;
    float x = 0, y = 0, z = 0;
    static auto fields(auto& m) { return std::tie(m.id, m.name, m.x, m.y, m.z); }
};
struct PlayerLeft {
    uint32_t id = 0;
    static auto fields(auto& m) { return std::tie(m.id); }
};
// Carries the view angles but not the flying flag that a client's Move contains.
struct PlayerMoved {
    uint32_t id = 0;
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0;
    static auto fields(auto& m) { return std::tie(m.id, m.x, m.y, m.z, m.yaw, m.pitch); }
};
// Has no id and no angles, so it names no other player and leaves the view as it is.
struct SetPosition {
    float x = 0, y = 0, z = 0;
    static auto fields(auto& m) { return std::tie(m.x, m.y, m.z); }
};
struct SetGameMode {
    GameMode mode = GameMode::Survival;
    static auto fields(auto& m) { return std::tie(m.mode); }
};
// An empty sender marks a server notice.
struct Chat {
    std::string sender;
    std::string text;
    static auto fields(auto& m) { return std::tie(m.sender, m.text); }
};
struct SetTime {
    float time_of_day = 0;
    static auto fields(auto& m) { return std::tie(m.time_of_day); }
};
// Replaces nothing by index: the slots come as one list, and a slot's place in the list is its
// number.
struct Inventory {
    std::vector<Slot> slots;
    static auto fields(auto& m) { return std::tie(m.slots); }
};
// Gives the kind and count once; ItemMoved repeats only the id and position, so a receiver has to
// remember the rest.
struct ItemSpawned {
    uint32_t id = 0;
    Block item = Block::Air;
    uint8_t count = 0;
    float x = 0, y = 0, z = 0;
    static auto fields(auto& m) { return std::tie(m.id, m.item, m.count, m.x, m.y, m.z); }
};
struct ItemMoved {
    uint32_t id = 0;
    float x = 0, y = 0, z = 0;
    static auto fields(auto& m) { return std::tie(m.id, m.x, m.y, m.z); }
};
// collector: the player who picked it up; none when it vanished otherwise.
struct ItemRemoved {
    uint32_t id = 0;
    // Optional rather than a reserved number, so that every uint32_t value remains usable as a
    // player id.
    std::optional<uint32_t> collector;
    static auto fields(auto& m) { return std::tie(m.id, m.collector); }
};
struct MobSpawned {
    uint32_t id = 0;
    // The default only gives decoding a starting value; the received kind overwrites it.
    MobKind kind = MobKind::Pig;
    float x = 0, y = 0, z = 0, yaw = 0;
    static auto fields(auto& m) { return std::tie(m.id, m.kind, m.x, m.y, m.z, m.yaw); }
};
struct MobMoved {
    uint32_t id = 0;
    float x = 0, y = 0, z = 0, yaw = 0;
    static auto fields(auto& m) { return std::tie(m.id, m.x, m.y, m.z, m.yaw); }
};
struct MobHurt {
    uint32_t id = 0;
    static auto fields(auto& m) { return std::tie(m.id); }
};
// The flag separates a death from any other removal, and it is false unless set.
struct MobRemoved {
    uint32_t id = 0;
    bool died = false;
    static auto fields(auto& m) { return std::tie(m.id, m.died); }
};
struct SetHealth {
    uint8_t health = 0;
    static auto fields(auto& m) { return std::tie(m.health); }
};
// A velocity added to the player's own.
struct Knockback {
    float x = 0, y = 0, z = 0;
    static auto fields(auto& m) { return std::tie(m.x, m.y, m.z); }
};
struct Died {
    std::string message;
    static auto fields(auto& m) { return std::tie(m.message); }
};
// kind 0 chest, 1 furnace; burn and progress are fractions of the furnace's timers.
struct ContainerContents {
    BlockPos pos;
    uint8_t kind = 0;
    std::vector<Slot> slots;
    float burn = 0, progress = 0;
    static auto fields(auto& m) { return std::tie(m.pos, m.kind, m.slots, m.burn, m.progress); }
};
// Identifies the boss by kind and has no entity id, so it cannot be matched to a particular
// MobSpawned.
struct BossStatus {
    MobKind kind = MobKind::Pig;
    uint8_t health = 0;
    uint8_t max = 0;
    static auto fields(auto& m) { return std::tie(m.kind, m.health, m.max); }
};
struct SetLevel {
    uint8_t level = 0;
    uint32_t xp = 0;
    static auto fields(auto& m) { return std::tie(m.level, m.xp); }
};
struct SetQuest {
    uint16_t quest = 0;
    static auto fields(auto& m) { return std::tie(m.quest); }
};
// 0 clear, 1 rain, 2 storm.
struct SetWeather {
    uint8_t weather = 0;
    static auto fields(auto& m) { return std::tie(m.weather); }
};
// arrow: a player's arrow rather than a creature's shot.
struct Projectile {
    uint32_t id = 0;
    float x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    bool arrow = false;
    bool by_creature = false;
    static auto fields(auto& m) { return std::tie(m.id, m.x, m.y, m.z, m.vx, m.vy, m.vz, m.arrow, m.by_creature); }
};
struct ProjectileRemoved {
    uint32_t id = 0;
    static auto fields(auto& m) { return std::tie(m.id); }
};
struct EffectAt {
    float x = 0, y = 0, z = 0;
    static auto fields(auto& m) { return std::tie(m.x, m.y, m.z); }
};
// Has no fields, so its body is the tag 30 alone.
struct ContainerClosed {
    static auto fields(auto&) { return std::tie(); }
};
}  // namespace server_msg

using ServerMessage = std::variant<
    server_msg::Welcome, server_msg::Disconnect, server_msg::ChunkData, server_msg::BlockChange,
    server_msg::PlayerJoined, server_msg::PlayerLeft, server_msg::PlayerMoved, server_msg::SetPosition,
    server_msg::SetGameMode, server_msg::Chat, server_msg::SetTime, server_msg::Inventory,
    server_msg::ItemSpawned, server_msg::ItemMoved, server_msg::ItemRemoved, server_msg::MobSpawned,
    server_msg::MobMoved, server_msg::MobHurt, server_msg::MobRemoved, server_msg::SetHealth,
    server_msg::Knockback, server_msg::Died, server_msg::ContainerContents, server_msg::BossStatus,
    server_msg::SetLevel, server_msg::SetQuest, server_msg::SetWeather, server_msg::Projectile,
    server_msg::ProjectileRemoved, server_msg::EffectAt, server_msg::ContainerClosed>;
// Guards the number of tags, 0 for Welcome to 30 for ContainerClosed. It does not notice a changed
// order, which would make peers read one message as another.
static_assert(std::variant_size_v<ServerMessage> == 31);

// Appends the body: the tag, then the fields in wire order.
void encode_server_message(const ServerMessage& message, WireBuffer& out);
// Takes a body without its length prefix; bytes beyond the last field are ignored, but a body that
// is too short is an error.
std::expected<ServerMessage, CodecError> decode_server_message(std::span<const uint8_t> body);

// Only queues a small frame in the writer; several messages can thus share one send, and a flush
// pushes them out.
std::expected<void, ProtocolError> write_server_message(BufferedWriter& writer, const ServerMessage& message);
// Blocks until a whole frame has arrived on a blocking descriptor. An undecodable body is reported
// only after the frame was consumed, so the reader then stands at the next frame.
std::expected<ServerMessage, ProtocolError> read_server_message(BufferedReader& reader);

}  // namespace quervel
