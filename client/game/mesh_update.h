// What the renderer must change for one section: drop its meshes, or take new ones.
#pragma once
#include <string>
#include <variant>

#include "client/render/vertex.h"
#include "common/chunk.h"

namespace quervel {

namespace mesh_update {
struct Remove {
    ChunkPos pos;
};
struct Upload {
    ChunkPos pos;
    MeshData opaque;  // opaque and see-through blocks
    MeshData water;
};
}  // namespace mesh_update

// Applied in the order given: a removal drops the section's pair of GPU meshes, an upload
// creates or replaces it.
using MeshUpdate = std::variant<mesh_update::Remove, mesh_update::Upload>;

// A mesh job that could not finish; its section is marked out of date again.
struct MeshFailure {
    ChunkPos pos;
    std::string error;
};

// What a mesh job sends back to the main thread.
using MeshResult = std::variant<mesh_update::Upload, MeshFailure>;

}  // namespace quervel
