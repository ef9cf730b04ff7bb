// The compact encoding, field by field; decoding never trusts a length beyond the body.
#include "common/protocol/wire.h"

#include <algorithm>
#include <bit>

#include "common/util/utf8.h"

namespace quervel {

// Turns values into bytes and back, one field at a time. The write functions append to a buffer,
// and the larger ones are built from the smaller, so a slot is a marker followed by varints and
// single bytes. WireReader mirrors them: its reads end in take or read_varint, the two places that
// move pos_ and stop once an error is set. Reads and writes of a record must keep the same field
// order, since the bytes carry no field names or types.
std::string_view codec_error_text(CodecError error) {
    switch (error) {
        case CodecError::UnexpectedEnd: return "fin de message inattendue";
        case CodecError::BadVarint: return "entier variable invalide";
        case CodecError::BadBool: return "booléen invalide";
        case CodecError::BadUtf8: return "texte UTF-8 invalide";
        case CodecError::BadOption: return "valeur optionnelle invalide";
        case CodecError::OutOfRangeVariant: return "variante hors limites";
    }
    // An enum class can hold a number outside its named values, so this text covers what the
    // switch does not.
    return "message invalide";
}

bool is_valid_utf8(std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes[pos] < 0x80) {
            ++pos;
            continue;
        }
        // For a byte of 0x80 or more only this call can move pos, so the loop depends on it to
        // step past the whole character.
        if (next_utf8_char(text, pos) < 0) return false;
    }
    return true;
}

void write_u8(uint8_t v, WireBuffer& out) { out.push_back(v); }

