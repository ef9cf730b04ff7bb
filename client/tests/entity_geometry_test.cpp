// The box primitive, the per-frame entity list and the aimed block's box.
#include "client/world_view/entity_geometry.h"

#include <gtest/gtest.h>

#include <numbers>

#include "client/tests/game_fixtures.h"
#include "client/tests/geometry_checks.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::bounds_of;
using testing::faces_outward;

// Gives a view into the vector, not a copy, so the result must not be used after the vector is
// refilled.
std::span<const ColorVertex> run(const std::vector<ColorVertex>& v, size_t first, size_t count) {
    return std::span<const ColorVertex>(v).subspan(first, count);
}

TEST(PushBox, UnitBoxBoundsShadesAndWinding) {
    std::vector<ColorVertex> out;
    push_box(out, {0, 0, 0}, {1, 1, 1}, 0, {0.8f, 0.6f, 0.4f});
    ASSERT_EQ(out.size(), 36u);
    // The position passed to push_box is the centre of the bottom face, so a unit box at the
    // origin spans -0.5 to 0.5 in x and z but 0 to 1 in y.
    const auto b = bounds_of<ColorVertex>(out);
    EXPECT_FLOAT_EQ(b.lo[0], -0.5f);
    EXPECT_FLOAT_EQ(b.hi[0], 0.5f);
    EXPECT_FLOAT_EQ(b.lo[1], 0);
    EXPECT_FLOAT_EQ(b.hi[1], 1);
    EXPECT_FLOAT_EQ(b.lo[2], -0.5f);
    EXPECT_FLOAT_EQ(b.hi[2], 0.5f);
    // One factor per face in the order they are pushed, six vertices each, so i / 6 picks the
    // face. Indices 12 to 17 are the unshaded top, and 18 to 23 the bottom at half brightness,
    // where a red of 0.8 becomes 0.4.
    const float shades[6] = {0.7f, 0.7f, 1.0f, 0.5f, 0.85f, 0.85f};
    for (size_t i = 0; i < out.size(); ++i) {
        const float s = shades[i / 6];
        EXPECT_FLOAT_EQ(out[i].color[0], 0.8f * s) << i;
        EXPECT_FLOAT_EQ(out[i].color[2], 0.4f * s) << i;
        EXPECT_EQ(out[i].color[3], 1.0f);
    }
    // Back faces are culled, so every face must wind counter-clockwise from outside, turned or not.
    for (float yaw : {0.0f, 0.7f, -2.5f}) {
        std::vector<ColorVertex> turned;
        push_box(turned, {3, 1, -2}, {0.4f, 1.2f, 0.9f}, yaw, {1, 1, 1});
        EXPECT_TRUE(faces_outward<ColorVertex>(turned)) << yaw;
    }
}

TEST(PushBox, QuarterTurnPutsThePlusXFaceTowardsMinusZ) {
    std::vector<ColorVertex> out;
    push_box(out, {0, 0, 0}, {1, 1, 1}, std::numbers::pi_v<float> / 2, {1, 1, 1});
    // The +x face is pushed first, so its six vertices open the list.
    for (const ColorVertex& v : run(out, 0, 6)) EXPECT_NEAR(v.pos[2], -0.5f, 1e-6f);
}

// The order of the members matters: `s` refers into `linked`, and `now` reads `s`. Starting ten
// seconds in leaves room to place effects in the past.
struct Scene {
    testing::LinkedSession linked;
    GameSession& s = linked.session;
    Instant now = s.started + 10s;
};

TEST(EntityGeometry, ProjectilesEffectsAndPlayers) {
    struct Case {
        const char* what;
        void (*fill)(Scene&);
        size_t vertices;
    };
    // Vertex counts are boxes times 36: a projectile has 3, a ring 36 and a player 5. A ring is
    // gone at 700 ms, while one dated after `now` is drawn in full.
    const Case cases[] = {
        {"nothing", [](Scene&) {}, 0},
        {"resting projectile", [](Scene& c) { c.s.projectiles[1] = {{1, 2, 3}, {0, 0, 0}, false, false}; }, 108},
        {"fresh ring", [](Scene& c) { c.s.effects.push_back({{0, 0, 0}, c.now}); }, 1296},
        {"spent ring", [](Scene& c) { c.s.effects.push_back({{0, 0, 0}, c.now - 700ms}); }, 0},
        {"ring from the future", [](Scene& c) { c.s.effects.push_back({{0, 0, 0}, c.now + 1s}); }, 1296},
        {"remote player", [](Scene& c) { c.s.players[4] = {"Ana", {0, 0, 0}, {0, 0, 0}, 0, {1, 0, 0}}; }, 180},
    };
    for (const Case& c : cases) {
        Scene scene;
        c.fill(scene);
        EXPECT_EQ(build_entity_geometry(scene.s, scene.now).size(), c.vertices) << c.what;
    }
}

