/*
 * Checks how frames of player input turn into world changes, sounds and client messages. A Range
 * fixture sets up a player facing a block, and its act() runs picking and then update_actions, so
 * the tests work on the same session state from frame to frame. They then compare that state, the
 * queued sounds and the messages read from the link. Sounds pile up until a test clears them,
 * whereas reading the messages also removes them, so a later read shows only what was sent since.
 * Frame times are passed in by hand, which makes cooldowns and digging times exact sums.
 */
#include "client/game/play/actions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/game/play/picking.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::Field;
using testing::mob_at;
constexpr float kEast = testing::kYawEast;
using testing::sent_messages;


// Standing at (8.5, 64, 8.5) facing +x, with a stone at eye height 1.5 blocks ahead.
struct Range : Field {
    Range() {
        s.yaw = kEast;
        put(10, 65, 8, Block::Stone);
    }
    // Selects the slot as well as filling it, so a later call with another slot leaves the earlier
    // stack in the inventory.
    void hold(uint8_t slot, Block item, uint8_t count = 1, uint8_t rune = 0) {
        s.hotbar_slot = slot;
        s.inventory[slot] = ItemStack{item, count, 0, rune};
    }
    // One frame of picking and actions, as the session runs them.
    void act(const FrameInput& in, float dt = 1.0f / 60, bool input_active = true) {
        // The aim is picked anew for each frame, so a block broken in one frame no longer stops
        // the ray in the next.
        const Aim aim = pick_target(s);
        update_actions(s, in, dt, aim, input_active);
    }
    size_t count(SoundKind kind) const {
        return std::count_if(s.sounds.begin(), s.sounds.end(), [&](auto& e) { return e.kind == kind; });
    }
};

// The first frame of a press carries both the click and the held flag; hold_left stands for the
// frames after it, with the held flag alone. The tests depend on this difference, since some
// actions need a click and others repeat while held.
FrameInput press_left() {
    FrameInput in;
    in.left_grab_clicked = in.left_held = true;
    return in;
}
FrameInput hold_left() {
    FrameInput in;
    in.left_held = true;
    return in;
}
FrameInput press_right(bool shift = false) {
    FrameInput in;
    in.right_grab_clicked = in.right_held = true;
    if (shift) in.keys_held.set(key::ShiftLeft);
    return in;
}
FrameInput hold_right() {
    FrameInput in;
    in.right_held = true;
    return in;
}

TEST(Actions, CreativeBreaksOnClickAndEveryCooldownWhileHeld) {
    Range r;
    r.s.mode = GameMode::Creative;
    // A row of stones behind the first one, so that each break uncovers a new target.
    for (int32_t x = 11; x < 14; ++x) r.put(x, 65, 8, Block::Stone);
    r.act(press_left());
    EXPECT_EQ(block_at(r.s.world, {10, 65, 8}), Block::Air);
    EXPECT_EQ(r.s.use_cooldown, kUseCooldown);
    EXPECT_EQ(r.s.sounds, (std::vector{sound_at(SoundKind::Break, {10.5f, 65.5f, 8.5f}, 3)}));
    EXPECT_EQ(sent_messages(r.link), (std::vector<ClientMessage>{client_msg::BreakBlock{{10, 65, 8}, 0}}));
    // Held: the next block goes once the cooldown has run out, 0.22 s later.
    int frames = 0;
    // The limit of 60 frames ends the loop if the block never breaks.
    while (block_at(r.s.world, {11, 65, 8}) == Block::Stone && frames < 60) {
        r.act(hold_left());
        ++frames;
    }
    EXPECT_EQ(frames, 14);  // 13 frames of 1/60 s leave 0.003 s of cooldown
    // A click during the cooldown breaks at once.
    r.act(press_left());
    EXPECT_EQ(block_at(r.s.world, {12, 65, 8}), Block::Air);
}

