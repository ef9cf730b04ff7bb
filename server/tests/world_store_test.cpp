// Reading blocks, loading sections from files or the generator, the blob cache and unloading.
#include "server/world/world_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/worldgen/generate.h"
#include "common/util/file_io.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

struct WorldStoreTest : ::testing::Test {
    testing::TempDir dir;
    WorldStore store = world_store_new(dir.path, 11);
    void SetUp() override { fs::create_directories(dir.path / "chunks"); }

    void write_raw(ChunkPos pos, const std::vector<uint8_t>& bytes) {
        std::ofstream out(chunk_file_path(dir.path, pos), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(WorldStoreTest, SectionFileNameCarriesSignedCoordinates) {
    EXPECT_EQ(chunk_file_path("w", {-1, 8, 20}), fs::path("w") / "chunks" / "-1_8_20.lz4");
}

TEST_F(WorldStoreTest, BlockReadsNeverLoadButGetOrLoadDoes) {
    const BlockPos pos{-17, 5, 40};
    const ChunkPos cp = chunk_pos_of(pos.x, pos.y, pos.z);
    EXPECT_EQ(world_block_at(store, pos), 255);
    EXPECT_TRUE(store.chunks.empty());

    const DecodedChunk generated = generate_chunk(store.generator, cp);
    const BlockPos l = local_pos(pos.x, pos.y, pos.z);
    EXPECT_EQ(get_or_load_chunk(store, pos), generated.chunk.at(l.x, l.y, l.z));
    ASSERT_TRUE(store.chunks.contains(cp));
    EXPECT_EQ(store.chunks.at(cp)->chunk, generated.chunk);
    EXPECT_EQ(store.chunks.at(cp)->non_air, generated.non_air);
    EXPECT_EQ(world_block_at(store, pos), to_byte(generated.chunk.at(l.x, l.y, l.z)));
    EXPECT_TRUE(store.dirty.empty());

    // A second request finds the section in memory and does not load it again.
    store.chunks.at(cp)->chunk.set(l.x, l.y, l.z, Block::Glass);
    EXPECT_EQ(get_or_load_chunk(store, pos), Block::Glass);

    // Stored bytes of 158 and more read as Air.
    store.chunks.at(cp)->chunk.blocks[chunk_index(l.x, l.y, l.z)] = static_cast<Block>(200);
    EXPECT_EQ(world_block_at(store, pos), to_byte(Block::Air));
    EXPECT_EQ(get_or_load_chunk(store, pos), Block::Air);

    for (BlockPos outside : {BlockPos{0, 144, 0}, BlockPos{0, -49, 0}}) {
        EXPECT_EQ(world_block_at(store, outside), to_byte(Block::Air));
        EXPECT_EQ(get_or_load_chunk(store, outside), Block::Air);
    }
    EXPECT_EQ(store.chunks.size(), 1u);
}

TEST_F(WorldStoreTest, FilesWinOverTheGeneratorAndBadFilesAreLeftAlone) {
    Chunk saved;
    saved.blocks.fill(Block::Brick);
    const ChunkPos good{0, 0, 0}, truncated{1, 0, 0}, garbage{2, 0, 0}, empty{3, 0, 0};
    write_raw(good, encode_chunk(saved));
    std::vector<uint8_t> cut = encode_chunk(saved);
    cut.resize(cut.size() / 2);
    write_raw(truncated, cut);
    write_raw(garbage, {0x00, 0x10, 0x00, 0x00, 0xFF, 0xFF, 0x01});
    write_raw(empty, {});

    const ChunkPos batch[] = {good, truncated, garbage, empty};
    load_missing_chunks(store, batch);
    EXPECT_EQ(store.chunks.at(good)->chunk, saved);
    EXPECT_EQ(store.chunks.at(good)->non_air, kChunkVolume);
    for (ChunkPos bad : {truncated, garbage, empty}) {
        EXPECT_EQ(store.chunks.at(bad)->chunk, generate_chunk(store.generator, bad).chunk);
    }
    EXPECT_EQ(read_file_bytes(chunk_file_path(dir.path, truncated)), cut);
    EXPECT_TRUE(store.dirty.empty());  // nothing here would make a save overwrite them
}

TEST_F(WorldStoreTest, ParallelBatchMatchesOneByOneLoading) {
    std::vector<ChunkPos> batch;
    for (int32_t x = -3; x <= 3; ++x)
        for (int32_t y = kMinChunkY; y <= kMaxChunkY; ++y) batch.push_back({x, y, 2});
    batch.push_back({0, 9, 0});   // outside the layers: skipped
    batch.push_back({0, -4, 0});
    load_missing_chunks(store, batch);
    EXPECT_EQ(store.chunks.size(), batch.size() - 2);
    for (size_t i = 0; i + 2 < batch.size(); ++i) {
        const StoredChunk one = load_or_generate_chunk(dir.path, store.generator, batch[i]);
        EXPECT_EQ(store.chunks.at(batch[i])->chunk, one.chunk);
        EXPECT_EQ(store.chunks.at(batch[i])->non_air, one.non_air);
    }
}

TEST_F(WorldStoreTest, BlobIsEncodedOnceAndDecodesToTheSection) {
    const ChunkPos cp{4, 1, -4};
    load_missing_chunks(store, std::span(&cp, 1));
    const std::vector<uint8_t>& first = cached_blob(store, cp);
    const std::vector<uint8_t>& second = cached_blob(store, cp);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(store.blobs.size(), 1u);
    EXPECT_EQ(decode_chunk(first)->chunk, store.chunks.at(cp)->chunk);
}

TEST_F(WorldStoreTest, UnloadingKeepsNearAndDirtySectionsOnly) {
    const ChunkPos near_edge{12, 0, -12}, too_far{13, 5, 0}, far_dirty{40, 0, 40}, far_z{0, 0, 13};
    const ChunkPos all[] = {near_edge, too_far, far_dirty, far_z};
    load_missing_chunks(store, all);
    for (ChunkPos p : all) cached_blob(store, p);
    store.dirty.insert(far_dirty);

    const ChunkPos players[] = {{0, 7, 0}};  // the layer plays no part
    unload_far_sections(store, players, 8);
    EXPECT_TRUE(store.chunks.contains(near_edge));
    EXPECT_TRUE(store.chunks.contains(far_dirty));
    EXPECT_FALSE(store.chunks.contains(too_far));
    EXPECT_FALSE(store.chunks.contains(far_z));
    EXPECT_EQ(store.blobs.size(), 2u);
    EXPECT_FALSE(store.blobs.contains(too_far));

    // With nobody online everything that is not dirty goes.
    unload_far_sections(store, {}, 8);
    EXPECT_EQ(store.chunks.size(), 1u);
    EXPECT_TRUE(store.chunks.contains(far_dirty));
    EXPECT_EQ(store.blobs.size(), 1u);
}

// Unloading goes by columns it counts as sections come in; a section put in by other means is
// found all the same, and the counts follow it from then on.
TEST_F(WorldStoreTest, UnloadingFindsSectionsPutInWithoutTheCounts) {
    const ChunkPos loaded{30, 0, 0}, put_in{31, 2, 0}, near{0, 1, 0};
    load_missing_chunks(store, std::span(&loaded, 1));
    store.chunks.emplace(put_in, std::make_unique<StoredChunk>());
    store.chunks.emplace(near, std::make_unique<StoredChunk>());
    const ChunkPos players[] = {{0, 0, 0}};
    unload_far_sections(store, players, 8);
    EXPECT_EQ(store.chunks.size(), 1u);
    EXPECT_TRUE(store.chunks.contains(near));
    for (int32_t y = kMinChunkY; y <= kMaxChunkY; ++y) {
        const ChunkPos pos{50, y, 0};
        load_missing_chunks(store, std::span(&pos, 1));
    }
    unload_far_sections(store, players, 8);
    EXPECT_EQ(store.chunks.size(), 1u);
    EXPECT_EQ(store.columns.size(), 1u);
}

// A batch counts each section once in its column, whether the column's sections come side by
// side or apart; one put in again is not counted twice, and one the pool did not make is left out.
TEST_F(WorldStoreTest, BatchOfMadeSectionsKeepsTheColumnCounts) {
    const std::vector<ChunkPos> batch = {{20, 0, 0}, {20, 1, 0}, {21, 0, 0}, {20, 2, 0}, {20, 1, 0}, {22, 0, 0}};
    std::vector<MadeSection> made(batch.size());
    for (size_t i = 0; i + 1 < batch.size(); ++i) made[i].chunk = std::make_unique<StoredChunk>();
    made[1].blob = {7};
    insert_made_sections(store, batch, made);
    EXPECT_EQ(store.chunks.size(), 4u);
    EXPECT_FALSE(store.chunks.contains(batch.back()));
    EXPECT_EQ(store.column_sections, 4u);
    EXPECT_EQ(store.columns.size(), 2u);
    EXPECT_EQ(store.columns.at({20, 0, 0}), 3);
    EXPECT_EQ(store.columns.at({21, 0, 0}), 1);
    EXPECT_FALSE(store.blobs.contains({20, 1, 0}));  // put in again without one: the old blob is stale

    unload_far_sections(store, {}, 8);  // by the counts alone
    EXPECT_TRUE(store.chunks.empty());
    EXPECT_TRUE(store.columns.empty());
    EXPECT_EQ(store.column_sections, 0u);
}

}  // namespace
}  // namespace quervel
