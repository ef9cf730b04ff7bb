// Every creature kind's model: part counts, main bodies, the walk, the hurt tint and the death sinking.
#include "client/world_view/creature_models.h"

#include <gtest/gtest.h>

#include <numbers>

#include "client/tests/geometry_checks.h"
#include "client/world_view/entity_geometry.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::bounds_of;

constexpr float kPi = std::numbers::pi_v<float>;

ClientMob mob_of(MobKind kind) {
    ClientMob mob;
    mob.kind = kind;
    mob.position = mob.target_position = {10, 64, -5};
    return mob;
}

struct Body {
    Vec3f offset, size;
    uint32_t colour;
};

TEST(CreatureModels, EveryKindHasItsPartsAndMainBody) {
    struct Case {
        MobKind kind;
        size_t parts;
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
    ASSERT_EQ(std::size(cases), size_t{kMobKinds});
    for (const Case& c : cases) {
        const ClientMob mob = mob_of(c.kind);
        const auto parts = mob_model_parts(mob, 1.5f);
        EXPECT_EQ(parts.size(), c.parts) << mob_enum_name(c.kind);
        std::vector<ColorVertex> out;
        draw_mob_model(out, mob, 1.5f, Instant{});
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
        if (kind == MobKind::Spider || kind == MobKind::Wisp || kind == MobKind::SkyJelly || kind == MobKind::Watcher || kind == MobKind::Vulture ||
            kind == MobKind::Eel || kind == MobKind::Tidemother)
            continue;
        float lowest = 1e9f, front = 1e9f, back = -1e9f;
        for (const ModelPart& p : mob_model_parts(mob_of(kind), 0)) {
            lowest = std::min(lowest, p.offset[1]);
            front = std::min(front, p.offset[2] - p.size[2] / 2);
            back = std::max(back, p.offset[2] + p.size[2] / 2);
        }
        EXPECT_EQ(lowest, 0.0f) << mob_enum_name(kind);
        EXPECT_LT(-front, 1.5f) << mob_enum_name(kind);
        EXPECT_GT(-front, back - 0.45f) << mob_enum_name(kind) << " reaches further forward than back";
    }
}

TEST(CreatureModels, HurtPigTint) {
    ClientMob pig = mob_of(MobKind::Pig);
    pig.hurt = 0.2f;
    std::vector<ColorVertex> out;
    draw_mob_model(out, pig, 0, Instant{});
    const ColorVertex& top = out[12];  // the body's top face, unshaded
    EXPECT_NEAR(top.color[0], 0.949f + (0.9f - 0.949f) * 0.55f, 1e-3f);
    EXPECT_NEAR(top.color[1], 0.655f * 0.45f, 1e-3f);
    EXPECT_NEAR(top.color[2], 0.643f * 0.45f, 1e-3f);
}

TEST(CreatureModels, DyingCreaturesSinkAndRedden) {
    struct Case {
        std::chrono::milliseconds since;
        float sink;
    };
    for (const Case c : {Case{300ms, 0.25f}, Case{600ms, 0.5f}, Case{900ms, 0.5f}, Case{-100ms, 0.0f}}) {
        ClientMob pig = mob_of(MobKind::Pig);
        const Instant now = Instant{} + 10s;
        pig.died_at = now - c.since;
        std::vector<ColorVertex> out;
        draw_mob_model(out, pig, 0, now);
        EXPECT_NEAR(bounds_of(std::span<const ColorVertex>(out).first(36)).lo[1], 64 + 0.32f - c.sink, 1e-4f)
            << c.since.count();
        EXPECT_NEAR(out[12].color[1], 0.655f * 0.3f, 1e-3f) << "tint 0.7";
    }
}

TEST(CreatureModels, WalkSwingAndTurn) {
    const auto part_centre = [](const std::vector<ColorVertex>& out, size_t part) {
        return bounds_of(std::span<const ColorVertex>(out).subspan(36 * part, 36));
    };
    // w = 1: a spider's first -x leg rises 0.06 and its first +x leg sinks 0.06.
    ClientMob spider = mob_of(MobKind::Spider);
    spider.walk_phase = kPi / 2;
    std::vector<ColorVertex> out;
    draw_mob_model(out, spider, 0, Instant{});
    EXPECT_NEAR(part_centre(out, 6).lo[1], 64.36f + 0.06f, 1e-4f);
    EXPECT_NEAR(part_centre(out, 7).lo[1], 64.36f - 0.06f, 1e-4f);

    // A pig's front -x leg swings 0.12 backwards (+z), its front +x leg forwards.
    ClientMob pig = mob_of(MobKind::Pig);
    pig.walk_phase = kPi / 2;
    out.clear();
    draw_mob_model(out, pig, 0, Instant{});
    EXPECT_NEAR(part_centre(out, 5).centre(2), -5 - 0.25f + 0.12f, 1e-4f);
    EXPECT_NEAR(part_centre(out, 6).centre(2), -5 - 0.25f - 0.12f, 1e-4f);

    // Standing still, the legs are where the table puts them; turned a quarter, the snout points to -x.
    pig.walk_phase = 0;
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
    EXPECT_EQ(parts[0].colour, 0x6A5A42u) << "trousers";
    EXPECT_EQ(parts[5].colour, 0x34568Au) << "robe";
    EXPECT_EQ(parts[12].colour, 0xD9A984u) << "head";
    villager.shade = 250;  // row 0, skin entry 3
    EXPECT_EQ(mob_model_parts(villager, 0)[12].colour, 0xE6BE9Eu);
}

}  // namespace
}  // namespace quervel
