/*
 * Checks what the player is aiming at: the first block that stops the line of sight, the face it
 * enters by, its distance, and the text shown for a block, creature or dropped item. Each case
 * fills a fresh field, sets the position and angles in its session, then calls pick_target. That
 * call returns the distance and writes the target and hover text back into the session, where most
 * checks read them. The pose and the contents must therefore be in place before the call. The last
 * test calls pick_entity directly, with a direction and a reach of its own.
 */
#include "client/game/play/picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <string_view>

#include "client/game/game_session.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::Field;
using testing::mob_at;
constexpr float kEast = testing::kYawEast;

constexpr float kDown = -1.5707964f;  // pitch straight down

// The eye at (x, 71.62, 8.5), looking along +x over the field.
void look_east_from(Field& f, float x) {
    // The eye is 1.62 above the feet, at y = 71.62, so a level look runs through the cells (x, 71,
    // 8). That is why the tests put their blocks there.
    f.s.position = {x, 70.0f, 8.5f};
    f.s.yaw = kEast;
    f.s.pitch = 0;
}

TEST(Picking, LookingDownAimsTheFloorFromAbove) {
    Field f;
    f.put(8, 64, 8, Block::Stone);
    // The feet stand on the stone's top face at y = 65, so the distance to it is just the eye's
    // height, 1.62, and the face aimed at points up.
    f.s.position = {8.5f, 65.0f, 8.5f};
    f.s.pitch = kDown;
    const Aim aim = pick_target(f.s);
    EXPECT_EQ(f.s.target_block, to_byte(Block::Stone));
    EXPECT_EQ(f.s.target, (BlockPos{8, 64, 8}));
    EXPECT_EQ(f.s.target_normal, (BlockPos{0, 1, 0}));
    EXPECT_NEAR(aim.hit, 1.62f, 1e-5);
    EXPECT_EQ(f.s.hover_text, "Pierre");
}

TEST(Picking, ReachIsSixBlocksIncluded) {
    struct Case {
        const char* name;
        float eye_x;
        bool aimed;
    };
    const Case cases[] = {
        {"entered at 5.5", 0.5f, true},
        {"entered at exactly 6", 0.0f, true},
        {"entered at 6.0001", -0.0001f, false},
    };
    for (const Case& c : cases) {
        Field f;
        // The face that meets the ray is at x = 6, so the distance is 6 minus the eye's x. The
        // three cases fall just inside, exactly on and just past the limit.
        f.put(6, 71, 8, Block::Stone);
        look_east_from(f, c.eye_x);
        const Aim aim = pick_target(f.s);
        EXPECT_EQ(f.s.target_block != 255, c.aimed) << c.name;
        if (c.aimed) {
            EXPECT_EQ(f.s.target, (BlockPos{6, 71, 8})) << c.name;
            EXPECT_EQ(f.s.target_normal, (BlockPos{-1, 0, 0})) << c.name;
            EXPECT_NEAR(aim.hit, 6.0f - c.eye_x, 1e-4) << c.name;
        } else {
            // A miss leaves no block (255), no distance and no text.
            EXPECT_EQ(aim.hit, kNoHit) << c.name;
            EXPECT_FALSE(f.s.hover_text) << c.name;
        }
    }
}

TEST(Picking, WhatStopsTheWalk) {
    struct Case {
        Block block;
        bool stops;
    };
    const Case cases[] = {{Block::Water, false}, {Block::Stick, false}, {Block::Torch, true},
                          {Block::TallGrass, true}, {Block::DoorOpen, true}, {Block::OakLeaves, true}};
    for (const Case& c : cases) {
        Field f;
        f.put(3, 71, 8, c.block);
        // The stone behind shows whether the walk went on: the target is at x = 3 if the first
        // block stopped it and at x = 5 if it was passed through.
        f.put(5, 71, 8, Block::Stone);
        look_east_from(f, 0.5f);
        pick_target(f.s);
        EXPECT_EQ(f.s.target, (BlockPos{c.stops ? 3 : 5, 71, 8})) << block_enum_name(c.block);
    }
    // From inside a leaf block, the leaves themselves, with no face.
    Field f;
    // The eye at x = 0.5 is already inside this cell. No face is crossed on the way in, hence the
    // zero normal.
    f.put(0, 71, 8, Block::OakLeaves);
    look_east_from(f, 0.5f);
    pick_target(f.s);
    EXPECT_EQ(f.s.target, (BlockPos{0, 71, 8}));
    EXPECT_EQ(f.s.target_normal, (BlockPos{0, 0, 0}));
}

