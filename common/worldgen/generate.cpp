// Overworld sections (terrain, trees, ground cover, then structures and villages) and the realms.
#include "common/worldgen/generate.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include "common/util/numeric.h"
#include "common/worldgen/column_cache.h"
#include "common/worldgen/pale_lands.h"
#include "common/worldgen/section_edit.h"
#include "common/worldgen/structures.h"
#include "common/worldgen/sunken_reef.h"
#include "common/worldgen/terrain.h"
#include "common/worldgen/villages.h"

namespace quervel {

namespace {

// Builds one 16 x 16 x 16 section from the generator and a section position, and picks a default
// spawn point. generate_chunk hands positions far out along x to the two realms; elsewhere it
// fetches heights and biomes, fills the terrain, then lets trees, ground plants, structures and
// villages edit the same blocks with one shared count. The order matters: trees and plants give
// way to the terrain, while structures write over whatever stands there. Sections are made alone,
// so a tree crossing a border is worked out again on each side from hashes of world positions.
constexpr int32_t kPaleLandsAbove = 30499;
// Section origins are multiples of 16, so the overworld's outermost origins are -30496 and 30496,
// and the reef begins with -30512.
constexpr int32_t kReefBelow = -30499;

// The greatest chance of a tree in any biome: rarer hashes need no terrain lookup.
constexpr double kMaxTreeChance = 0.045;

bool is_leaves(Block b) { return b == Block::OakLeaves || b == Block::PineLeaves || b == Block::AutumnLeaves; }

// Leaves grow only into Air.
void put_leaf(SectionEdit& w, int64_t x, int64_t y, int64_t z, Block kind) {
    if (w.contains(x, y, z) && w.get(x, y, z) == Block::Air) w.put(x, y, z, kind);
}

// A trunk cuts through leaves but never through anything else.
void put_trunk(SectionEdit& w, int64_t x, int64_t y, int64_t z, Block kind) {
    if (!w.contains(x, y, z)) return;
    const Block was = w.get(x, y, z);
    if (was == Block::Air || is_leaves(was)) w.put(x, y, z, kind);
}

struct TreeKind {
    bool pine = false;
    double chance = 0;  // 0: no trees
};

// No chance here may exceed kMaxTreeChance: grow_trees drops a column whose u is 0.045 or more
// before it knows the biome, so a higher figure would have no further effect.
TreeKind tree_kind(Biome b, int32_t height) {
    switch (b) {
        case Biome::Plains: return {false, 0.004};
        case Biome::Forest:
        case Biome::AutumnForest: return {false, 0.045};
        case Biome::SnowyForest: return {true, 0.03};
        case Biome::Mountains: return {true, height < 84 ? 0.008 : 0.0};
        case Biome::Swamp: return {false, 0.008};
        default: return {};
    }
}

// Crown layers run from L + 2P + 8 down to L + 3, layer i taking radius kRadii[i]. P = 2 gives 10
// layers and uses the whole table, so a larger P would read past its end. The tip is then at L +
// 12, the figure grow_trees relies on to skip sections.
void grow_pine(SectionEdit& w, int64_t x, int64_t z, int64_t L, int P) {
    static constexpr std::array<int, 10> kRadii{0, 1, 2, 3, 1, 2, 3, 1, 2, 3};
    for (int i = 0; i < 2 * P + 6; ++i) {
        const int64_t y = L + 2 * P + 8 - i;
        const int S = kRadii[i];
        for (int dz = -S; dz <= S; ++dz)
            for (int dx = -S; dx <= S; ++dx)
                if (std::abs(dx) + std::abs(dz) <= S + S / 2) put_leaf(w, x + dx, y, z + dz, Block::PineLeaves);
    }
    for (int64_t y = L + 1; y <= L + 2 * P + 6; ++y) put_trunk(w, x, y, z, Block::PineLog);
}

void grow_oak(const WorldGen& gen, SectionEdit& w, int64_t x, int64_t z, int64_t L, int P, Block leaves) {
    for (int64_t y = L + P + 3; y <= L + P + 5; ++y)
        for (int dz = -2; dz <= 2; ++dz)
            for (int dx = -2; dx <= 2; ++dx) {
                const int64_t lx = x + dx, lz = z + dz;
                const bool corner = std::abs(dx) == 2 && std::abs(dz) == 2;
                // About 6 corners in 10 stay empty. The draw hashes the leaf's world position, so
                // it does not depend on the section being built, and the contains test before it
                // keeps the casts within 32 bits.
                if (corner && (!w.contains(lx, y, lz) ||
                               unit(block_hash(gen, static_cast<int32_t>(lx), static_cast<int32_t>(y),
                                               static_cast<int32_t>(lz), 0)) < 0.6))
                    continue;
                put_leaf(w, lx, y, lz, leaves);
            }
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            if (std::abs(dx) + std::abs(dz) <= 1) put_leaf(w, x + dx, L + P + 6, z + dz, leaves);
    put_leaf(w, x, L + P + 7, z, leaves);
    for (int64_t y = L + 1; y <= L + P + 4; ++y) put_trunk(w, x, y, z, Block::OakLog);
}

// Candidates reach 3 columns beyond the section so that neighbours' trees reach into it.
void grow_trees(const WorldGen& gen, SectionEdit& w, const SectionColumns& cols) {
    // The visit goes by z, then x, in each section, so where crowns of different kinds overlap,
    // the same tree keeps the cell on both sides of a border.
    for (int dz = -3; dz <= 18; ++dz)
        for (int dx = -3; dx <= 18; ++dx) {
            const int64_t x = w.x0 + dx, z = w.z0 + dz;
            const int32_t hx = static_cast<int32_t>(x), hz = static_cast<int32_t>(z);
            const uint64_t T = column_hash(gen, hx, hz, 0x7ee);
            const double u = unit(T);
            if (u >= kMaxTreeChance) continue;
            const bool inside = dx >= 0 && dx < 16 && dz >= 0 && dz < 16;
            const TerrainColumn col = inside ? cols[dz * 16 + dx] : terrain_column(gen, hx, hz);
            const int32_t L = col.height;
            const TreeKind kind = tree_kind(col.biome, L);
            // The same u is now held against the biome's own chance: 0.01 grows a tree in Forest
            // (0.045) but not in Plains (0.004).
            if (!(u < kind.chance) || L < 33) continue;
            // Nothing of a tree lies outside L + 1 .. L + 12: skip the ground test when it misses the section.
            if (int64_t{L} + 12 < w.y0 || int64_t{L} + 1 > w.y0 + 15) continue;
            // A cave can open the surface block, leaving nothing to root in. The block is
            // computed, not read, because it may lie outside this section.
            if (overworld_block(gen, hx, L, hz, L, col.biome) == Block::Air) continue;
            const int P = static_cast<int>((T >> 20) % 3);
            if (kind.pine) {
                grow_pine(w, x, z, L, P);
            } else {
                grow_oak(gen, w, x, z, L, P, col.biome == Biome::AutumnForest ? Block::AutumnLeaves : Block::OakLeaves);
            }
        }
}

// One draw picks the plant by slices of [0, 1). In Plains red flowers end at 0.009, yellow at
// 0.018 and grass at 0.238; in Forest the bounds are 0.006, 0.012 and 0.192, with mushrooms above
// 0.97.
Block ground_plant(Biome b, double u) {
    if (b == Biome::Swamp) return u < 0.3 ? Block::Reeds : Block::Air;
    if ((b == Biome::Forest || b == Biome::AutumnForest) && u > 0.97) return Block::Mushroom;
    const double g = b == Biome::Plains ? 0.22 : 0.18;
    const double f = b == Biome::Plains ? 0.018 : 0.012;
    if (u < f / 2) return Block::RedFlower;
    if (u < f) return Block::YellowFlower;
    if (u < g + f) return Block::TallGrass;
    return Block::Air;
}

void cover_ground(const WorldGen& gen, SectionEdit& w, const SectionColumns& cols) {
    for (int lz = 0; lz < 16; ++lz)
        for (int lx = 0; lx < 16; ++lx) {
            const auto [J, b] = cols[lz * 16 + lx];
            if (b != Biome::Plains && b != Biome::Forest && b != Biome::Swamp && b != Biome::AutumnForest) continue;
            const int64_t x = w.x0 + lx, y = int64_t{J} + 1, z = w.z0 + lz;
            // A plant belongs to the section holding J + 1. Its ground may be the top row of the
            // section below, which is why the ground is computed afterwards and not read.
            if (J < 33 || !w.contains(x, y, z) || w.get(x, y, z) != Block::Air) continue;
            const int32_t hx = static_cast<int32_t>(x), hz = static_cast<int32_t>(z);
            const Block plant = ground_plant(b, unit(column_hash(gen, hx, hz, 0x91a)));
            if (plant == Block::Air) continue;
            const Block ground = overworld_block(gen, hx, J, hz, J, b);
            if (ground == Block::Grass || ground == Block::Mud) w.put(x, y, z, plant);
        }
}

}  // namespace

DecodedChunk generate_chunk(const WorldGen& gen, ChunkPos pos) {
    const int32_t x0 = wrap_mul(16, pos.x), y0 = wrap_mul(16, pos.y), z0 = wrap_mul(16, pos.z);
    if (x0 > kPaleLandsAbove) return gen_pale_lands_chunk(gen.pale, pos);
    if (x0 < kReefBelow) return gen_reef_chunk(gen.reef, pos);

    DecodedChunk out;
    uint16_t& count = out.non_air;
    // The 12 sections stacked over one area share its columns.
    const SectionColumns cols = cached_terrain_columns(gen, x0, z0);
    int32_t max_h = std::numeric_limits<int32_t>::min();
    for (const TerrainColumn& c : cols) max_h = std::max(max_h, c.height);
    const int64_t top = max_h, y_first = y0;

    if (y_first <= std::max<int64_t>(top, kSeaLevel)) fill_overworld(gen, x0, y0, z0, cols, out.chunk, count);

    SectionEdit edit{out.chunk, count, x0, y0, z0};
    // Trees and plants need ground of at least 33, so their lowest block is at 34, in the section
    // that starts at 32.
    if (y_first >= 32 && y_first <= top + 12) grow_trees(gen, edit, cols);
    if (y_first >= 32 && y_first <= top + 1) cover_ground(gen, edit, cols);
    if (y_first <= top + 14 && y_first + 16 > std::min<int64_t>(top, 32) - 40)
        place_structures(gen, x0, y0, z0, out.chunk, count);
    if (y_first + 16 >= 25 && y_first <= top + 20) place_villages(gen, x0, y0, z0, out.chunk, count);
    return out;
}

// Tries six points at each distance r, outwards from the origin, and takes the first that passes.
// The result is the middle of the block, one above the ground: height 40 at (16, 0) gives (16.5,
// 41, 0.5).
SpawnPoint find_spawn_point(const WorldGen& gen) {
    for (int32_t r = 0; r <= 2040; r += 8) {
        const std::array<std::array<int32_t, 2>, 6> ring{{{r, 0}, {0, r}, {-r, 0}, {0, -r}, {r, r}, {-r, -r}}};
        for (const auto& [x, z] : ring) {
            const TerrainColumn c = terrain_column(gen, x, z);
            if (c.height >= 34 && c.biome != Biome::Mountains)
                return {static_cast<float>(x) + 0.5f, static_cast<float>(c.height) + 1.0f, static_cast<float>(z) + 0.5f};
        }
    }
    return {0.5f, 72.0f, 0.5f};
}

}  // namespace quervel
