// Section meshes to GPU buffers, and the bookkeeping of the section-mesh map.
#include "client/render/gpu_mesh.h"

#include "client/render/renderer.h"

namespace quervel {

// Turns section meshes into GPU buffers and keeps the renderer's map in step with them.
// upload_chunk_mesh passes the opaque and water halves separately through create_mesh_buffers,
// which yields nothing for an empty mesh, then replaces or erases the section's entry.
std::optional<GpuMesh> create_mesh_buffers(gpu::Device& device, MeshData mesh) {
    if (mesh.empty()) return std::nullopt;
    GpuMesh out;
    out.vertex_buffer = device.create_buffer_init("", gpu::BufferUsage::Vertex, gpu::as_bytes(mesh.vertices));
    out.index_buffer = device.create_buffer_init("", gpu::BufferUsage::Index, gpu::as_bytes(mesh.indices));
    out.index_count = static_cast<uint32_t>(mesh.indices.size());
    return out;
}

void upload_chunk_mesh(Renderer& renderer, ChunkPos pos, MeshData opaque, MeshData water) {
    auto solid = create_mesh_buffers(renderer.device, std::move(opaque));
    auto liquid = create_mesh_buffers(renderer.device, std::move(water));
    // Keeps the map free of entries with both halves absent; erasing a position that was not
    // stored does nothing.
    if (!solid && !liquid) {
        renderer.chunk_meshes.erase(pos);
        return;
    }
    renderer.chunk_meshes.insert_or_assign(pos, ChunkMeshPair{std::move(solid), std::move(liquid)});
}

}  // namespace quervel
