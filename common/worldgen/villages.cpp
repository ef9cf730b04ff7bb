// Village layouts from the seed, building them into sections, and the village search.
#include "common/worldgen/villages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "common/util/numeric.h"
#include "common/worldgen/column_cache.h"
#include "common/worldgen/section_edit.h"
#include "common/worldgen/terrain.h"

namespace quervel {

namespace {

// Derives each village from the seed, its cell and the terrain noise, so every section it touches
// works out the same layout independently. centre_column picks a candidate column by hashing
// alone; layout_at then reads terrain heights and either lays out houses, paths and lamps or
// rejects the cell. place_villages gathers the layouts near a section and writes them through one
// SectionEdit, later parts overwriting earlier ones. The terrain must already be in the chunk,
// because paths and foundations read the blocks they replace. nearest_village uses the same two
// steps with a distance test between them.
constexpr int64_t kCell = kVillageCellSize;
constexpr int64_t kReach = 40;  // how far a village's blocks can lie from its centre, at most
// Only cells with |288 cx| <= 28800 hold villages.
constexpr int64_t kMaxCellX = 100;
// Cells whose blocks leave the 32-bit range hold nothing.
constexpr int64_t kMinCell = std::numeric_limits<int32_t>::min() / kCell;
// The last block of a cell, kCell - 1 past its origin, must fit too: cell 7456539 starts at
// 2147483232 and ends at 2147483519, still within int32_t.
constexpr int64_t kMaxCell = (int64_t{std::numeric_limits<int32_t>::max()} - (kCell - 1)) / kCell;

// Both centre_column and layout_at start from this value, so changing the salt moves and reshapes
// every village.
uint64_t village_hash(const WorldGen& gen, int32_t cx, int32_t cz) { return column_hash(gen, cx, cz, 0xb571de5); }

// The centre column of cell (cx, cz) from its hash alone, before any terrain test.
std::optional<VillageColumn> centre_column(const WorldGen& gen, int64_t cx, int64_t cz) {
    if (cz < kMinCell || cz > kMaxCell) return std::nullopt;
    if (std::fabs(static_cast<float>(cx * kCell)) > 28800.0f) return std::nullopt;
    const uint64_t v = village_hash(gen, static_cast<int32_t>(cx), static_cast<int32_t>(cz));
    // Roughly three cells in five keep a candidate; the terrain may still reject it later.
    if (unit(v) > 0.6) return std::nullopt;
    // The draw is spread over 192 blocks after a margin of 48, so 0.5 gives 48 + 96 = 144 from the
    // cell's edge. The margin is wider than kReach, which keeps a village's blocks inside its own
    // cell and away from its neighbours.
    const auto x = static_cast<int32_t>(cx * kCell + 48 + static_cast<int64_t>(unit(splitmix(v ^ 0x85ee0422e0b2fa49)) * 192));
    const auto z = static_cast<int32_t>(cz * kCell + 48 + static_cast<int64_t>(unit(splitmix(v ^ 0xd704f2f8044b916)) * 192));
    return VillageColumn{x, z};
}

bool overlaps(const VillageHouse& a, const VillageHouse& b) {
    // Two free columns must remain between houses, one for each house's eaves and cleared border.
    // With b on columns 10 to 14 (x_min 10, width 5), a starting at 16 overlaps since 14 < 15,
    // while a starting at 17 is clear.
    return a.x_min - 2 < b.x_min + b.width && a.x_max() + 3 > b.x_min && a.z_min - 2 < b.z_min + b.depth &&
           a.z_max() + 3 > b.z_min;
}

// Whether a column is high enough and within 3 blocks of the house's floor.
bool corner_fits(const WorldGen& gen, int32_t x, int32_t z, int32_t floor_y) {
    const int32_t h = terrain_column(gen, x, z).height;
    // 33 is one above kSeaLevel, so no corner stands at or under the water line.
    return h >= 33 && std::abs(h - floor_y) <= 3;
}

// `c` must be the result of centre_column for the same cell, as the hash is taken again from cx
// and cz. Gives nothing when the centre has the wrong biome or is too low, or when fewer than
// three houses find a place.
std::optional<VillageLayout> layout_at(const WorldGen& gen, int32_t cx, int32_t cz, VillageColumn c) {
    const TerrainColumn centre = terrain_column(gen, c.x, c.z);
    if ((centre.biome != Biome::Plains && centre.biome != Biome::Desert) || centre.height < 34) return std::nullopt;
    VillageLayout layout;
    // The centre lies one block above the ground; build_well counts its levels from there.
    layout.centre = {c.x, centre.height + 1, c.z};
    layout.desert = centre.biome == Biome::Desert;
    const uint64_t v = village_hash(gen, cx, cz);
    const int n = 5 + static_cast<int>(unit(splitmix(v ^ 0x22451a4d5eee8eb3)) * 4);
    const uint64_t key = v ^ 0x4e9aff92bfa0bcb;
    for (int i = 0; i < n; ++i) {
        double h[6];
        // Since i stays below 10, i + 10 * k is different for every house and draw: house 7 uses
        // 17, 27 and so on, house 0 uses 10, 20 and so on.
        for (int k = 1; k <= 5; ++k) h[k] = unit(hash2(key, i + 10 * k, 3));
        // Each house gets the first half of its own sector of the circle. With n = 8, i = 2 and a
        // draw of 0.5 the angle is 2.25 / 8 of a turn, about 101 degrees.
        const double angle = (h[1] * 0.5 + i) / n * (2 * std::numbers::pi);
        // From 13 up to 25 blocks out: far enough to clear the well and lamps, near enough to stay
        // within kReach with walls and eaves added.
        const double distance = h[2] * 12 + 13;
        VillageHouse house;
        house.width = 5 + static_cast<int32_t>(h[3] * 3);
        house.depth = 5 + static_cast<int32_t>(h[4] * 3);
        const auto dx = static_cast<int32_t>(std::cos(angle) * distance);
        const auto dz = static_cast<int32_t>(std::sin(angle) * distance);
        house.floor_y = terrain_column(gen, c.x + dx, c.z + dz).height;
        if (house.floor_y < 33) continue;
        house.x_min = c.x + dx - house.width / 2;
        house.z_min = c.z + dz - house.depth / 2;
        // Only houses already accepted count, so a rejected one leaves its ground free for the
        // next. This test also comes before the corners because each of those costs a terrain
        // column.
        if (std::any_of(layout.houses.begin(), layout.houses.end(),
                        [&](const VillageHouse& other) { return overlaps(house, other); }))
            continue;
        if (!corner_fits(gen, house.x_min, house.z_min, house.floor_y) ||
            !corner_fits(gen, house.x_max(), house.z_min, house.floor_y) ||
            !corner_fits(gen, house.x_min, house.z_max(), house.floor_y) ||
            !corner_fits(gen, house.x_max(), house.z_max(), house.floor_y))
            continue;
        // The door goes on the wall facing the centre, chosen along the longer offset. At dx =
        // -15, dz = 6 the centre lies towards +x, so side 2, the x_max wall, is taken.
        if (std::abs(dx) <= std::abs(dz)) house.door_side = dz < 0 ? 1 : 0;
        else house.door_side = dx < 0 ? 2 : 3;
        house.wall_height = 3 + static_cast<int32_t>(h[5] * 2);
        // The path starts one column outside the door wall. These sides must match the door switch
        // in build_house, or paths would end at a blank wall.
        BlockPos door;
        switch (house.door_side) {
            case 0: door = {house.mid_x(), house.floor_y, house.z_min - 1}; break;
            case 1: door = {house.mid_x(), house.floor_y, house.z_max() + 1}; break;
            case 2: door = {house.x_max() + 1, house.floor_y, house.mid_z()}; break;
            default: door = {house.x_min - 1, house.floor_y, house.mid_z()}; break;
        }
        layout.houses.push_back(house);
        layout.paths.push_back({door, layout.centre});
    }
    if (layout.houses.size() < 3) return std::nullopt;
    layout.lamps = {VillageColumn{c.x + 4, c.z + 4}, VillageColumn{c.x - 4, c.z + 4}, VillageColumn{c.x + 4, c.z - 4},
                    VillageColumn{c.x - 4, c.z - 4}};
    return layout;
}

// Terrain heights of the section's own columns, fetched when first asked for: section generation
// has just computed them, so the column cache holds them.
struct HeightCache {
    const WorldGen& gen;
    int64_t x0, z0;
    std::optional<SectionColumns> columns = std::nullopt;

