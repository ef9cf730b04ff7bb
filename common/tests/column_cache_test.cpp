#include "common/worldgen/column_cache.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <utility>
#include <vector>

namespace quervel {
namespace {

// More areas than the cache holds, asked by many threads in a scrambled order, twice, by two
// generators that share a seed but not their tables: every answer is terrain_columns' own.
TEST(ColumnCache, SameAsTerrainColumnsInAnyOrderAndInParallel) {
    const WorldGen plain = worldgen_new(0);
    WorldGen swapped = plain;
    std::swap(swapped.overworld[0], swapped.overworld[1]);
    struct Ask { const WorldGen* gen; int32_t x0, z0; };
    std::vector<Ask> asks;
    for (const WorldGen* g : {&plain, static_cast<const WorldGen*>(&swapped)})
        for (int32_t cz = -20; cz < 20; ++cz)
            for (int32_t cx = -20; cx < 20; ++cx) asks.push_back({g, cx * 16, cz * 16});
    std::vector<SectionColumns> want(asks.size());
    tbb::parallel_for(size_t{0}, asks.size(), [&](size_t i) { want[i] = terrain_columns(*asks[i].gen, asks[i].x0, asks[i].z0); });
    ASSERT_NE(want[0], want[asks.size() / 2]);

    forget_terrain_columns();
    for (int round = 0; round < 2; ++round) {
        std::vector<char> same(asks.size() * 3, 0);
        tbb::parallel_for(size_t{0}, same.size(), [&](size_t n) {
            const size_t i = (n * 7919) % asks.size();  // each area three times, scattered
            same[n] = cached_terrain_columns(*asks[i].gen, asks[i].x0, asks[i].z0) == want[i];
        });
        for (size_t n = 0; n < same.size(); ++n) ASSERT_TRUE(same[n]) << "round " << round << " ask " << n;
    }
}

}  // namespace
}  // namespace quervel