TEST(Actions, SurvivalDiggingTakesItsTime) {
    Range r;
    r.hold(0, Block::WoodPickaxe, 1, 2);  // 1.2 s for stone, and the rune of speed: 0.8 s
    // 0.1 s out of 0.8 s is a progress of 0.125.
    r.act(hold_left(), 0.1f);
    EXPECT_TRUE(r.s.breaking.active);
    EXPECT_NEAR(r.s.breaking.progress, 0.125f, 1e-6);
    EXPECT_EQ(r.count(SoundKind::Dig), 1u);  // the first frame sounds at once
    r.s.sounds.clear();
    r.act(hold_left(), 0.1f);
    r.act(hold_left(), 0.1f);
    EXPECT_EQ(r.count(SoundKind::Dig), 0u);
    r.act(hold_left(), 0.05f);  // 0.25 s of digging since the first hit
    EXPECT_EQ(r.s.sounds, (std::vector{sound_at(SoundKind::Dig, {10.5f, 65.5f, 8.5f}, 3)}));
    // The digging time so far is 0.35 s, and these four frames bring it to 0.75 s, just short of
    // the 0.8 s needed. The stone must still stand and nothing may have been sent: the message
    // goes out only when the block breaks.
    for (int i = 0; i < 4; ++i) r.act(hold_left(), 0.1f);
    EXPECT_EQ(block_at(r.s.world, {10, 65, 8}), Block::Stone);
    EXPECT_TRUE(sent_messages(r.link).empty());
    r.act(hold_left(), 0.06f);  // 0.81 s
    EXPECT_EQ(block_at(r.s.world, {10, 65, 8}), Block::Air);
    EXPECT_FALSE(r.s.breaking.active);
    EXPECT_EQ(sent_messages(r.link), (std::vector<ClientMessage>{client_msg::BreakBlock{{10, 65, 8}, 0}}));
}

TEST(Actions, DiggingStartsAgainOnAnotherBlockOrAfterLettingGo) {
    Range r;
    r.put(10, 66, 8, Block::Stone);
    r.hold(0, Block::WoodPickaxe);
    // Without the rune the pickaxe needs the full 1.2 s, so 0.6 s is exactly half.
    r.act(hold_left(), 0.6f);
    EXPECT_NEAR(r.s.breaking.progress, 0.5f, 1e-6);
    // A pitch of 0.5 rad raises the ray by about 0.82 over the 1.5 blocks to the stone's face,
    // enough to reach the cell above.
    r.s.pitch = 0.5f;  // up to the block above, and back
    r.act(hold_left(), 0.1f);
    EXPECT_EQ(r.s.breaking.pos, (BlockPos{10, 66, 8}));
    r.s.pitch = 0;
    r.act(hold_left(), 0.1f);
    // Only the last 0.1 s counts, about 0.083: the half done before looking away is not kept.
    EXPECT_NEAR(r.s.breaking.progress, 0.1f / 1.2f, 1e-6);
    r.act(FrameInput{}, 0.1f);
    EXPECT_FALSE(r.s.breaking.active);

    Range bedrock;
    bedrock.put(10, 65, 8, Block::Bedrock);
    // Ten seconds of holding the button, far longer than the stone took, with no progress, sound
    // or message to show for it.
    for (int i = 0; i < 100; ++i) bedrock.act(hold_left(), 0.1f);
    EXPECT_FALSE(bedrock.s.breaking.active);
    EXPECT_EQ(block_at(bedrock.s.world, {10, 65, 8}), Block::Bedrock);
    EXPECT_TRUE(bedrock.s.sounds.empty());
    EXPECT_TRUE(sent_messages(bedrock.link).empty());
}

