#include "common/chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "common/util/vector_isa.h"

namespace quervel {
namespace {

std::vector<uint8_t> blob_of(const std::vector<uint8_t>& lz4, uint32_t length = 4096) {
    std::vector<uint8_t> out(4 + lz4.size());
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(length >> (8 * i));
    std::copy(lz4.begin(), lz4.end(), out.begin() + 4);
    return out;
}

// One literal byte then one match of `match_len` at offset 1 (the block ends in a match).
std::vector<uint8_t> run_block(size_t match_len) {
    std::vector<uint8_t> b{0x1F, 3, 1, 0};
    size_t extra = match_len - 4 - 15;
    while (extra >= 255) { b.push_back(255); extra -= 255; }
    b.push_back(uint8_t(extra));
    return b;
}

TEST(Chunk, Coordinates) {
    EXPECT_EQ(chunk_pos_of(-1, -49, 0), (ChunkPos{-1, -4, 0}));
    EXPECT_FALSE(chunk_y_in_range(chunk_pos_of(-1, -49, 0)));
    EXPECT_EQ(chunk_pos_of(0, -48, 0).y, -3);
    EXPECT_EQ(chunk_pos_of(0, 143, 0).y, 8);
    EXPECT_TRUE(chunk_y_in_range(chunk_pos_of(0, -48, 0)));
    EXPECT_TRUE(chunk_y_in_range(chunk_pos_of(0, 143, 0)));
    EXPECT_FALSE(chunk_y_in_range(ChunkPos{0, 9, 0}));
    EXPECT_EQ(chunk_pos_of(-16, 15, 16), (ChunkPos{-1, 0, 1}));
    EXPECT_EQ(chunk_pos_of(-17, 0, 0).x, -2);
    EXPECT_EQ(local_pos(-1, -17, 16), (BlockPos{15, 15, 0}));
    EXPECT_EQ(chunk_index(1, 2, 3), 561);
}

TEST(Chunk, RoundTrip) {
    Chunk air, full, random, high;
    full.blocks.fill(Block::Stone);
    std::mt19937 rng(7);
    for (auto& b : random.blocks) b = static_cast<Block>(rng() % 158);
    for (Chunk* c : {&air, &full, &random}) {
        auto d = decode_chunk(encode_chunk(*c));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->chunk, *c);
        EXPECT_EQ(d->non_air, count_non_air(*c));
    }
    EXPECT_EQ(decode_chunk(encode_chunk(air))->non_air, 0);
    EXPECT_EQ(decode_chunk(encode_chunk(full))->non_air, 4096);
    // Raw bytes 157 and 158: the first is kept, the second reads as Air.
    high.blocks[0] = static_cast<Block>(157);
    high.blocks[1] = static_cast<Block>(158);
    auto d = decode_chunk(encode_chunk(high));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->chunk.blocks[0], Block::FriedEgg);
    EXPECT_EQ(d->chunk.blocks[1], Block::Air);
    EXPECT_EQ(d->non_air, 1);
}

