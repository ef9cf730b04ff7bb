// Every creature kind's model: part counts, main bodies, the walk, the hurt tint and the death sinking.
#include "client/world_view/creature_models.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "client/tests/geometry_checks.h"
#include "client/world_view/entity_geometry.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::bounds_of;

constexpr float kPi = std::numbers::pi_v<float>;

// Both positions are set alike, so the expected world coordinates below are simply 10, 64 and -5
// plus a part's own offset.
ClientMob mob_of(MobKind kind) {
    ClientMob mob;
    mob.kind = kind;
    mob.position = mob.target_position = {10, 64, -5};
    return mob;
}

// The offset is the centre of the box in x and z but its bottom in y; the colour is packed as
// 0xRRGGBB.
struct Body {
    Vec3f offset, size;
    uint32_t colour;
};

TEST(CreatureModels, EveryKindHasItsPartsAndMainBody) {
    struct Case {
        MobKind kind;
        size_t parts;
        // Empty for seven kinds: the six whose parts move with the clock, which have their own
        // test further down, and the villager, whose first part is checked with its shade.
        std::optional<Body> body;  // the first part, where it is laid down
    };
    const Case cases[] = {
        {MobKind::Pig, 9, Body{{0, 0.32f, 0.05f}, {0.62f, 0.5f, 0.92f}, 0xF2A7A4}},
        {MobKind::Cow, 12, Body{{0, 0.58f, 0.05f}, {0.76f, 0.66f, 1.1f}, 0x4E3426}},
        {MobKind::Sheep, 9, Body{{0, 0.5f, 0.05f}, {0.8f, 0.66f, 1}, 0xEFEDE6}},
        {MobKind::Chicken, 9, Body{{0, 0.26f, 0.04f}, {0.36f, 0.34f, 0.46f}, 0xF7F5EF}},
        {MobKind::Zombie, 20, Body{{0, 0.8f, 0.05f}, {0.42f, 0.55f, 0.24f}, 0x4E5A48}},
        {MobKind::Spider, 14, Body{{0, 0.22f, 0.4f}, {0.86f, 0.62f, 0.86f}, 0x2E2824}},
        {MobKind::Villager, 19, std::nullopt},
        {MobKind::Deer, 15, Body{{0, 0.72f, 0.05f}, {0.42f, 0.5f, 1}, 0x9A6A3C}},
        {MobKind::Boar, 12, Body{{0, 0.3f, 0.1f}, {0.62f, 0.56f, 0.96f}, 0x4A3A2E}},
        {MobKind::Badger, 10, Body{{0, 0.16f, 0.08f}, {0.46f, 0.32f, 0.8f}, 0x6E6A66}},
        {MobKind::Goose, 9, Body{{0, 0.24f, 0.05f}, {0.34f, 0.3f, 0.56f}, 0xEFEBE0}},
        {MobKind::Scarecrow, 12, Body{{0, 0.9f, 0}, {0.46f, 0.66f, 0.26f}, 0x8A6A3A}},
        {MobKind::Troll, 13, Body{{0, 0.8f, 0}, {1.12f, 1.15f, 0.72f}, 0x667A4A}},
        {MobKind::Mandrake, 10, Body{{0, 0.22f, 0}, {0.34f, 0.34f, 0.3f}, 0xC8AA78}},
        {MobKind::Stalker, 7, Body{{0, 0.95f, 0.04f}, {0.36f, 0.7f, 0.2f}, 0xD6D0E0}},
        {MobKind::Wisp, 4, std::nullopt},
        {MobKind::Sentinel, 8, Body{{0, 0.65f, 0}, {0.96f, 1, 0.62f}, 0xB4AEC2}},
        {MobKind::SkyJelly, 8, std::nullopt},
        {MobKind::Watcher, 20, std::nullopt},
        {MobKind::Toad, 11, Body{{0, 0.14f, 0.05f}, {0.9f, 0.5f, 0.86f}, 0x5E7A3A}},
        {MobKind::Hedgehog, 14, Body{{0, 0.06f, 0.04f}, {0.36f, 0.22f, 0.46f}, 0xC8A880}},
        {MobKind::Vulture, 7, std::nullopt},
        {MobKind::Eel, 9, std::nullopt},
        {MobKind::Crab, 11, Body{{0, 0.2f, 0}, {0.8f, 0.26f, 0.56f}, 0xC8502E}},
        {MobKind::CoralGuard, 12, Body{{0, 0.65f, 0}, {0.82f, 0.86f, 0.56f}, 0x5E7E8E}},
        {MobKind::Tidemother, 40, std::nullopt},
    };
    // Forces a new kind to get a row here, as the count no longer matches without one.
    ASSERT_EQ(std::size(cases), size_t{kMobKinds});
    for (const Case& c : cases) {
        const ClientMob mob = mob_of(c.kind);
        const auto parts = mob_model_parts(mob, 1.5f);
        EXPECT_EQ(parts.size(), c.parts) << mob_enum_name(c.kind);
        std::vector<ColorVertex> out;
        draw_mob_model(out, mob, 1.5f, Instant{});
        // A part is a box of 36 vertices, six faces of two triangles each, so the pig's 9 parts
        // make 324.
        EXPECT_EQ(out.size(), 36 * c.parts) << mob_enum_name(c.kind);
        for (const ModelPart& part : parts) {
            EXPECT_TRUE(part.size[0] > 0 && part.size[1] > 0 && part.size[2] > 0) << mob_enum_name(c.kind);
            EXPECT_LE(part.colour, 0xFFFFFFu);
        }
        if (!c.body) continue;
        EXPECT_EQ(parts[0].offset, c.body->offset) << mob_enum_name(c.kind);
        EXPECT_EQ(parts[0].size, c.body->size) << mob_enum_name(c.kind);
        EXPECT_EQ(parts[0].colour, c.body->colour) << mob_enum_name(c.kind);
    }
    // A kind byte from beyond the table draws a pig rather than nothing.
    EXPECT_EQ(mob_model_parts(mob_of(static_cast<MobKind>(200)), 0).size(), 9u);
}

