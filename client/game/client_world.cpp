// Block queries and changes on the client's copy of the world, with the mesh bookkeeping they cause.
#include "client/game/client_world.h"

#include <cmath>

#include "client/mesh/mesher.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

// Looks up blocks in the map of held sections and, when one changes, records which meshes must be
// rebuilt. set_block does most of the work: it detaches the section from running mesh jobs,
// updates its summary fields, then fills the dirty and urgent sets. The readiness queries read
// those same sets and the section map. Rows beyond the world's limits count as satisfied, since no
// section will ever be held there.
bool row_exists(int32_t y) { return y >= kMinChunkY && y <= kMaxChunkY; }

ChunkPos offset(ChunkPos p, int32_t dx, int32_t dy, int32_t dz) {
    return {wrap_add(p.x, dx), wrap_add(p.y, dy), wrap_add(p.z, dz)};
}

// The mask also suits negative coordinates: -1 & 15 is 15, the last cell of its section.
int block_index(BlockPos p) { return chunk_index(p.x & 15, p.y & 15, p.z & 15); }

}  // namespace

BlockPos block_of(Vec3f position) {
    // Floor rather than a bare cast, which would put -0.5 in cell 0 instead of -1.
    return {saturating_cast<int32_t>(std::floor(position[0])), saturating_cast<int32_t>(std::floor(position[1])),
            saturating_cast<int32_t>(std::floor(position[2]))};
}

Block block_at(const ClientWorld& world, BlockPos pos) {
    auto it = world.sections.find(chunk_pos_of(pos.x, pos.y, pos.z));
    if (it == world.sections.end()) return Block::Air;
    return block_from_byte(to_byte(it->second->chunk.blocks[block_index(pos)]));
}

void set_block(ClientWorld& world, BlockPos pos, Block block) {
    const ChunkPos s = chunk_pos_of(pos.x, pos.y, pos.z);
    auto it = world.sections.find(s);
    if (it == world.sections.end()) return;
    const int index = block_index(pos);
    const uint8_t stored = to_byte(it->second->chunk.blocks[index]);
    // An unchanged block leaves before the copy and the marking, so it causes no remeshing.
    if (block_from_byte(stored) == block) return;

    // A running mesh job must keep seeing what it started with.
    if (it->second.use_count() > 1) it->second = std::make_shared<DecodedChunk>(*it->second);
    // Bound only after the possible copy; taken earlier, it would refer to the section a job is
    // still reading.
    DecodedChunk& section = *it->second;
    // Only a change between air and something else moves the count; swapping one non-air block for
    // another leaves it alone.
    if (block != Block::Air && stored == 0) ++section.non_air;
    if (block == Block::Air && stored != 0) --section.non_air;
    section.chunk.blocks[index] = block;
    // Set but not cleared here: after the last light is removed the flag stays true, hence "may".
    if (light_emission_table()[to_byte(block)] != 0) section.may_hold_light_sources = true;

    // Marks the section itself and the 26 around it, as far as they are held.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const ChunkPos n = offset(s, dx, dy, dz);
                if (world.sections.contains(n)) world.dirty.insert(n);
            }
    world.urgent.insert(s);
    // Narrower than the dirty marking: only sections within one cell of the block. A block inside
    // a section reaches just its own, one on a face 2, on an edge 4, in a corner 8.
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const ChunkPos n =
                    chunk_pos_of(wrap_add(pos.x, dx), wrap_add(pos.y, dy), wrap_add(pos.z, dz));
                if (world.sections.contains(n)) world.urgent.insert(n);
            }
    // The section directly below is already dirty from the first loop; the second one down is what
    // this adds.
    mark_sections_below_dirty(world, s, 2);
}

void mark_sections_below_dirty(ClientWorld& world, ChunkPos pos, int32_t count) {
    for (int32_t k = 1; k <= count; ++k) {
        const ChunkPos below = offset(pos, 0, -k, 0);
        if (!row_exists(below.y)) break;  // nothing is held below the bottom row
        // A gap in the column is skipped, not treated as the end.
        if (world.sections.contains(below)) world.dirty.insert(below);
    }
}

// The six face neighbours, +x, -x, +y, -y, +z, -z.
bool face_neighbours_present(const ClientWorld& world, ChunkPos p) {
    static constexpr int32_t kFaces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& f : kFaces) {
        const ChunkPos n = offset(p, f[0], f[1], f[2]);
        if (row_exists(n.y) && !world.sections.contains(n)) return false;
    }
    return true;
}

uint32_t count_meshable_sections(const ClientWorld& world) {
    uint32_t n = 0;
    // A dirty section still lacking a neighbour adds nothing, so the result can be zero while
    // dirty is not empty.
    for (const ChunkPos& p : world.dirty) n += face_neighbours_present(world, p);
    return n + static_cast<uint32_t>(world.in_flight.size());
}

bool position_sections_loaded(const ClientWorld& world, Vec3f position) {
    const BlockPos b = block_of(position);
    const ChunkPos c = chunk_pos_of(b.x, b.y, b.z);
    for (int32_t dy : {0, 1, -1}) {
        const int64_t row = int64_t{c.y} + dy;
        // A position far above or below the world skips all three rows and counts as loaded.
        if (row < kMinChunkY || row > kMaxChunkY) continue;
        if (!world.sections.contains({c.x, static_cast<int32_t>(row), c.z})) return false;
    }
    return true;
}

}  // namespace quervel
