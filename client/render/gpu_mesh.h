// The GPU form of section meshes and the renderer's map of them.
#pragma once
#include <optional>
#include <unordered_map>
#include <utility>

#include "client/gpu/gpu.h"
#include "client/render/vertex.h"
#include "common/chunk.h"

namespace quervel {

struct Renderer;

// Both buffers are filled at creation and never written again; dropping the mesh releases them.
struct GpuMesh {
    gpu::Buffer vertex_buffer;  // 28 bytes per vertex
    gpu::Buffer index_buffer;   // 4 bytes per index, drawn as 32-bit indices
    uint32_t index_count = 0;
};

// Opaque mesh first, water second; no entry has both absent.
using ChunkMeshPair = std::pair<std::optional<GpuMesh>, std::optional<GpuMesh>>;
using ChunkMeshMap = std::unordered_map<ChunkPos, ChunkMeshPair, ChunkPosHash>;

// No GpuMesh (and no buffer) for a mesh without indices.
std::optional<GpuMesh> create_mesh_buffers(gpu::Device& device, MeshData mesh);

// Stores the section's pair, replacing what was there; two empty meshes remove the entry.
void upload_chunk_mesh(Renderer& renderer, ChunkPos pos, MeshData opaque, MeshData water);

}  // namespace quervel