TEST(CreatureModels, StaticKindsStandOnTheirFeetAndFaceMinusZ) {
    // Feet at local y = 0 (the spider hangs between its legs); the face reaches further than the back.
    for (int k = 0; k < kMobKinds; ++k) {
        const auto kind = static_cast<MobKind>(k);
        // Leaves out the spider and the six kinds animated by the clock, whose parts do not have
        // to rest on the ground.
        if (kind == MobKind::Spider || kind == MobKind::Wisp || kind == MobKind::SkyJelly || kind == MobKind::Watcher || kind == MobKind::Vulture ||
            kind == MobKind::Eel || kind == MobKind::Tidemother)
            continue;
        // The starting values lie beyond any model, so the first part replaces all three.
        float lowest = 1e9f, front = 1e9f, back = -1e9f;
        for (const ModelPart& p : mob_model_parts(mob_of(kind), 0)) {
            lowest = std::min(lowest, p.offset[1]);
            // z is measured from the centre of the box, hence the half size; y already is the
            // bottom and needs none. The pig's body, at 0.05 and 0.92 deep, spans -0.41 to 0.51.
            front = std::min(front, p.offset[2] - p.size[2] / 2);
            back = std::max(back, p.offset[2] + p.size[2] / 2);
        }
        // Exact equality asks for a part at precisely 0 and none below it.
        EXPECT_EQ(lowest, 0.0f) << mob_enum_name(kind);
        EXPECT_LT(-front, 1.5f) << mob_enum_name(kind);
        // Forward is -z, so -front is the reach ahead. It may fall short of the back by less than
        // 0.45: with a back at 0.6 the front must reach beyond 0.15.
        EXPECT_GT(-front, back - 0.45f) << mob_enum_name(kind) << " reaches further forward than back";
    }
}