TEST(Actions, SwingsAndAttacks) {
    Range air;
    air.put(10, 65, 8, Block::Air);
    air.act(press_left());
    EXPECT_EQ(air.s.swing, 1.0f);
    EXPECT_EQ(air.s.sounds, (std::vector{plain_sound(SoundKind::Swish)}));
    EXPECT_TRUE(sent_messages(air.link).empty());

    Range r;
    // The zombie stands between the player and the stone, so it takes the hit. The expected Attack
    // carries the creature's id 9 and the hotbar slot 3.
    r.s.mobs[9] = mob_at(MobKind::Zombie, {9.5f, 64.0f, 8.5f});
    r.hold(3, Block::Sword);
    r.act(press_left());
    EXPECT_EQ(sent_messages(r.link), (std::vector<ClientMessage>{client_msg::Attack{9, 3}}));
    EXPECT_EQ(r.s.swing, 1.0f);
    // Held, it does not attack again, nor does the right button act.
    FrameInput both = hold_left();
    both.right_grab_clicked = both.right_held = true;
    // With blocks in hand a right click would otherwise place one, so the empty message list shows
    // that the held left button wins.
    r.hold(3, Block::Cobblestone, 5);
    r.act(both);
    EXPECT_TRUE(sent_messages(r.link).empty());
    EXPECT_FALSE(r.s.breaking.active);
    // A creature behind the aimed block's centre is out of reach.
    Range behind;
    // The creature's centre at x = 11.5 lies beyond the block's at 10.5. Creative mode makes the
    // block break at once, so a single frame shows which of the two was chosen.
    behind.s.mobs[9] = mob_at(MobKind::Zombie, {11.5f, 64.0f, 8.5f});
    behind.s.mode = GameMode::Creative;
    behind.act(press_left());
    EXPECT_EQ(sent_messages(behind.link), (std::vector<ClientMessage>{client_msg::BreakBlock{{10, 65, 8}, 0}}));
}

TEST(Actions, UsingBlocks) {
    // `panel` is a panel that the client opens by itself, `awaited` says that a container is now
    // expected, and `sends_use` that UseBlock goes out. The chest, furnace and barrel do the last
    // two but open no panel yet.
    struct Case {
        Block block;
        bool shift;
        std::optional<uint8_t> panel;
        bool awaited;
        bool sends_use;
    };
    const Case cases[] = {
        {Block::CraftingTable, false, panels::CraftingTable, false, false},
        {Block::RuneTable, false, panels::Runes, false, false},
        {Block::Chest, false, {}, true, true},
        {Block::Furnace, false, {}, true, true},
        {Block::Barrel, false, {}, true, true},
        {Block::Bed, false, {}, false, true},
        {Block::LeverOff, false, {}, false, true},
        {Block::Conch, false, {}, false, true},
        {Block::Chest, true, {}, false, false},  // with Shift the stone goes against it
    };
    for (const Case& c : cases) {
        Range r;
        r.put(10, 65, 8, c.block);
        // With placeable blocks in hand, a use that fell through to placement would show up as a
        // PlaceBlock message and a smaller stack.
        r.hold(0, Block::Cobblestone, 5);
        r.act(press_right(c.shift));
        EXPECT_EQ(r.s.panel_open, c.panel.has_value()) << block_enum_name(c.block);
        if (c.panel) {
            EXPECT_EQ(r.s.panel, *c.panel);
        }
        EXPECT_EQ(r.s.awaited_container.has_value(), c.awaited) << block_enum_name(c.block);
        const auto sent = sent_messages(r.link);
        if (c.sends_use) {
            EXPECT_EQ(sent, (std::vector<ClientMessage>{client_msg::UseBlock{{10, 65, 8}, 0}})) << block_enum_name(c.block);
            EXPECT_EQ(r.s.sounds, (std::vector{plain_sound(SoundKind::Click)}));
        } else if (c.shift) {
            // The stone goes into the cell on the near side of the chest, x = 9, because the
            // player looks along +x and hits its west face.
            EXPECT_EQ(sent, (std::vector<ClientMessage>{client_msg::PlaceBlock{{9, 65, 8}, 0}}));
            EXPECT_EQ(block_at(r.s.world, {9, 65, 8}), Block::Cobblestone);
            EXPECT_EQ(r.s.inventory[0]->count, 4);
        } else {
            EXPECT_TRUE(sent.empty()) << block_enum_name(c.block);
        }
        // Neither using a block nor placing one swings the arm, in contrast to attacking and
        // feeding.
        EXPECT_EQ(r.s.swing, 0.0f) << block_enum_name(c.block);
    }
}