    // (x, z) must lie in the section, since the index is not checked: callers test contains_column
    // first. An offset of 3 in x and 2 in z reads entry 35.
    int32_t at(int64_t x, int64_t z) {
        if (!columns) columns = cached_terrain_columns(gen, static_cast<int32_t>(x0), static_cast<int32_t>(z0));
        return (*columns)[static_cast<size_t>((z - z0) * 16 + (x - x0))].height;
    }
};

struct Materials {
    Block path, wall, corner, base, roof, well;
};

// The values follow the field order path, wall, corner, base, roof, well. Only build_well reads
// `roof`; the gable of a house names its brick directly.
Materials materials_of(bool desert) {
    if (desert) return {Block::Sandstone, Block::Sandstone, Block::Sandstone, Block::Sandstone, Block::Sandstone,
                        Block::Sandstone};
    return {Block::Gravel, Block::OakPlanks, Block::OakLog, Block::Cobblestone, Block::Brick, Block::Cobblestone};
}

void pave(SectionEdit& edit, HeightCache& heights, int64_t x, int64_t z, Block path) {
    if (!edit.contains_column(x, z)) return;
    // The height comes from the terrain noise, not from the chunk, so it may belong to a section
    // above or below, which then paves it itself.
    const int64_t y = heights.at(x, z);
    if (!edit.contains(x, y, z)) return;
    const Block b = edit.get(x, y, z);
    // Only natural ground is replaced: water, cave openings and columns already paved stay as they
    // are.
    if (b == Block::Grass || b == Block::Dirt || b == Block::Sand || b == Block::SnowGrass) edit.put(x, y, z, path);
}

void build_path(SectionEdit& edit, HeightCache& heights, const VillagePath& path, Block block) {
    const int32_t px = path.from.x, pz = path.from.z;
    const int32_t ex = path.to.x - px, ez = path.to.z - pz;
    // One step per column along the longer axis; the floor of 1 avoids dividing by zero when both
    // ends coincide. For ex = -12 and ez = 5 there are 12 steps, and step 6 lands at (-6, 3).
    const int32_t e = std::max({std::abs(ex), std::abs(ez), 1});
    // A path cannot reach the section when its whole box (one column wider on +x and +z) misses it.
    if (std::max(px, path.to.x) + 1 < edit.x0 || std::min(px, path.to.x) > edit.x0 + 15 ||
        std::max(pz, path.to.z) + 1 < edit.z0 || std::min(pz, path.to.z) > edit.z0 + 15)
        return;
    for (int32_t j = 0; j <= e; ++j) {
        const float t = static_cast<float>(j) / static_cast<float>(e);
        const int64_t x = int64_t{px} + static_cast<int64_t>(std::round(t * static_cast<float>(ex)));
        const int64_t z = int64_t{pz} + static_cast<int64_t>(std::round(t * static_cast<float>(ez)));
        pave(edit, heights, x, z, block);
        pave(edit, heights, x + 1, z, block);
        pave(edit, heights, x, z + 1, block);
    }
}

void build_house(SectionEdit& edit, const VillageHouse& house, bool desert, const Materials& m) {
    const int64_t u = house.floor_y, h = house.wall_height;
    const int64_t x_min = house.x_min, x_max = house.x_max(), z_min = house.z_min, z_max = house.z_max();
    const int64_t mid_x = house.mid_x(), mid_z = house.mid_z();
    // Gable rows needed to close over the shorter side: 5 or 6 blocks give 4 rows, 7 give 5. The
    // gable loop relies on this to reach its ridge.
    const int64_t layers = desert ? 1 : (std::min(house.width, house.depth) + 1) / 2 + 1;
    if (x_max + 1 < edit.x0 || x_min - 1 > edit.x0 + 15 || z_max + 1 < edit.z0 || z_min - 1 > edit.z0 + 15 ||
        u + h + layers + 4 < edit.y0 || u - 4 > edit.y0 + 15)
        return;
    // The space is emptied first, with a border of one column, because ground may stand up to 3
    // blocks above the floor at the corners. Everything after this builds into the gap.
    for (int64_t z = z_min - 1; z <= z_max + 1; ++z)
        for (int64_t x = x_min - 1; x <= x_max + 1; ++x)
            for (int64_t y = u + 1; y <= u + h + layers + 4; ++y) edit.put(x, y, z, Block::Air);
    for (int64_t z = z_min; z <= z_max; ++z) {
        for (int64_t x = x_min; x <= x_max; ++x) {
            for (int64_t y = u - 4; y <= u - 1; ++y) {
                if (!edit.contains(x, y, z)) continue;
                const Block b = edit.get(x, y, z);
                // Fills hollows under the floor on sloping ground and replaces buried grass; other
                // solid ground is kept.
                if (!is_solid(b) || b == Block::Grass) edit.put(x, y, z, m.base);
            }
        }
    }
    for (int64_t z = z_min; z <= z_max; ++z)
        for (int64_t x = x_min; x <= x_max; ++x) edit.put(x, u, z, m.wall);
    for (int64_t z = z_min; z <= z_max; ++z) {
        for (int64_t x = x_min; x <= x_max; ++x) {
            const bool edge_x = x == x_min || x == x_max, edge_z = z == z_min || z == z_max;
            if (!edge_x && !edge_z) continue;
            for (int64_t y = u + 1; y <= u + h; ++y) {
                Block b = m.wall;
                // Corner posts keep their own block at full height; the base course covers only
                // the rest of the lowest row.
                if (edge_x && edge_z) b = m.corner;
                else if (y == u + 1) b = m.base;
                edit.put(x, y, z, b);
            }
        }
    }
    // All four walls get a window; the one on the door side is then cut away by the upper half of
    // the doorway, so the door must come after.
    edit.put(mid_x, u + 2, z_min, Block::Glass);
    edit.put(mid_x, u + 2, z_max, Block::Glass);
    edit.put(x_min, u + 2, mid_z, Block::Glass);
    edit.put(x_max, u + 2, mid_z, Block::Glass);
    int64_t door_x = mid_x, door_z = z_min;
    switch (house.door_side) {
        case 0: break;
        case 1: door_z = z_max; break;
        case 2: door_x = x_max, door_z = mid_z; break;
        default: door_x = x_min, door_z = mid_z; break;
    }
    edit.put(door_x, u + 1, door_z, Block::Air);
    edit.put(door_x, u + 2, door_z, Block::Air);
    edit.put(mid_x, u + 1, mid_z, Block::Torch);
    if (desert) {
        for (int64_t z = z_min; z <= z_max; ++z) {
            for (int64_t x = x_min; x <= x_max; ++x) {
                edit.put(x, u + h + 1, z, Block::Sandstone);
                // A rim one block high around the flat roof.
                if (x == x_min || x == x_max || z == z_min || z == z_max) edit.put(x, u + h + 2, z, Block::Sandstone);
            }
        }
        return;
    }
    // The gable: `a` runs across the ridge, `r` along it.
    const bool ridge_along_z = house.width < house.depth;
    // The ridge follows the longer side, or x for a square house, so the slopes always close over
    // the shorter span that `layers` was computed from.
    const int64_t a0 = ridge_along_z ? x_min : z_min, a1 = ridge_along_z ? x_max : z_max;
    const int64_t r0 = ridge_along_z ? z_min : x_min, r1 = ridge_along_z ? z_max : x_max;
    auto put = [&](int64_t a, int64_t y, int64_t r, Block b) {
        if (ridge_along_z) edit.put(a, y, r, b);
        else edit.put(r, y, a, b);
    };
    for (int64_t g = 0; g < layers; ++g) {
        const int64_t y = u + h + 1 + g, lo = a0 - 1 + g, hi = a1 + 1 - g;
        // Both slopes move in by one per row, starting one block outside the walls. For a0 = 0 and
        // a1 = 4 the pairs are (-1, 5), (0, 4), (1, 3) and then (2, 2), which fails the test and
        // becomes the ridge; an even span ends in a ridge two wide.
        if (a0 + g < hi) {
            for (int64_t r = r0 - 1; r <= r1 + 1; ++r) {
                put(lo, y, r, Block::Brick);
                put(hi, y, r, Block::Brick);
            }
            // Planks close only the two end walls, leaving the room open up to the roof.
            for (int64_t a = lo + 1; a < hi; ++a) {
                put(a, y, r0, Block::OakPlanks);
                put(a, y, r1, Block::OakPlanks);
            }
        } else {
            for (int64_t a = lo; a <= hi; ++a)
                for (int64_t r = r0 - 1; r <= r1 + 1; ++r) put(a, y, r, Block::Brick);
            break;
        }
    }
}

void build_well(SectionEdit& edit, const VillageLayout& v, const Materials& m) {
    const int64_t X = v.centre.x, Y = v.centre.y, Z = v.centre.z;
    if (X + 2 < edit.x0 || X - 2 > edit.x0 + 15 || Z + 2 < edit.z0 || Z - 2 > edit.z0 + 15 || Y + 5 < edit.y0 ||
        Y - 4 > edit.y0 + 15)
        return;
    for (int dz = -2; dz <= 2; ++dz) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int64_t x = X + dx, z = Z + dz;
            const bool ring = std::abs(dx) == 2 || std::abs(dz) == 2;
            const bool corner = std::abs(dx) == 2 && std::abs(dz) == 2;
            const bool post = std::abs(dx) == 1 && std::abs(dz) == 1;
            // The stone at Y - 2 is overwritten by water inside the ring, leaving a basin two deep
            // on a floor at Y - 3.
            for (int64_t y = Y - 4; y <= Y - 2; ++y) edit.put(x, y, z, m.well);
            if (ring) {
                edit.put(x, Y - 1, z, m.path);
                if (!corner) edit.put(x, Y, z, m.well);
            } else {
                edit.put(x, Y - 1, z, Block::Water);
                edit.put(x, Y - 2, z, Block::Water);
            }
            // Post columns are left out here because the logs placed below fill these levels.
            if (!post) {
                edit.put(x, Y + 1, z, Block::Air);
                edit.put(x, Y + 2, z, Block::Air);
            }
            // Headroom is cleared before the roof is laid at Y + 3; the other way round the roof
            // would be erased.
            for (int64_t y = Y + 3; y <= Y + 5; ++y) edit.put(x, y, z, Block::Air);
        }
    }
    for (int dz = -1; dz <= 1; dz += 2)
        for (int dx = -1; dx <= 1; dx += 2)
            for (int64_t y = Y; y <= Y + 2; ++y) edit.put(X + dx, y, Z + dz, Block::OakLog);
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) edit.put(X + dx, Y + 3, Z + dz, m.roof);
}

