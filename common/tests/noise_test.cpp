/*
 * Checks the permutation tables, the hash functions and the gradient noise that world generation
 * builds on. A seed gives a WorldGen with several tables, each table drives perlin2 and perlin3,
 * and fractal2 sums perlin2 at rising frequencies. Many results are compared exactly against a
 * formula written out in the test, so even a change in the order of floating-point operations can
 * fail here. The remaining tests look at properties such as zeros on the lattice, bounds and the
 * behaviour at negative or non-finite coordinates.
 */
#include "common/worldgen/noise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace quervel {
namespace {

// The first 256 entries must hold each value from 0 to 255 once, and the second half repeats them.
// The copy lets a nested lookup such as t[t[1] + 1] go without masking, as its index can reach
// 256. A failed ASSERT leaves only this helper, not the calling test.
void expect_valid(const PermTable& t) {
    std::array<int, 256> seen{};
    for (int i = 0; i < 256; ++i) ++seen[t[i]];
    for (int v = 0; v < 256; ++v) ASSERT_EQ(seen[v], 1) << "value " << v;
    for (int i = 256; i < 512; ++i) ASSERT_EQ(t[i], t[i - 256]);
}

TEST(Noise, TablesArePermutationsAndDistinct) {
    for (uint64_t seed : {0ull, 1ull, 0xffffffffffffffffull, 12345ull}) {
        const WorldGen g = worldgen_new(seed);
        std::vector<const PermTable*> all;
        for (auto& t : g.overworld) all.push_back(&t);
        for (auto& t : g.pale.tables) all.push_back(&t);
        all.push_back(&g.reef.table);
        for (auto* t : all) expect_valid(*t);
        // The pointers are dereferenced so that the contents are compared; the addresses would
        // differ in any case.
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(*all[i], *all[j]) << i << " " << j;
        EXPECT_EQ(g.seed, seed);
        EXPECT_EQ(g.pale.seed, seed);
        EXPECT_EQ(g.reef.seed, seed);
    }
}

// Overworld table k is built from seed + k, so table k of seed 42 equals table k + 1 of seed 41.
// The first pale table uses seed + 20 and the reef table seed + 30, here 61 and 71.
TEST(Noise, TableSeedsAreSeedPlusIndex) {
    const WorldGen a = worldgen_new(41), b = worldgen_new(42);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(b.overworld[k], a.overworld[k + 1]);
    EXPECT_EQ(a.pale.tables[0], build_perm_table(61));
    EXPECT_EQ(a.reef.table, build_perm_table(71));
    // Additions to the seed wrap.
    const WorldGen w = worldgen_new(0xffffffffffffffffull);
    EXPECT_EQ(w.overworld[1], build_perm_table(0));
}

TEST(Noise, KnownShuffleStep) {
    // The first swap of seed 0: state = splitmix(0 ^ gamma), j = state % 256.
    const uint64_t state = splitmix(0x9e3779b97f4a7c15ull);
    // The table starts as 0 to 255 in order, so swapping entries 255 and j leaves the value j at
    // index 255.
    const uint64_t j = state % 256;
    const PermTable t = build_perm_table(0);
    // Entry 255 was settled by that first swap and never touched again.
    EXPECT_EQ(t[255], j);
}

TEST(Noise, HashDefinitions) {
    // x fills the low 32 bits and z the high ones. Each is taken as an unsigned 32-bit value
    // first, so the sign of x = -1 does not spill into the half of z.
    EXPECT_EQ(column_key(-1, 0), 0x00000000ffffffffull);
    EXPECT_EQ(column_key(0, -1), 0xffffffff00000000ull);
    // SplitMix64 of state 0 gives the published first output.
    EXPECT_EQ(splitmix(0), 0xe220a8397b1dcdafull);
    EXPECT_EQ(unit(0), 0.0);
    EXPECT_LT(unit(~0ull), 1.0);
    // The largest result is (2^53 - 1) / 2^53, the last double below 1, so the range excludes 1
    // itself.
    EXPECT_EQ(unit(~0ull), 1.0 - 0x1.0p-53);
    EXPECT_EQ(hash2(7, 3, -4), splitmix(7 ^ splitmix(column_key(3, -4))));
    EXPECT_EQ(column_hash(99, 3, -4, 0x7ee), hash2(99 ^ 0x7ee, 3, -4));
    // y = -2 enters as its 32-bit pattern, widened with zeros and not with its sign, and the
    // product wraps at 64 bits.
    const uint64_t yk = uint64_t(0xfffffffeu) * 0x2545f4914f6cdd1dull;
    EXPECT_EQ(block_hash(99, 5, -2, 6, 0xbed), splitmix(splitmix(column_key(5, 6)) ^ yk ^ 99 ^ 0xbed));
    const WorldGen g = worldgen_new(99);
    EXPECT_EQ(block_hash(g, 5, -2, 6, 0xbed), block_hash(99, 5, -2, 6, 0xbed));
}

TEST(Noise, ZeroOnLatticeAndBounded) {
    const WorldGen g = worldgen_new(5);
    const PermTable& t = g.overworld[0];
    // At whole coordinates the offset to the cell's own corner is zero and the other corners have
    // no weight, so the result is exactly 0, below zero as well.
    for (int x = -300; x <= 300; x += 37)
        for (int y = -300; y <= 300; y += 41) {
            EXPECT_EQ(perlin2(t, x, y), 0.0);
            EXPECT_EQ(perlin3(t, x, y, x - y), 0.0);
        }
    double lo = 0, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = i * 0.173 - 1700, y = i * 0.0917 - 900;
        const double v = perlin2(t, x, y);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ASSERT_LE(std::abs(perlin3(t, x, y, i * 0.031)), 1.0 + 1e-12);
    }
    EXPECT_GE(lo, -1.4);
    EXPECT_LE(hi, 1.4);
    // The outer limits alone would also pass for noise that is flat; these two make sure that it
    // really swings both ways.
    EXPECT_LT(lo, -0.5);
    EXPECT_GT(hi, 0.5);
}

