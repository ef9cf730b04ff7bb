// Towers, camps and mines: cell decisions, building into sections and the place search.
#include "common/worldgen/structures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/util/numeric.h"
#include "common/worldgen/section_edit.h"
#include "common/worldgen/terrain.h"

namespace quervel {

namespace {

// Decides which cells of the map hold a tower, a camp or a mine, and writes the part that falls
// within one section. structure_in_cell answers from the generator and the cell alone;
// place_structures and nearest_place both ask it, so the search and the building agree on every
// site. The builders take the anchor and its ground height g and run again for each section they
// touch, with writes outside it dropped. Within a builder the later writes win, so rooms are
// cleared before they are furnished.
constexpr int64_t kCell = kStructureCellSize;
// Only cells with |160 cx| <= 28600 hold structures.
constexpr int64_t kMaxCellX = 178;
// Cells whose blocks leave the 32-bit range hold nothing: their anchors have no coordinates.
constexpr int64_t kMinCell = std::numeric_limits<int32_t>::min() / kCell;
constexpr int64_t kMaxCell = (int64_t{std::numeric_limits<int32_t>::max()} - (kCell - 1)) / kCell;

// The product is taken in 64 bits so that no cx can overflow. 178 gives 28480 and passes, 179
// gives 28640 and fails, which must stay in step with kMaxCellX.
bool cell_in_x_range(int32_t cx) { return std::fabs(static_cast<float>(int64_t{cx} * kCell)) <= 28600.0f; }

void build_tower(const WorldGen& gen, SectionEdit& edit, int64_t ax, int64_t g, int64_t az) {
    for (int dz = -3; dz <= 3; ++dz) {
        for (int dx = -3; dx <= 3; ++dx) {
            const int q = dx * dx + dz * dz;
            if (q >= 12) continue;
            const int64_t x = ax + dx, z = az + dz;
            edit.put(x, g, z, Block::StoneBricks);
            // Squared distances below 6 are the hollow inside, 6 to 11 the wall: (2, 1) is inside
            // with 5, (2, 2) is wall with 8.
            if (q < 6) {
                for (int64_t y = g + 1; y <= g + 11; ++y) edit.put(x, y, z, Block::Air);
                continue;
            }
            if (!edit.contains_column(x, z)) continue;
            for (int n = 1; n <= 11; ++n) {
                const int64_t y = g + n;
                if (!edit.contains(x, y, z)) continue;
                const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y), zi = static_cast<int32_t>(z);
                Block b;
                // The doorway comes first so that no draw can fill it. Above it the wall crumbles
                // with height: the chance of a missing block is (n - 4) / 9, so none are lost up
                // to n = 3, about 44% at n = 8 and 78% at n = 11. Of the blocks that remain, 35%
                // are mossy.
                if (dx == 0 && dz == 3 && n <= 2) b = Block::Air;
                else if (unit(block_hash(gen, xi, yi, zi, 0x70e)) <= (n - 4) / 9.0) b = Block::Air;
                else if (unit(block_hash(gen, xi, yi, zi, 0x70f)) < 0.35) b = Block::MossyCobble;
                else b = Block::StoneBricks;
                edit.put(x, y, z, b);
            }
        }
    }
    edit.put(ax, g + 1, az - 1, Block::LootChest);
    edit.put(ax + 1, g + 1, az - 1, Block::Torch);
}

void build_camp(SectionEdit& edit, int64_t ax, int64_t g, int64_t az) {
    for (const auto& [centre, wool] : {std::pair{ax - 5, Block::RedWool}, std::pair{ax + 5, Block::BlueWool}}) {
        for (int64_t z = az - 2; z <= az + 2; ++z) {
            for (int v = 0; v <= 2; ++v) {
                // Each layer is narrower by one block on both sides, with wool at its two edges
                // and air between. At v = 2 the edges meet in a single ridge block.
                const int half = 2 - v;
                for (int dx = -half; dx <= half; ++dx)
                    edit.put(centre + dx, g + 1 + v, z, std::abs(dx) == half ? wool : Block::Air);
            }
        }
    }
    edit.put(ax, g + 1, az, Block::Cobblestone);
    edit.put(ax, g + 2, az, Block::Torch);
    edit.put(ax + 5, g + 1, az, Block::LootChest);
    edit.put(ax - 5, g + 1, az, Block::Bed);
}

void build_mine(SectionEdit& edit, int64_t ax, int64_t g, int64_t az) {
    for (int dx = -2; dx <= 2; ++dx) {
        edit.put(ax + dx, g + 1, az - 2, Block::OakPlanks);
        edit.put(ax + dx, g + 1, az + 2, Block::OakPlanks);
    }
    for (int dz = -1; dz <= 1; ++dz) {
        edit.put(ax - 2, g + 1, az + dz, Block::OakPlanks);
        edit.put(ax + 2, g + 1, az + dz, Block::OakPlanks);
    }
    edit.put(ax, g + 1, az - 2, Block::Air);
    // The shaft must be cleared before the stair and the lanterns go in, since they stand in the
    // same 3 x 3 columns.
    for (int64_t y = g - 23; y <= g + 2; ++y)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) edit.put(ax + dx, y, az + dz, Block::Air);
    // The stair winds once round the shaft every 8 levels.
    static constexpr int kStep[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    for (int i = 0; i < 24; ++i) {
        edit.put(ax + kStep[i % 8][0], g - 1 - i, az + kStep[i % 8][1], Block::OakPlanks);
        if (i % 6 == 0) edit.put(ax, g + 1 - i, az, Block::Lantern);
    }
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -6; dx <= 6; ++dx) {
            edit.put(ax + dx, g - 25, az + dz, Block::OakPlanks);
            for (int64_t y = g - 24; y <= g - 22; ++y) edit.put(ax + dx, y, az + dz, Block::Air);
        }
    }
    edit.put(ax + 5, g - 24, az, Block::LootChest);
    edit.put(ax + 4, g - 22, az, Block::Lantern);
}

}  // namespace

