// Test helper for off-screen pictures: a flat grass floor at y = 63 under the scene.
#pragma once
#include <memory>

#include "client/mesh/mesher.h"
#include "client/render/renderer.h"

namespace quervel::testing {

// Sections x -3..2, z -4..1 of row 3, each meshed with floor neighbours so that no side shows.
inline void lay_grass_floor(Renderer& renderer) {
    auto floor = std::make_shared<DecodedChunk>();
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) {
            floor->chunk.set(x, 15, z, Block::Grass);
            floor->chunk.set(x, 14, z, Block::Dirt);
        }
    floor->non_air = 512;
    for (int32_t cx = -3; cx <= 2; ++cx)
        for (int32_t cz = -4; cz <= 1; ++cz) {
            MeshJob job;
            job.pos = {cx, 3, cz};
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz) job.neighbours[neighbour_index(dx, 0, dz)] = floor;
            SectionMeshes meshes = mesh_section(job);
            upload_chunk_mesh(renderer, job.pos, std::move(meshes.opaque), std::move(meshes.water));
        }
}

}  // namespace quervel::testing
