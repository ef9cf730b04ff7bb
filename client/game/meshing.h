// Which section meshes to rebuild each frame, where to build them, and which sections to forget.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "client/game/client_world.h"
#include "client/game/mesh_update.h"
#include "client/mesh/mesh_job.h"

namespace quervel {

struct GameSession;

inline constexpr int kMeshStartsPerFrame = 6;
// Sections farther than the view distance plus this, in x or z, are forgotten.
inline constexpr int32_t kForgetMargin = 3;

// A dirty section that could be meshed now. Ordered urgent first, then nearest, then by position.
struct MeshCandidate {
    int32_t dist_sq = 0;   // from the eye to the section's centre, truncated
    uint8_t deferred = 0;  // 0 urgent (main thread), 1 pool job
    ChunkPos pos;
    friend constexpr bool operator==(const MeshCandidate&, const MeshCandidate&) = default;
    friend constexpr bool operator<(const MeshCandidate& a, const MeshCandidate& b) {
        if (a.deferred != b.deferred) return a.deferred < b.deferred;
        if (a.dist_sq != b.dist_sq) return a.dist_sq < b.dist_sq;
        return a.pos < b.pos;
    }
};

// Walks `dirty` from `it`, skipping sections in flight or missing a face neighbour; none at the end.
std::optional<MeshCandidate> next_mesh_candidate(ChunkPosSet::const_iterator& it, ChunkPosSet::const_iterator end,
                                                 const ClientWorld& world, Vec3f eye);

// What the section's mesher reads, each section a new reference to the one held.
MeshJob build_mesh_job(const ClientWorld& world, ChunkPos pos);

// Meshes the job and sends the upload, or the failure, through `results`; a closed channel drops it.
void mesh_job(const MeshJob& job, Channel<MeshResult>& results);

// The last phase of the frame: forget far sections, start meshes, collect finished ones.
void update_meshing(GameSession& session, std::vector<MeshUpdate>& mesh_updates);

}  // namespace quervel
