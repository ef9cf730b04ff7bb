// The pale lands realm, section by section: islands, giant mushrooms, then the sanctuary.
#include "common/worldgen/pale_lands.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "common/util/numeric.h"
#include "common/worldgen/section_edit.h"

namespace quervel {

namespace {

// Generates one section of the realm centred on x = 32000. gen_pale_lands_chunk turns away
// sections outside its height band or reach, then runs islands, mushrooms and sanctuary over one
// SectionEdit, each later step overwriting the earlier ones. Whether an island block is solid
// depends only on the noise tables and its position, so a mushroom can find its ground in a
// neighbouring section that is not at hand.
constexpr int64_t kCentreX = 32000;

// The lens of one island column; `present` is false where the column has no island.
struct IslandColumn {
    bool present = false;
    double a = 0, middle = 0, depth = 0;
};

// The second noise is sampled only where the first says there is an island. The lens deepens with
// a: 0.02 gives a depth of 6.92 below the middle, 0.5 gives 29.
IslandColumn island_column(const PaleNoise& pale, int32_t x, int32_t z) {
    const double X = x, Z = z;
    IslandColumn c;
    c.a = fractal2(pale.tables[1], X / 95, Z / 95, 3);
    if (c.a < 0.02) return c;
    const double b = fractal2(pale.tables[0], X / 170, Z / 170, 3);
    c.present = true;
    c.middle = 26 * b + 62;
    c.depth = 46 * c.a + 6;
    return c;
}

bool island_solid(const PaleNoise& pale, const IslandColumn& c, int32_t x, int32_t y, int32_t z) {
    if (!c.present) return false;
    const double d = y - c.middle;
    if (d < -c.depth || d > 3) return false;
    // The bracket is 1 at the middle and falls to 0 at both faces, 3 above and c.depth below, so
    // the noise eats the faces first. With a = 0.02 and d = 1.5 it is 0.5, and the block is solid
    // only if the noise exceeds about 0.218.
    const double shape = (d / (d > 0 ? -3 : c.depth) + 1) + 2 * (c.a - 0.02);
    return shape + 0.55 * perlin3(pale.tables[2], double(x) / 14, double(y) / 10, double(z) / 14) > 0.62;
}

Block island_inner_block(const PaleNoise& pale, int32_t x, int32_t y, int32_t z) {
    if (unit(block_hash(pale.seed, x, y, z, 0x9a3)) > 0.66) return Block::PaleStone;
    // The shift gives the 8 blocks of a 2 x 2 x 2 group one shared draw, also below zero, where -2
    // and -1 both become -1. Ore thus comes in clumps, from which the draw per block above has
    // already knocked out about a third.
    const double v = unit(block_hash(pale.seed, x >> 1, y >> 1, z >> 1, 0x9a2));
    if (v < 0.012) return Block::AstralOre;
    if (v < 0.02) return Block::LightCrystal;
    return Block::PaleStone;
}

void build_islands(const PaleNoise& pale, SectionEdit& edit, int32_t x0, int32_t y0, int32_t z0) {
    for (int lz = 0; lz < 16; ++lz) {
        for (int lx = 0; lx < 16; ++lx) {
            const int32_t x = x0 + lx, z = z0 + lz;
            const IslandColumn c = island_column(pale, x, z);
            if (!c.present) continue;
            // The 17th entry is the row above the section, needed to tell whether a solid block in
            // row 15 is a surface.
            std::array<bool, 17> solid{};
            for (int ly = 0; ly <= 16; ++ly) solid[ly] = island_solid(pale, c, x, y0 + ly, z);
            const double plant = unit(column_hash(pale.seed, x, z, 0x2545f4914f6cd4bc));
            for (int ly = 15; ly >= 0; --ly) {
                if (!solid[ly]) continue;
                const int32_t y = y0 + ly;
                if (!solid[ly + 1]) {
                    edit.put(x, y, z, Block::GloomMoss);
                    if (ly + 1 < 16 && plant < 0.215)
                        edit.put(x, y + 1, z, plant < 0.2 ? Block::PaleGrass : Block::LightCrystal);
                } else {
                    edit.put(x, y, z, island_inner_block(pale, x, y, z));
                }
            }
        }
    }
}

// Each mushroom is rebuilt from its own column's hash in every section it touches. With the ground
// at 70 and r = 2 the stem runs from 71 to 75 and the cap from 75 to 77; the stem goes last so
// that it replaces the cap's centre at 75.
void build_mushrooms(const PaleNoise& pale, SectionEdit& edit, int32_t x0, int32_t y0, int32_t z0) {
    for (int32_t z = z0 - 4; z <= z0 + 19; ++z) {
        for (int32_t x = x0 - 4; x <= x0 + 19; ++x) {
            const uint64_t h = column_hash(pale.seed, x, z, 0x4a8be9229ed9b39e);
            if (unit(h) > 0.012) continue;
            const IslandColumn c = island_column(pale, x, z);
            if (!c.present) continue;
            // Solid heights lie within the lens (give or take rounding), so the scan from 99
            // down to 21 only needs to visit that stretch.
            const double top = std::floor(c.middle + 3) + 1, bottom = std::ceil(c.middle - c.depth) - 1;
            const int32_t from = top < 99 ? static_cast<int32_t>(top) : 99;
            const int32_t to = bottom > 21 ? static_cast<int32_t>(bottom) : 21;
            std::optional<int32_t> t;
            for (int32_t y = from; y >= to && !t; --y)
                if (island_solid(pale, c, x, y, z)) t = y;
            if (!t) continue;
            const int64_t b = int64_t{*t} + 1;
            const int64_t r = static_cast<int64_t>((h >> 20) % 5);
            if (b > y0 + 15 || b + r + 4 < y0) continue;
            for (int dz = -2; dz <= 2; ++dz)
                for (int dx = -2; dx <= 2; ++dx)
                    if (std::abs(dx) != 2 || std::abs(dz) != 2) edit.put(x + dx, b + r + 2, z + dz, Block::GlowCap);
            for (int dz = -3; dz <= 3; ++dz)
                for (int dx = -3; dx <= 3; ++dx)
                    if (dx * dx + dz * dz <= 10) edit.put(x + dx, b + r + 3, z + dz, Block::GlowCap);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) edit.put(x + dx, b + r + 4, z + dz, Block::GlowCap);
            for (int64_t y = b; y <= b + r + 2; ++y) edit.put(x, y, z, Block::PaleLog);
        }
    }
}

// An inverted dome of radius `radius` under a surface block at 64, cleared up to 88.
void build_dome(SectionEdit& edit, int64_t x, int64_t z, uint64_t dist_sq, float radius, Block surface) {
    const float dist = std::sqrt(static_cast<float>(dist_sq));
    // Under the centre of the large disc this is 63 - 20 = 43, so stone fills 44 to 63; at the
    // rim, 40 away, it is 63 and just the surface block remains.
    const int64_t e = 63 - static_cast<int64_t>(std::trunc((radius - dist) * 0.5f));
    for (int64_t y = e + 1; y <= 64; ++y) edit.put(x, y, z, y == 64 ? surface : Block::PaleStone);
    for (int64_t y = 65; y <= 88; ++y) edit.put(x, y, z, Block::Air);
}

void build_sanctuary(SectionEdit& edit, int32_t x0, int32_t z0) {
    for (int lz = 0; lz < 16; ++lz) {
        for (int lx = 0; lx < 16; ++lx) {
            const int64_t x = int64_t{x0} + lx, z = int64_t{z0} + lz;
            const int64_t dx = x - kCentreX;
            // The limits 1601 and 197 admit distances up to exactly 40 and 14, so the radius less
            // the distance never goes negative. The discs are tested before the bridge, which
            // therefore fills only the stretch between them.
            if (const uint64_t q = square_sum(dx, z); q < 1601) {
                build_dome(edit, x, z, q, 40.0f, Block::PaleBricks);
            } else if (const uint64_t c = square_sum(dx, z - 230); c < 197) {
                build_dome(edit, x, z, c, 14.0f, Block::GloomMoss);
            } else if (dx >= -1 && dx <= 1 && z >= 0 && z <= 230) {
                // Two rows in 28 are left open, for example z = 56 and 57; the air above them is
                // cleared all the same.
                const bool gap = floor_mod(floor_mod(z, int64_t{256}), int64_t{28}) < 2;
                if (!gap) edit.put(x, 64, z, Block::PaleBricks);
                for (int64_t y = 65; y <= 68; ++y) edit.put(x, y, z, Block::Air);
            }
        }
    }
    // The pillars come after the columns, whose clearing from 65 to 88 would erase them. For k = 1
    // the corner is (32022, 22) and the height 11, so bricks fill 65 to 75 and the crystal sits at
    // 76.
    for (int k = 0; k < 8; ++k) {
        const float angle = static_cast<float>(k) * 2.0f * std::numbers::pi_v<float> / 8.0f;
        const int64_t px = kCentreX + static_cast<int64_t>(std::round(31.0f * std::cos(angle)));
        const int64_t pz = static_cast<int64_t>(std::round(31.0f * std::sin(angle)));
        const int n = 8 + 3 * (k % 3);
        for (int64_t y = 65; y <= 64 + n; ++y)
            for (int64_t z = pz; z <= pz + 1; ++z)
                for (int64_t x = px; x <= px + 1; ++x) edit.put(x, y, z, Block::PaleBricks);
        edit.put(px, 65 + n, pz, Block::LightCrystal);
    }
    edit.put(kCentreX, 65, 0, Block::Altar);
    edit.put(kCentreX, 65, 230, Block::Menhir);
    edit.put(kCentreX, 66, 230, Block::Menhir);
}

}  // namespace

DecodedChunk gen_pale_lands_chunk(const PaleNoise& pale, ChunkPos pos) {
    DecodedChunk out;
    const int32_t x0 = wrap_mul(pos.x, 16), y0 = wrap_mul(pos.y, 16), z0 = wrap_mul(pos.z, 16);
    if (y0 < -16 || y0 > 110) return out;
    constexpr uint64_t kReach = 1354896;  // 1164²
    // A section is dropped only when both opposite corners lie beyond the reach; with either one
    // inside, it is built whole.
    if (square_sum(int64_t{x0} - kCentreX, z0) > kReach && square_sum(int64_t{x0} + 16 - kCentreX, int64_t{z0} + 16) > kReach)
        return out;
    SectionEdit edit{out.chunk, out.non_air, x0, y0, z0};
    build_islands(pale, edit, x0, y0, z0);
    build_mushrooms(pale, edit, x0, y0, z0);
    // The sanctuary's blocks lie within x 31960 to 32040 and y 44 to 88, which these origins
    // cover. Along z, build_sanctuary tests each column itself.
    if (x0 >= 31936 && x0 <= 32048 && y0 >= 32 && y0 <= 80) build_sanctuary(edit, x0, z0);
    return out;
}

}  // namespace quervel