TEST(Actions, EatingFeedingTradingTilling) {
    Range full;
    full.put(10, 65, 8, Block::Air);
    full.put(10, 64, 8, Block::Air);
    full.hold(2, Block::Bread);
    full.act(press_right());
    EXPECT_TRUE(sent_messages(full.link).empty());
    EXPECT_TRUE(full.s.sounds.empty());
    EXPECT_EQ(full.s.use_cooldown, 0.0f);  // not even a placement attempt
    // One half-heart below the full 20 is enough to make the bread edible.
    full.s.health = 19;
    full.act(press_right());
    EXPECT_EQ(sent_messages(full.link), (std::vector<ClientMessage>{client_msg::Eat{2}}));
    EXPECT_EQ(full.s.sounds, (std::vector{plain_sound(SoundKind::Crunch)}));
    full.s.level = 10;  // 30 half-hearts now
    full.s.health = 20;
    full.act(press_right());
    // One message, not two, because the read above already took out the first Eat.
    EXPECT_EQ(sent_messages(full.link).size(), 1u);

    Range cow;
    cow.s.mobs[4] = mob_at(MobKind::Cow, {9.5f, 64.5f, 8.5f});  // on a step: its back at eye height
    cow.hold(1, Block::Seeds, 3);
    cow.act(press_right());
    // The message names the creature's id 4 and the inventory slot 1 that holds the seeds.
    EXPECT_EQ(sent_messages(cow.link), (std::vector<ClientMessage>{client_msg::FeedMob{4, 1}}));
    EXPECT_EQ(cow.s.sounds, (std::vector{plain_sound(SoundKind::Pop)}));
    EXPECT_EQ(cow.s.swing, 1.0f);

    // Seeds at a zombie on farmland: planted instead.
    Range farm;
    // Looking down by 0.6 rad lowers the ray by about 0.68 per block, so with the stone gone it
    // meets the ground in the cell x = 10. The zombie stands in that same column, and must not
    // stop the planting.
    farm.s.pitch = -0.6f;
    farm.put(10, 65, 8, Block::Air);
    farm.put(10, 63, 8, Block::Farmland);
    farm.s.mobs[4] = mob_at(MobKind::Zombie, {10.5f, 64.0f, 8.5f});
    farm.hold(1, Block::Seeds, 3);
    farm.act(press_right());
    // An ASSERT, because the checks after it mean nothing if the ray hit another block.
    ASSERT_EQ(farm.s.target, (BlockPos{10, 63, 8}));
    // The seeds appear as Wheat0 in the cell above the farmland, while the message gives only that
    // cell and the slot.
    EXPECT_EQ(block_at(farm.s.world, {10, 64, 8}), Block::Wheat0);
    EXPECT_EQ(sent_messages(farm.link), (std::vector<ClientMessage>{client_msg::PlaceBlock{{10, 64, 8}, 1}}));
    EXPECT_EQ(farm.s.inventory[1]->count, 2);

    Range villager;
    villager.s.mobs[4] = mob_at(MobKind::Villager, {9.5f, 64.0f, 8.5f});
    // The hand is empty and the trade panel opens on the client alone, with no message.
    villager.act(press_right());
    EXPECT_TRUE(villager.s.panel_open);
    EXPECT_EQ(villager.s.panel, panels::Trade);
    EXPECT_TRUE(sent_messages(villager.link).empty());

    Range till;
    till.s.pitch = -0.6f;
    till.put(10, 65, 8, Block::Air);
    till.put(10, 63, 8, Block::Grass);
    till.hold(0, Block::StoneHoe);
    till.act(press_right());
    EXPECT_EQ(sent_messages(till.link), (std::vector<ClientMessage>{client_msg::UseBlock{{10, 63, 8}, 0}}));
    // The sound has material 1, which block_material gives for farmland, and not the 0 of the
    // grass that was clicked.
    EXPECT_EQ(till.s.sounds, (std::vector{sound_at(SoundKind::Dig, {10.5f, 63.5f, 8.5f}, 1)}));
}