void build_lamps(SectionEdit& edit, HeightCache& heights, const VillageLayout& v) {
    for (const VillageColumn& lamp : v.lamps) {
        if (!edit.contains_column(lamp.x, lamp.z)) continue;
        // Each lamp stands on its own column's ground, so the four can differ in height on a
        // slope.
        const int64_t e = heights.at(lamp.x, lamp.z);
        edit.put(lamp.x, e + 1, lamp.z, Block::OakLog);
        edit.put(lamp.x, e + 2, lamp.z, Block::OakLog);
        edit.put(lamp.x, e + 3, lamp.z, Block::Torch);
    }
}

}  // namespace

std::optional<VillageLayout> village_layout(const WorldGen& gen, int32_t cx, int32_t cz) {
    const auto c = centre_column(gen, cx, cz);
    if (!c) return std::nullopt;
    return layout_at(gen, cx, cz, *c);
}

std::vector<VillageLayout> villages_in_area(const WorldGen& gen, int32_t x_min, int32_t z_min, int32_t x_max,
                                            int32_t z_max) {
    std::vector<VillageLayout> out;
    // The area is widened by kReach before finding cells: for z_min = 272, 232 falls in cell 0,
    // whose centre at 235 can still reach the area. floor_div keeps this right for negative
    // coordinates.
    const int64_t cz_from = std::max(floor_div(int64_t{z_min} - kReach, kCell), kMinCell);
    const int64_t cz_to = std::min(floor_div(int64_t{z_max} + kReach, kCell), kMaxCell);
    const int64_t cx_from = std::max(floor_div(int64_t{x_min} - kReach, kCell), -kMaxCellX);
    const int64_t cx_to = std::min(floor_div(int64_t{x_max} + kReach, kCell), kMaxCellX);
    for (int64_t cz = cz_from; cz <= cz_to; ++cz) {
        for (int64_t cx = cx_from; cx <= cx_to; ++cx) {
            // The 40-block test needs only the centre column, so it comes before the terrain.
            const auto c = centre_column(gen, cx, cz);
            if (!c || c->x < x_min - kReach || c->x > x_max + kReach || c->z < z_min - kReach ||
                c->z > z_max + kReach)
                continue;
            if (auto layout = layout_at(gen, static_cast<int32_t>(cx), static_cast<int32_t>(cz), *c))
                out.push_back(std::move(*layout));
        }
    }
    return out;
}

