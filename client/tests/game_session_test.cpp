/*
 * Tests the client's game session first alone and then against a running solo server. The first
 * tests hold both channels through LinkedSession, so they can change the session's state directly
 * and see what closing it does to each end. The loopback tests step a SoloGame with run_until and
 * frame, following a game from joining and meshing to forgetting distant sections, leaving, or
 * losing the server.
 */
#include "client/game/game_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "client/game/play/movement.h"
#include "client/tests/game_fixtures.h"
#include "client/tests/solo_game.h"

namespace quervel {
namespace {

using testing::fill_sections;
using testing::LinkedSession;
using testing::set_of;

TEST(GameSession, StartsAsANewGame) {
    LinkedSession link;
    const GameSession& s = link.session;
    for (const Slot& slot : s.inventory) EXPECT_FALSE(slot);
    EXPECT_EQ(s.health, 20);
    EXPECT_EQ(s.time_of_day, 0.3f);
    EXPECT_EQ(s.view_distance, 8u);
    EXPECT_EQ(s.pitch, -0.1f);
    EXPECT_EQ(s.target_block, 255);
    EXPECT_EQ(s.carry, Carry{carry::None{}});
    EXPECT_FALSE(s.panel_open);
    EXPECT_FALSE(s.chat_line);
    EXPECT_FALSE(s.status);
    EXPECT_EQ(s.player_name, "Joueur");
    EXPECT_EQ(s.position, (Vec3f{0.5f, 80.0f, 0.5f}));
    EXPECT_TRUE(s.was_on_ground);
    EXPECT_FALSE(s.welcomed || s.movement_enabled || s.connection_lost);
    EXPECT_NE(s.started, Instant{});
    EXPECT_EQ(s.last_move_sent, s.started);
}

TEST(GameSession, SessionsShareTheRandomStartButNotTheHashKeys) {
    LinkedSession a, b;
    EXPECT_NE(a.session.mobs.hash_function().key, b.session.mobs.hash_function().key);
    EXPECT_NE(a.session.players.hash_function().key, a.session.items.hash_function().key);
    // Each session has drawn once here, so equal values mean equal starting states; the next draw
    // from a is its second.
    EXPECT_EQ(next_random(a.session), next_random(b.session));
    const float r = next_random(a.session);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
}

TEST(GameSession, DroppingTheSessionClosesItsChannels) {
    // The session lives on the heap so that it can be destroyed halfway through, while the three
    // handles taken below keep the channels themselves alive.
    auto link = std::make_unique<LinkedSession>();
    const auto sent = link->sent;
    const auto incoming = link->from_server;
    const auto results = link->session.world.mesh_results.share();
    sent->send(client_msg::Respawn{});
    link.reset();
    // The writer still gets what was queued, then learns the session is gone.
    EXPECT_TRUE(sent->receive());
    EXPECT_FALSE(sent->receive());
    EXPECT_FALSE(incoming->send(server_msg::SetQuest{1}));  // the reader's next send fails
    EXPECT_FALSE(results->send(MeshFailure{}));              // a late mesh is dropped
}

TEST(GameSession, MovementWaitsForTheWelcomeAndTheSectionsAround) {
    LinkedSession link;
    GameSession& s = link.session;
    s.position = {8.5f, 20.0f, 8.5f};
    fill_sections(s.world, set_of(0, 0, 0, 2, 0, 0), Block::Air);
    EXPECT_FALSE(open_movement_gate(s));
    s.welcomed = true;
    // Sections are 16 blocks high, so y = 20 lies in section 1 and this removes the one below it.
    // Being welcomed isn't enough while that neighbour is absent.
    s.world.sections.erase({0, 0, 0});
    EXPECT_FALSE(open_movement_gate(s));
    EXPECT_FALSE(s.movement_enabled);
    fill_sections(s.world, {{0, 0, 0}}, Block::Air);
    EXPECT_TRUE(open_movement_gate(s));
    s.world.sections.clear();  // never cleared again
    EXPECT_TRUE(open_movement_gate(s));
}

TEST(GameSessionOverLoopback, JoinMeshForgetAndLeave) {
    testing::SoloGame game;
    ASSERT_TRUE(game.join(2)) << "no solo game";
    ASSERT_TRUE(game.run_until([&] { return game.all_meshed(); }, std::chrono::seconds(120)));
    GameSession& s = *game.session;
    EXPECT_FALSE(s.status);
    EXPECT_TRUE(s.welcomed);
    EXPECT_EQ(s.view_distance, 2u);
    EXPECT_EQ(s.position, s.spawn_point);
    ASSERT_FALSE(s.chat.empty());
    EXPECT_EQ(s.chat.front().text, kSurvivalMotd);
    EXPECT_EQ(s.world.sections.size(), testing::streamed_sections(2));
    EXPECT_TRUE(s.world.in_flight.empty());
    // The surface shows: a good part of the sections have something to draw, and the renderer
    // holds only sections the client holds.
    EXPECT_GT(game.meshes.size(), 25u);
    for (const auto& [pos, vertices] : game.meshes) {
        EXPECT_TRUE(s.world.sections.contains(pos));
        EXPECT_GT(vertices, 0u);
    }

    // Far from every section in x: the columns more than 5 away go, with their meshes.
    s.position[0] += 16 * 6;
    game.frame(1.0f / 60.0f);
    for (const auto& [pos, section] : s.world.sections) EXPECT_GE(pos.x, 1);
    for (const auto& [pos, vertices] : game.meshes) EXPECT_GE(pos.x, 1);
    EXPECT_EQ(s.world.sections.size(), 2u * 5 * 12);

    game.leave();
    EXPECT_TRUE(std::filesystem::exists(game.tmp.path / "monde" / "level.txt"));
}

TEST(GameSessionOverLoopback, AStoppedServerEndsTheGame) {
    testing::SoloGame game;
    ASSERT_TRUE(game.join(1)) << "no solo game";
    ASSERT_TRUE(game.run_until([&] { return game.session->welcomed; }, std::chrono::seconds(60)));
    stop_server(std::move(game.server->handle));
    game.server.reset();
    // The condition is never true, so false comes back for a lost connection and for a timeout
    // alike. The two checks below tell them apart.
    EXPECT_FALSE(game.run_until([&] { return false; }, std::chrono::seconds(30)));
    EXPECT_EQ(game.session->status, "Connexion au serveur perdue");
    EXPECT_TRUE(game.session->connection_lost);
}

}  // namespace
}  // namespace quervel
