/*
 * Encodes client messages to bytes and decodes them back, checking that both directions agree and
 * that bad input gives a specific error. A body is a tag equal to the variant index followed by
 * the fields in order, and most tests go through one helper that encodes into a fresh buffer. One
 * sample list covers the variants for the round trip, while fixed byte tables pin the layout
 * itself, which a round trip alone cannot do.
 */
#include "common/protocol/client_message.h"

#include <gtest/gtest.h>

#include <set>

namespace quervel {
namespace {

using Bytes = std::vector<uint8_t>;
namespace cm = client_msg;

Bytes body_of(const ClientMessage& m) {
    Bytes out;
    encode_client_message(m, out);
    return out;
}

// One message of every variant, with values that are not the defaults.
std::vector<ClientMessage> every_client_message() {
    // Samples stand in variant order, and a new alternative needs one here or the tag count in the
    // round-trip test fails.
    return {
        cm::Hello{7, "Émile-Zoé_42", "mot de passe", "3f9a"},
        cm::Move{-12.5f, 64.0f, 3.25f, 1.5f, -0.7f, true},
        cm::BreakBlock{{-100, -48, 2000000}, 8},
        cm::PlaceBlock{{5, 143, -5}, 0},
        cm::Chat{"/lieu tour"},
        cm::MoveSlot{0, 35, 64},
        cm::QuickMove{9},
        cm::DropItem{4, 1, -0.5f, 0.25f, -0.8f},
        cm::SetSlot{36, ItemStack{Block::IronPickaxe, 1, 129, 3}},
        cm::Attack{4000000000u, 2},
        cm::Eat{7},
        cm::Respawn{},
        cm::Craft{119, true},
        cm::UseBlock{{1, 2, 3}, 1},
        cm::FeedMob{77, 3},
        cm::CloseContainer{},
        cm::ContainerMoveSlot{40, 2, 1},
        cm::ContainerQuickMove{62},
        cm::Shoot{5, 0.0f, 1.0f, 0.0f, 0.75f},
        cm::EngraveRune{0, 4},
    };
}

TEST(ClientMessage, EveryVariantRoundTrips) {
    std::set<size_t> tags;
    for (const ClientMessage& m : every_client_message()) {
        tags.insert(m.index());
        const Bytes body = body_of(m);
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body[0], m.index());
        auto back = decode_client_message(body);
        ASSERT_TRUE(back.has_value()) << "tag " << m.index();
        EXPECT_EQ(*back, m) << "tag " << m.index();
    }
    // Tags are distinct indices, so the set reaches the variant's size only if no alternative
    // lacks a sample.
    EXPECT_EQ(tags.size(), std::variant_size_v<ClientMessage>);
}

// Literal bytes catch a layout change made to encoder and decoder together. The Hello case also
// pins the protocol version at 7.
TEST(ClientMessage, ByteForms) {
    struct Case {
        ClientMessage message;
        Bytes want;
    };
    // Integers go seven bits at a time, low bits first: 300 becomes AC 02. Signed coordinates are
    // zigzagged before that, so -1 is 1, 1 is 2, and -65 is 129, written 81 01.
    const Case cases[] = {
        {cm::Respawn{}, {0x0B}},
        {cm::CloseContainer{}, {0x0F}},
        {cm::Hello{PROTOCOL_VERSION, "Joueur", "", ""}, {0x00, 0x07, 0x06, 'J', 'o', 'u', 'e', 'u', 'r', 0x00, 0x00}},
        {cm::SetSlot{35, std::nullopt}, {0x08, 0x23, 0x00}},
        {cm::Craft{119, true}, {0x0C, 0x77, 0x01}},
        {cm::Attack{300, 1}, {0x09, 0xAC, 0x02, 0x01}},
        {cm::BreakBlock{{-1, 1, -65}, 8}, {0x02, 0x01, 0x02, 0x81, 0x01, 0x08}},
    };
    for (const auto& c : cases) EXPECT_EQ(body_of(c.message), c.want) << "tag " << c.message.index();
    // One tag byte, five four-byte floats and one bool byte make 22.
    EXPECT_EQ(body_of(cm::Move{1, 2, 3, 4, 5, false}).size(), 22u);
}

TEST(ClientMessage, MalformedBodiesAreRefused) {
    struct Case {
        const char* what;
        Bytes body;
        CodecError want;
    };
    // The encoder writes item 200 without complaint, so the refusal has to come from the decoder.
    Bytes stack_200 = body_of(cm::SetSlot{35, ItemStack{static_cast<Block>(200), 1, 0, 0}});
    // Tag 20 is the first past the twenty variants. The five-byte varint sets bit 32, and 80 80 04
    // is 65536, one more than 16 bits hold.
    const Case cases[] = {
        {"empty body", {}, CodecError::UnexpectedEnd},
        {"tag 20", {0x14}, CodecError::OutOfRangeVariant},
        {"tag as a bad varint", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, CodecError::BadVarint},
        {"craft all 2", {0x0C, 0x77, 0x02}, CodecError::BadBool},
        {"craft recipe above 16 bits", {0x0C, 0x80, 0x80, 0x04, 0x01}, CodecError::BadVarint},
        {"move flying 2", {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x02}, CodecError::BadBool},
        {"move cut", {0x01, 0, 0, 0, 0}, CodecError::UnexpectedEnd},
        {"set slot item 200", stack_200, CodecError::OutOfRangeVariant},
        {"set slot marker 2", {0x08, 0x23, 0x02}, CodecError::BadOption},
        {"chat not UTF-8", {0x04, 0x02, 0xC3, 0x28}, CodecError::BadUtf8},
        {"hello token missing", {0x00, 0x07, 0x01, 'a', 0x00}, CodecError::UnexpectedEnd},
    };
    for (const auto& c : cases) {
        auto r = decode_client_message(c.body);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error(), c.want) << c.what;
    }
}

// Decoding stops after the last field, so a longer body still yields the same message.
TEST(ClientMessage, BytesAfterTheLastFieldAreIgnored) {
    Bytes body = body_of(cm::Eat{3});
    body.insert(body.end(), {0xFF, 0x02, 0x80});
    auto r = decode_client_message(body);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, ClientMessage(cm::Eat{3}));
}

}  // namespace
}  // namespace quervel
