/*
 * Checks the binary form of the messages in ServerMessage by encoding and decoding them, by
 * comparing exact bytes, and by giving the decoder damaged bodies. A body is a tag byte equal to
 * the variant's index, then the fields, so the order of the alternatives is part of the format.
 * The round-trip test draws on one list of samples and fails if an alternative has none. The
 * remaining tests fix the error for each kind of damage and the handling of spare bytes.
 */
#include "common/protocol/server_message.h"

#include <gtest/gtest.h>

#include <set>

namespace quervel {
namespace {

using Bytes = std::vector<uint8_t>;
namespace sm = server_msg;

// The encoder writes into a buffer given by the caller, so each call starts from an empty one. The
// result is the bare body, with no length in front.
Bytes body_of(const ServerMessage& m) {
    Bytes out;
    encode_server_message(m, out);
    return out;
}

// The last n bytes, for checks on a final field alone. n must not exceed b.size(), or the range
// would start before the buffer.
Bytes tail(const Bytes& b, size_t n) { return Bytes(b.end() - static_cast<ptrdiff_t>(n), b.end()); }

// Mixes empty and filled slots, with empty ones at both ends. The bow's 385 is more than one byte
// can hold, so a field cut to a byte would show in the round trip.
std::vector<Slot> some_slots() {
    return {std::nullopt, ItemStack{Block::FriedEgg, 64, 0, 0}, ItemStack{Block::Bow, 1, 385, 4}, std::nullopt};
}

// One message of every variant, with values that are not the defaults.
std::vector<ServerMessage> every_server_message() {
    Chunk section;
    section.set(3, 4, 5, Block::Stone);
    return {
        sm::Welcome{12, 0.5f, 70.0f, -0.5f, GameMode::Creative, 0.25f, 8, "Bienvenue !"},
        sm::Disconnect{"Version incompatible (serveur 7, client 6)"},
        sm::ChunkData{{-2, -3, 1875000}, encode_chunk(section)},
        sm::BlockChange{{-1, 143, 16}, Block::FriedEgg},
        sm::PlayerJoined{2, "Zoé", 1.0f, 2.0f, 3.0f},
        sm::PlayerLeft{2},
        sm::PlayerMoved{2, 1.5f, 2.5f, 3.5f, -3.1f, 1.2f},
        sm::SetPosition{30500.5f, 40.0f, -7.0f},
        sm::SetGameMode{GameMode::Creative},
        sm::Chat{"", "Il est l'heure de dormir."},
        sm::SetTime{0.78f},
        sm::Inventory{some_slots()},
        sm::ItemSpawned{99, Block::IronIngot, 3, 1.0f, 2.0f, 3.0f},
        sm::ItemMoved{99, 1.0f, 1.5f, 3.0f},
        sm::ItemRemoved{99, 5u},
        sm::MobSpawned{1000, MobKind::Tidemother, 5.0f, 6.0f, 7.0f, 0.3f},
        sm::MobMoved{1000, 5.5f, 6.0f, 7.0f, 0.4f},
        sm::MobHurt{300},
        sm::MobRemoved{1000, true},
        sm::SetHealth{17},
        sm::Knockback{0.4f, 0.35f, -0.4f},
        sm::Died{"Joueur a été tué par Zombie"},
        sm::ContainerContents{{10, 64, -10}, 1, some_slots(), 0.5f, 0.2f},
        sm::BossStatus{MobKind::Watcher, 120, 200},
        sm::SetLevel{12, 345678},
        sm::SetQuest{65535},
        sm::SetWeather{2},
        sm::Projectile{7, 1, 2, 3, -20.0f, 5.0f, 0.0f, true, false},
        sm::ProjectileRemoved{7},
        sm::EffectAt{-30600.0f, 20.0f, 4.0f},
        sm::ContainerClosed{},
    };
}

TEST(ServerMessage, EveryVariantRoundTrips) {
    std::set<size_t> tags;
    for (const ServerMessage& m : every_server_message()) {
        tags.insert(m.index());
        const Bytes body = body_of(m);
        // Fatal, because body[0] is read next.
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body[0], m.index());
        auto back = decode_server_message(body);
        ASSERT_TRUE(back.has_value()) << "tag " << m.index();
        EXPECT_EQ(*back, m) << "tag " << m.index();
    }
    // The set keeps distinct indices, so the sizes match only if every alternative has at least
    // one sample. A message added to the variant but not to the list fails here.
    EXPECT_EQ(tags.size(), std::variant_size_v<ServerMessage>);
}

// Exact bytes are needed because a round trip still passes when encoder and decoder change
// together. In Welcome, 0.5f is 00 00 00 3F, low byte first, and the view distance 8 becomes 16,
// or 0x10.
TEST(ServerMessage, ByteForms) {
    EXPECT_EQ(body_of(sm::ContainerClosed{}), (Bytes{0x1E}));
    // 300 is 2 * 128 + 44: the low seven bits, 0x2C, go out first as 0xAC with the continuation
    // bit set, then 0x02.
    EXPECT_EQ(body_of(sm::MobHurt{300}), (Bytes{0x11, 0xAC, 0x02}));
    // Tag, id, three floats, mode, time, then the view distance in zig-zag and an empty motd.
    EXPECT_EQ(body_of(sm::Welcome{1, 0, 0, 0, GameMode::Creative, 0.5f, 8, ""}),
              (Bytes{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x10, 0x00}));
    // An optional field is a marker byte, 0 for none or 1 followed by the value.
    EXPECT_EQ(tail(body_of(sm::ItemRemoved{4, std::nullopt}), 1), (Bytes{0x00}));
    EXPECT_EQ(tail(body_of(sm::ItemRemoved{4, 5u}), 2), (Bytes{0x01, 0x05}));
    // The block number is a varint: 0x1D + 128 = 157, one below the 158 that is refused further
    // down.
    EXPECT_EQ(tail(body_of(sm::BlockChange{{0, 0, 0}, Block::FriedEgg}), 2), (Bytes{0x9D, 0x01}));
    // The tag, the slot count 36 as 0x24, then one zero marker for each empty slot.
    Bytes inventory{0x0B, 0x24};
    inventory.resize(2 + 36, 0x00);
    EXPECT_EQ(body_of(sm::Inventory{std::vector<Slot>(36)}), inventory);
    // 200 and 250 are sent as plain bytes; as varints they would take two bytes each, being above
    // 127.
    EXPECT_EQ(body_of(sm::BossStatus{MobKind::Tidemother, 200, 250}), (Bytes{0x17, 0x19, 0xC8, 0xFA}));
}

TEST(ServerMessage, MalformedBodiesAreRefused) {
    struct Case {
        const char* what;
        Bytes body;
        CodecError want;
    };
    // The count reads as the largest 64-bit value while only three bytes follow. The decoder has
    // to notice the end of the body and must not set aside room for the claimed count.
    Bytes huge_inventory{0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
    const Case cases[] = {
        {"empty body", {}, CodecError::UnexpectedEnd},
        {"tag 31", {0x1F}, CodecError::OutOfRangeVariant},
        {"block 158", {0x03, 0x00, 0x00, 0x00, 0x9E, 0x01}, CodecError::OutOfRangeVariant},
        {"mob kind 26", {0x0F, 0x01, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, CodecError::OutOfRangeVariant},
        {"game mode 2", {0x08, 0x02}, CodecError::OutOfRangeVariant},
        {"died 2", {0x12, 0x01, 0x02}, CodecError::BadBool},
        {"projectile arrow 2", [] {
             Bytes b = body_of(sm::Projectile{});
             // The two bools close the body, so this overwrites the first of them and leaves the
             // other bytes valid.
             b[b.size() - 2] = 2;
             return b;
         }(), CodecError::BadBool},
        {"projectile by_creature 2", [] {
             Bytes b = body_of(sm::Projectile{});
             b.back() = 2;
             return b;
         }(), CodecError::BadBool},
        {"collector marker 2", {0x0E, 0x01, 0x02, 0x05}, CodecError::BadOption},
        {"slot marker 2", {0x0B, 0x01, 0x02}, CodecError::BadOption},
        {"huge slot count", huge_inventory, CodecError::UnexpectedEnd},
        {"blob past the body", {0x02, 0x00, 0x00, 0x00, 0x10, 0x01}, CodecError::UnexpectedEnd},
        {"quest above 16 bits", {0x19, 0xFF, 0xFF, 0x04}, CodecError::BadVarint},
        {"motd not UTF-8", {0x01, 0x01, 0xFF}, CodecError::BadUtf8},
    };
    for (const auto& c : cases) {
        auto r = decode_server_message(c.body);
        // Fatal, because error() may be read only from a failed result.
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.want) << c.what;
    }
}

TEST(ServerMessage, BytesAfterTheLastFieldAreIgnored) {
    Bytes body = body_of(sm::SetWeather{1});
    // Decoding ends with the last field and does not require the body to be used up.
    body.push_back(0xFF);
    auto r = decode_server_message(body);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, ServerMessage(sm::SetWeather{1}));
}

}  // namespace
}  // namespace quervel
