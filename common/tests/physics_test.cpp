// Box collision and the movement step.
#include "common/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace quervel {
namespace {

using enum Block;

// A few named cells over a default, with stone below y = 0 when `floor` is set.
struct Cells {
    std::map<std::array<int32_t, 3>, Block> cells;
    Block fill = Air;
    bool floor = true;
    // Named cells come first, so they can override the floor as well as the fill. The floor fills
    // y = -1 and below, which puts its surface at y = 0.
    Block operator()(int32_t x, int32_t y, int32_t z) const {
        if (auto it = cells.find({x, y, z}); it != cells.end()) return it->second;
        return floor && y < 0 ? Stone : fill;
    }
};

// One step is a fortieth of a second; a speed times 0.025 is the distance of one step.
constexpr float kDt = 0.025f;
constexpr float kEast = -1.5707964f;  // yaw whose forward is +x

TEST(Physics, SectionRules) {
    Chunk stray{};
    stray.blocks[chunk_index(1, 2, 3)] = static_cast<Block>(200);
    stray.blocks[chunk_index(4, 5, 6)] = Dirt;
    // Only section (-1, 0, 0) is loaded. Block x = -15 belongs to it with local x = 1, and -12
    // with local x = 4, so the split must round down and not towards zero.
    auto find = [&](ChunkPos p) -> const Chunk* { return p == ChunkPos{-1, 0, 0} ? &stray : nullptr; };
    EXPECT_EQ(block_in_sections(find, -15, 2, 3), Air);  // stray byte
    EXPECT_EQ(block_in_sections(find, -12, 5, 6), Dirt);
    EXPECT_EQ(block_in_sections(find, 0, 0, 0), Stone);  // unloaded
    // The last argument replaces stone as the answer for a section that is not loaded.
    EXPECT_EQ(block_in_sections(find, 0, 0, 0, Air), Air);
    EXPECT_EQ(block_in_sections(find, 0, 144, 0), Air);  // layer 9
    EXPECT_EQ(block_in_sections(find, 0, -49, 0), Air);  // layer -4
    // Height -48 is the lowest one of layer -3, still inside the world, so the missing section
    // counts as solid. Heights outside the layers are air whether or not something is loaded.
    EXPECT_EQ(block_in_sections(find, 0, -48, 0), Stone);
}

TEST(Physics, BoxHitsSolid) {
    Cells ring;
    ring.floor = true;
    // Four stones close in the column at (5, 5) from the sides, so a box standing there shows
    // exactly where its faces begin to count.
    for (int dx : {-1, 1}) ring.cells[{5 + dx, 0, 5}] = Stone;
    for (int dz : {-1, 1}) ring.cells[{5, 0, 5 + dz}] = Stone;
    Chunk empty{};
    auto only_origin = [&](ChunkPos p) -> const Chunk* { return p == ChunkPos{0, 0, 0} ? &empty : nullptr; };
    auto sections = [&](int32_t x, int32_t y, int32_t z) { return block_in_sections(only_origin, x, y, z); };
    auto none = [](ChunkPos) -> const Chunk* { return nullptr; };
    auto nothing_loaded = [&](int32_t x, int32_t y, int32_t z) { return block_in_sections(none, x, y, z); };
    struct Case {
        const char* name;
        float hw, h;
        BlockLookup world;
        Vec3f pos;
        bool hits;
    };
    // Touching is not hitting: a box of width 1 at 5.5 spans 5.0 to 6.0 and is free, at 5.51 it
    // reaches 6.01 and hits. At x = 15.8 the half width leads to 16.1, into a missing section that
    // counts as stone. The far case does not fit in 32 bits; its saturated coordinate also lands
    // in a missing section.
    const Case cases[] = {
        {"standing on a block top", 0.3f, 1.8f, ring, {5.5f, 0.0f, 5.5f}, false},
        {"sunk into the floor", 0.3f, 1.8f, ring, {5.5f, -0.01f, 5.5f}, true},
        {"width 1 centred touches one column", 0.5f, 1.8f, ring, {5.5f, 0.0f, 5.5f}, false},
        {"width 1 off centre", 0.5f, 1.8f, ring, {5.51f, 0.0f, 5.5f}, true},
        {"zero height on a cell border", 0.3f, 0.0f, ring, {5.5f, -1.0f, 5.5f}, false},
        {"inside a loaded empty section", 0.3f, 1.8f, sections, {8.0f, 8.0f, 8.0f}, false},
        {"reaching into an unloaded section", 0.3f, 1.8f, sections, {15.8f, 8.0f, 8.0f}, true},
        {"above layer 8", 0.3f, 1.8f, nothing_loaded, {0.0f, 144.0f, 0.0f}, false},
        {"below layer -3", 0.3f, 1.8f, nothing_loaded, {0.0f, -60.0f, 0.0f}, false},
        {"far saturated coordinates", 0.3f, 1.8f, sections, {3e10f, 8.0f, 8.0f}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(box_hits_solid(c.hw, c.h, c.world, c.pos), c.hits) << c.name;
}

TEST(Physics, FallReachesTerminalSpeed) {
    Cells air;
    air.floor = false;
    Body b;
    b.pos = {0.5f, 100.0f, 0.5f};
    // Each step adds 0.7 downwards. After 85 steps that makes 59.5; step 86 would give 60.2 and is
    // held at 60, where the speed stays for the rest of the fall.
    for (int step = 1; step <= 200; ++step) {
        step_body(b, MoveInput{}, kDt, air);
        ASSERT_GE(b.vel[1], -60.0f);
        if (step == 85) {
            EXPECT_GT(b.vel[1], -60.0f);
        } else if (step == 86) {
            EXPECT_EQ(b.vel[1], -60.0f);
        }
    }
    EXPECT_EQ(b.vel[1], -60.0f);
    EXPECT_FALSE(b.on_ground);
}

TEST(Physics, SinkingInStillWater) {
    Cells water;
    water.floor = false;
    water.fill = Water;
    Body b;
    b.pos = {0.5f, 50.0f, 0.5f};
    for (int i = 0; i < 400; ++i) step_body(b, MoveInput{}, kDt, water);
    EXPECT_TRUE(b.in_water);
    // A step in water takes v to (v - 0.175) * 0.925. The speed settles where this gives v back,
    // at v = -0.175 * 0.925 / 0.075, and 400 steps are more than enough to get there.
    EXPECT_NEAR(b.vel[1], -0.175f * 0.925f / 0.075f, 1e-4f);  // about -2.16
}

TEST(Physics, WalkingUsesTheGroundResponse) {
    Cells flat;
    Body b;
    b.pos = {0.5f, 0.0f, 0.5f};
    // The ground flag counts as the result of an earlier step, so it has to be set by hand for the
    // first step to use the ground response.
    b.on_ground = true;
    MoveInput in;
    in.yaw = kEast;
    in.forward = 1.0f;
    step_body(b, in, kDt, flat);
    // One step closes the share 1 - exp(-0.35) = 0.2953 of the gap to the walking speed of 4.4,
    // which gives about 1.30. In the air the share is 1 - exp(-0.0625) = 0.0606, or about 0.27.
    EXPECT_NEAR(b.vel[0], 4.4f * 0.29531193f, 1e-5f);
    EXPECT_NEAR(b.vel[2], 0.0f, 1e-6f);
    EXPECT_TRUE(b.on_ground);  // gravity pressed it into the floor and the floor held
    EXPECT_EQ(b.pos[1], 0.0f);
    // In the air the response is the slower one.
    Body air;
    air.pos = {0.5f, 10.0f, 0.5f};
    step_body(air, in, kDt, flat);
    EXPECT_NEAR(air.vel[0], 4.4f * 0.06058693f, 1e-5f);
}

TEST(Physics, JumpNeedsGroundFromThePreviousStep) {
    Cells flat;
    Body b;
    b.pos = {0.5f, 0.0f, 0.5f};
    MoveInput in;
    in.jump = true;
    step_body(b, in, kDt, flat);  // not yet on the ground: no jump, lands instead
    EXPECT_TRUE(b.on_ground);
    EXPECT_EQ(b.vel[1], 0.0f);
    // The first step set the ground flag, so this one may jump. The speed is exactly 8.6
    // afterwards: gravity takes nothing from it in the step of the jump.
    step_body(b, in, kDt, flat);
    EXPECT_EQ(b.vel[1], 8.6f);
    EXPECT_FALSE(b.on_ground);
    EXPECT_NEAR(b.pos[1], 8.6f * kDt, 1e-6f);
}

TEST(Physics, SwimmingUpAndLedgeBoost) {
    struct Case {
        const char* name;
        float y;  // feet height over the water layer y = 0 (and 1 when deep)
        bool deep, blocked;
        float vel_y;
    };
    // Jumping in deep water rises at 3.5; pressed against a wall it becomes 6.2, enough to climb
    // out. The boost also works with only the feet in water, where in_water is already false.
    // Without the wall that body just falls, with one step of gravity: -0.7.
    const Case cases[] = {
        {"swim up", 0.0f, true, false, 3.5f},
        {"swim up against a wall", 0.0f, true, true, 6.2f},
        {"only the feet in water, against a wall", 0.7f, false, true, 6.2f},
        {"only the feet in water, free", 0.7f, false, false, -0.7f},
    };
    for (const Case& c : cases) {
        Cells pool;
        for (int x = -2; x <= 0; ++x) {
            pool.cells[{x, 0, 0}] = Water;
            if (c.deep) pool.cells[{x, 1, 0}] = Water;
        }
        for (int y = 0; y < 4; ++y) pool.cells[{1, y, 0}] = Stone;
        Body b;
        // With a half width of 0.3 the side of the box is at 0.9999, just short of the wall at x =
        // 1.
        b.pos = {0.6999f, c.y, 0.5f};  // touching the wall
        // The boost looks at the flag left by the previous step, so the case presets it.
        b.blocked_sideways = c.blocked;
        MoveInput in;
        in.yaw = kEast;
        in.forward = 1.0f;
        in.jump = true;
        step_body(b, in, kDt, pool);
        EXPECT_EQ(b.in_water, c.deep) << c.name;
        EXPECT_NEAR(b.vel[1], c.vel_y, 1e-6f) << c.name;
        // The push into the wall fails in all four cases, so the flag is set afterwards even where
        // it began as false.
        EXPECT_TRUE(b.blocked_sideways) << c.name;
        EXPECT_EQ(b.vel[0], 0.0f) << c.name;
    }
}

TEST(Physics, StopsShortOfAWall) {
    Cells wall;
    for (int y = 0; y < 3; ++y) wall.cells[{1, y, 0}] = Stone;
    Body b;
    b.pos = {0.545f, 0.0f, 0.5f};  // 0.155 from the wall
    b.vel = {12.0f, 0.0f, 0.0f};
    // The third argument is the distance: 12 * 0.025 = 0.3, more than the 0.155 that is free.
    move_axis(b, 0, 0.3f, wall);
    // The body stops 0.005 before the wall. A blocked move ends at the last free position it tried
    // and is not fitted exactly to the face.
    EXPECT_FLOAT_EQ(b.pos[0], 0.545f + 0.15f);
    EXPECT_EQ(b.vel[0], 0.0f);
    EXPECT_TRUE(b.blocked_sideways);

    // Pressed into the wall the x move is blocked at once; z still moves in the same step.
    Body s;
    s.pos = {0.6999f, 0.0f, 0.5f};
    s.on_ground = true;
    s.vel = {3.0f, 0.0f, -3.0f};
    MoveInput in;
    // The axes are moved one after the other, so a blocked x does not cancel z and the body slides
    // along the wall.
    in.yaw = -0.7853982f;  // forward is (+x, -z)
    in.forward = 1.0f;
    step_body(s, in, kDt, wall);
    EXPECT_EQ(s.pos[0], 0.6999f);
    EXPECT_TRUE(s.blocked_sideways);
    EXPECT_LT(s.pos[2], 0.5f);
    EXPECT_TRUE(s.on_ground);
}

TEST(Physics, LandingEndsFlight) {
    Cells flat;
    Body b;
    // The body starts 0.05 above the floor and sinks by roughly 0.2 in one step, so the floor
    // stops it within this step.
    b.pos = {0.5f, 0.05f, 0.5f};
    b.flying = true;
    b.vel = {0.0f, -8.8f, 0.0f};
    MoveInput in;
    in.vertical = -1.0f;
    step_body(b, in, kDt, flat);
    EXPECT_FALSE(b.flying);
    EXPECT_TRUE(b.on_ground);
    EXPECT_EQ(b.vel[1], 0.0f);
    EXPECT_NEAR(b.pos[1], 0.0f, 1e-6f);
    // Landing must leave the box outside the floor, otherwise it would start the next step stuck
    // in it.
    EXPECT_FALSE(box_hits_solid(b.half_width, b.height, flat, b.pos));

    // Flying holds its height with no gravity, and a ceiling only stops the climb.
    Cells roof;
    // The underside of this block is at y = 3.0, the height that feet plus body height may not
    // pass.
    roof.cells[{0, 3, 0}] = Stone;
    Body f;
    f.pos = {0.5f, 1.0f, 0.5f};
    f.flying = true;
    in.vertical = 1.0f;
    for (int i = 0; i < 20; ++i) step_body(f, in, kDt, roof);
    // Only a blocked move downwards ends flight; hitting the ceiling keeps the body flying and off
    // the ground.
    EXPECT_TRUE(f.flying);
    EXPECT_FALSE(f.on_ground);
    EXPECT_LE(f.pos[1] + f.height, 3.0f);
}

TEST(Physics, NonFiniteMovesAreBlocked) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    Cells flat;
    struct Case {
        const char* name;
        Vec3f vel;
        MoveInput in;
    };
    MoveInput nan_yaw;
    nan_yaw.yaw = nan;
    nan_yaw.forward = 1.0f;
    MoveInput huge_speed;
    huge_speed.forward = 1.0f;
    huge_speed.walk_speed = inf;
    // The bad value enters through the velocity, the yaw or the walking speed, and each must be
    // kept out of the position.
    const Case cases[] = {
        {"infinite velocity", {inf, -inf, inf}, MoveInput{}},
        {"NaN velocity", {nan, nan, nan}, MoveInput{}},
        {"NaN yaw", {0.0f, 0.0f, 0.0f}, nan_yaw},
        {"infinite walking speed", {0.0f, 0.0f, 0.0f}, huge_speed},
    };
    for (const Case& c : cases) {
        Body b;
        b.pos = {0.5f, 0.0f, 0.5f};
        b.vel = c.vel;
        // Three steps on the same body show that a bad velocity left by one step does not reach
        // the position in a later one.
        for (int i = 0; i < 3; ++i) step_body(b, c.in, kDt, flat);
        for (float p : b.pos) EXPECT_TRUE(std::isfinite(p)) << c.name;
        EXPECT_EQ(b.pos[1], 0.0f) << c.name;
    }
    Body b;
    b.pos = {0.5f, 4.0f, 0.5f};
    b.flying = true;
    // An infinite move is refused as a whole, so the body stays at 4.0. As it pointed down it
    // still counts as a landing, sets the ground flag and ends flight although the floor is far
    // below.
    move_axis(b, 1, -inf, flat);
    EXPECT_EQ(b.pos[1], 4.0f);
    EXPECT_TRUE(b.on_ground);
    EXPECT_FALSE(b.flying);
}

}  // namespace
}  // namespace quervel

