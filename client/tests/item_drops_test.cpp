// Dropped items: copies by count, pictures or small blocks, the shade under cover and the pick-up flight.
#include "client/world_view/item_drops.h"

#include <gtest/gtest.h>

#include "client/tests/game_fixtures.h"
#include "client/tests/geometry_checks.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::bounds_of;
using testing::put_section;

// One session with its clock held at the start, so bobbing and spinning add only a known offset. A
// spinning block would widen its bounds and spoil the size checks.
struct Drops {
    testing::LinkedSession linked;
    GameSession& s = linked.session;
    Instant now = s.started;  // t = 0: item 0 bobs 0.08 up and does not spin

    // Position and target are equal, so the item has nowhere to glide to. Reusing an id overwrites
    // these fields of the same item.
    DroppedItem& drop(uint32_t id, Block item, uint8_t count, Vec3f at = {8.5f, 64, 8.5f}) {
        DroppedItem& d = s.items[id];
        d.item = item;
        d.count = count;
        d.position = d.target_position = at;
        return d;
    }
    std::vector<TerrainVertex> build() { return build_item_drops(s, now); }
};

TEST(ItemDrops, CopiesByCountAndKind) {
    struct Case {
        Block item;
        uint8_t count;
        size_t vertices;
    };
    // A block is 6 faces x 6 vertices = 36, and a picture is 2 squares x 2 sides x 6 = 24. The
    // counts show one copy for a single item, two from 2 to 15 and three from 16, so 64 flowers
    // give 3 x 24 = 72.
    const Case cases[] = {
        {Block::Stone, 1, 36},  {Block::Stone, 2, 72}, {Block::Stone, 15, 72}, {Block::Stone, 16, 108},
        {Block::Stone, 64, 108}, {Block::Stick, 1, 24}, {Block::Torch, 3, 48},  {Block::RedFlower, 64, 72},
        {Block::Chest, 1, 36},
    };
    for (const Case& c : cases) {
        Drops d;
        d.drop(0, c.item, c.count);
        EXPECT_EQ(d.build().size(), c.vertices) << block_enum_name(c.item) << " × " << int(c.count);
    }
}

TEST(ItemDrops, SmallBlockFacesTilesAndWinding) {
    Drops d;
    d.drop(0, Block::Grass, 1);
    const auto out = d.build();
    ASSERT_EQ(out.size(), 36u);
    EXPECT_TRUE(testing::faces_outward<TerrainVertex>(out)) << "the item pipeline culls back faces";
    const auto b = bounds_of<TerrainVertex>(out);
    // The item's position is the underside of the block: 64 plus the 0.08 bob.
    EXPECT_NEAR(b.lo[1], 64.08f, 1e-5f);
    EXPECT_NEAR(b.extent(0), 0.25f, 1e-5f);
    // Six vertices per face, in face order. The light value carries the face number above its low
    // 16 bits, so face 3 gives 0x3FFFF.
    for (uint8_t f = 0; f < 6; ++f) {
        EXPECT_EQ(out[6 * f].layer, block_tile(Block::Grass, f));
        EXPECT_EQ(out[6 * f].light, uint32_t{f} * 0x10000 + 0xFFFF);
    }
    // The bottom face's picture runs the other way round.
    EXPECT_EQ(out[18].uv[0], 0.0f);
    EXPECT_EQ(out[18].uv[1], 0.0f);
    EXPECT_EQ(out[0].uv[1], 1.0f);
}