TEST(Picking, AnglesOrPositionsThatAreNotNumbersAimNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Vec3f position;
        float yaw;
    };
    // In the last case floats are 128 apart: the position is stored as 2147483520, and the next
    // float up is 2^31, which no longer fits a signed 32-bit cell.
    const Case cases[] = {
        {"yaw", {8.5f, 70, 8.5f}, nan},
        {"position", {nan, 70, 8.5f}, 0},
        {"infinite position", {inf, 70, -inf}, 0},
        {"beyond the 32-bit cells", {2147483500.0f, 70, 8.5f}, kEast},
    };
    for (const Case& c : cases) {
        Field f;
        f.s.position = c.position;
        f.s.yaw = c.yaw;
        f.s.pitch = 0;
        pick_target(f.s);  // returns: no endless walk
        EXPECT_EQ(f.s.target_block, 255) << c.name;
    }
}

TEST(Picking, HoverHints) {
    const auto bread = ItemStack{Block::Bread, 3};
    struct Case {
        const char* name;
        std::function<void(Field&)> setup;
        std::optional<std::string> hint;
    };
    // The eye is at x = 0.5, so a cow at 10.5 is 10 blocks away: creatures are named well beyond
    // the 6 blocks of reach for blocks, though not at 25. A creature and a block compete by
    // distance, as the zombie at 2 and at 4.5 shows around the chest at 3. Items stop at 12
    // blocks, and 13.5 is 13 away.
    const Case cases[] = {
        {"a chest", [](Field& f) { f.put(3, 71, 8, Block::Chest); }, "Coffre (clic droit : ouvrir)"},
        {"a bed", [](Field& f) { f.put(3, 71, 8, Block::Bed); }, fmt::format("{} (clic droit : dormir)", block_name(Block::Bed))},
        {"a creature before the chest",
         [](Field& f) {
             f.put(3, 71, 8, Block::Chest);
             f.s.mobs[1] = mob_at(MobKind::Zombie, {2.0f, 70.5f, 8.5f});
         },
         "Zombie"},
        {"a creature behind the chest is not named",
         [](Field& f) {
             f.put(3, 71, 8, Block::Chest);
             f.s.mobs[1] = mob_at(MobKind::Zombie, {4.5f, 70.5f, 8.5f});
         },
         "Coffre (clic droit : ouvrir)"},
        {"a cow at 10 blocks", [](Field& f) { f.s.mobs[7] = mob_at(MobKind::Cow, {10.5f, 71.0f, 8.5f}); },
         "Vache (blé ou graines : nourrir)"},
        {"a villager", [](Field& f) { f.s.mobs[7] = mob_at(MobKind::Villager, {10.5f, 70.5f, 8.5f}); },
         "Villageois (clic droit : échanger)"},
        {"a cow at 25 blocks", [](Field& f) { f.s.mobs[7] = mob_at(MobKind::Cow, {25.5f, 71.0f, 8.5f}); }, {}},
        {"a dying cow", [](Field& f) {
             f.s.mobs[7] = mob_at(MobKind::Cow, {10.5f, 71.0f, 8.5f});
             f.s.mobs[7].died_at = Clock::now();
         }, {}},
        {"three loaves", [&](Field& f) { f.s.items[3] = DroppedItem{2, 0, {}, {8.5f, 71.4f, 8.5f}, {}, bread.item, 3}; },
         fmt::format("{} × 3", block_name(Block::Bread))},
        {"one loaf", [&](Field& f) { f.s.items[3] = DroppedItem{2, 0, {}, {8.5f, 71.4f, 8.5f}, {}, bread.item, 1}; },
         std::string(block_name(Block::Bread))},
        {"the nearer of two items",
         [&](Field& f) {
             f.s.items[3] = DroppedItem{2, 0, {}, {8.5f, 71.4f, 8.5f}, {}, Block::Bread, 1};
             f.s.items[4] = DroppedItem{2, 0, {}, {5.5f, 71.4f, 8.5f}, {}, Block::Apple, 1};
         },
         std::string(block_name(Block::Apple))},
        {"an item being collected", [&](Field& f) { f.s.items[3] = DroppedItem{1, 0, {}, {8.5f, 71.4f, 8.5f}, {}, bread.item, 1}; }, {}},
        {"an item beyond 12 blocks", [&](Field& f) { f.s.items[3] = DroppedItem{2, 0, {}, {13.5f, 71.4f, 8.5f}, {}, bread.item, 1}; }, {}},
        {"nothing", [](Field&) {}, {}},
    };
    for (const Case& c : cases) {
        Field f;
        look_east_from(f, 0.5f);
        // An old text is left in place on purpose: the cases without a hint pass only if
        // pick_target clears it.
        f.s.hover_text = "avant";
        c.setup(f);
        pick_target(f.s);
        EXPECT_EQ(f.s.hover_text, c.hint) << c.name;
    }
}