TEST(CreatureModels, HurtPigTint) {
    ClientMob pig = mob_of(MobKind::Pig);
    pig.hurt = 0.2f;
    std::vector<ColorVertex> out;
    draw_mob_model(out, pig, 0, Instant{});
    // A face takes six vertices and the top is the third face of a box, hence index 12.
    const ColorVertex& top = out[12];  // the body's top face, unshaded
    // The tint moves the colour 55% of the way to (0.9, 0, 0): red goes from 0.949 to about 0.922,
    // while green and blue keep 45% of their value, so green falls from 0.655 to about 0.295.
    EXPECT_NEAR(top.color[0], 0.949f + (0.9f - 0.949f) * 0.55f, 1e-3f);
    EXPECT_NEAR(top.color[1], 0.655f * 0.45f, 1e-3f);
    EXPECT_NEAR(top.color[2], 0.643f * 0.45f, 1e-3f);
}

TEST(CreatureModels, DyingCreaturesSinkAndRedden) {
    struct Case {
        std::chrono::milliseconds since;
        float sink;
    };
    // The sinking grows evenly to 0.5 at 600 ms and stays there: 300 ms gives half of it and 900
    // ms no more than 600 ms. A negative age puts the death after `now` and must not lift the
    // creature.
    for (const Case c : {Case{300ms, 0.25f}, Case{600ms, 0.5f}, Case{900ms, 0.5f}, Case{-100ms, 0.0f}}) {
        ClientMob pig = mob_of(MobKind::Pig);
        const Instant now = Instant{} + 10s;
        pig.died_at = now - c.since;
        std::vector<ColorVertex> out;
        draw_mob_model(out, pig, 0, now);
        // The first 36 vertices are the pig's body, whose bottom normally lies at 64.32; after 300
        // ms it is expected at 64.07.
        EXPECT_NEAR(bounds_of(std::span<const ColorVertex>(out).first(36)).lo[1], 64 + 0.32f - c.sink, 1e-4f)
            << c.since.count();
        // The red tint is at full strength whatever the age, even for the death still to come:
        // green keeps 30% of 0.655, about 0.197.
        EXPECT_NEAR(out[12].color[1], 0.655f * 0.3f, 1e-3f) << "tint 0.7";
    }
}

TEST(CreatureModels, WalkSwingAndTurn) {
    // Returns the bounds of one part's 36 vertices, from which the callers take the lowest corner
    // or the centre.
    const auto part_centre = [](const std::vector<ColorVertex>& out, size_t part) {
        return bounds_of(std::span<const ColorVertex>(out).subspan(36 * part, 36));
    };
    // w = 1: a spider's first -x leg rises 0.06 and its first +x leg sinks 0.06.
    ClientMob spider = mob_of(MobKind::Spider);
    // A quarter of the cycle puts the swing at its peak of 1, so the full amplitude shows in the
    // expected values.
    spider.walk_phase = kPi / 2;
    std::vector<ColorVertex> out;
    draw_mob_model(out, spider, 0, Instant{});
    // Parts 6 and 7 are the first pair of legs, -x side first, which rest at 0.36 above the mob's
    // position. Moving in opposite directions, they end at 64.42 and 64.30.
    EXPECT_NEAR(part_centre(out, 6).lo[1], 64.36f + 0.06f, 1e-4f);
    EXPECT_NEAR(part_centre(out, 7).lo[1], 64.36f - 0.06f, 1e-4f);

    // A pig's front -x leg swings 0.12 backwards (+z), its front +x leg forwards.
    ClientMob pig = mob_of(MobKind::Pig);
    pig.walk_phase = kPi / 2;
    out.clear();
    draw_mob_model(out, pig, 0, Instant{});
    // Parts 5 and 6 are the front legs, resting at local z -0.25, so -5.25 in the world. The swing
    // takes one to -5.13 and the other to -5.37.
    EXPECT_NEAR(part_centre(out, 5).centre(2), -5 - 0.25f + 0.12f, 1e-4f);
    EXPECT_NEAR(part_centre(out, 6).centre(2), -5 - 0.25f - 0.12f, 1e-4f);

    // Standing still, the legs are where the table puts them; turned a quarter, the snout points to -x.
    pig.walk_phase = 0;
    // A quarter turn takes local -z to world -x, so the snout, 0.82 ahead of the centre, moves to
    // x = 9.18 while its z returns to that of the mob.
    pig.yaw = kPi / 2;
    out.clear();
    draw_mob_model(out, pig, 0, Instant{});
    EXPECT_NEAR(part_centre(out, 2).centre(0), 10 - 0.82f, 1e-4f);
    EXPECT_NEAR(part_centre(out, 2).centre(2), -5, 1e-4f);
}

