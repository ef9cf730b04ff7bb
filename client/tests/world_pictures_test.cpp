// Column colours of the two pictures, the roof test, and when the minimap and the map are rebuilt.
#include "client/game/world_pictures.h"

#include <gtest/gtest.h>

#include "client/tests/game_fixtures.h"

namespace quervel {
namespace {

using testing::put_section;

struct Pictures {
    testing::LinkedSession linked;
    GameSession& s = linked.session;
    // Grass ground whose top is at y = 63, the player's feet at y = 64.
    Pictures() {
        s.position = {8.5f, 64, 8.5f};
        s.movement_enabled = true;
        DecodedChunk& ground = put_section(s.world, {0, 3, 0}, Block::Air);
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z) ground.chunk.set(x, 15, z, Block::Grass);
    }
    void set(int32_t x, int32_t y, int32_t z, Block b) {
        const ChunkPos c = chunk_pos_of(x, y, z);
        auto it = s.world.sections.find(c);
        DecodedChunk& section = it != s.world.sections.end() ? *it->second : put_section(s.world, c, Block::Air);
        section.chunk.set(x & 15, y & 15, z & 15, b);
    }
};

void expect_colour(Rgba got, uint32_t rgb, float shade, const char* what) {
    EXPECT_NEAR(got.r, static_cast<float>(rgb >> 16 & 0xFF) / 255 * shade, 1e-5f) << what;
    EXPECT_NEAR(got.g, static_cast<float>(rgb >> 8 & 0xFF) / 255 * shade, 1e-5f) << what;
    EXPECT_NEAR(got.b, static_cast<float>(rgb & 0xFF) / 255 * shade, 1e-5f) << what;
    EXPECT_EQ(got.a, 1.0f) << what;
}

TEST(WorldPictures, ColumnShadesAndBackground) {
    Pictures p;
    p.set(3, 64, 3, Block::TallGrass);  // looked through
    p.set(5, 83, 5, Block::OakLog);     // 20 above the feet: clamped lighter
    p.set(6, 70, 6, Block::LeverOn);
    p.set(7, 66, 7, Block::Bookshelf);  // an opaque cube without its own colour
    p.set(9, 64, 9, Block::Torch);      // any other block counts as grass
    const int32_t top = 64 + 48, base = 64;
    expect_colour(block_colour_shaded(p.s, 8, 8, top, base), 0x5E9E3E, 0.908f, "own column");
    expect_colour(block_colour_shaded(p.s, 3, 3, top, base), 0x5E9E3E, 0.908f, "through the tall grass");
    expect_colour(block_colour_shaded(p.s, 5, 5, top, base), 0x8A6238, 1.1f, "high log");
    expect_colour(block_colour_shaded(p.s, 6, 6, top, base), 0x5E9E3E, 0.908f, "through the lever");
    expect_colour(block_colour_shaded(p.s, 7, 7, top, base), 0x7E8084, 0.944f, "grey cube");
    expect_colour(block_colour_shaded(p.s, 9, 9, top, base), 0x5E9E3E, 0.92f, "torch");

    const Rgba background = block_colour_shaded(p.s, 100, 100, top, base);  // nothing arrived there
    EXPECT_EQ(background.r, kPictureBackground.r);
    EXPECT_EQ(background.b, kPictureBackground.b);
    // A start at or below base - 56 reads nothing.
    EXPECT_EQ(block_colour_shaded(p.s, 8, 8, base - 56, base).b, kPictureBackground.b);
}

TEST(WorldPictures, DeepWaterShowsButDeepHolesDoNot) {
    Pictures p;
    for (int32_t y = 0; y <= 63; ++y) p.set(20, y, 20, Block::Water);  // an ocean 64 deep
    for (int32_t y = 0; y <= 63; ++y) p.set(22, y, 22, Block::Air);    // a hole
    p.set(22, 7, 22, Block::Stone);                                    // 57 below the feet: out of reach
    expect_colour(block_colour_shaded(p.s, 20, 20, 112, 64), 0x3A78C8, 0.908f, "water surface");
    EXPECT_EQ(block_colour_shaded(p.s, 22, 22, 112, 64).g, kPictureBackground.g);
    p.set(22, 9, 22, Block::Stone);  // 55 below: just within reach, at the darkest shade
    expect_colour(block_colour_shaded(p.s, 22, 22, 112, 64), 0x7E8084, 0.55f, "deep floor");
}

TEST(WorldPictures, RoofModeUnderAStoneAboveTheHead) {
    Pictures p;
    EXPECT_EQ(picture_top(p.s, 64), 112);
    p.set(8, 75, 8, Block::Glass);  // see-through: still open sky
    EXPECT_EQ(picture_top(p.s, 64), 112);
    p.set(8, 76, 8, Block::Stone);  // ten above the head
    EXPECT_EQ(picture_top(p.s, 64), 66);
    EXPECT_EQ(picture_top(p.s, std::numeric_limits<int32_t>::max()), std::numeric_limits<int32_t>::max());
}

TEST(WorldPictures, MinimapRebuildRule) {
    Pictures p;
    update_minimap(p.s);
    ASSERT_EQ(p.s.minimap.size(), 2401u);
    EXPECT_EQ(p.s.minimap_centre, (BlockPos{8, 64, 8}));
    EXPECT_EQ(p.s.minimap_timer, 0.5f);
    expect_colour(p.s.minimap[24 * 49 + 24], 0x5E9E3E, 0.908f, "the middle sample is the player's column");
    EXPECT_EQ(p.s.minimap[0].b, kPictureBackground.b) << "(-40, -40) has not arrived";

    // Standing still: nothing until the half second has run out.
    p.s.minimap[0] = Rgba{};
    p.s.minimap_timer = 0.1f;
    update_minimap(p.s);
    EXPECT_EQ(p.s.minimap[0].a, 0.0f);
    p.s.minimap_timer = 0.0f;
    update_minimap(p.s);
    EXPECT_EQ(p.s.minimap[0].a, 1.0f);

    // One block of walking waits; two rebuild at once.
    p.s.minimap_timer = 0.4f;
    p.s.position[0] += 1;
    update_minimap(p.s);
    EXPECT_EQ(p.s.minimap_centre.x, 8);
    p.s.position[0] += 1;
    update_minimap(p.s);
    EXPECT_EQ(p.s.minimap_centre.x, 10);

    // Not before movement starts.
    Pictures waiting;
    waiting.s.movement_enabled = false;
    update_minimap(waiting.s);
    EXPECT_TRUE(waiting.s.minimap.empty());
}

TEST(WorldPictures, MapFillsInNineteenFramesAroundOneCentre) {
    Pictures p;
    update_map_image(p.s);
    EXPECT_TRUE(p.s.map_image.empty()) << "only while the map panel is open";
    p.s.panel_open = true;
    p.s.panel = kMapPanel;
    for (int frame = 1; frame <= 18; ++frame) {
        update_map_image(p.s);
        ASSERT_EQ(p.s.map_image.size(), 12769u);
        EXPECT_EQ(p.s.map_row, uint32_t(6 * frame));
        if (frame == 1) p.s.position = {500.5f, 64, 0.5f};  // walking away mid-pass keeps the centre
    }
    EXPECT_EQ(p.s.map_centre, (BlockPos{8, 64, 8}));
    // Row 56, sample 56 is the centre column (8, 8).
    expect_colour(p.s.map_image[56 * 113 + 56], 0x5E9E3E, 0.908f, "centre of the map");
    EXPECT_EQ(p.s.map_image[112 * 113].b, kPictureBackground.b) << "row 112 not filled yet";

    // The nineteenth frame ends the pass, and the row that starts the next one takes the new centre.
    update_map_image(p.s);
    EXPECT_EQ(p.s.map_row, 1u);
    EXPECT_EQ(p.s.map_centre, (BlockPos{500, 64, 0}));

    // Closing keeps the picture; a picture of the wrong size starts over.
    p.s.panel_open = false;
    update_map_image(p.s);
    EXPECT_EQ(p.s.map_row, 1u);
    p.s.panel_open = true;
    p.s.map_image.clear();
    update_map_image(p.s);
    EXPECT_EQ(p.s.map_row, 6u);
}

}  // namespace
}  // namespace quervel