TEST(EntityGeometry, TrailRingAndEyeStripPlacement) {
    Scene scene;
    // Flying towards -z, the projectile must leave its trail towards +z, one box every 0.22.
    scene.s.projectiles[1] = {{0, 10, 0}, {0, 0, -30}, true, true};
    auto out = build_entity_geometry(scene.s, scene.now);
    ASSERT_EQ(out.size(), 108u);
    const float zs[3] = {0, 0.22f, 0.44f};  // behind the head, against the flight
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(bounds_of(run(out, 36 * k, 36)).centre(2), zs[k], 1e-5f);
    EXPECT_FLOAT_EQ(out[12].color[1], 0.9f) << "a shot with flag_b is pale blue";

    Scene ring;
    ring.s.effects.push_back({{0, 5, 0}, ring.now - 350ms});  // halfway: radius 6.5, height 0.25
    out = build_entity_geometry(ring.s, ring.now);
    // Half of the 700 ms life has passed. The first box of the ring lies on the +x axis, so its
    // centre gives the radius directly, and its bottom sits 0.1 above the effect.
    const auto first = bounds_of(run(out, 0, 36));
    EXPECT_NEAR(first.centre(0), 6.5f, 1e-4f);
    EXPECT_NEAR(first.lo[1], 5.1f, 1e-5f);
    EXPECT_NEAR(first.extent(1), 0.25f, 1e-5f);

    Scene player;
    const float yaw = std::numbers::pi_v<float> / 2;  // looking towards -x
    player.s.players[2] = {"Ana", {10, 64, 10}, {10, 64, 10}, yaw, {0.4f, 0.6f, 0.8f}};
    out = build_entity_geometry(player.s, player.now);
    ASSERT_EQ(out.size(), 180u);
    // The eye strip is the fifth box, starting at vertex 144. It lies 0.235 ahead of the player's
    // centre, which for this yaw is towards -x, and 1.66 above the feet.
    const auto eyes = bounds_of(run(out, 144, 36));
    EXPECT_NEAR(eyes.centre(0), 10 - 0.235f, 1e-4f);
    EXPECT_NEAR(eyes.centre(2), 10, 1e-4f);
    EXPECT_NEAR(eyes.lo[1], 65.66f, 1e-4f);
    // The top face of the third box, which no face shade darkens, so the 0.6 belongs to the arm
    // colour itself: 0.8 becomes 0.48.
    EXPECT_FLOAT_EQ(out[36 * 2 + 12].color[2], 0.6f * 0.8f) << "arms are the darker shirt";
}

TEST(SelectionBox, ByAimedKind) {
    struct Case {
        uint8_t block;
        std::optional<std::pair<Vec3, Vec3>> box;
    };
    const Vec3 at{4, 70, -3};
    // The boxes are in world coordinates. The torch's is inset by 0.38 on each side, leaving 0.24
    // of the block's width; the flower and the kelp get none even when aimed at.
    const Case cases[] = {
        {kEmptySlotByte, std::nullopt},
        {to_byte(Block::RedFlower), std::nullopt},
        {to_byte(Block::Kelp), std::nullopt},
        {to_byte(Block::Torch), std::pair{at + Vec3{0.38f, 0, 0.38f}, at + Vec3{0.62f, 0.82f, 0.62f}}},
        {to_byte(Block::LeverOn), std::pair{at + Vec3{0.25f, 0, 0.25f}, at + Vec3{0.75f, 0.7f, 0.75f}}},
        {to_byte(Block::Stone), std::pair{at, at + Vec3{1, 1, 1}}},
    };
    for (const Case& c : cases) {
        Scene scene;
        // The target is set directly, so only the choice of box is tested and not the aiming.
        scene.s.target = {4, 70, -3};
        scene.s.target_block = c.block;
        EXPECT_EQ(selection_box(scene.s), c.box) << int(c.block);
    }
}

}  // namespace
}  // namespace quervel