TEST(CreatureModels, VillagerColoursFollowTheShade) {
    ClientMob villager = mob_of(MobKind::Villager);
    villager.shade = 7;  // robe row 2, skin entry 0
    const auto parts = mob_model_parts(villager, 0);
    // The indices 0, 5 and 12 tie this test to the order in which the villager's parts are listed;
    // reordering the model means changing them here.
    EXPECT_EQ(parts[0].colour, 0x6A5A42u) << "trousers";
    EXPECT_EQ(parts[5].colour, 0x34568Au) << "robe";
    EXPECT_EQ(parts[12].colour, 0xD9A984u) << "head";
    villager.shade = 250;  // row 0, skin entry 3
    // Only the head is looked at for the second shade: its colour must differ from the one above,
    // so the skin follows the shade as well.
    EXPECT_EQ(mob_model_parts(villager, 0)[12].colour, 0xE6BE9Eu);
}

// The six kinds that move with the clock, part by part, from their formulas in double precision:
// each row is a kind, a clock and a position, and the whole part list must match.
struct Expected {
    // Offset, then size, in doubles so that the expected values do not share the rounding of the
    // model's floats.
    double x, y, z, w, h, d;
    uint32_t colour;
};

// Writes the formulas out again without calling the model, so an accidental change there shows up
// as a difference. The order of the calls counts, because the test compares the lists index by
// index. `at` matters only for the kinds that take their phase from the position.
std::vector<Expected> animated_parts(MobKind kind, double t, Vec3f at) {
    std::vector<Expected> e;
    auto add = [&](double x, double y, double z, double w, double h, double d, uint32_t c) {
        e.push_back({x, y, z, w, h, d, c});
    };
    // The -x part comes before its mirror image, the order that the model must use too.
    auto pair = [&](double x, double y, double z, double w, double h, double d, uint32_t c) {
        add(-x, y, z, w, h, d, c);
        add(x, y, z, w, h, d, c);
    };
    const double pi = std::numbers::pi;
    switch (kind) {
        case MobKind::Wisp: {
            // The world x shifts the phase, so wisps in different places bob out of step. All four
            // parts share the same shift of at most 0.05: at t = 0 and x = 10 it is about -0.027.
            const double b = 0.05 * std::sin(6 * t + at[0]);
            add(0, 0.1 + b, 0, 0.3, 0.3, 0.3, 0xD8FFF6);
            add(0, b, 0, 0.16, 0.5, 0.16, 0x6AD8F4);
            pair(0.08, 0.3 + b, -0.155, 0.05, 0.05, 0.02, 0x0E2A3A);
            break;
        }
        case MobKind::SkyJelly: {
            // Here the phase comes from the world z. At q = 1 the first box rises to 0.66 and
            // widens to 0.94.
            const double q = std::sin(2 * t + at[2]);
            add(0, 0.62 + 0.04 * q, 0, 0.86 + 0.08 * q, 0.42, 0.86 + 0.08 * q, 0x8CD8F0);
            add(0, 1 + 0.04 * q, 0, 0.5, 0.16, 0.5, 0xC8F2FF);
            add(0, 0.7 + 0.04 * q, 0, 0.3, 0.26, 0.3, 0xFFB0E0);
            // The five thin boxes move against the rest: their bottom drops to -0.01 at q = 1 and
            // rises to 0.11 at q = -1.
            const double h = 0.05 - 0.06 * q;
            for (auto [x, z] : {std::pair{-0.28, -0.28}, {0.28, -0.28}, {-0.28, 0.28}, {0.28, 0.28}, {0.0, 0.0}})
                add(x, h, z, 0.05, 0.58, 0.05, 0x8CD8F0);
            break;
        }
        case MobKind::Vulture: {
            const double f = 0.12 * std::sin(3 * t + at[0]);
            add(0, 0.14, 0.05, 0.34, 0.26, 0.7, 0x3E332C);
            add(0, 0.32, -0.34, 0.1, 0.1, 0.22, 0xD8C8B4);
            add(0, 0.34, -0.46, 0.12, 0.13, 0.16, 0xC47A62);
            add(0, 0.34, -0.57, 0.05, 0.05, 0.1, 0x2A241E);
            // The only parts of this kind that move: the wide pair goes up and down together
            // between 0.18 and 0.42.
            pair(0.62, 0.3 + f, 0.05, 0.95, 0.04, 0.46, 0x2A231E);
            add(0, 0.2, 0.48, 0.26, 0.04, 0.24, 0x2A231E);
            break;
        }
        case MobKind::Eel:
            // Each segment lags the one before it by 0.9 radians, so the sideways wave runs from
            // front to back. The seven lie 0.3 apart from z = -0.8 to 1.0 and thin out from 0.26
            // to 0.116.
            for (int k = 0; k < 7; ++k)
                add(0.14 * std::sin(6 * t - 0.9 * k), 0.1, -0.8 + 0.3 * k, 0.26 - 0.024 * k, 0.26 - 0.024 * k, 0.32,
                    k % 2 ? 0x3A7076 : 0x2E5A5E);
            pair(0.07, 0.24, -0.97, 0.05, 0.05, 0.02, 0xF2E25A);
            break;
        case MobKind::Watcher: {
            const double b = 0.08 * std::sin(1.3 * t);
            add(0, 0.4 + b, 0, 1.2, 0.8, 1, 0x6E687E);
            add(0, 1.1 + b, 0, 2.1, 1.7, 1.5, 0xB4AEC2);
            add(0, 1.5 + b, -0.78, 1.3, 0.8, 0.06, 0x8A8498);
            add(0, 2.75 + b, 0, 1.4, 1.3, 1.3, 0xC8C2D4);
            add(0, 3 + b, -0.67, 0.8, 0.62, 0.04, 0xFFF4C8);
            add(0, 3.1 + b, -0.7, 0.4, 0.42, 0.04, 0x8A4AD8);
            add(0, 3.2 + b, -0.73, 0.16, 0.2, 0.04, 0x120A22);
            add(-0.56, 4.05 + b, 0, 0.2, 0.34, 0.2, 0x8CF0FF);
            add(0, 4.05 + b, 0, 0.2, 0.48, 0.2, 0x8CF0FF);
            add(0.56, 4.05 + b, 0, 0.2, 0.34, 0.2, 0x8CF0FF);
            // Uses -b where the parts above use +b, so this pair sinks while the body rises.
            pair(1.62, 0.9 - b, -0.1, 0.72, 1.8, 0.8, 0x9C96AC);
            // Eight boxes 45 degrees apart circle at radius 2.9. Taking k itself as the phase of
            // the height spreads them between 0.8 and 2.2 instead of lifting them together.
            for (int k = 0; k < 8; ++k)
                add(2.9 * std::cos(0.9 * t + k * pi / 4), 1.5 + 0.7 * std::sin(1.7 * t + k),
                    2.9 * std::sin(0.9 * t + k * pi / 4), 0.34, 0.34, 0.34, k % 2 ? 0xC8C2D4 : 0x8A4AD8);
            break;
        }
        case MobKind::Tidemother: {
            add(0, 0.7, 0.3, 3, 2.3, 2.3, 0x7A5E8E);
            add(0, 1, 1.4, 2.2, 1.7, 0.7, 0x8E6EA2);
            add(0, 1.3, 1.85, 1.3, 1.1, 0.4, 0xA482B8);
            add(0, 0.5, -0.86, 2.2, 1.9, 0.14, 0xD8C8A8);
            add(0, 1, -0.96, 1, 0.9, 0.06, 0xFFF4C8);
            add(0, 1.14, -1, 0.52, 0.56, 0.05, 0x1C8A9E);
            add(0, 1.26, -1.04, 0.18, 0.28, 0.04, 0x08181E);
            add(-1.1, 2.9, 0.1, 0.3, 0.7, 0.3, 0xE86A9A);
            add(0, 3, 0.3, 0.34, 0.8, 0.34, 0xF29A5E);
            add(1.1, 2.9, 0.1, 0.3, 0.7, 0.3, 0xE86A9A);
            for (int k = 0; k < 6; ++k) {
                // The six chains start 60 degrees apart on an ellipse of 1.2 by 0.5 around z =
                // -0.7; p gives each chain its own phase, so they do not sway in step.
                const double a = 2 * pi * k / 6, x = 1.2 * std::cos(a), z = 0.5 * std::sin(a) - 0.7, p = k + 1.1 * t;
                for (int j = 0; j < 5; ++j) {
                    // The top link stays put and the amplitude grows by 0.12 per link, up to 0.48
                    // for the last one, so the chain swings from its root.
                    const double sway = j == 0 ? 0 : 0.12 * j * std::sin(p + 0.8 * j);
                    // Links are 0.42 tall and 0.42 apart, so they meet end to end, from a bottom
                    // of 0.5 down to -1.18, while the width shrinks from 0.32 to 0.14.
                    add(x + sway, 0.5 - 0.42 * j, z - 0.14 * j, 0.32 - 0.045 * j, 0.42, 0.32 - 0.045 * j,
                        j % 2 ? 0x74588C : 0x5E4A72);
                }
            }
            break;
        }
        // Any other kind yields an empty list, which the size comparison in the test then reports.
        default: break;
    }
    return e;
}

