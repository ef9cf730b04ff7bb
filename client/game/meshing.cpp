// Mesh scheduling: urgent sections on the main thread, the others nearest first on the pool.
#include "client/game/meshing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "client/game/game_session.h"
#include "client/mesh/mesher.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

// Keeps section meshes up to date each frame: forgets distant sections, picks dirty ones that are
// ready, turns each into a self-contained job and gathers finished meshes into the renderer's
// update list. Urgent and pool jobs answer through the same channel, so their results are handled
// in one place. A section is in world.in_flight from its start until its result is read, which
// keeps two jobs for it from running at once. Jobs hold shared references to sections, so
// forgetting one does not pull it from under a running job.
SharedSection held(const ClientWorld& world, ChunkPos pos) {
    auto it = world.sections.find(pos);
    return it == world.sections.end() ? nullptr : SharedSection(it->second);
}

// Measured to the centre, hence the 8: with the eye at the origin, section 0 0 0 gives 3 * 64 =
// 192. Very far sections saturate instead of overflowing the integer.
int32_t section_dist_sq(ChunkPos p, Vec3f eye) {
    const float dx = 16.0f * static_cast<float>(p.x) + 8.0f - eye[0];
    const float dy = 16.0f * static_cast<float>(p.y) + 8.0f - eye[1];
    const float dz = 16.0f * static_cast<float>(p.z) + 8.0f - eye[2];
    return saturating_cast<int32_t>(dx * dx + dy * dy + dz * dz);
}

void forget_far_sections(ClientWorld& world, Vec3f position, uint32_t view_distance,
                         std::vector<MeshUpdate>& mesh_updates) {
    const BlockPos feet = block_of(position);
    // Floor division puts block -1 in section -1; plain division would give 0.
    const int64_t px = floor_div(feet.x, kChunkSize);
    const int64_t pz = floor_div(feet.z, kChunkSize);
    const int64_t limit = int64_t{view_distance} + kForgetMargin;
    // Positions are gathered first because erasing from the map while walking it would invalidate
    // the iterator. With a view distance of 8, a section 11 away stays and one 12 away goes;
    // height does not count.
    std::vector<ChunkPos> far;
    for (const auto& [p, section] : world.sections)
        if (std::abs(p.x - px) > limit || std::abs(p.z - pz) > limit) far.push_back(p);
    for (const ChunkPos& p : far) {
        world.sections.erase(p);
        world.dirty.erase(p);
        world.urgent.erase(p);
        mesh_updates.push_back(mesh_update::Remove{p});
    }
}

void collect_results(ClientWorld& world, std::vector<MeshUpdate>& mesh_updates) {
    while (auto result = world.mesh_results->try_receive()) {
        if (auto* upload = std::get_if<mesh_update::Upload>(&*result)) {
            // Cleared even when the section has been forgotten, or it could never be meshed again
            // after coming back. The mesh itself is dropped in that case, since nothing would
            // later remove it.
            world.in_flight.erase(upload->pos);
            if (world.sections.contains(upload->pos)) mesh_updates.push_back(std::move(*upload));
        } else {
            const auto& failure = std::get<MeshFailure>(*result);
            world.in_flight.erase(failure.pos);
            fmt::print(stderr, "maillage impossible de la section {} {} {} : {}\n", failure.pos.x, failure.pos.y,
                       failure.pos.z, failure.error);
            // Marked dirty again so that a later frame retries it, unless it has been forgotten
            // meanwhile.
            if (world.sections.contains(failure.pos)) world.dirty.insert(failure.pos);
        }
    }
}

}  // namespace

