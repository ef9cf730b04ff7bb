// Section coordinates and the LZ4 blob form of a section.
#include "common/chunk.h"

#include <lz4.h>

#include <algorithm>
#include <cstring>

#include "common/util/numeric.h"
#include "common/util/vector_isa.h"

QUERVEL_VECTOR_KERNELS_NO_ABI_WARNING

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

// W bytes side by side, W as wide as the vector unit the decoder was chosen for.
template <int W>
struct BytesOf {
    typedef uint8_t V __attribute__((vector_size(W)));
};
template <int W>
using Bytes = typename BytesOf<W>::V;

uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
template <int W>
[[gnu::always_inline]] inline Bytes<W> load(const uint8_t* p) {
    Bytes<W> v;
    std::memcpy(&v, p, W);
    return v;
}
template <int W>
[[gnu::always_inline]] inline void store(uint8_t* p, Bytes<W> v) {
    std::memcpy(p, &v, W);
}
template <int W>
[[gnu::always_inline]] inline void copy(uint8_t* to, const uint8_t* from) {
    store<W>(to, load<W>(from));
}

// A byte of 158 or more reads as Air. Matches copy what is already written, so only literals need it.
template <int W>
[[gnu::always_inline]] inline Bytes<W> clean(Bytes<W> v) {
    return v & reinterpret_cast<Bytes<W>>(v < kBlockKinds);
}
template <int W>
[[gnu::always_inline]] inline void copy_literals(uint8_t* to, const uint8_t* from, size_t n) {
    size_t i = 0;
    for (; i + W <= n; i += W) store<W>(to + i, clean<W>(load<W>(from + i)));
    if constexpr (W > 32)
        if (i + 32 <= n) store<32>(to + i, clean<32>(load<32>(from + i))), i += 32;
    if constexpr (W > 16)
        if (i + 16 <= n) store<16>(to + i, clean<16>(load<16>(from + i))), i += 16;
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

// Copies a match from `offset` bytes back up to `end`, overlapping or not, in steps that never read
// a byte before it is written; writes up to 15 bytes past `end`.
[[gnu::always_inline]] inline void copy_match_short(uint8_t* op, size_t offset, uint8_t* end) {
    const uint8_t* from = op - offset;
    if (offset >= 16) {
        for (; op < end; op += 16, from += 16) copy<16>(op, from);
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

// Copies a match of `len` bytes from `offset` bytes back, overlapping or not, writing up to W - 1
// bytes past its end: the caller has checked that they are inside the output. A period shorter
// than W is written once in short steps, then stored whole at every multiple of the period.
template <int W>
[[gnu::always_inline]] inline void copy_match_wild(uint8_t* op, size_t offset, size_t len) {
    uint8_t* const end = op + len;
    if (offset >= W) {
        for (const uint8_t* from = op - offset; op < end; op += W, from += W) copy<W>(op, from);
        return;
    }
    copy_match_short(op, offset, op + std::min<size_t>(len, W));
    if (len <= W) return;
    const Bytes<W> run = load<W>(op);
    const size_t step = W / offset * offset;
    for (op += step; op < end; op += step) store<W>(op, run);
}

// Decodes one LZ4 block into exactly 4096 bytes at `dst`. liblz4's decoders refuse blocks that the
// section format accepts (one that ends in a match, a trailing empty token), so the walk is ours:
// every literal and match must stay inside the input and the output, every offset must point into
// what is already written, and the output must come to 4096. Away from the ends of both buffers the
// copies are fixed-size and may write past the run (what follows overwrites it); near them, exact.
template <int W, int L = W>
[[gnu::always_inline]] inline bool lz4_decode_section(const uint8_t* ip, const uint8_t* const iend, uint8_t* const dst) {
    uint8_t* op = dst;
    uint8_t* const oend = dst + kChunkVolume;
    while (ip < iend) {
        const unsigned token = *ip++;
        size_t literals = token >> 4;
        if (literals == 15 && !read_extra(ip, iend, literals)) return false;
        if (literals > size_t(iend - ip) || literals > size_t(oend - op)) return false;
        if (literals <= 16 && iend - ip >= 16 && oend - op >= 16) store<16>(op, clean<16>(load<16>(ip)));
        else copy_literals<L>(op, ip, literals);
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
        if (match + W <= size_t(oend - op)) copy_match_wild<W>(op, offset, match);
        else {
            // At the end of the output: all but the last W bytes as above, those one by one.
            const size_t head = match > W ? match - W : 0;
            if (head > 0) copy_match_wild<W>(op, offset, head);
            for (size_t i = head; i < match; ++i) op[i] = op[i - offset];
        }
        op += match;
    }
    return op == oend;
}

// The cells of `from` that are not Air, W bytes at a time, in halves so that no lane's count passes
// 255; with kClean, each cell cleaned as a literal and written to `to` on the way.
template <int W, bool kClean = false>
[[gnu::always_inline]] inline uint16_t count_non_air_bytes(const uint8_t* from, uint8_t* to = nullptr) {
    constexpr int kPart = kChunkVolume / 2;
    static_assert(kPart / W <= 255);
    unsigned n = 0;
    for (int part = 0; part < kChunkVolume; part += kPart) {
        Bytes<W> non_air{};
        for (int i = part; i < part + kPart; i += W) {
            Bytes<W> v = load<W>(from + i);
            if constexpr (kClean) store<W>(to + i, v = clean<W>(v));
            non_air -= reinterpret_cast<Bytes<W>>(v != 0);
        }
        uint64_t words[W / 8];
        std::memcpy(words, &non_air, W);
        for (uint64_t w : words) {
            const uint64_t pairs = (w & 0x00FF00FF00FF00FFull) + (w >> 8 & 0x00FF00FF00FF00FFull);
            n += static_cast<unsigned>((pairs * 0x0001000100010001ull) >> 48);
        }
    }
    return static_cast<uint16_t>(n);
}

// The section and its count of cells that are not Air, or false for a blob that does not decode.
// A section that did not compress is one run of 4096 literals: copied and counted in one pass.
template <int W, int L = W>
[[gnu::always_inline]] inline bool decode_and_count(std::span<const uint8_t> lz4, uint8_t* bytes, uint16_t& non_air) {
    const uint8_t* ip = lz4.data();
    const uint8_t* const iend = ip + lz4.size();
    if (lz4.size() > kChunkVolume && *ip >> 4 == 15) {
        size_t literals = 15;
        const uint8_t* run = ip + 1;
        if (read_extra(run, iend, literals) && literals == kChunkVolume && iend - run == kChunkVolume) {
            non_air = count_non_air_bytes<L, true>(run, bytes);
            return true;
        }
    }
    if (!lz4_decode_section<W, L>(ip, iend, bytes)) return false;
    non_air = count_non_air_bytes<L>(bytes);
    return true;
}

bool decode_portable(std::span<const uint8_t> lz4, uint8_t* bytes, uint16_t& non_air) {
    return decode_and_count<16>(lz4, bytes, non_air);
}

[[gnu::target("avx2")]] bool decode_avx2(std::span<const uint8_t> lz4, uint8_t* bytes, uint16_t& non_air) {
    return decode_and_count<32>(lz4, bytes, non_air);
}

// Literals and counts 64 bytes at a time; matches stay at 32, where wider stores split more lines.
[[gnu::target("avx512bw")]] bool decode_avx512(std::span<const uint8_t> lz4, uint8_t* bytes, uint16_t& non_air) {
    return decode_and_count<32, 64>(lz4, bytes, non_air);
}

using Decoder = bool (*)(std::span<const uint8_t>, uint8_t*, uint16_t&);
Decoder decoder() {
    switch (current_vector_isa()) {
        case VectorIsa::Avx512: return decode_avx512;
        case VectorIsa::Avx2: return decode_avx2;
        case VectorIsa::Portable: break;
    }
    return decode_portable;
}

}  // namespace

uint16_t count_non_air(const Chunk& chunk) {
    return count_non_air_bytes<16>(reinterpret_cast<const uint8_t*>(chunk.blocks.data()));
}

std::optional<DecodedChunk> decode_chunk(std::span<const uint8_t> blob) {
    // Decoded straight into the returned value: one 4 KiB buffer.
    std::optional<DecodedChunk> out;
    if (blob.size() < 4) return out;
    const uint32_t length = static_cast<uint32_t>(blob[0]) | static_cast<uint32_t>(blob[1]) << 8 |
                            static_cast<uint32_t>(blob[2]) << 16 | static_cast<uint32_t>(blob[3]) << 24;
    if (length != kChunkVolume) return out;
    out.emplace(Uninitialised{});
    auto* bytes = reinterpret_cast<uint8_t*>(out->chunk.blocks.data());
    if (!decoder()(blob.subspan(4), bytes, out->non_air)) out.reset();
    return out;
}

}  // namespace quervel