void place_villages(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0, Chunk& chunk, uint16_t& count) {
    SectionEdit edit{chunk, count, x0, y0, z0};
    HeightCache heights{gen, x0, z0};
    for (const VillageLayout& v : villages_in_area(gen, x0, z0, x0 + 15, z0 + 15)) {
        const Materials m = materials_of(v.desert);
        // Paths go first because they run right up to the doors and into the centre, where the
        // houses and the well must have the last word.
        for (const VillagePath& path : v.paths) build_path(edit, heights, path, m.path);
        for (const VillageHouse& house : v.houses) build_house(edit, house, v.desert, m);
        build_well(edit, v, m);
        build_lamps(edit, heights, v);
    }
}

std::optional<VillageLayout> nearest_village(const WorldGen& gen, int32_t x, int32_t z, int32_t radius) {
    const int64_t c = radius / kVillageCellSize;
    if (c < -1) return std::nullopt;
    const int64_t cx0 = floor_div(x, kVillageCellSize), cz0 = floor_div(z, kVillageCellSize);
    // One extra cell on each side covers a start near an edge: from x = 280 with radius 100, c is
    // 0, yet a centre at 336 in the next cell is only 56 away.
    const int64_t cz_from = std::max(cz0 - c - 1, kMinCell), cz_to = std::min(cz0 + c + 1, kMaxCell);
    const int64_t cx_from = std::max(cx0 - c - 1, -kMaxCellX), cx_to = std::min(cx0 + c + 1, kMaxCellX);
    const int64_t limit = int64_t{radius} * radius;
    std::optional<VillageLayout> best;
    int64_t best_dist = 0;
    for (int64_t cz = cz_from; cz <= cz_to; ++cz) {
        for (int64_t cx = cx_from; cx <= cx_to; ++cx) {
            const auto col = centre_column(gen, cx, cz);
            if (!col) continue;
            const int64_t dx = int64_t{col->x} - x, dz = int64_t{col->z} - z;
            const int64_t dist = dx * dx + dz * dz;
            // Distance is checked before the costly layout. The radius itself counts as inside,
            // and on a tie the village found first, by lower cz and then lower cx, is kept.
            if (dist > limit || (best && dist >= best_dist)) continue;
            // best_dist changes only for a real village, so a nearer candidate that the terrain
            // rejects cannot hide one farther away.
            if (auto layout = layout_at(gen, static_cast<int32_t>(cx), static_cast<int32_t>(cz), *col)) {
                best = std::move(layout);
                best_dist = dist;
            }
        }
    }
    return best;
}

}  // namespace quervel
