/*
 * Checks the byte form each wire writer produces, and the value or error WireReader gives for
 * sound, malformed and truncated bytes. Most cases sit in tables: writer rows run through encoded
 * and compare whole buffers, while decode rows run through check, which looks at the reader's
 * error once the read is over. A failed read shows in the reader's state, not in an exception, so
 * the last tests also pin what a reader returns and how much input it leaves after a failure.
 */
#include "common/protocol/wire.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace quervel {
namespace {

using Bytes = std::vector<uint8_t>;

// Hands the writer an empty buffer, so the result holds only what that one call appended.
template <typename F>
Bytes encoded(F write) {
    Bytes out;
    write(out);
    return out;
}

TEST(Wire, ByteForms) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> write;
        Bytes want;
    };
    // Integers go out as seven-bit groups, lowest first, with the top bit set on every byte but
    // the last: 300 is 2 * 128 + 44, hence 0xAC 0x02. Signed values are zigzagged first so that
    // small negatives stay short: -1 becomes 1, 1 becomes 2 and -65 becomes 129. The BlockPos row
    // therefore carries 1, 16 and 600.
    const Case cases[] = {
        {"u32 300", [](Bytes& b) { write_u32(300, b); }, {0xAC, 0x02}},
        {"u32 127", [](Bytes& b) { write_u32(127, b); }, {0x7F}},
        {"u32 16384", [](Bytes& b) { write_u32(16384, b); }, {0x80, 0x80, 0x01}},
        {"u32 max", [](Bytes& b) { write_u32(0xFFFFFFFFu, b); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"u16 max", [](Bytes& b) { write_u16(0xFFFF, b); }, {0xFF, 0xFF, 0x03}},
        {"i32 -1", [](Bytes& b) { write_i32(-1, b); }, {0x01}},
        {"i32 1", [](Bytes& b) { write_i32(1, b); }, {0x02}},
        {"i32 -65", [](Bytes& b) { write_i32(-65, b); }, {0x81, 0x01}},
        {"i32 min", [](Bytes& b) { write_i32(std::numeric_limits<int32_t>::min(), b); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"f32 1", [](Bytes& b) { write_f32(1.0f, b); }, {0x00, 0x00, 0x80, 0x3F}},
        {"bool", [](Bytes& b) { write_bool(true, b); write_bool(false, b); }, {0x01, 0x00}},
        {"text", [](Bytes& b) { write_text("é", b); }, {0x02, 0xC3, 0xA9}},
        {"Block 157", [](Bytes& b) { write_item_kind(Block::FriedEgg, b); }, {0x9D, 0x01}},
        {"Block 127", [](Bytes& b) { write_item_kind(static_cast<Block>(127), b); }, {0x7F}},
        {"BlockPos", [](Bytes& b) { write_block_pos_server({-1, 8, 300}, b); }, {0x01, 0x10, 0xD8, 0x04}},
        {"empty slot", [](Bytes& b) { write_slot(std::nullopt, b); }, {0x00}},
        {"3 iron ingots", [](Bytes& b) { write_slot(ItemStack{Block::IronIngot, 3, 0, 0}, b); }, {0x01, 0x29, 0x03, 0x00, 0x00}},
        {"slot list", [](Bytes& b) {
             // The list starts with its count, 2. The empty slot is a lone 0x00; the other is
             // marker 0x01, item 157, count 1, wear 300 and rune 2, in that order.
             const Slot s[] = {std::nullopt, ItemStack{Block::FriedEgg, 1, 300, 2}};
             write_slot_vec(s, b);
         }, {0x02, 0x00, 0x01, 0x9D, 0x01, 0x01, 0xAC, 0x02, 0x02}},
    };
    for (const auto& c : cases) EXPECT_EQ(encoded(c.write), c.want) << c.what;
}

TEST(Wire, ValuesRoundTrip) {
    // The two extremes zigzag to 0xFFFFFFFF and 0xFFFFFFFE, so both fill all 32 bits of the
    // varint.
    for (int32_t v : {0, -1, 1, -65, 1000000, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        const Bytes b = encoded([&](Bytes& out) { write_i32(v, out); });
        WireReader r(b);
        EXPECT_EQ(r.read_i32(), v);
        EXPECT_TRUE(r.ok());
    }
    // Nine groups carry 63 bits, so the top bit travels alone in a tenth byte, which the last two
    // values need.
    for (uint64_t v : {uint64_t{0}, uint64_t{1} << 63, std::numeric_limits<uint64_t>::max()}) {
        const Bytes b = encoded([&](Bytes& out) { write_u64(v, out); });
        WireReader r(b);
        EXPECT_EQ(r.read_u64(), v);
        EXPECT_TRUE(r.ok());
    }
    // Floats travel as their bits: a NaN payload and the sign of zero survive.
    for (uint32_t bits : {0x7FC00001u, 0x80000000u, 0x7F800000u}) {
        const Bytes b = encoded([&](Bytes& out) { write_f32(std::bit_cast<float>(bits), out); });
        WireReader r(b);
        // Compared as integers because float equality would fail for a NaN and would not tell -0
        // from 0.
        EXPECT_EQ(std::bit_cast<uint32_t>(r.read_f32()), bits);
    }
    const Bytes b = encoded([](Bytes& out) { write_slot(ItemStack{Block::WoodPickaxe, 1, 59, 7}, out); });
    WireReader r(b);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(r.read_slot(), (Slot{ItemStack{Block::WoodPickaxe, 1, 59, 7}}));  // a stored rune of 7 is kept
    EXPECT_TRUE(r.ok());
}

struct DecodeCase {
    const char* what;
    Bytes bytes;
    // May hold an expectation on the value as well; check itself compares only the error.
    std::function<void(WireReader&)> read;
    std::optional<CodecError> want;  // none: decodes
};

void check(const DecodeCase& c) {
    WireReader r(c.bytes);
    c.read(r);
    EXPECT_EQ(r.error(), c.want) << c.what;
}

TEST(Wire, VarintLimits) {
    auto u16 = [](WireReader& r) { r.read_u16(); };
    auto u32 = [](WireReader& r) { r.read_u32(); };
    auto u64 = [](WireReader& r) { r.read_u64(); };
    // The last byte may carry only the bits still free: four u32 groups give 28 bits, leaving 0x0F
    // as the largest fifth byte; u16 leaves 3 for its third and u64 leaves 1 for its tenth. One
    // byte more is refused even when it adds only zero bits, yet a padded zero within the length
    // limit decodes. Input that stops while the top bit is still set is UnexpectedEnd, not
    // BadVarint.
    const DecodeCase cases[] = {
        {"overlong zero", {0x80, 0x00}, [](WireReader& r) { EXPECT_EQ(r.read_u32(), 0u); }, std::nullopt},
        {"u32 fifth 0x0F", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, u32, std::nullopt},
        {"u32 fifth 0x10", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, u32, CodecError::BadVarint},
        {"u32 six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, u32, CodecError::BadVarint},
        {"u16 third 3", {0xFF, 0xFF, 0x03}, u16, std::nullopt},
        {"u16 third 4", {0xFF, 0xFF, 0x04}, u16, CodecError::BadVarint},
        {"u16 four bytes", {0x80, 0x80, 0x80, 0x00}, u16, CodecError::BadVarint},
        {"u64 tenth 1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, u64, std::nullopt},
        {"u64 tenth 2", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, u64, CodecError::BadVarint},
        {"cut varint", {0x80, 0x80}, u32, CodecError::UnexpectedEnd},
        {"nothing", {}, u32, CodecError::UnexpectedEnd},
        {"i32 fifth 0x10", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, [](WireReader& r) { r.read_i32(); }, CodecError::BadVarint},
    };
    for (const auto& c : cases) check(c);
}

TEST(Wire, MalformedFields) {
    auto text = [](WireReader& r) { r.read_text(); };
    // Enum rows sit on both sides of the last accepted value, as with Block 157 and 158. The wear
    // bytes 0xFF 0xFF 0x04 make 65536 + 16383 = 81919, too much for 16 bits. A text whose length
    // passes the end fails as UnexpectedEnd, but a sequence cut inside a length that fits is
    // BadUtf8.
    const DecodeCase cases[] = {
        {"bool 2", {0x02}, [](WireReader& r) { r.read_bool(); }, CodecError::BadBool},
        {"option 2", {0x02}, [](WireReader& r) { r.read_option_marker(); }, CodecError::BadOption},
        {"slot marker 2", {0x02}, [](WireReader& r) { r.read_slot(); }, CodecError::BadOption},
        {"Block 158", {0x9E, 0x01}, [](WireReader& r) { r.read_block(); }, CodecError::OutOfRangeVariant},
        {"Block 157", {0x9D, 0x01}, [](WireReader& r) { EXPECT_EQ(r.read_block(), Block::FriedEgg); }, std::nullopt},
        {"slot item 200", {0x01, 0xC8, 0x01, 0x01, 0x00, 0x00}, [](WireReader& r) { r.read_slot(); }, CodecError::OutOfRangeVariant},
        {"slot wear above 16 bits", {0x01, 0x29, 0x01, 0xFF, 0xFF, 0x04, 0x00}, [](WireReader& r) { r.read_slot(); }, CodecError::BadVarint},
        {"MobKind 25", {0x19}, [](WireReader& r) { EXPECT_EQ(r.read_mob_kind(), MobKind::Tidemother); }, std::nullopt},
        {"MobKind 26", {0x1A}, [](WireReader& r) { r.read_mob_kind(); }, CodecError::OutOfRangeVariant},
        {"GameMode 2", {0x02}, [](WireReader& r) { r.read_game_mode(); }, CodecError::OutOfRangeVariant},
        {"f32 cut", {0x00, 0x00, 0x80}, [](WireReader& r) { r.read_f32(); }, CodecError::UnexpectedEnd},
        {"text past end", {0x05, 'a', 'b'}, text, CodecError::UnexpectedEnd},
        {"text huge length", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'}, text, CodecError::UnexpectedEnd},
        {"text four-byte", {0x04, 0xF0, 0x9F, 0x8C, 0xB2}, text, std::nullopt},
        {"text U+10FFFF", {0x04, 0xF4, 0x8F, 0xBF, 0xBF}, text, std::nullopt},
        {"text overlong slash", {0x02, 0xC0, 0xAF}, text, CodecError::BadUtf8},
        {"text overlong three", {0x03, 0xE0, 0x80, 0xAF}, text, CodecError::BadUtf8},
        {"text surrogate", {0x03, 0xED, 0xA0, 0x80}, text, CodecError::BadUtf8},
        {"text above U+10FFFF", {0x04, 0xF4, 0x90, 0x80, 0x80}, text, CodecError::BadUtf8},
        {"text lone continuation", {0x01, 0x80}, text, CodecError::BadUtf8},
        {"text cut sequence", {0x02, 0xE2, 0x82}, text, CodecError::BadUtf8},
        {"text Latin-1", {0x03, 'c', 0xE9, 'a'}, text, CodecError::BadUtf8},
        {"bytes past end", {0x03, 0x01}, [](WireReader& r) { r.read_bytes(); }, CodecError::UnexpectedEnd},
    };
    for (const auto& c : cases) check(c);
}

// An announced count far beyond the body fails at the body's end; a reserve from the
// count (or one element per announced slot) would not get there.
TEST(Wire, HugeCountsEndAtTheBody) {
    Bytes body;
    write_u64(std::numeric_limits<uint64_t>::max(), body);
    // Each zero byte reads as an empty slot, so 1000 slots decode before the input runs out.
    body.insert(body.end(), 1000, 0x00);
    WireReader slots(body);
    // The slots decoded before the failure are not handed back: the caller gets an empty list.
    EXPECT_TRUE(slots.read_slot_vec().empty());
    EXPECT_EQ(slots.error(), CodecError::UnexpectedEnd);
    EXPECT_EQ(slots.remaining(), 0u);

    // A fresh reader over the same body, since the first one has already failed and used up its
    // input.
    WireReader bytes(body);
    EXPECT_TRUE(bytes.read_bytes().empty());
    EXPECT_EQ(bytes.error(), CodecError::UnexpectedEnd);
}

TEST(Wire, FirstErrorSticks) {
    // The 0x02 is consumed as a bad bool and leaves two bytes. Were reading to go on, read_u8
    // would give 5 and read_text would run past the end, replacing BadBool with UnexpectedEnd.
    const Bytes body{0x02, 0x05, 0x06};
    WireReader r(body);
    r.read_bool();
    EXPECT_EQ(r.read_u8(), 0);  // no further reading once failed
    r.read_text();
    EXPECT_EQ(r.error(), CodecError::BadBool);
    EXPECT_EQ(r.remaining(), 2u);
}

}  // namespace
}  // namespace quervel