TEST(Chunk, BlockEndingInMatchDecodes) {
    auto d = decode_chunk(blob_of(run_block(4095)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->non_air, 4096);
    EXPECT_EQ(d->chunk.blocks[4095], Block::Stone);
    // A trailing empty literal token is harmless.
    auto with_spare = run_block(4095);
    with_spare.push_back(0);
    EXPECT_TRUE(decode_chunk(blob_of(with_spare)));
}

TEST(Chunk, MalformedBlobsYieldNone) {
    const auto good = encode_chunk(Chunk{});
    struct Case { const char* what; std::vector<uint8_t> blob; };
    std::vector<Case> cases = {
        {"three bytes", {0, 16, 0}},
        {"length 4095", blob_of(std::vector<uint8_t>(good.begin() + 4, good.end()), 4095)},
        {"length 4097", blob_of(std::vector<uint8_t>(good.begin() + 4, good.end()), 4097)},
        {"decodes to 4095", blob_of(run_block(4094))},
        {"decodes past 4096", blob_of(run_block(4096))},
        {"offset 0", blob_of({0x1F, 3, 0, 0, 0xFF, 0xFF, 0xFF})},
        {"offset before start", blob_of({0x1F, 3, 2, 0, 0xFF})},
        {"literal past input", blob_of({0xF0, 0xFF})},
        {"truncated offset", blob_of({0x10, 3, 1})},
        {"empty block", blob_of({})},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode_chunk(c.blob)) << c.what;
}

// The plain walk, byte by byte: what the decoder must agree with on every blob, good or bad.
std::optional<std::array<uint8_t, 4096>> plain_decode(const std::vector<uint8_t>& blob) {
    if (blob.size() < 4 || (blob[0] | blob[1] << 8 | blob[2] << 16 | uint32_t(blob[3]) << 24) != 4096) return std::nullopt;
    std::array<uint8_t, 4096> out{};
    size_t pos = 4, op = 0;
    auto extra = [&](size_t& len) {
        for (;;) {
            if (pos >= blob.size()) return false;
            const uint8_t b = blob[pos++];
            len += b;
            if (len > 4096) return false;
            if (b != 255) return true;
        }
    };
    while (pos < blob.size()) {
        const uint8_t token = blob[pos++];
        size_t lit = token >> 4;
        if (lit == 15 && !extra(lit)) return std::nullopt;
        if (lit > blob.size() - pos || lit > 4096 - op) return std::nullopt;
        for (size_t i = 0; i < lit; ++i) out[op++] = blob[pos++] < 158 ? blob[pos - 1] : 0;
        if (pos == blob.size()) break;
        if (blob.size() - pos < 2) return std::nullopt;
        const size_t offset = blob[pos] | blob[pos + 1] << 8;
        pos += 2;
        if (offset == 0 || offset > op) return std::nullopt;
        size_t len = token & 15;
        if (len == 15 && !extra(len)) return std::nullopt;
        len += 4;
        if (len > 4096 - op) return std::nullopt;
        for (size_t i = 0; i < len; ++i, ++op) out[op] = out[op - offset];
    }
    if (op != 4096) return std::nullopt;
    return out;
}

// The decoder's wide copies (periodic matches of every short period, runs near the end of the
// output, literals near the end of the input) against the plain walk, on blobs from sections with
// repeats of period 1 to 40 and on every one of them cut short and with bytes changed.
TEST(Chunk, DecodeAgreesWithPlainWalk) {
    std::mt19937 rng(11);
    std::vector<std::vector<uint8_t>> blobs;
    for (int period = 1; period <= 40; ++period) {
        Chunk c;
        std::vector<uint8_t> pattern(period);
        for (auto& b : pattern) b = uint8_t(rng() % 170);  // some of 158 and more
        // Runs of the pattern of random lengths between random bytes, so that matches start and
        // end everywhere.
        for (int i = 0; i < 4096;) {
            const int run = int(rng() % 60);
            for (int n = 0; n < run && i < 4096; ++n, ++i) c.blocks[i] = Block(pattern[i % period]);
            if (i < 4096 && rng() % 2) c.blocks[i++] = Block(rng() % 256);
        }
        blobs.push_back(encode_chunk(c));
    }
    {
        // Bytes that do not compress: one run of 4096 literals.
        Chunk c;
        for (auto& b : c.blocks) b = Block(rng() % 256);
        blobs.push_back(encode_chunk(c));
    }
    const size_t good = blobs.size();
    for (size_t b = 0; b < good; ++b) {
        for (int m = 0; m < 20; ++m) {
            auto bad = blobs[b];
            const int changes = 1 + int(rng() % 3);
            for (int n = 0; n < changes; ++n) bad[4 + rng() % (bad.size() - 4)] = uint8_t(rng());
            blobs.push_back(bad);
        }
        blobs.push_back(std::vector<uint8_t>(blobs[b].begin(), blobs[b].end() - 1));
    }
    // On every vector code the CPU has.
    for (int isa = 0; isa <= static_cast<int>(widest_vector_isa()); ++isa) {
        limit_vector_isa(static_cast<VectorIsa>(isa));
        size_t decoded = 0;
        for (size_t b = 0; b < blobs.size(); ++b) {
            const auto want = plain_decode(blobs[b]);
            const auto got = decode_chunk(blobs[b]);
            ASSERT_EQ(got.has_value(), want.has_value()) << "isa " << isa << " blob " << b;
            if (b < good) {
                ASSERT_TRUE(got) << "isa " << isa << " blob " << b;
            }
            if (!got) continue;
            ++decoded;
            ASSERT_EQ(std::memcmp(got->chunk.blocks.data(), want->data(), 4096), 0) << "isa " << isa << " blob " << b;
            EXPECT_EQ(got->non_air, 4096 - std::count(want->begin(), want->end(), 0)) << "isa " << isa << " blob " << b;
        }
        EXPECT_GT(decoded, good);  // some changed blobs still decode and are compared too
    }
    limit_vector_isa(widest_vector_isa());
}

}  // namespace
}  // namespace quervel
