// Remembered terrain columns: 256 sets of 4 areas (about 2 MB), each set behind its own lock.
#include "common/worldgen/column_cache.h"

#include <array>
#include <cstring>
#include <mutex>

namespace quervel {

namespace {

// What the columns depend on: the tables T0..T4 (through a fingerprint, so that two generators with
// the same seed but other tables never share an entry), the seed, and the area.
struct AreaKey {
    uint64_t tables = 0, seed = 0;
    int32_t x0 = 0, z0 = 0;
    friend bool operator==(const AreaKey&, const AreaKey&) = default;
};

uint64_t terrain_tables_fingerprint(const WorldGen& gen) {
    // Four independent lanes keep the multiply chain short; a table's second half repeats its first.
    std::array<uint64_t, 4> lanes{1, 2, 3, 4};
    for (int t = 0; t < 5; ++t)
        for (int i = 0; i < 256; i += 32)
            for (int lane = 0; lane < 4; ++lane) {
                uint64_t w;
                std::memcpy(&w, gen.overworld[t].data() + i + 8 * lane, sizeof w);
                lanes[lane] = (lanes[lane] ^ w) * 0x9e3779b97f4a7c15ull;
            }
    return splitmix(lanes[0] ^ splitmix(lanes[1] ^ splitmix(lanes[2] ^ splitmix(lanes[3]))));
}

struct Entry {
    bool used = false;
    AreaKey key;
    SectionColumns columns;
};

struct Set {
    std::mutex lock;
    std::array<Entry, 4> ways;
    unsigned next = 0;  // the way to replace next
};

constexpr size_t kSets = 256;
std::array<Set, kSets> sets;

Set& set_of(const AreaKey& k) {
    const uint64_t h = splitmix(k.tables ^ k.seed ^ column_key(k.x0 >> 4, k.z0 >> 4));
    return sets[h % kSets];
}

}  // namespace

SectionColumns cached_terrain_columns(const WorldGen& gen, int32_t x0, int32_t z0) {
    const AreaKey key{terrain_tables_fingerprint(gen), gen.seed, x0, z0};
    Set& set = set_of(key);
    {
        std::lock_guard hold(set.lock);
        for (const Entry& e : set.ways)
            if (e.used && e.key == key) return e.columns;
    }
    // Computed without the lock: two threads asking at once both compute the same columns.
    const SectionColumns columns = terrain_columns(gen, x0, z0);
    std::lock_guard hold(set.lock);
    for (const Entry& e : set.ways)
        if (e.used && e.key == key) return columns;
    Entry& e = set.ways[set.next];
    set.next = (set.next + 1) % set.ways.size();
    e.used = true;
    e.key = key;
    e.columns = columns;
    return columns;
}

void forget_terrain_columns() {
    for (Set& set : sets) {
        std::lock_guard hold(set.lock);
        for (Entry& e : set.ways) e.used = false;
    }
}

}  // namespace quervel
