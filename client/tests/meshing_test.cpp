/*
 * Exercises the frame side of meshing on small hand-built worlds. Tests fill sections, set the
 * dirty, urgent and in_flight sets directly, then call next_mesh_candidate, update_meshing or
 * build_mesh_job and look at what changed. A section taken up by a frame leaves dirty, and its
 * result comes back through the mesh_results channel to be handed out as a MeshUpdate by an
 * update_meshing call. Pool jobs finish at their own pace, so a test that needs every result loops
 * through mesh_everything, while a test of one frame asserts just what that frame settles.
 */
#include "client/game/meshing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <oneapi/tbb/task_arena.h>

#include "client/game/game_session.h"
#include "client/tests/game_fixtures.h"

namespace quervel {
namespace {

using testing::fill_sections;
using testing::LinkedSession;
using testing::put_section;
using testing::set_of;

// The player's eye at the centre of section (0, 0, 0).
void stand_at_origin(GameSession& s) { s.position = {8.0f, 8.0f - kEyeHeight, 8.0f}; }

// Keeps the order of the updates, so a caller that compares with a literal list also checks order
// unless it sorts first.
std::vector<ChunkPos> removed(const std::vector<MeshUpdate>& updates) {
    std::vector<ChunkPos> out;
    for (const auto& u : updates)
        if (auto* r = std::get_if<mesh_update::Remove>(&u)) out.push_back(r->pos);
    return out;
}

// Repeats are kept, so a section meshed twice shows up twice. The order follows job completion,
// hence callers sort or search the result.
std::vector<ChunkPos> uploaded(const std::vector<MeshUpdate>& updates) {
    std::vector<ChunkPos> out;
    for (const auto& u : updates)
        if (auto* r = std::get_if<mesh_update::Upload>(&u)) out.push_back(r->pos);
    return out;
}

// Frames until nothing is dirty or in flight.
std::vector<MeshUpdate> mesh_everything(GameSession& s) {
    std::vector<MeshUpdate> updates;
    // Bounds the wait: a job that never reports ends in a failed expectation below instead of a
    // hanging test run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!s.world.dirty.empty() || !s.world.in_flight.empty()) && std::chrono::steady_clock::now() < deadline) {
        // Appends to the same vector on each pass, so the return value covers all frames together.
        update_meshing(s, updates);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(s.world.in_flight.empty());
    return updates;
}

TEST(Meshing, CandidatesNeedTheirFaceNeighbours) {
    ClientWorld world;
    fill_sections(world, set_of(-1, 1, 7, 8, -1, 1), Block::Stone);
    world.sections.erase({1, 8, 0});
    world.dirty = {{0, 8, 0}, {1, 7, 0}, {-1, 7, 0}};  // the first lacks +x; the last lacks -x
    world.dirty.insert({0, 7, 1});
    world.in_flight = {{0, 7, 1}};
    // Being urgent does not waive the neighbour rule: {0, 8, 0} is still passed over while {1, 8,
    // 0} is absent.
    world.urgent = {{0, 8, 0}};
    // next_mesh_candidate moves this iterator past what it has looked at, which is what lets the
    // loop end.
    auto it = world.dirty.cbegin();
    std::vector<MeshCandidate> got;
    while (auto c = next_mesh_candidate(it, world.dirty.cend(), world, {8, 8, 8})) got.push_back(*c);
    EXPECT_TRUE(got.empty());

    // {-1, 7, 0} touches {0, 8, 0} along an edge and not a face, so its absence must not hold the
    // candidate back.
    world.sections.erase({-1, 7, 0});
    put_section(world, {1, 8, 0}, Block::Stone);
    world.dirty = {{0, 8, 0}};  // row 9 does not exist
    // Assigning a new set invalidates the old iterator, so it has to be taken again.
    it = world.dirty.cbegin();
    auto c = next_mesh_candidate(it, world.dirty.cend(), world, {8.0f, 140.0f, 8.0f});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pos, (ChunkPos{0, 8, 0}));
    EXPECT_EQ(c->deferred, 0);    // urgent
    // Row 8 spans heights 128 to 144, so the eye at 140 is 4 from the centre on one axis alone,
    // and 4 * 4 = 16.
    EXPECT_EQ(c->dist_sq, 16);  // the centre is at height 136
}

TEST(Meshing, CandidatesSortUrgentThenNearestThenByPosition) {
    // Fields are squared distance, deferred flag and position. The urgent entry wins at 900
    // although it is the farthest, and the three ties at 100 fall back to x, then y, then z.
    std::vector<MeshCandidate> c = {
        {100, 1, {0, 0, 1}}, {100, 1, {0, 1, 0}}, {100, 1, {-1, 5, 5}}, {5, 1, {9, 9, 9}}, {900, 0, {3, 3, 3}},
    };
    std::sort(c.begin(), c.end());
    const std::vector<ChunkPos> order = {{3, 3, 3}, {9, 9, 9}, {-1, 5, 5}, {0, 0, 1}, {0, 1, 0}};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(c[i].pos, order[i]) << i;
}

TEST(Meshing, DistanceSaturatesAndTruncates) {
    ClientWorld world;
    fill_sections(world, set_of(-1, 1, -1, 1, -1, 1), Block::Stone);
    world.dirty = {{0, 0, 0}};
    struct Case {
        Vec3f eye;
        int32_t dist_sq;
    };
    // The centre is (8, 8, 8). An offset of 0.5 squares to 0.25 and truncates to 0, and 1.9
    // squares to 3.61 and gives 3. 1e20 squared exceeds the float range and must clamp to the
    // largest int32_t, as converting it directly would be undefined.
    const Case cases[] = {{{8.5f, 8, 8}, 0}, {{9.9f, 8, 8}, 3}, {{1e20f, 0, 0}, 2147483647}};
    for (const auto& k : cases) {
        auto it = world.dirty.cbegin();
        const auto c = next_mesh_candidate(it, world.dirty.cend(), world, k.eye);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->dist_sq, k.dist_sq);
    }
}