TEST(ItemDrops, PicturesFaceBothWaysAndTorchesGlow) {
    Drops d;
    d.drop(0, Block::Torch, 1);
    const auto torch = d.build();
    ASSERT_EQ(torch.size(), 24u);
    for (size_t i : {0, 12}) {
        // Each square is drawn twice, once per side.
        const auto front = testing::triangle_normal(torch[i], torch[i + 1], torch[i + 2]);
        const auto back = testing::triangle_normal(torch[i + 6], torch[i + 7], torch[i + 8]);
        // A negative dot product means the two triangles face opposite ways, so with back faces
        // culled one of them still shows from either side.
        EXPECT_LT(front[0] * back[0] + front[1] * back[1] + front[2] * back[2], 0);
    }
    EXPECT_EQ(torch[0].light, pack_light(255, 255, 4, kFlagEmissive, 0));
    EXPECT_EQ(torch[0].layer, block_tile(Block::Torch, 2));
    const auto b = bounds_of<TerrainVertex>(torch);
    // Pictures are larger than blocks: 1.6 x 0.25 = 0.4.
    EXPECT_NEAR(b.extent(1), 0.4f, 1e-5f) << "side 1.6 s";

    Drops stick;
    stick.drop(0, Block::Stick, 1);
    EXPECT_EQ(stick.build()[0].light, pack_light(229, 255, 2, 0, 0));
}

TEST(ItemDrops, ShadedUnderCoverWithinReach) {
    struct Case {
        const char* what;
        int cover_above;  // cells above the item's cell; 0 for none
        bool cover_loaded;
        uint32_t shade;
    };
    // The search reaches 47 cells above the item's cell: a block at y = 64 + 47 = 111 darkens the
    // low byte from 0xFF to 0x72, and one at 112 no longer counts. Cover in a section that was not
    // put in the world leaves the item fully lit.
    for (const Case c : {Case{"open sky", 0, true, 0xFFFF}, Case{"47 up", 47, true, 0xFF72},
                         Case{"48 up", 48, true, 0xFFFF}, Case{"section not here", 20, false, 0xFFFF}}) {
        Drops d;
        d.drop(0, Block::Stone, 1, {8.5f, 64.2f, 8.5f});
        if (c.cover_above) {
            const int32_t y = 64 + c.cover_above;
            // Only the cover's own section is added. The height is reduced to a place within its
            // 16 layers: 111 becomes 15, and 112 becomes 0 of the next section.
            if (c.cover_loaded) put_section(d.s.world, chunk_pos_of(8, y, 8), Block::Air).chunk.set(8, y & 15, 8, Block::Stone);
        }
        EXPECT_EQ(d.build()[0].light & 0xFFFF, c.shade) << c.what;
    }
}

TEST(ItemDrops, PickUpFlightToTheCollector) {
    struct Case {
        const char* what;
        std::chrono::milliseconds since;
        uint32_t collector;
        float x, size;  // the first copy's centre and edge
    };
    // The item at x = 0; the local player (id 7) at x = 4, the other player (id 9) at x = -8.
    const Case cases[] = {
        {"halfway in time, a quarter of the way", 90ms, 7, 1.0f, 0.175f},
        {"arrived", 180ms, 7, 4.0f, 0.1f},
        {"long after", 400ms, 7, 4.0f, 0.1f},
        {"to a remote player", 180ms, 9, -8.0f, 0.1f},
        {"to someone unknown: it only shrinks", 180ms, 5, 0.0f, 0.1f},
    };
    for (const Case& c : cases) {
        Drops d;
        d.s.player_id = 7;
        d.s.position = {4, 70, 0};
        d.s.players[9] = {"Ana", {-8, 70, 0}, {-8, 70, 0}, 0, {}};
        DroppedItem& item = d.drop(0, Block::Stone, 1, {0, 64, 0});
        item.state = 1;
        item.collector = c.collector;
        // The pick-up is moved into the past rather than the clock forward, so t stays 0 and no
        // spin changes the measured edge.
        item.collected_at = d.now - c.since;
        // The vertices live only until the end of this statement; the span must not be kept.
        const auto b = bounds_of(std::span<const TerrainVertex>(d.build()));
        EXPECT_NEAR(b.centre(0), c.x, 1e-4f) << c.what;
        EXPECT_NEAR(b.extent(0), c.size, 1e-4f) << c.what;
    }
}

}  // namespace
}  // namespace quervel
