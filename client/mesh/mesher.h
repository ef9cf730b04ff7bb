// The section mesher: one section and its surroundings into lit opaque and water meshes.
#pragma once
#include <array>
#include <cstdint>

#include "client/mesh/mesh_job.h"
#include "client/render/vertex.h"

namespace quervel {

struct SectionMeshes {
    MeshData opaque;  // every drawn block but water
    MeshData water;
};

// Only reads the job's sections; safe to run on several threads at once.
SectionMeshes mesh_section(const MeshJob& job);

// Whether the section holds a block that emits light.
bool holds_light_sources(const Chunk& chunk);

// Block-light level that each kind byte emits; built once, shared by all threads.
const std::array<uint8_t, 256>& light_emission_table();

}  // namespace quervel
