// Section loading from files and generation on the pool, and saving a world with dirty sections.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "server/game/block_changes.h"
#include "server/game/world_folder.h"
#include "server/tests/temp_dir.h"
#include "server/world/world_store.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kSeed = 20240601;

// A temporary world folder with its two sub-folders.
struct ScratchDir : testing::TempDir {
    ScratchDir() {
        fs::create_directories(path / "chunks");
        fs::create_directories(path / "players");
    }
};

// The sections a fresh player at view distance 8 wants, nearest first: 249 columns x 12 layers.
std::vector<ChunkPos> view_area(size_t count) {
    std::vector<ChunkPos> out;
    for (int32_t dz = -8; dz <= 8; ++dz)
        for (int32_t dx = -8; dx <= 8; ++dx)
            if (dx * dx + dz * dz <= 81)
                for (int32_t y = kMinChunkY; y <= kMaxChunkY; ++y) out.push_back({dx + 40, y, dz - 25});
    // Layer 4 is the centre and vertical distance weighs double: a section two layers up has key 2
    // * 4 = 8, the same as one at dx = 2, dz = 2. The stable sort keeps such ties in the order
    // they were pushed, so a given count picks the same sections every run.
    std::stable_sort(out.begin(), out.end(), [](ChunkPos a, ChunkPos b) {
        auto key = [](ChunkPos p) { return (p.x - 40) * (p.x - 40) + 2 * (p.y - 4) * (p.y - 4) + (p.z + 25) * (p.z + 25); };
        return key(a) < key(b);
    });
    // Without the min, a count above the area's size would pad the list with default positions.
    out.resize(std::min(count, out.size()));
    return out;
}

void run_batch(benchmark::State& state, bool from_files) {
    ScratchDir dir;
    const std::vector<ChunkPos> batch = view_area(static_cast<size_t>(state.range(0)));
    WorldStore store = world_store_new(dir.path, kSeed);
    if (from_files) {
        // Files hold the generated content, as a world whose every section was changed and saved would.
        load_missing_chunks(store, batch);
        for (ChunkPos p : batch) store.dirty.insert(p);
        // save_world takes a whole ServerState, so the store is lent to one here and moved back
        // after the save; it must not be used in between.
        ServerState world = server_state_new(server_config_default(), std::move(store));
        world.world.dir = dir.path;
        // Standard output goes to /dev/null during the save and is restored from the copy, so that
        // the save's own lines stay out of the benchmark report.
        const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        save_world(world);
        ::dup2(saved, 1);
        ::close(saved);
        ::close(null);
        store = std::move(world.world);
    }
    for (auto _ : state) {
        // Emptying the map makes every round load the whole batch again, the first one included,
        // since set-up may have left the sections in memory. The clearing is timed too.
        store.chunks.clear();
        load_missing_chunks(store, batch);
        benchmark::DoNotOptimize(store.chunks.size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
}

void BM_load_missing_chunks_Files(benchmark::State& state) { run_batch(state, true); }
void BM_load_missing_chunks_Generated(benchmark::State& state) { run_batch(state, false); }

void BM_save_world_Dirty(benchmark::State& state) {
    ScratchDir dir;
    ServerConfig config = server_config_default();
    config.world = dir.path;
    ServerState world = server_state_new(config, world_store_new(dir.path, kSeed));
    const std::vector<ChunkPos> batch = view_area(static_cast<size_t>(state.range(0)));
    load_missing_chunks(world.world, batch);
    const int saved = ::dup(1), null = ::open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        state.PauseTiming();
        // Every round starts with the whole batch dirty, whatever the last save left in the set;
        // the refill is not timed.
        for (ChunkPos p : batch) world.world.dirty.insert(p);
        ::dup2(null, 1);
        state.ResumeTiming();
        save_world(world);
        state.PauseTiming();
        ::dup2(saved, 1);
        state.ResumeTiming();
    }
    ::close(saved);
    ::close(null);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(batch.size()));
}

// 2988 is the whole area, 249 x 12. Real time is used because CPU time would count the calling
// thread and miss the pool's work.
BENCHMARK(BM_load_missing_chunks_Files)->Arg(40)->Arg(400)->Arg(2988)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_load_missing_chunks_Generated)->Arg(40)->Arg(400)->Arg(2988)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 0 gives an empty batch: the cost of a save with no dirty section.
BENCHMARK(BM_save_world_Dirty)->Arg(0)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quervel
