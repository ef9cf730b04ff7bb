// The client's copy of the sections the server sent, and which of their meshes are out of date.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <unordered_map>
#include <unordered_set>

#include "client/game/mesh_update.h"
#include "common/chunk.h"
#include "common/physics.h"
#include "common/util/channel.h"

namespace quervel {

// The map's own handle to a section; mesh jobs take further, read-only references. A section is
// changed in place only while nobody else holds it (copy on write in `set_block`).
using SectionPtr = std::shared_ptr<DecodedChunk>;
using ChunkPosSet = std::unordered_set<ChunkPos, ChunkPosHash>;

// Touched only on the main thread; mesh jobs reach it only through `mesh_results`.
// The pool jobs of one world; dropping it waits for the few still running.
class MeshJobs {
public:
    MeshJobs() = default;
    MeshJobs(const MeshJobs&) = delete;
    MeshJobs& operator=(const MeshJobs&) = delete;
    ~MeshJobs() { group_.wait(); }
    // Enqueued, not spawned: nobody waits for the group until it goes, and on a single core the
    // pool starts a worker only for enqueued work, so a spawned job would wait till then.
    template <typename F>
    void run(F&& job) { tbb::this_task_arena::enqueue(group_.defer(std::forward<F>(job))); }

private:
    tbb::task_group group_;
};

struct ClientWorld {
    // Both ends: jobs send through shared clones, the scheduler drains it. Closed with the world,
    // so a job that finishes later drops its meshes.
    ChannelEnd<MeshResult> mesh_results{make_channel<MeshResult>()};
    std::unordered_map<ChunkPos, SectionPtr, ChunkPosHash> sections;
    ChunkPosSet dirty;      // mesh out of date
    ChunkPosSet urgent;     // holds or touches a changed block: meshed first, on the main thread
    ChunkPosSet in_flight;  // a pool job is meshing it
    // Last, so it goes first: a world never outlives the pool jobs that read its sections.
    std::unique_ptr<MeshJobs> jobs = std::make_unique<MeshJobs>();
};

// Air where the section has not arrived.
Block block_at(const ClientWorld& world, BlockPos pos);
// Changes one block of the copy and marks the meshes that it affects; nothing on a missing section.
void set_block(ClientWorld& world, BlockPos pos, Block block);
// Marks (x, y - 1, z) down to (x, y - count, z) dirty, those that are held.
void mark_sections_below_dirty(ClientWorld& world, ChunkPos pos, int32_t count);
// Each face neighbour (+x, -x, +y, -y, +z, -z) is held or lies beyond the world's rows.
bool face_neighbours_present(const ClientWorld& world, ChunkPos pos);
// Dirty sections whose six face neighbours are all there (or beyond the world's rows), plus the
// sections being meshed: the meshes still waiting.
uint32_t count_meshable_sections(const ClientWorld& world);
// Whether the section holding the position and those just above and below it have arrived.
bool position_sections_loaded(const ClientWorld& world, Vec3f position);

// The block cell of a float position: the floor of each coordinate, saturated to 32 bits (NaN gives 0).
BlockPos block_of(Vec3f position);

}  // namespace quervel
