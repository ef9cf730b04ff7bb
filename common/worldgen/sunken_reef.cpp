// The sunken reef realm, section by section: plaza and court, the wall, the sea floor and its growth.
#include "common/worldgen/sunken_reef.h"

#include <cmath>
#include <numbers>

#include "common/util/numeric.h"
#include "common/worldgen/section_edit.h"

namespace quervel {

namespace {

// Builds a section from the noise tables, seed and position alone. Sections with y0 outside 0 to
// 63 stay empty; in the others each column is classed as paved disc, outer wall or noisy sea
// floor, and fill_column stacks it. Pillars and single blocks come last because they replace water
// already poured.
constexpr int64_t kCentreX = -32000;
constexpr int64_t kSurface = 62;  // the water's top

void fill_column(SectionEdit& edit, int64_t x, int64_t z, int64_t rock_top, Block top, int64_t water_top) {
    for (int64_t y = edit.y0; y < edit.y0 + 16; ++y) {
        Block b = Block::Air;
        if (y == 0) b = Block::Bedrock;
        else if (y >= 1 && y < rock_top) b = Block::SeaRock;
        else if (y == rock_top && y >= 1) b = top;
        else if (y > rock_top && y <= water_top) b = Block::Water;
        if (b != Block::Air) edit.put(x, y, z, b);
    }
}

}  // namespace

DecodedChunk gen_reef_chunk(const ReefNoise& reef, ChunkPos pos) {
    DecodedChunk out;
    const int32_t x0 = wrap_mul(pos.x, 16), y0 = wrap_mul(pos.y, 16), z0 = wrap_mul(pos.z, 16);
    if (y0 < 0 || y0 > 63) return out;
    SectionEdit edit{out.chunk, out.non_air, x0, y0, z0};
    for (int lz = 0; lz < 16; ++lz) {
        for (int lx = 0; lx < 16; ++lx) {
            const int64_t x = int64_t{x0} + lx, z = int64_t{z0} + lz;
            const int64_t dx = x - kCentreX;
            // Radii are compared squared, rim included: 34 * 34 = 1156 passes for the plaza, 12 *
            // 12 = 144 for the court around z = 170.
            if (square_sum(dx, z) < 1157 || square_sum(dx, z - 170) < 145) {
                fill_column(edit, x, z, 42, Block::TideBricks, kSurface);
            } else if (square_sum(dx, z) > 1210000) {
                // Past 1100 blocks (squared, 1210000) the rock tops out at 63, one above the sea;
                // a water top of 0 adds no water.
                fill_column(edit, x, z, 63, Block::SeaRock, 0);
            } else {
                const double f = fractal2(reef.table, double(x) / 60, double(z) / 60, 4);
                const int64_t h = int64_t{saturating_cast<int32_t>(16 * f)} + 38;
                fill_column(edit, x, z, h, Block::SeaRock, kSurface);
                // Tests h + 1, not h: with h = 47 the plant belongs to the section starting at 48.
                if (edit.contains(x, h + 1, z)) {
                    const double u = unit(column_hash(reef.seed, static_cast<int32_t>(x), static_cast<int32_t>(z), 0xa11));
                    if (u < 0.05) edit.put(x, h + 1, z, Block::Coral);
                    else if (u < 0.22) edit.put(x, h + 1, z, Block::Kelp);
                }
            }
        }
    }
    for (int i = 0; i < 10; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 10.0f;
        const int64_t px = kCentreX + static_cast<int64_t>(std::round(27.0f * std::cos(angle)));
        const int64_t pz = static_cast<int64_t>(std::round(27.0f * std::sin(angle)));
        // Heights cycle through 5, 9 and 13, so bricks end at 47, 51 or 55, with coral one higher,
        // still under water.
        const int n = 5 + 4 * (i % 3);
        for (int64_t y = 43; y <= 42 + n; ++y) edit.put(px, y, pz, Block::TideBricks);
        edit.put(px, 43 + n, pz, Block::Coral);
    }
    edit.put(kCentreX, 43, 0, Block::Conch);
    edit.put(kCentreX, 43, 170, Block::TideStone);
    edit.put(kCentreX, 44, 170, Block::TideStone);
    return out;
}

}  // namespace quervel