void write_u64(uint64_t v, WireBuffer& out) {
    while (v >= 0x80) {
        // The cast keeps the low seven bits plus the continuation bit. 300 is sent as AC 02: 0x2C
        // with the top bit set, then 300 >> 7 = 2.
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

void write_u16(uint16_t v, WireBuffer& out) { write_u64(v, out); }
void write_u32(uint32_t v, WireBuffer& out) { write_u64(v, out); }

void write_i32(int32_t v, WireBuffer& out) {
    // The right shift gives all zeros or all ones, so small magnitudes stay short either side of
    // zero: 0, -1, 1, -2 become 0, 1, 2, 3. The left shift is done unsigned so the sign bit can
    // drop out.
    const uint32_t z = (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
    write_u32(z, out);
}

void write_f32(float v, WireBuffer& out) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    // Low byte first whatever the machine's order: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void write_bool(bool v, WireBuffer& out) { out.push_back(v ? 1 : 0); }

void write_text(std::string_view v, WireBuffer& out) {
    // The length counts bytes, not characters, and read_text refuses invalid UTF-8, so callers
    // must pass valid text.
    write_u64(v.size(), out);
    out.insert(out.end(), v.begin(), v.end());
}

void write_bytes(std::span<const uint8_t> v, WireBuffer& out) {
    write_u64(v.size(), out);
    out.insert(out.end(), v.begin(), v.end());
}

void write_block_pos_server(BlockPos v, WireBuffer& out) {
    write_i32(v.x, out);
    write_i32(v.y, out);
    write_i32(v.z, out);
}

void write_item_kind(Block v, WireBuffer& out) { write_u32(to_byte(v), out); }
void write_mob_kind(MobKind v, WireBuffer& out) { write_u32(static_cast<uint8_t>(v), out); }
void write_game_mode(GameMode v, WireBuffer& out) { write_u32(static_cast<uint8_t>(v), out); }

void write_slot(const Slot& v, WireBuffer& out) {
    if (!v) {
        out.push_back(0);
        return;
    }
    // The field order below must match read_slot.
    out.push_back(1);
    write_item_kind(v->item, out);
    write_u8(v->count, out);
    write_u16(v->wear, out);
    write_u8(v->rune, out);
}

void write_slot_vec(std::span<const Slot> v, WireBuffer& out) {
    write_u64(v.size(), out);
    for (const Slot& s : v) write_slot(s, out);
}

std::span<const uint8_t> WireReader::take(uint64_t n) {
    if (error_) return {};
    // Compared while n is still 64 bits wide, before the cast to size_t and before pos_ moves, so
    // a huge length can neither be cut short nor push pos_ past the end.
    if (n > remaining()) {
        fail(CodecError::UnexpectedEnd);
        return {};
    }
    auto out = bytes_.subspan(pos_, static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return out;
}

// Groups of seven bits, lowest first; the last allowed byte must stay below its limit.
uint64_t WireReader::read_varint(int max_bytes, uint8_t last_limit) {
    uint64_t value = 0;
    for (int i = 0; i < max_bytes; ++i) {
        if (error_) return 0;
        if (pos_ >= bytes_.size()) {
            fail(CodecError::UnexpectedEnd);
            return 0;
        }
        const uint8_t b = bytes_[pos_++];
        // The limit is below 0x80, so this also refuses a continuation bit on the last byte. For a
        // uint16_t, FF FF 03 gives 65535, while a third byte of 04 would need a 17th bit.
        if (i == max_bytes - 1 && b >= last_limit) break;
        value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) return value;
    }
    fail(CodecError::BadVarint);
    return 0;
}

uint8_t WireReader::read_u8() {
    const auto b = take(1);
    return b.empty() ? 0 : b[0];
}

// The limits leave exactly the bits that remain: 14 + 2 for 16 bits, 28 + 4 for 32, 63 + 1 for 64.
uint16_t WireReader::read_u16() { return static_cast<uint16_t>(read_varint(3, 4)); }
uint32_t WireReader::read_u32() { return static_cast<uint32_t>(read_varint(5, 16)); }
uint64_t WireReader::read_u64() { return read_varint(10, 2); }

int32_t WireReader::read_i32() {
    const uint32_t z = read_u32();
    // Undoes the zig-zag of write_i32: an odd z flips every bit, so 3 becomes 1 ^ 0xFFFFFFFF,
    // which is -2.
    return static_cast<int32_t>((z >> 1) ^ (0u - (z & 1)));
}

float WireReader::read_f32() {
    const auto b = take(4);
    if (b.empty()) return 0.0f;
    const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return std::bit_cast<float>(bits);
}

bool WireReader::read_bool() {
    const uint8_t b = read_u8();
    if (b > 1) fail(CodecError::BadBool);
    return b == 1;
}

bool WireReader::read_option_marker() {
    const uint8_t b = read_u8();
    if (b > 1) fail(CodecError::BadOption);
    return ok() && b == 1;
}

std::string WireReader::read_text() {
    const uint64_t n = read_u64();
    const auto b = take(n);
    if (!ok()) return {};
    if (!is_valid_utf8(b)) {
        fail(CodecError::BadUtf8);
        return {};
    }
    return std::string(b.begin(), b.end());
}

std::vector<uint8_t> WireReader::read_bytes() {
    const uint64_t n = read_u64();
    const auto b = take(n);
    // Sized by the span take returned, not by n, so a false length allocates nothing.
    return std::vector<uint8_t>(b.begin(), b.end());
}

BlockPos WireReader::read_block_pos() {
    BlockPos p;
    p.x = read_i32();
    p.y = read_i32();
    p.z = read_i32();
    return p;
}

// A kind number beyond the last kind is an out-of-range variant; 0 stands in for it.
uint32_t WireReader::read_kind_number(uint32_t kinds) {
    const uint32_t v = read_u32();
    // After an earlier failure v is 0 and passes, so the first error is kept.
    if (v < kinds) return v;
    fail(CodecError::OutOfRangeVariant);
    return 0;
}

Block WireReader::read_block() { return static_cast<Block>(read_kind_number(kBlockKinds)); }
MobKind WireReader::read_mob_kind() { return static_cast<MobKind>(read_kind_number(kMobKinds)); }
GameMode WireReader::read_game_mode() { return static_cast<GameMode>(read_kind_number(2)); }

Slot WireReader::read_slot() {
    if (!read_option_marker()) return std::nullopt;
    ItemStack s;
    s.item = read_block();
    s.count = read_u8();
    s.wear = read_u16();
    s.rune = read_u8();
    // A stack cut off midway is dropped whole. An empty result can thus mean an empty slot or a
    // failure, and only ok() tells them apart.
    if (!ok()) return std::nullopt;
    return s;
}

std::vector<Slot> WireReader::read_slot_vec() {
    // No reserve from the count: every slot takes at least one byte, so a count beyond
    // the body ends in an unexpected end after at most the body's length of slots.
    uint64_t count = read_u64();
    std::vector<Slot> out;
    while (count-- > 0 && ok()) out.push_back(read_slot());
    if (!ok()) out.clear();
    return out;
}

}  // namespace quervel
