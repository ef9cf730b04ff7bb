// The compact message encoding: varints, zig-zag, floats, texts, and the shared records.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/block.h"
#include "common/chunk.h"
#include "common/item_stack.h"
#include "common/mob_kind.h"

namespace quervel {

// Why a message body did not decode.
enum class CodecError : uint8_t {
    UnexpectedEnd,
    BadVarint,
    BadBool,
    BadUtf8,
    BadOption,
    OutOfRangeVariant,
};

std::string_view codec_error_text(CodecError error);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::span<const uint8_t> bytes);

// Writers append to a growable buffer and cannot fail.
using WireBuffer = std::vector<uint8_t>;

void write_u8(uint8_t v, WireBuffer& out);
void write_u16(uint16_t v, WireBuffer& out);
void write_u32(uint32_t v, WireBuffer& out);
void write_u64(uint64_t v, WireBuffer& out);
void write_i32(int32_t v, WireBuffer& out);
void write_f32(float v, WireBuffer& out);
void write_bool(bool v, WireBuffer& out);
void write_text(std::string_view v, WireBuffer& out);
void write_bytes(std::span<const uint8_t> v, WireBuffer& out);
void write_block_pos_server(BlockPos v, WireBuffer& out);
void write_item_kind(Block v, WireBuffer& out);
void write_mob_kind(MobKind v, WireBuffer& out);
void write_game_mode(GameMode v, WireBuffer& out);
void write_slot(const Slot& v, WireBuffer& out);
void write_slot_vec(std::span<const Slot> v, WireBuffer& out);

// A forward-only reader over one body. The first failure sticks: later reads return
// zero values without moving, so a decoder can read a whole record and check once.
class WireReader {
public:
    explicit WireReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t read_u8();
    uint16_t read_u16();
    uint32_t read_u32();
    uint64_t read_u64();
    int32_t read_i32();
    float read_f32();
    bool read_bool();
    std::string read_text();
    std::vector<uint8_t> read_bytes();
    BlockPos read_block_pos();
    Block read_block();
    MobKind read_mob_kind();
    GameMode read_game_mode();
    Slot read_slot();
    std::vector<Slot> read_slot_vec();
    // The marker byte of an optional value: true when a value follows.
    bool read_option_marker();

    bool ok() const { return !error_; }
    std::optional<CodecError> error() const { return error_; }
    size_t remaining() const { return bytes_.size() - pos_; }
    void fail(CodecError e) {
        if (!error_) error_ = e;
    }

private:
    uint64_t read_varint(int max_bytes, uint8_t last_limit);
    uint32_t read_kind_number(uint32_t kinds);
    // The next n bytes, or an empty span and an unexpected end when fewer remain.
    std::span<const uint8_t> take(uint64_t n);

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    std::optional<CodecError> error_;
};

// One overload per field type, so a record can be walked generically: a message struct
// lists its fields in wire order with `static auto fields(auto& m)`.
inline void write_field(uint8_t v, WireBuffer& out) { write_u8(v, out); }
inline void write_field(uint16_t v, WireBuffer& out) { write_u16(v, out); }
inline void write_field(uint32_t v, WireBuffer& out) { write_u32(v, out); }
inline void write_field(int32_t v, WireBuffer& out) { write_i32(v, out); }
inline void write_field(float v, WireBuffer& out) { write_f32(v, out); }
inline void write_field(bool v, WireBuffer& out) { write_bool(v, out); }
inline void write_field(const std::string& v, WireBuffer& out) { write_text(v, out); }
inline void write_field(const std::vector<uint8_t>& v, WireBuffer& out) { write_bytes(v, out); }
inline void write_field(BlockPos v, WireBuffer& out) { write_block_pos_server(v, out); }
inline void write_field(Block v, WireBuffer& out) { write_item_kind(v, out); }
inline void write_field(MobKind v, WireBuffer& out) { write_mob_kind(v, out); }
inline void write_field(GameMode v, WireBuffer& out) { write_game_mode(v, out); }
inline void write_field(const Slot& v, WireBuffer& out) { write_slot(v, out); }
inline void write_field(const std::vector<Slot>& v, WireBuffer& out) { write_slot_vec(v, out); }
inline void write_field(const std::optional<uint32_t>& v, WireBuffer& out) {
    write_u8(v ? 1 : 0, out);
    if (v) write_u32(*v, out);
}

inline void read_field(WireReader& r, uint8_t& v) { v = r.read_u8(); }
inline void read_field(WireReader& r, uint16_t& v) { v = r.read_u16(); }
inline void read_field(WireReader& r, uint32_t& v) { v = r.read_u32(); }
inline void read_field(WireReader& r, int32_t& v) { v = r.read_i32(); }
inline void read_field(WireReader& r, float& v) { v = r.read_f32(); }
inline void read_field(WireReader& r, bool& v) { v = r.read_bool(); }
inline void read_field(WireReader& r, std::string& v) { v = r.read_text(); }
inline void read_field(WireReader& r, std::vector<uint8_t>& v) { v = r.read_bytes(); }
inline void read_field(WireReader& r, BlockPos& v) { v = r.read_block_pos(); }
inline void read_field(WireReader& r, Block& v) { v = r.read_block(); }
inline void read_field(WireReader& r, MobKind& v) { v = r.read_mob_kind(); }
inline void read_field(WireReader& r, GameMode& v) { v = r.read_game_mode(); }
inline void read_field(WireReader& r, Slot& v) { v = r.read_slot(); }
inline void read_field(WireReader& r, std::vector<Slot>& v) { v = r.read_slot_vec(); }
inline void read_field(WireReader& r, std::optional<uint32_t>& v) {
    v.reset();
    if (r.read_option_marker()) v = r.read_u32();
}

template <typename T>
concept WireRecord = requires(const T& t) { T::fields(t); };

template <WireRecord T>
void write_record(const T& record, WireBuffer& out) {
    std::apply([&](const auto&... f) { (write_field(f, out), ...); }, T::fields(record));
}

template <WireRecord T>
void read_record(WireReader& r, T& record) {
    std::apply([&](auto&... f) { (read_field(r, f), ...); }, T::fields(record));
}

namespace wire_detail {
// Field-wise equality for message records; each message namespace brings it in for ADL.
template <WireRecord T>
bool operator==(const T& a, const T& b) {
    return T::fields(a) == T::fields(b);
}
}  // namespace wire_detail

}  // namespace quervel
