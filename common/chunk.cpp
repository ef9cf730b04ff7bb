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

uint16_t count_non_air(const Chunk& chunk) {
    uint16_t n = 0;
    for (Block b : chunk.blocks) n += b != Block::Air;
    return n;
}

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

// Decodes one LZ4 block into exactly 4096 bytes. liblz4's decoders refuse blocks that
// the section format accepts (one that ends in a match, a trailing empty token), so the
// walk is ours: every literal and match must stay inside the input and the output, every
// offset must point into what is already written, and the output must come to 4096.
bool lz4_decode_section(std::span<const uint8_t> src, std::array<uint8_t, kChunkVolume>& dst) {
    size_t pos = 0, out = 0;
    const size_t n = src.size();
    auto read_extra = [&](size_t& len) {
        for (;;) {
            if (pos >= n) return false;
            const uint8_t b = src[pos++];
            len += b;
            if (len > kChunkVolume) return false;
            if (b != 255) return true;
        }
    };
    while (pos < n) {
        const uint8_t token = src[pos++];
        size_t literals = token >> 4;
        if (literals == 15 && !read_extra(literals)) return false;
        if (literals > n - pos || literals > kChunkVolume - out) return false;
        std::memcpy(dst.data() + out, src.data() + pos, literals);
        pos += literals;
        out += literals;
        if (pos == n) break;
        if (n - pos < 2) return false;
        const size_t offset = src[pos] | static_cast<size_t>(src[pos + 1]) << 8;
        pos += 2;
        if (offset == 0 || offset > out) return false;
        size_t match = token & 15;
        if (match == 15 && !read_extra(match)) return false;
        match += 4;
        if (match > kChunkVolume - out) return false;
        // The copied run is periodic with period `offset`, so each copy may take everything
        // written since the match's source: the copies double and never overlap.
        const size_t from = out - offset;
        for (size_t done = 0; done < match;) {
            const size_t n = std::min(out + done - from, match - done);
            std::memcpy(dst.data() + out + done, dst.data() + from, n);
            done += n;
        }
        out += match;
    }
    return out == kChunkVolume;
}

}  // namespace

std::optional<DecodedChunk> decode_chunk(std::span<const uint8_t> blob) {
    if (blob.size() < 4) return std::nullopt;
    const uint32_t length = static_cast<uint32_t>(blob[0]) | static_cast<uint32_t>(blob[1]) << 8 |
                            static_cast<uint32_t>(blob[2]) << 16 | static_cast<uint32_t>(blob[3]) << 24;
    if (length != kChunkVolume) return std::nullopt;
    std::array<uint8_t, kChunkVolume> raw;
    if (!lz4_decode_section(blob.subspan(4), raw)) return std::nullopt;
    DecodedChunk out;
    uint16_t count = 0;
    for (int i = 0; i < kChunkVolume; ++i) {
        const Block b = block_from_byte(raw[i]);
        out.chunk.blocks[i] = b;
        count += b != Block::Air;
    }
    out.non_air = count;
    return out;
}

}  // namespace quervel