namespace quervel {
namespace {

TEST(Physics, HoldingEdgesKeepsABodyOnItsBlock) {
    // One stone column under (0, -1, 0); everything else falls away.
    Cells pillar;
    // Without the floor there is air all around the pillar, so the block at x 0 to 1 is the only
    // support.
    pillar.floor = false;
    pillar.cells[{0, -1, 0}] = Stone;
    for (bool hold : {true, false}) {
        Body b;
        b.pos = {0.5f, 0.0f, 0.5f};
        b.on_ground = true;
        MoveInput in;
        in.yaw = kEast;
        in.forward = 1.0f;
        in.hold_edges = hold;
        // 120 steps make one second. At a walking speed of 4.4 that is ample to cover the 0.8 from
        // the middle of the block to where the box loses its hold, and to fall afterwards.
        for (int i = 0; i < 120; ++i) step_body(b, in, 1.0f / 120, pillar);
        if (hold) {
            EXPECT_EQ(b.pos[1], 0.0f);
            EXPECT_GT(b.pos[0], 1.0f);  // over the edge by less than the half width
            // The box has a half width of 0.3, so its rear side still rests on the block up to x =
            // 1.3.
            EXPECT_LE(b.pos[0], 1.3f);
        } else {
            EXPECT_LT(b.pos[1], -0.5f);
        }
    }
}

}  // namespace
}  // namespace quervel