// A row of stone sections along +x at row 0 with all their neighbours; sections 0..29 dirty.
LinkedSession row_of_dirty_sections(int urgent) {
    LinkedSession link;
    GameSession& s = link.session;
    // Wide enough that the far end of the row at x = 30 is not forgotten by update_meshing.
    s.view_distance = 32;
    stand_at_origin(s);
    // One section more on each side than the dirty range, so the ends 0 and 29 also have their
    // face neighbours.
    fill_sections(s.world, set_of(-1, 30, -1, 1, -1, 1), Block::Stone);
    for (int x = 0; x < 30; ++x) s.world.dirty.insert({x, 0, 0});
    // Every third section is urgent, which leaves nearer ordinary ones in between to show that
    // urgency beats distance.
    for (int x = 0; x < urgent; ++x) s.world.urgent.insert({x * 3, 0, 0});
    return link;
}

TEST(Meshing, UrgentSectionsAllMeshNowAndPoolJobsFillUpToSix) {
    struct Case {
        int urgent;
        std::vector<int32_t> started;  // x of the sections taken up this frame
    };
    // With 2 urgent, four places remain and go to the nearest others, 1, 2, 4 and 5. With 10
    // urgent the limit of six is already passed, so no ordinary section starts.
    const Case cases[] = {
        {2, {0, 3, 1, 2, 4, 5}},
        {10, {0, 3, 6, 9, 12, 15, 18, 21, 24, 27}},
        {0, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        LinkedSession link = row_of_dirty_sections(c.urgent);
        GameSession& s = link.session;
        std::vector<MeshUpdate> updates;
        update_meshing(s, updates);
        ChunkPosSet taken;
        for (int x = 0; x < 30; ++x)
            if (!s.world.dirty.contains({x, 0, 0})) taken.insert({x, 0, 0});
        ChunkPosSet expected;
        for (int32_t x : c.started) expected.insert({x, 0, 0});
        EXPECT_EQ(taken, expected) << c.urgent;
        EXPECT_TRUE(s.world.urgent.empty());
        // The urgent meshes were collected in the same frame.
        const auto up = uploaded(updates);
        // Only urgent uploads are asserted, since a pool job may or may not have finished by now.
        for (int x = 0; x < c.urgent; ++x)
            EXPECT_NE(std::find(up.begin(), up.end(), ChunkPos{x * 3, 0, 0}), up.end()) << x;
    }
}

TEST(Meshing, EverySectionIsMeshedOnceInTheEnd) {
    LinkedSession link = row_of_dirty_sections(2);
    GameSession& s = link.session;
    const auto updates = mesh_everything(s);
    auto up = uploaded(updates);
    std::sort(up.begin(), up.end());
    std::vector<ChunkPos> all;
    for (int x = 0; x < 30; ++x) all.push_back({x, 0, 0});
    // Comparing the whole sorted list catches both a section left out and one meshed twice.
    EXPECT_EQ(up, all);
    for (const auto& u : updates) {
        // Stone surrounded by stone shows no face.
        if (auto* r = std::get_if<mesh_update::Upload>(&u)) {
            EXPECT_TRUE(r->opaque.empty() && r->water.empty());
        }
    }
    EXPECT_EQ(count_meshable_sections(s.world), 0u);
}

// On a single core the pool starts no worker of its own: the jobs must still run while the
// frames go on, with nobody waiting for them.
TEST(Meshing, PoolJobsRunOnASingleCore) {
    tbb::task_arena single_core(1);
    single_core.execute([] {
        LinkedSession link = row_of_dirty_sections(0);
        EXPECT_EQ(uploaded(mesh_everything(link.session)).size(), 30u);
    });
}

TEST(Meshing, AllAirAndMissingSectionsDoNotCountTowardsSix) {
    LinkedSession link = row_of_dirty_sections(0);
    GameSession& s = link.session;
    for (int x = 0; x < 2; ++x) put_section(s.world, {x, 0, 0}, Block::Air);
    s.world.sections.erase({3, 0, 0});  // still listed as dirty, no longer held
    std::vector<MeshUpdate> updates;
    update_meshing(s, updates);
    // Air needs no job and yields Remove in the same frame. The exact list also shows that the
    // absent section 3 leaves dirty without any update.
    EXPECT_EQ(removed(updates), (std::vector<ChunkPos>{{0, 0, 0}, {1, 0, 0}}));
    for (int x : {0, 1, 3}) EXPECT_FALSE(s.world.dirty.contains({x, 0, 0})) << x;
    // Sections 2 and 4 wait for their neighbour 3, so the six started are 5 to 10.
    for (int x : {2, 4, 11}) EXPECT_TRUE(s.world.dirty.contains({x, 0, 0})) << x;
    for (int x = 5; x <= 10; ++x) EXPECT_FALSE(s.world.dirty.contains({x, 0, 0})) << x;
}

TEST(Meshing, FarSectionsAreForgottenWhateverTheirRow) {
    LinkedSession link;
    GameSession& s = link.session;
    stand_at_origin(s);
    s.view_distance = 8;
    // With view distance 8 the limit falls between 11 and 12 columns in x or z. Rows -3 and 8 are
    // kept at column 0, so height plays no part.
    const ChunkPosSet held = {{11, 0, 0}, {12, 0, 0}, {0, -3, -11}, {-12, 8, 3}, {0, 8, 0}, {0, -3, 0}, {5, 0, 12}};
    fill_sections(s.world, held, Block::Stone);
    s.world.dirty = {{12, 0, 0}};
    s.world.urgent = {{12, 0, 0}};
    s.world.in_flight = {{-12, 8, 3}};
    std::vector<MeshUpdate> updates;
    update_meshing(s, updates);
    auto gone = removed(updates);
    // Sorting makes the check independent of the order in which sections are walked.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (std::vector<ChunkPos>{{-12, 8, 3}, {5, 0, 12}, {12, 0, 0}}));
    EXPECT_EQ(s.world.sections.size(), 4u);
    EXPECT_TRUE(s.world.dirty.empty());
    EXPECT_TRUE(s.world.urgent.empty());
    EXPECT_TRUE(s.world.in_flight.contains({-12, 8, 3}));  // its result is still to come

    // One column back in x: the section 11 columns ahead is now 12 away.
    s.position = {-0.5f, 70.0f, 0.5f};
    updates.clear();
    update_meshing(s, updates);
    EXPECT_EQ(removed(updates), (std::vector<ChunkPos>{{11, 0, 0}}));
}

TEST(Meshing, LateResultsAndFailuresLeaveInFlight) {
    LinkedSession link;
    GameSession& s = link.session;
    stand_at_origin(s);
    fill_sections(s.world, set_of(-1, 1, -1, 1, -1, 1), Block::Stone);
    // {40, 0, 0} is not held by the world, so its mesh must be dropped. {0, 0, 0} is held with all
    // its neighbours, so it can be meshed again after the failure.
    s.world.in_flight = {{40, 0, 0}, {0, 0, 0}};
    s.world.mesh_results->send(mesh_update::Upload{{40, 0, 0}, {}, {}});  // forgotten meanwhile
    s.world.mesh_results->send(MeshFailure{{0, 0, 0}, "plus de mémoire"});
    std::vector<MeshUpdate> updates;
    update_meshing(s, updates);
    EXPECT_TRUE(updates.empty());
    EXPECT_TRUE(s.world.in_flight.empty());
    // The failed section is only queued here; a later frame starts it.
    EXPECT_EQ(s.world.dirty, (ChunkPosSet{{0, 0, 0}}));  // tried again
    updates = mesh_everything(s);
    EXPECT_EQ(uploaded(updates), (std::vector<ChunkPos>{{0, 0, 0}}));
}

TEST(Meshing, AJobWhoseSessionIsGoneDropsItsMeshes) {
    ClientWorld world;
    put_section(world, {0, 0, 0}, Block::Stone);
    const MeshJob job = build_mesh_job(world, {0, 0, 0});
    auto results = make_channel<MeshResult>();
    // Closing the channel stands for the session ending while the job is still running: sending
    // must neither fail nor store anything.
    results->close();
    mesh_job(job, *results);
    EXPECT_EQ(results->size(), 0u);
}

TEST(Meshing, JobsHoldTheNeighboursAndTheColumnAbove) {
    ClientWorld world;
    fill_sections(world, set_of(-1, 1, 2, 8, -1, 1), Block::Stone);
    world.sections.erase({1, 5, -1});
    const MeshJob job = build_mesh_job(world, {0, 3, 0});
    // Neighbours form a 3 x 3 x 3 block with offsets -1 to 1, so the centre is 1 * 9 + 1 * 3 + 1 =
    // 13.
    EXPECT_EQ(job.neighbours[13].get(), world.sections.at({0, 3, 0}).get());
    EXPECT_EQ(job.neighbours[neighbour_index(-1, -1, 1)].get(), world.sections.at({-1, 2, 1}).get());
    // Row 4 is already among the neighbours, so the levels above start two rows up, at 3 + 2 = 5.
    ASSERT_EQ(job.above.size(), 4u);  // rows 5 to 8
    EXPECT_EQ(job.above[0][level_index(1, -1)], nullptr);
    EXPECT_EQ(job.above[3][level_index(-1, 1)].get(), world.sections.at({-1, 8, 1}).get());
    // The world and the job's centre entry share the section, so building a job copies no blocks.
    EXPECT_EQ(world.sections.at({0, 3, 0}).use_count(), 2);
    // 7 + 2 = 9 lies beyond the top row 8, which leaves no level to hold.
    EXPECT_TRUE(build_mesh_job(world, {0, 7, 0}).above.empty());
}

}  // namespace
}  // namespace quervel