TEST(Actions, PlacementRules) {
    // `placed` is the cell that should receive the item; when empty, the click must send nothing
    // and leave the stack whole.
    struct Case {
        const char* name;
        Block aimed;
        Block item;
        Vec3f position;
        std::optional<BlockPos> placed;
    };
    // At x = 9.2 a player 0.3 wide to each side spans 8.9 to 9.5 and so reaches into cell 9, where
    // the block would go. That refuses the stone but not the torch. Tall grass gives way to the
    // new block, so the target there is the aimed cell itself and not the one in front.
    const Case cases[] = {
        {"against the stone's face", Block::Stone, Block::Cobblestone, {8.5f, 64, 8.5f}, BlockPos{9, 65, 8}},
        {"into tall grass itself", Block::TallGrass, Block::Cobblestone, {8.5f, 64, 8.5f}, BlockPos{10, 65, 8}},
        {"a stone into the player's own cell", Block::Stone, Block::Cobblestone, {9.2f, 64, 8.5f}, {}},
        {"a torch into the player's own cell", Block::Stone, Block::Torch, {9.2f, 64, 8.5f}, BlockPos{9, 65, 8}},
        {"a flower that cannot stay on air", Block::Stone, Block::RedFlower, {8.5f, 64, 8.5f}, {}},
        {"an item places nothing", Block::Stone, Block::Stick, {8.5f, 64, 8.5f}, {}},
    };
    for (const Case& c : cases) {
        Range r;
        r.put(10, 65, 8, c.aimed);
        r.s.position = c.position;
        r.hold(0, c.item, 2);
        r.act(press_right());
        // The cooldown starts whether or not the placement succeeds, so a refused one is not tried
        // again on the very next frame.
        EXPECT_EQ(r.s.use_cooldown, kUseCooldown) << c.name;
        const auto sent = sent_messages(r.link);
        if (c.placed) {
            EXPECT_EQ(block_at(r.s.world, *c.placed), c.item) << c.name;
            EXPECT_EQ(sent, (std::vector<ClientMessage>{client_msg::PlaceBlock{*c.placed, 0}})) << c.name;
            EXPECT_EQ(r.s.inventory[0]->count, 1) << c.name;
            EXPECT_EQ(r.count(SoundKind::Place), 1u) << c.name;
        } else {
            EXPECT_TRUE(sent.empty()) << c.name;
            EXPECT_EQ(r.s.inventory[0]->count, 2) << c.name;
        }
    }
    // The empty hand sends nothing, but the cooldown starts; held, the next try waits for it.
    Range r;
    r.act(press_right());
    EXPECT_EQ(r.s.use_cooldown, kUseCooldown);
    EXPECT_TRUE(sent_messages(r.link).empty());
    r.hold(0, Block::Cobblestone, 64);
    // The 0.22 s cooldown still has 0.12 s left after this frame, so nothing is placed; the next
    // 0.15 s uses that up and the held button places one stone.
    r.act(hold_right(), 0.1f);
    EXPECT_TRUE(sent_messages(r.link).empty());
    r.act(hold_right(), 0.15f);
    EXPECT_EQ(sent_messages(r.link).size(), 1u);
    // In creative the stack stays whole.
    Range creative;
    creative.s.mode = GameMode::Creative;
    creative.hold(0, Block::Cobblestone, 5);
    creative.act(press_right());
    EXPECT_EQ(creative.s.inventory[0]->count, 5);
}