TEST(Picking, BlockHintsOfEveryKind) {
    using enum Block;
    const std::map<Block, std::string_view> hints{
        {CraftingTable, " (clic droit : ouvrir)"},   {Furnace, " (clic droit : ouvrir)"},
        {Chest, " (clic droit : ouvrir)"},           {LootChest, " (clic droit : ouvrir)"},
        {RuneTable, " (clic droit : ouvrir)"},       {Barrel, " (clic droit : ouvrir)"},
        {Bed, " (clic droit : dormir)"},             {Menhir, " (clic droit : voyager)"},
        {Lift, " (clic droit : voyager)"},           {TideStone, " (clic droit : voyager)"},
        {Altar, " (clic droit : réveiller)"},        {Conch, " (clic droit : réveiller)"},
        {DoorClosed, " (clic droit : actionner)"},   {DoorOpen, " (clic droit : actionner)"},
        {LeverOff, " (clic droit : actionner)"},     {LeverOn, " (clic droit : actionner)"},
    };
    // Goes through all 256 byte values, so a block missing from the table must have an empty hint.
    // A new block with a hint has to be added to the table as well.
    for (int b = 0; b < 256; ++b) {
        const auto kind = static_cast<Block>(b);
        const auto it = hints.find(kind);
        EXPECT_EQ(block_hint(kind), it == hints.end() ? std::string_view{} : it->second) << b;
    }
}

TEST(Picking, PickEntityTakesTheNearestWithinReach) {
    Field f;
    look_east_from(f, 0.5f);
    const Vec3f east{1, 0, 0};
    f.s.mobs[1] = mob_at(MobKind::Pig, {5.5f, 71.0f, 8.5f});
    f.s.mobs[2] = mob_at(MobKind::Troll, {3.5f, 69.5f, 8.5f});
    // The nearest of the three along x, but its box covers z from 8.8 to 9.2 and the ray runs at
    // 8.5, so it must not win.
    f.s.mobs[3] = mob_at(MobKind::Chicken, {2.0f, 71.0f, 9.0f});  // half width 0.2: the ray passes beside it
    EXPECT_EQ(pick_entity(f.s, east, 6), 2u);
    // The troll's box starts at x = 2.85, 2.35 from the eye.
    EXPECT_EQ(pick_entity(f.s, east, 2.36f), 2u);
    // Reach is measured to the face of the box, not to the creature's centre 3 blocks away: 2.35
    // is within 2.36 and beyond 2.34.
    EXPECT_EQ(pick_entity(f.s, east, 2.34f), std::nullopt);
    f.s.mobs.erase(2);
    EXPECT_EQ(pick_entity(f.s, east, 6), 1u);
    // Looking the other way, the pig is behind the eye and must not count as a hit at a negative
    // distance.
    EXPECT_EQ(pick_entity(f.s, {-1, 0, 0}, 6), std::nullopt);
}

}  // namespace
}  // namespace quervel
