// Section coordinates and the LZ4 blob form of a section.
#include "common/chunk.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>

#include "common/util/numeric.h"

namespace quervel {

ChunkPos chunk_pos_of(int32_t x, int32_t y, int32_t z) {
    return {floor_div(x, 16), floor_div(y, 16), floor_div(z, 16)};
}

BlockPos local_pos(int32_t x, int32_t y, int32_t z) { return {x & 15, y & 15, z & 15}; }

bool chunk_y_in_range(ChunkPos pos) { return static_cast<uint32_t>(pos.y + 3) < 12u; }

std::vector<uint8_t> encode_chunk(const Chunk& chunk) {
    const int bound = LZ4_compressBound(kChunkVolume);
    std::vector<uint8_t> out(4 + static_cast<size_t>(bound));
    out[0] = kChunkVolume & 0xFF;
    out[1] = (kChunkVolume >> 8) & 0xFF;
    out[2] = 0;
    out[3] = 0;
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(chunk.blocks.data()),
                                       reinterpret_cast<char*>(out.data() + 4), kChunkVolume, bound);
    out.resize(4 + static_cast<size_t>(n > 0 ? n : 0));
    return out;
}

namespace {

typedef uint8_t Bytes16 __attribute__((vector_size(16)));

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
Bytes16 load16(const uint8_t* p) {
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return v;
}
void store16(uint8_t* p, Bytes16 v) { std::memcpy(p, &v, 16); }
void copy16(uint8_t* to, const uint8_t* from) { store16(to, load16(from)); }

// A byte of 158 or more reads as Air. Matches copy what is already written, so only literals need it.
Bytes16 clean16(Bytes16 v) { return v & reinterpret_cast<Bytes16>(v < kBlockKinds); }
void copy_literals(uint8_t* to, const uint8_t* from, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) store16(to + i, clean16(load16(from + i)));
    for (; i < n; ++i) to[i] = from[i] < kBlockKinds ? from[i] : 0;
}

bool read_extra(const uint8_t*& ip, const uint8_t* iend, size_t& len) {
    for (;;) {
        if (ip == iend) return false;
        const uint8_t b = *ip++;
        len += b;
        if (len > kChunkVolume) return false;
        if (b != 255) return true;
    }
}

// For a match of period `offset` below 8: the low bytes that hold one period, what a period times
// makes eight bytes of the run, and the largest multiple of the period in 8.
struct Period {
    uint64_t mask, repeat;
    uint8_t step;
};
constexpr std::array<Period, 8> kPeriods = [] {
    std::array<Period, 8> t{};
    for (int o = 1; o < 8; ++o) {
        t[o].mask = (uint64_t{1} << 8 * o) - 1;
        for (int at = 0; at < 8; at += o) t[o].repeat |= uint64_t{1} << 8 * at;
        t[o].step = static_cast<uint8_t>(8 / o * o);
    }
    return t;
}();

// Copies a match of `len` bytes from `offset` bytes back, overlapping or not, writing up to 15 bytes
// past its end: the caller has checked that they are inside the output.
void copy_match_wild(uint8_t* op, size_t offset, size_t len) {
    const uint8_t* from = op - offset;
    uint8_t* const end = op + len;
    if (offset >= 16) {
        for (; op < end; op += 16, from += 16) copy16(op, from);
    } else if (offset >= 8) {
        for (; op < end; op += 8, from += 8) store64(op, load64(from));
    } else {
        // Eight bytes of the run in a register, from its one period (the bytes after it are not
        // written yet and are masked off), stored at every whole number of periods.
        const Period& p = kPeriods[offset];
        const uint64_t run = (load64(from) & p.mask) * p.repeat;
        for (; op < end; op += p.step) store64(op, run);
    }
}

// Decodes one LZ4 block into exactly 4096 bytes at `dst`. liblz4's decoders refuse blocks that the
// section format accepts (one that ends in a match, a trailing empty token), so the walk is ours:
// every literal and match must stay inside the input and the output, every offset must point into
// what is already written, and the output must come to 4096. Away from the ends of both buffers the
// copies are fixed-size and may write past the run (what follows overwrites it); near them, exact.
bool lz4_decode_section(const uint8_t* ip, const uint8_t* const iend, uint8_t* const dst) {
    uint8_t* op = dst;
    uint8_t* const oend = dst + kChunkVolume;
    while (ip < iend) {
        const unsigned token = *ip++;
        size_t literals = token >> 4;
        if (literals == 15 && !read_extra(ip, iend, literals)) return false;
        if (literals > size_t(iend - ip) || literals > size_t(oend - op)) return false;
        if (literals <= 16 && iend - ip >= 16 && oend - op >= 16) store16(op, clean16(load16(ip)));
        else copy_literals(op, ip, literals);
        ip += literals;
        op += literals;
        if (ip == iend) break;
        if (iend - ip < 2) return false;
        const size_t offset = ip[0] | size_t{ip[1]} << 8;
        ip += 2;
        if (offset == 0 || offset > size_t(op - dst)) return false;
        size_t match = token & 15;
        if (match == 15 && !read_extra(ip, iend, match)) return false;
        match += 4;
        if (match > size_t(oend - op)) return false;
        if (match + 16 <= size_t(oend - op)) copy_match_wild(op, offset, match);
        else {
            // At the end of the output: all but the last 16 bytes as above, those one by one.
            const size_t head = match > 16 ? match - 16 : 0;
            if (head > 0) copy_match_wild(op, offset, head);
            for (size_t i = head; i < match; ++i) op[i] = op[i - offset];
        }
        op += match;
    }
    return op == oend;
}

// The cells that are not Air, 16 bytes at a time (the width every x86-64 has), in two halves so
// that no lane's count passes 255.
uint16_t count_non_air_bytes(const uint8_t* bytes) {
    unsigned n = 0;
    for (int half = 0; half < kChunkVolume; half += kChunkVolume / 2) {
        Bytes16 non_air{};
        for (int i = half; i < half + kChunkVolume / 2; i += 16)
            non_air -= reinterpret_cast<Bytes16>(load16(bytes + i) != 0);
        uint64_t words[2];
        std::memcpy(words, &non_air, 16);
        for (uint64_t w : words) {
            const uint64_t pairs = (w & 0x00FF00FF00FF00FFull) + (w >> 8 & 0x00FF00FF00FF00FFull);
            n += static_cast<unsigned>((pairs * 0x0001000100010001ull) >> 48);
        }
    }
    return static_cast<uint16_t>(n);
}

}  // namespace

uint16_t count_non_air(const Chunk& chunk) {
    return count_non_air_bytes(reinterpret_cast<const uint8_t*>(chunk.blocks.data()));
}

std::optional<DecodedChunk> decode_chunk(std::span<const uint8_t> blob) {
    // Decoded straight into the returned value: one 4 KiB buffer.
    std::optional<DecodedChunk> out;
    if (blob.size() < 4) return out;
    const uint32_t length = static_cast<uint32_t>(blob[0]) | static_cast<uint32_t>(blob[1]) << 8 |
                            static_cast<uint32_t>(blob[2]) << 16 | static_cast<uint32_t>(blob[3]) << 24;
    if (length != kChunkVolume) return out;
    out.emplace();
    auto* bytes = reinterpret_cast<uint8_t*>(out->chunk.blocks.data());
    if (!lz4_decode_section(blob.data() + 4, blob.data() + blob.size(), bytes)) {
        out.reset();
        return out;
    }
    out->non_air = count_non_air_bytes(bytes);
    return out;
}

}  // namespace quervel