TEST(Actions, TheBowDrawsAndShoots) {
    Range r;
    r.put(10, 65, 8, Block::Air);
    r.hold(4, Block::Bow);
    r.act(press_right(), 0.15f);
    r.act(hold_right(), 0.15f);
    r.act(hold_right(), 0.15f);
    // Three frames of 0.15 s make 0.45 s, which is half of a full draw of 0.9 s.
    EXPECT_NEAR(r.s.bow_charge, 0.5f, 1e-6);
    // A frame without the button is what lets the arrow go, with the charge reached so far as its
    // power.
    r.act(FrameInput{}, 0.016f);
    const auto sent = sent_messages(r.link);
    // An ASSERT, because sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    const auto& shot = std::get<client_msg::Shoot>(sent[0]);
    EXPECT_EQ(shot.slot, 4);
    EXPECT_NEAR(shot.power, 0.5f, 1e-6);
    // Facing +x with level pitch, the direction is the unit vector along x.
    EXPECT_NEAR(shot.dir_x, 1.0f, 1e-6);
    EXPECT_EQ(r.s.sounds, (std::vector{plain_sound(SoundKind::Shoot)}));
    EXPECT_EQ(r.s.bow_charge, 0.0f);

    // 1.5 s of drawing is more than the 0.9 s needed, and the charge stops at 1.
    for (int i = 0; i < 10; ++i) r.act(hold_right(), 0.15f);
    EXPECT_EQ(r.s.bow_charge, 1.0f);
    r.s.hotbar_slot = 5;  // another slot while drawing
    r.act(hold_right(), 0.15f);
    EXPECT_EQ(r.s.bow_charge, 0.0f);
    // Going back to the bow does not bring the charge back, so the release that follows shoots
    // nothing.
    r.s.hotbar_slot = 4;
    r.act(FrameInput{}, 0.15f);
    EXPECT_TRUE(sent_messages(r.link).empty());
}

TEST(Actions, NothingWithoutTheInput) {
    // The four cases are input switched off, a chat line, an open panel and a death text; any one
    // of them must block the actions.
    for (int why = 0; why < 4; ++why) {
        Range r;
        // Starts in the middle of digging and drawing, so the checks can tell a reset from a state
        // that was never set.
        r.s.breaking = {true, {10, 65, 8}, 0.5f};
        r.s.bow_charge = 0.7f;
        r.s.use_cooldown = 0.1f;
        if (why == 1) r.s.chat_line = "";
        if (why == 2) r.s.panel_open = true;
        if (why == 3) r.s.death_text = "mort";
        r.act(press_left(), 0.05f, why != 0);
        EXPECT_FALSE(r.s.breaking.active) << why;
        EXPECT_EQ(r.s.bow_charge, 0.0f) << why;
        // 0.1 s less the frame's 0.05 s leaves 0.05 s.
        EXPECT_NEAR(r.s.use_cooldown, 0.05f, 1e-6) << why;  // the cooldown runs all the same
        EXPECT_TRUE(sent_messages(r.link).empty()) << why;
        EXPECT_EQ(r.s.swing, 0.0f) << why;
    }
}

TEST(Actions, MaterialsAndOverlap) {
    struct Case {
        Block block;
        uint8_t material;
    };
    // Air and the sword, neither of them stone, share material 3 with it.
    const Case cases[] = {{Block::Grass, 0}, {Block::Kelp, 0},  {Block::Farmland, 1}, {Block::Gravel, 2},
                          {Block::Stone, 3}, {Block::Air, 3},   {Block::Sword, 3},    {Block::Furnace, 3},
                          {Block::Torch, 4}, {Block::Barrel, 4}, {Block::Sandstone, 5}, {Block::Bed, 6},
                          {Block::PurpleWool, 6}, {Block::LampOn, 7}, {Block::StainedGlass, 7},
                          {Block::AutumnLeaves, 8}};
    for (const Case& c : cases) EXPECT_EQ(block_material(c.block), c.material) << block_enum_name(c.block);
    // The arguments after the position are the half width and the height, so this body spans y
    // from 64 to 65.8 and reaches into cell 65.
    EXPECT_TRUE(player_overlaps_cell({8.5f, 64, 8.5f}, 0.3f, 1.8f, {8, 65, 8}));
    EXPECT_FALSE(player_overlaps_cell({8.5f, 64, 8.5f}, 0.3f, 1.8f, {8, 63, 8}));  // the floor it stands on
    EXPECT_FALSE(player_overlaps_cell({8.7f, 64, 8.5f}, 0.3f, 1.8f, {9, 64, 8}));  // touching faces
    // 8.71 + 0.3 = 9.01 crosses into cell 9, whereas 8.7 + 0.3 = 9.0 above only touches its face;
    // overlap needs more than contact.
    EXPECT_TRUE(player_overlaps_cell({8.71f, 64, 8.5f}, 0.3f, 1.8f, {9, 64, 8}));
}

}  // namespace
}  // namespace quervel
