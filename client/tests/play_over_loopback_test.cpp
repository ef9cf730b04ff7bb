// Playing against the in-process server over loopback: walking, breaking, placing and chatting,
// with a second player watching what the server makes of it.
#include <gtest/gtest.h>

#include <cmath>

#include "client/game/game_session.h"
#include "client/game/inventory/slot_operations.h"
#include "client/platform/keys.h"
#include "client/tests/solo_game.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// A second client on the same server, advanced by hand.
struct Watcher {
    std::optional<GameSession> session;
    void frame() {
        std::vector<MeshUpdate> updates;
        update_game_session(*session, 1.0f / 60, FrameInput{}, false, updates);
        session->sounds.clear();
    }
    const RemotePlayer* player(std::string_view name) const {
        for (const auto& [id, p] : session->players)
            if (p.name == name) return &p;
        return nullptr;
    }
};

float horizontal_distance(Vec3f a, Vec3f b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

TEST(PlayOverLoopback, WalkBreakPlaceAndChat) {
    testing::SoloGame game;
    ASSERT_TRUE(game.join(2, "42", true)) << "no solo game";
    auto connection = connect_to_server(game.server->handle.local_addr().to_string(), "Bea", game.server->password,
                                        "jeton-bea");
    ASSERT_TRUE(connection) << connection.error();
    Watcher bea;
    bea.session.emplace(new_game_session(std::move(*connection)));
    auto both_run_until = [&](auto done, std::chrono::seconds limit) {
        return game.run_until(
            [&] {
                bea.frame();
                return done();
            },
            limit, true);
    };
    GameSession& ana = *game.session;
    ASSERT_TRUE(both_run_until([&] { return ana.movement_enabled && ana.on_ground && bea.player("Ana"); }, 120s));

    // A scripted walk: forward, then to the right, jumping over whatever is in the way.
    const Vec3f start = ana.position;
    game.input.keys_held.set(key::W);
    game.input.keys_held.set(key::Space);
    int frames = 0;
    ASSERT_TRUE(both_run_until([&] { return ++frames > 45; }, 30s));
    game.input.keys_held.reset(key::W);
    game.input.keys_held.set(key::D);
    frames = 0;
    ASSERT_TRUE(both_run_until([&] { return ++frames > 45; }, 30s));
    game.input.keys_held.reset();
    ASSERT_TRUE(both_run_until([&] { return ana.on_ground && ++frames > 120; }, 30s));
    EXPECT_GT(horizontal_distance(ana.position, start), 2.0f);
    const RemotePlayer* seen = bea.player("Ana");
    ASSERT_NE(seen, nullptr);
    ASSERT_TRUE(both_run_until([&] { return horizontal_distance(seen->target_position, ana.position) < 0.01f; }, 30s))
        << "the server's copy stays at " << seen->target_position[0] << " " << seen->target_position[2];
    EXPECT_NEAR(seen->target_position[1], ana.position[1], 0.01f);

    // Put cobblestone on the ground ahead, then break it again.
    ana.hotbar_slot = 0;
    set_catalogue_slot(ana, 0, ItemStack{Block::Cobblestone, 64, 0, 0});
    ana.pitch = -0.9f;
    frames = 0;
    ASSERT_TRUE(both_run_until([&] { return ++frames > 10; }, 30s));  // the server's inventory answer
    ASSERT_EQ(ana.inventory[0], (Slot{ItemStack{Block::Cobblestone, 64, 0, 0}}));
    ASSERT_NE(ana.target_block, 255);
    // Tall grass takes the block itself; anything else on the face the ray entered.
    const BlockPos cell = ana.target_block == to_byte(Block::TallGrass)
                              ? ana.target
                              : BlockPos{ana.target.x + ana.target_normal.x, ana.target.y + ana.target_normal.y,
                                         ana.target.z + ana.target_normal.z};
    game.input.right_grab_clicked = game.input.right_held = true;
    game.frame(1.0f / 60);
    game.input = FrameInput{};
    EXPECT_EQ(block_at(ana.world, cell), Block::Cobblestone);  // predicted at once
    ASSERT_TRUE(both_run_until([&] { return block_at(bea.session->world, cell) == Block::Cobblestone; }, 30s));
    EXPECT_EQ(block_at(ana.world, cell), Block::Cobblestone);  // and the server agreed

    frames = 0;
    ASSERT_TRUE(both_run_until([&] { return ++frames > 2; }, 30s));
    ASSERT_EQ(ana.target, cell);
    game.input.left_grab_clicked = game.input.left_held = true;
    game.frame(1.0f / 60);
    game.input = FrameInput{};
    EXPECT_EQ(block_at(ana.world, cell), Block::Air);
    // Ana's own copy of the placing may reach her only now, after her break: the break's own
    // answer follows it, so both end on air.
    ASSERT_TRUE(both_run_until(
        [&] { return block_at(bea.session->world, cell) == Block::Air && block_at(ana.world, cell) == Block::Air; },
        30s));

    // The chat: T opens it, the line goes on Enter and comes back with the name.
    game.input.keys_pressed = {key::T};
    game.input.text_typed = "t";
    game.frame(1.0f / 60);
    game.input = FrameInput{};
    ASSERT_EQ(ana.chat_line, "");
    game.input.text_typed = "  bonjour à tous ";
    game.input.keys_pressed = {key::Enter};
    game.frame(1.0f / 60);
    game.input = FrameInput{};
    EXPECT_FALSE(ana.chat_line);
    auto has_line = [](const GameSession& s, std::string_view text) {
        return std::any_of(s.chat.begin(), s.chat.end(), [&](const ChatLine& l) { return l.text == text; });
    };
    ASSERT_TRUE(both_run_until(
        [&] { return has_line(ana, "<Ana> bonjour à tous") && has_line(*bea.session, "<Ana> bonjour à tous"); }, 30s));

    bea.session.reset();
}

}  // namespace
}  // namespace quervel
