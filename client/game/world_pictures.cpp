// Column sampling for the minimap and the map picture, and their rebuild rules.
#include "client/game/world_pictures.h"

#include <algorithm>
#include <cstdlib>

#include "client/game/column_reader.h"
#include "client/game/plants.h"

namespace quervel {

namespace {

// Samples the terrain column by column into top-down colour pictures. Both go through sample,
// which walks down from the height picture_top chose and shades the first block it does not look
// through. The minimap is rebuilt whole, while the map picture is written a few rows per frame,
// with map_row and map_centre in the session carrying a pass from one frame to the next.
constexpr int64_t kDepthReach = 56;

constexpr uint32_t kDefaultGround = 0x5E9E3E;

// Colours are packed as 0xRRGGBB, which sample takes apart by shifting.
uint32_t column_colour(Block b) {
    switch (b) {
        case Block::Grass: case Block::Farmland: return 0x5E9E3E;
        case Block::Dirt: case Block::Mud: return 0x6E5238;
        case Block::Sand: case Block::Sandstone: return 0xD8C88C;
        case Block::Water: return 0x3A78C8;
        case Block::OakLog: case Block::OakPlanks: case Block::PineLog: case Block::DarkPlanks: case Block::Thatch:
        case Block::HayBale: case Block::Crate: case Block::Barrel: return 0x8A6238;
        case Block::OakLeaves: return 0x3E7E2E;
        case Block::PineLeaves: return 0x2E5E3E;
        case Block::AutumnLeaves: return 0xC8742A;
        case Block::Snow: case Block::SnowGrass: return 0xE8EEF4;
        case Block::Brick: case Block::RoofTiles: return 0xA8503E;
        case Block::PaleStone: case Block::PaleBricks: return 0xBDB8C8;
        case Block::GloomMoss: return 0x54407E;
        case Block::GlowCap: return 0x56D6C8;
        case Block::RedRock: return 0xB5532E;
        case Block::Coral: return 0xE85A9A;
        case Block::SeaRock: return 0x46606E;
        case Block::TideBricks: return 0x4E8A9A;
        default: return render_shape(b) == 1 ? 0x7E8084 : kDefaultGround;
    }
}

bool looked_through(Block b) {
    return b == Block::Air || is_small_plant(b) || b == Block::LeverOff || b == Block::LeverOn;
}

Rgba sample(const ClientWorld& world, int64_t x, int64_t z, int32_t top, int32_t base) {
    ColumnReader column(world, x, z);
    const int64_t floor = int64_t{base} - kDepthReach;
    for (int64_t y = top; y > floor; --y) {
        const Block b = column.at(y);
        if (looked_through(b)) continue;
        // Height above base sets the brightness: 0.92 at the same level, 1.04 ten blocks up, held
        // at 1.1 from 15 up and at 0.55 from about 31 down.
        const float s = std::clamp(0.92f + 0.012f * static_cast<float>(y - base), 0.55f, 1.1f);
        const uint32_t c = column_colour(b);
        return {static_cast<float>(c >> 16 & 0xFF) / 255 * s, static_cast<float>(c >> 8 & 0xFF) / 255 * s,
                static_cast<float>(c & 0xFF) / 255 * s, 1.0f};
    }
    return kPictureBackground;
}

}  // namespace

Rgba block_colour_shaded(const GameSession& session, int32_t x, int32_t z, int32_t top, int32_t base) {
    return sample(session.world, x, z, top, base);
}

int32_t picture_top(const GameSession& session, int32_t base) {
    const BlockPos eye = block_of({session.position[0], session.position[1] + kEyeHeight, session.position[2]});
    const bool roof = ColumnReader(session.world, eye.x, eye.z).roofed_above(eye.y);
    // With base 64 the scan starts at 66 under a roof and at 112 in the open. The sum is made in
    // 64 bits and then saturated, so a base near the limit cannot wrap round.
    return saturate32(int64_t{base} + (roof ? 2 : 48));
}

void update_map_image(GameSession& session) {
    // Closing the panel only pauses the pass: row and centre are left alone here, and reopening
    // carries on with the remaining rows.
    if (!session.panel_open || session.panel != kMapPanel) return;
    // An empty or wrongly sized image is filled with background and restarted at row 0, so rows
    // not yet sampled have a defined colour.
    if (session.map_image.size() != size_t{kMapSide} * kMapSide) {
        session.map_image.assign(size_t{kMapSide} * kMapSide, kPictureBackground);
        session.map_row = 0;
    }
    BlockPos centre = session.map_centre;
    int32_t top = picture_top(session, centre.y);
    // At 6 of 113 rows a frame, a full pass takes 19 frames.
    for (int pass = 0; pass < kMapRowsPerFrame; ++pass) {
        const uint32_t r = session.map_row % kMapSide;
        // A pass that starts within a frame takes its centre too, so every pass has one centre.
        if (r == 0) {
            centre = session.map_centre = block_of(session.position);
            top = picture_top(session, centre.y);
        }
        // 168 is 3 * 56, so row 56 of 0 to 112 runs through the centre; the columns work the same
        // way.
        const int64_t z = int64_t{centre.z} - 168 + 3 * int64_t{r};
        for (int64_t k = 0; k < kMapSide; ++k)
            session.map_image[size_t{r} * kMapSide + size_t(k)] =
                sample(session.world, int64_t{centre.x} - 168 + 3 * k, z, top, centre.y);
        session.map_row = (r + 1) % kMapSide;
    }
}

void update_minimap(GameSession& session) {
    if (!session.movement_enabled) return;
    const BlockPos cell = block_of(session.position);
    // This is a reference, so the comparison has to be finished before minimap_centre is
    // overwritten below.
    const BlockPos& old = session.minimap_centre;
    const bool moved = std::abs(int64_t{cell.x} - old.x) >= 2 || std::abs(int64_t{cell.y} - old.y) >= 2 ||
                       std::abs(int64_t{cell.z} - old.z) >= 2;
    if (session.minimap_timer > 0 && !moved) return;
    session.minimap_timer = 0.5f;
    session.minimap_centre = cell;
    const int32_t top = picture_top(session, cell.y);
    std::vector<Rgba> picture;
    picture.reserve(size_t{kMinimapSide} * kMinimapSide);
    // Rows follow z and columns x. 48 is 2 * 24, which puts the player's own column at sample 24
    // of 0 to 48 both ways.
    for (int64_t i = 0; i < kMinimapSide; ++i)
        for (int64_t j = 0; j < kMinimapSide; ++j)
            picture.push_back(sample(session.world, int64_t{cell.x} - 48 + 2 * j, int64_t{cell.z} - 48 + 2 * i, top, cell.y));
    session.minimap = std::move(picture);
}

}  // namespace quervel