TEST(CreatureModels, AnimatedKindsFollowTheirClockFormulas) {
    struct Case {
        MobKind kind;
        float t;
        Vec3f at;
    };
    // Six kinds, four clocks and two positions make 48 cases. The positions differ in both x and
    // z, since some kinds take their phase from one and some from the other.
    std::vector<Case> cases;
    for (MobKind kind : {MobKind::Wisp, MobKind::SkyJelly, MobKind::Vulture, MobKind::Eel, MobKind::Watcher,
                         MobKind::Tidemother})
        for (float t : {0.0f, 0.7f, 2.3f, 41.9f})
            for (Vec3f at : {Vec3f{10, 64, -5}, Vec3f{-3.25f, 70, 12.5f}}) cases.push_back({kind, t, at});
    for (const Case& c : cases) {
        ClientMob mob = mob_of(c.kind);
        mob.position = mob.target_position = c.at;
        const auto got = mob_model_parts(mob, c.t);
        const auto want = animated_parts(c.kind, c.t, c.at);
        // Has to stop the test, because the loop below indexes `want` with the size of `got`.
        ASSERT_EQ(got.size(), want.size()) << mob_enum_name(c.kind);
        for (size_t i = 0; i < got.size(); ++i) {
            const std::string where =
                fmt::format("{} part {} at t = {}, x = {}", mob_enum_name(c.kind), i, c.t, c.at[0]);
            const Expected& w = want[i];
            EXPECT_NEAR(got[i].offset[0], w.x, 1e-4) << where;
            EXPECT_NEAR(got[i].offset[1], w.y, 1e-4) << where;
            EXPECT_NEAR(got[i].offset[2], w.z, 1e-4) << where;
            EXPECT_NEAR(got[i].size[0], w.w, 1e-4) << where;
            EXPECT_NEAR(got[i].size[1], w.h, 1e-4) << where;
            EXPECT_NEAR(got[i].size[2], w.d, 1e-4) << where;
            EXPECT_EQ(got[i].colour, w.colour) << where;
            // These kinds move through their offsets alone, so no part may also ask for the
            // walking swing.
            EXPECT_EQ(got[i].swing, 0) << where;
        }
    }
}

}  // namespace
}  // namespace quervel