std::optional<PlaceSite> structure_in_cell(const WorldGen& gen, int32_t cx, int32_t cz) {
    if (cz < kMinCell || cz > kMaxCell) return std::nullopt;
    const uint64_t c = column_hash(gen, cx, cz, 0x2545f4914f69caf8);
    if (unit(c) > 0.5 || !cell_in_x_range(cx)) return std::nullopt;
    // Each XOR constant gives a separate draw from the one cell hash. The offset runs from 8 to
    // 151, which keeps anchors at least 8 blocks inside the cell: a draw of 0.5 gives 80, so in
    // cell -1 the anchor is at -80.
    const int32_t ax = cx * 160 + 8 + static_cast<int32_t>(unit(splitmix(c ^ 0x1ed6e5440c5faec9)) * 144);
    const int32_t az = cz * 160 + 8 + static_cast<int32_t>(unit(splitmix(c ^ 0x75d27d04e1437046)) * 144);
    const TerrainColumn t = terrain_column(gen, ax, az);
    if (t.height < 34) return std::nullopt;
    switch (t.biome) {
        case Biome::Ocean:
        case Biome::Beach:
        case Biome::Mountains:
        case Biome::Swamp: return std::nullopt;
        default: break;
    }
    // The draw truncates to 0, 1 or 2, so renumbering PlaceKind would change what stands at
    // existing sites.
    const auto kind = static_cast<PlaceKind>(static_cast<int>(unit(splitmix(c ^ 0x9bcffa1c3abeed04)) * 3));
    return PlaceSite{ax, t.height, az, kind};
}

void place_structures(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0, Chunk& chunk, uint16_t& count) {
    SectionEdit edit{chunk, count, x0, y0, z0};
    // Anchors that matter lie between z0 - 16 and z0 + 32. As an anchor keeps 8 blocks from its
    // cell's edges, its cell must reach z0 - 8 or start by z0 + 24, so this narrower span still
    // finds them all.
    const int64_t cz_from = floor_div(int64_t{z0} - 8, kCell), cz_to = floor_div(int64_t{z0} + 24, kCell);
    const int64_t cx_from = std::max(floor_div(int64_t{x0} - 8, kCell), -kMaxCellX);
    const int64_t cx_to = std::min(floor_div(int64_t{x0} + 24, kCell), kMaxCellX);
    for (int64_t cz = std::max(cz_from, kMinCell); cz <= std::min(cz_to, kMaxCell); ++cz) {
        for (int64_t cx = cx_from; cx <= cx_to; ++cx) {
            const auto site = structure_in_cell(gen, static_cast<int32_t>(cx), static_cast<int32_t>(cz));
            if (!site) continue;
            // The distance is taken from the section's middle. The widest builder, the camp,
            // reaches 7 columns from its anchor, and this test allows for 16.
            if (std::abs(int64_t{site->x} - x0 - 8) > 24 || std::abs(int64_t{site->z} - z0 - 8) > 24) continue;
            switch (site->kind) {
                case PlaceKind::Tower: build_tower(gen, edit, site->x, site->y, site->z); break;
                case PlaceKind::Camp: build_camp(edit, site->x, site->y, site->z); break;
                case PlaceKind::Mine: build_mine(edit, site->x, site->y, site->z); break;
            }
        }
    }
}

// The radius counts cells, not blocks: 0 looks only at the cell holding (x, z), 1 at up to nine.
// Distance is measured to the anchor and ignores height; on a tie the first site visited stays.
std::optional<PlaceSite> nearest_place(const WorldGen& gen, int32_t x, int32_t z, int32_t radius) {
    if (radius < 0) return std::nullopt;
    const int64_t cx0 = floor_div(x, kStructureCellSize), cz0 = floor_div(z, kStructureCellSize);
    const int64_t cz_from = std::max(cz0 - radius, kMinCell), cz_to = std::min(cz0 + radius, kMaxCell);
    // Cells beyond the x limit never hold a structure, so the visit can skip them.
    const int64_t cx_from = std::max(cx0 - radius, -kMaxCellX), cx_to = std::min(cx0 + radius, kMaxCellX);
    std::optional<PlaceSite> best;
    int64_t best_dist = 0;
    for (int64_t cz = cz_from; cz <= cz_to; ++cz) {
        for (int64_t cx = cx_from; cx <= cx_to; ++cx) {
            const auto site = structure_in_cell(gen, static_cast<int32_t>(cx), static_cast<int32_t>(cz));
            if (!site) continue;
            const int64_t dx = int64_t{site->x} - x, dz = int64_t{site->z} - z;
            const int64_t dist = dx * dx + dz * dz;
            if (!best || dist < best_dist) {
                best = site;
                best_dist = dist;
            }
        }
    }
    return best;
}

}  // namespace quervel