TEST(Noise, NegativeCoordinatesUseFloor) {
    // At x = -0.5 the lattice column is 255 (-1 masked) and u = 0.5: the noise repeats every 256.
    const WorldGen g = worldgen_new(17);
    const PermTable& t = g.overworld[2];
    // Rounding towards zero would put -0.5 in column 0 with a fraction of -0.5, and the two sides
    // would no longer agree.
    for (double y : {0.25, 3.75, -8.5}) {
        EXPECT_EQ(perlin2(t, -0.5, y), perlin2(t, 255.5, y));
        EXPECT_EQ(perlin3(t, -0.5, y, 1.25), perlin3(t, 255.5, y, 1.25));
    }
    // Saturated lattice indices keep NaN and huge inputs harmless.
    EXPECT_EQ(perlin2(t, 1e300, -1e300), 0.0);
    EXPECT_TRUE(std::isnan(perlin3(t, std::nan(""), 0.5, 0.5)));
}

TEST(Noise, Perlin2ByHand) {
    // One corner by hand: at (0.25, 0.5) in cell (0, 0).
    const PermTable t = build_perm_table(3);
    // The low three bits of the hash choose one of eight directions, four diagonal and four along
    // an axis.
    auto grad = [](int h, double a, double b) {
        const double g[8] = {a + b, -a + b, a - b, -a - b, a, -a, b, -b};
        return g[h & 7];
    };
    const double u = 0.25, v = 0.5;
    // Each corner is hashed through x first and then y, and its gradient is applied to the offset
    // from that corner, hence u - 1 and v - 1 on the far sides.
    const double g00 = grad(t[t[0] + 0], u, v), g10 = grad(t[t[1] + 0], u - 1, v);
    const double g01 = grad(t[t[0] + 1], u, v - 1), g11 = grad(t[t[1] + 1], u - 1, v - 1);
    auto fade = [](double s) { return s * s * s * (s * (6 * s - 15) + 10); };
    const double lower = g00 + (g10 - g00) * fade(u), upper = g01 + (g11 - g01) * fade(u);
    // The blend goes along x on both edges, then along y, and is scaled by 1.4 at the end. The
    // comparison is exact, so the order of operations must match that of perlin2.
    EXPECT_EQ(perlin2(t, 0.25, 0.5), (lower + (upper - lower) * fade(v)) * 1.4);
}

TEST(Noise, FractalSumWeights) {
    const PermTable t = build_perm_table(8);
    const double a = 0.37, b = -1.91;
    // Each octave doubles the frequency and halves the weight. Dividing by 1 + 0.5 + 0.25 = 1.75
    // keeps the sum in the range of a single octave.
    const double s3 = (perlin2(t, a, b) + 0.5 * perlin2(t, 2 * a, 2 * b) + 0.25 * perlin2(t, 4 * a, 4 * b)) / 1.75;
    EXPECT_EQ(fractal2(t, a, b, 3), s3);
}

}  // namespace
}  // namespace quervel