std::optional<MeshCandidate> next_mesh_candidate(ChunkPosSet::const_iterator& it, ChunkPosSet::const_iterator end,
                                                 const ClientWorld& world, Vec3f eye) {
    for (; it != end; ++it) {
        const ChunkPos p = *it;
        // A skipped section stays dirty and is looked at again next frame. A change made while its
        // job runs is thus picked up after the older mesh has arrived.
        if (world.in_flight.contains(p) || !face_neighbours_present(world, p)) continue;
        // Steps past the candidate before returning, so the caller's next call resumes after it.
        ++it;
        return MeshCandidate{section_dist_sq(p, eye), static_cast<uint8_t>(!world.urgent.contains(p)), p};
    }
    return std::nullopt;
}

// Sections that are not held become null references in the job. x and z wrap at the ends of the
// integer range, while y is a plain sum.
MeshJob build_mesh_job(const ClientWorld& world, ChunkPos pos) {
    MeshJob job;
    job.pos = pos;
    for (int32_t dz = -1; dz <= 1; ++dz)
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                job.neighbours[neighbour_index(dx, dy, dz)] =
                    held(world, {wrap_add(pos.x, dx), pos.y + dy, wrap_add(pos.z, dz)});
    // Starts at y + 2 because the 27 neighbours already cover up to y + 1. Each level is three by
    // three sections, up to the top of the world.
    for (int32_t row = pos.y + 2; row <= kMaxChunkY; ++row) {
        auto& level = job.above.emplace_back();
        for (int32_t dz = -1; dz <= 1; ++dz)
            for (int32_t dx = -1; dx <= 1; ++dx)
                level[level_index(dx, dz)] = held(world, {wrap_add(pos.x, dx), row, wrap_add(pos.z, dz)});
    }
    return job;
}

void mesh_job(const MeshJob& job, Channel<MeshResult>& results) {
    MeshResult result;
    // Whatever is thrown must become a result: without an answer the section would stay in flight
    // and never be rebuilt.
    try {
        SectionMeshes meshes = mesh_section(job);
        result = mesh_update::Upload{job.pos, std::move(meshes.opaque), std::move(meshes.water)};
    } catch (const std::exception& e) {
        result = MeshFailure{job.pos, e.what()};
    } catch (...) {
        result = MeshFailure{job.pos, "erreur inconnue"};
    }
    results.send(std::move(result));  // a closed channel means the session is gone: dropped
}

void update_meshing(GameSession& session, std::vector<MeshUpdate>& mesh_updates) {
    ClientWorld& world = session.world;
    forget_far_sections(world, session.position, session.view_distance, mesh_updates);

    const Vec3f eye{session.position[0], session.position[1] + kEyeHeight, session.position[2]};
    std::vector<MeshCandidate> candidates;
    auto it = world.dirty.cbegin();
    while (auto c = next_mesh_candidate(it, world.dirty.cend(), world, eye)) candidates.push_back(*c);
    std::sort(candidates.begin(), candidates.end());  // keys are unique, so any sort gives one order

    int started = 0;
    for (const MeshCandidate& c : candidates) {
        // Urgent sections sort first and are never held back, but they count. Two urgent ones
        // leave room for four pool jobs; eight all start and leave room for none.
        if (started >= kMeshStartsPerFrame && c.deferred) break;
        world.dirty.erase(c.pos);
        world.urgent.erase(c.pos);
        auto section = world.sections.find(c.pos);
        if (section == world.sections.end()) continue;
        // An all-air section needs no job, only the removal of the mesh it may have had, and does
        // not count as a start.
        if (section->second->non_air == 0) {
            mesh_updates.push_back(mesh_update::Remove{c.pos});
            continue;
        }
        MeshJob job = build_mesh_job(world, c.pos);
        world.in_flight.insert(c.pos);
        if (!c.deferred) {
            mesh_job(job, *world.mesh_results);
        } else {
            // The task owns its job and a share of the channel, so it does not depend on the world
            // still being there when it runs.
            world.jobs->run([job = std::move(job), results = world.mesh_results.share()] { mesh_job(job, *results); });
        }
        ++started;
    }

    // Comes last so that urgent meshes built just above reach the renderer in this same frame.
    collect_results(world, mesh_updates);
}

}  // namespace quervel
