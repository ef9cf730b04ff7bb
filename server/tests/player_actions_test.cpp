// Each client message's tests, refusals and answers over a small hand-built world.
#include "server/game/player_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/inventory.h"
#include "common/recipes.h"
#include "server/game/block_use.h"
#include "server/game/creatures.h"
#include "server/tests/play_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
namespace cm = client_msg;
namespace sm = server_msg;
using testing::drain;
using testing::notices;
using testing::only;
using testing::put_block;

// Bob stands at (5, 64, 5), near enough for Ana to reach the cells he fills, yet clear of the
// cells beside her that the tests build in.
struct Actions : testing::AnaAndBob {
    Actions() : AnaAndBob({5.5f, 64, 5.5f}) {}
};

TEST_F(Actions, MovesAreMeasuredAndRefusedWithTheStoredPosition) {
    struct Case {
        GameMode mode;
        EntityPos from;
        float dx;
        bool flying;
        bool accepted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The allowance is speed times the elapsed time, taken as at least 0.05 s, plus 2 blocks: 5.5
    // in survival and 4.0 in creative, limits included. The last three steps of 1 block are well
    // within it, so the band alone decides them: x = 29000.5 and -29499.5 lie in it, -30500.5 lies
    // beyond.
    const Case cases[] = {
        {GameMode::Survival, {0.5f, 64, 0.5f}, 5.5f, false, true},   // 0.04 s counts as 0.05: 70 * 0.05 + 2
        {GameMode::Survival, {0.5f, 64, 0.5f}, 5.6f, false, false},
        {GameMode::Creative, {0.5f, 64, 0.5f}, 4.0f, true, true},    // 40 * 0.05 + 2
        {GameMode::Creative, {0.5f, 64, 0.5f}, 4.1f, false, false},
        {GameMode::Survival, {0.5f, 64, 0.5f}, 1.0f, true, false},   // flying in survival
        {GameMode::Survival, {0.5f, 64, 0.5f}, nan, false, false},
        {GameMode::Creative, {28999.5f, 64, 0.5f}, 1.0f, false, false},  // into the border band
        {GameMode::Creative, {-30500.5f, 64, 0.5f}, 1.0f, false, false},
        {GameMode::Creative, {-30501.5f, 64, 0.5f}, 1.0f, false, true},  // still inside the reef
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.dx) + " " + ::testing::PrintToString(c.from.x));
        Player& p = player(1);
        p.mode = c.mode;
        p.pos = c.from;
        p.last_move = t0 - 40ms;
        drain(ana);
        drain(bob);
        act(1, cm::Move{c.from.x + c.dx, 64, 0.5f, 1.0f, 0.2f, c.flying}, t0);
        // The clock moves on for a refused move as well, so time cannot be saved up by repeating a
        // refused request.
        EXPECT_EQ(p.last_move, t0);
        const auto got = drain(ana);
        if (c.accepted) {
            EXPECT_EQ(p.pos.x, c.from.x + c.dx);
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(only<sm::PlayerMoved>(drain(bob)).size(), 1u);
        } else {
            EXPECT_EQ(p.pos, c.from);
            ASSERT_FALSE(got.empty());
            // The correction comes first and carries the stored position. A survival player who
            // claims to fly is also sent its mode, since a position says nothing about flying.
            EXPECT_EQ(got[0], ServerMessage(sm::SetPosition{c.from.x, c.from.y, c.from.z}));
            const bool mode_sent = c.flying && c.mode == GameMode::Survival;
            EXPECT_EQ(got.size(), mode_sent ? 2u : 1u);
            if (mode_sent) EXPECT_EQ(got[1], ServerMessage(sm::SetGameMode{GameMode::Survival}));
            EXPECT_TRUE(drain(bob).empty());
        }
    }
}

// Moves sent every 0.05 s at the fastest a client goes, arriving late by up to 0.1 s (once 0.3 s)
// and handled at the next 50 ms tick, as bunched as that makes them.
TEST_F(Actions, HonestMovesAtTheirPaceAreNeverCorrected) {
    struct Case {
        GameMode mode;
        float vx, vy;  // blocks per second
        bool flying;
    };
    // Falling at the terminal speed while sprinting; flying at the sprint speed.
    for (const Case& c : {Case{GameMode::Survival, 5.8f, -60.0f, false}, Case{GameMode::Creative, 24.0f, 0, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Player& p = player(1);
        p.mode = c.mode;
        // At 60 blocks a second for 10 s the fall covers about 600 blocks; starting at 1000 keeps
        // it clear of the floor and the void.
        p.pos = {0.5f, 1000, 0.5f};
        p.fall_start_y = p.pos.y;
        p.last_move = t0;
        drain(ana);
        uint64_t rng = 0x9E3779B97F4A7C15;
        auto jitter = [&rng](double most) {
            rng = xorshift64(rng);
            return most * static_cast<double>(rng >> 11) * 0x1p-53;
        };
        double arrived = 0;
        for (int k = 1; k <= 200; ++k) {
            const double sent = k * 0.05 + jitter(0.016);  // on a frame of a 60 Hz client
            // The stream keeps its order, so no move arrives before an earlier one. Move 90, sent
            // near 4.5 s, arrives near 4.8 s and holds back the moves sent from 4.55 s on, which
            // are then handled in a bunch.
            arrived = std::max(arrived, sent + (k == 90 ? 0.3 : jitter(0.1)));
            const double tick = std::ceil(arrived / 0.05) * 0.05;
            const auto at = t0 + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(tick));
            act(1, cm::Move{static_cast<float>(0.5 + c.vx * sent), static_cast<float>(1000 + c.vy * sent), 0.5f, 0, 0,
                            c.flying},
                at);
        }
        EXPECT_TRUE(only<sm::SetPosition>(drain(ana)).empty());
        // Rules out passing by standing still: the last move was sent 10 s in or later, so x must
        // be past 9.9 s worth of travel, with the remainder left for rounding.
        EXPECT_GT(p.pos.x, 0.5f + c.vx * 9.9f);
    }
}

// A client that learns where the server holds it and asks a block further, 200 times a tick.
TEST_F(Actions, ABurstOfMovesGetsNoFurtherThanTheTimeThatPassed) {
    struct Case {
        GameMode mode;
        double speed;
    };
    for (const Case& c : {Case{GameMode::Survival, 70.0}, Case{GameMode::Creative, 40.0}}) {
        Player& p = player(1);
        p.mode = c.mode;
        p.pos = {0.5f, 64, 0.5f};
        // One second passes before the first move, yet the reserve checked below comes to 0.25 s
        // of travel plus 2 blocks: longer idle time is not credited.
        p.last_move = t0 - 1s;
        act(1, cm::Move{0.5f, 64, 0.5f, 0, 0, false}, t0);  // after a rest
        const int ticks = 10;
        // Each request starts from the position the server has just left the player at, so after a
        // refusal the next try can follow at once; 200 tries a tick are far more than the limit
        // can grant.
        for (int tick = 1; tick <= ticks; ++tick)
            for (int i = 0; i < 200; ++i) act(1, cm::Move{p.pos.x + 1.0f, 64, 0.5f, 0, 0, c.mode == GameMode::Creative}, t0 + tick * 50ms);
        const double travelled = p.pos.x - 0.5;
        const double allowance = c.speed * 0.25 + 2.0;
        // In survival this is 70 * 0.5 + 19.5 = 54.5 blocks, in creative 20 + 12 = 32.
        EXPECT_LE(travelled, c.speed * ticks * 0.05 + allowance);
        // Steps are whole blocks, so up to one block of the allowance may stay unspent.
        EXPECT_GE(travelled, c.speed * ticks * 0.05 + allowance - 1.0);  // the allowance is there to spend
    }
}

TEST_F(Actions, AViewThatIsNotANumberKeepsTheLastOne) {
    player(1).yaw = 0.25f;
    player(1).pitch = -0.5f;
    drain(bob);
    // One bad angle discards the pair: the pitch of 0.3 is finite but is dropped along with the
    // infinite yaw, while the position is still taken.
    act(1, cm::Move{1.0f, 64, 0.5f, std::numeric_limits<float>::infinity(), 0.3f, false});
    EXPECT_EQ(only<sm::PlayerMoved>(drain(bob)), (std::vector{sm::PlayerMoved{1, 1.0f, 64, 0.5f, 0.25f, -0.5f}}));
    EXPECT_TRUE(drain(ana).empty());  // the mover hears nothing of its own move
}

TEST_F(Actions, FallsHurtFromMoreThanThreeAndAHalfBlocks) {
    struct Case {
        float height;
        bool water;
        std::vector<sm::SetHealth> health;
    };
    // A fall of more than 3.5 blocks costs its height less 3: 4 blocks take 1 point and 8 take 5.
    // Water in the cell landed in cancels the damage.
    const Case cases[] = {{4.0f, false, {{19}}}, {3.5f, false, {}}, {8.0f, false, {{15}}}, {8.0f, true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Player& p = player(1);
        p.health = 20;
        p.pos = {0.5f, 64 + c.height, 0.5f};
        p.fall_start_y = p.pos.y;
        put_block(state, {0, 64, 0}, c.water ? Block::Water : Block::Air);
        Instant t = t0;
        // Down half a block at a time, then one more report at the ground.
        for (float y = p.pos.y - 0.5f; y >= 64; y -= 0.5f) act(1, cm::Move{0.5f, y, 0.5f, 0, 0, false}, t += 50ms);
        act(1, cm::Move{0.5f, 64, 0.5f, 0, 0, false}, t += 50ms);
        EXPECT_EQ(only<sm::SetHealth>(drain(ana)), c.health);
        // Reset on a landing without damage too, otherwise the next fall would be measured from
        // the old height.
        EXPECT_EQ(p.fall_start_y, 64);
    }
}

TEST_F(Actions, TheVoidKillsInSurvivalAndSendsCreativePlayersToARealm) {
    Player& p = player(1);
    p.pos = {0.5f, -55, 0.5f};
    act(1, cm::Move{0.5f, -57, 0.5f, 0, 0, false});
    EXPECT_TRUE(p.dead);
    const auto died = only<sm::Died>(drain(ana));
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].message, "Tu es tombé dans le vide");
    EXPECT_EQ(p.pos.y, -57);

    struct Case {
        float x;
        EntityPos arrival;
    };
    // The destination follows the side of the world the player falls on: the case with positive x
    // and the one with negative x arrive in different places.
    for (const Case& c : {Case{32100, {32003.5f, 65, 230.5f}}, Case{-31000, {-31996.5f, 43, 170.5f}}}) {
        p.dead = false;
        p.mode = GameMode::Creative;
        p.pos = {c.x, -55, 0.5f};
        act(1, cm::Move{c.x, -57, 0.5f, 0, 0, false});
        EXPECT_EQ(p.pos, c.arrival);
        EXPECT_EQ(p.fall_start_y, c.arrival.y);
        EXPECT_EQ(only<sm::SetPosition>(drain(ana)),
                  (std::vector{sm::SetPosition{c.arrival.x, c.arrival.y, c.arrival.z}}));
    }
}

TEST_F(Actions, BreakingRefusalsAnswerWithTheBlockThatStays) {
    struct Case {
        EntityPos stand;
        BlockPos pos;
        Block block;
        GameMode mode;
        bool broken;
    };
    // Cells from 30500 outward are protected even from creative: the menhir at 30500 stays while
    // the one at 30499 goes, in survival. The bedrock rows differ in the mode alone, and water is
    // not something to break.
    const Case cases[] = {
        {{0.5f, 64, 0.5f}, {1, 64, 0}, Block::Bedrock, GameMode::Survival, false},
        {{0.5f, 64, 0.5f}, {1, 64, 0}, Block::Bedrock, GameMode::Creative, true},
        {{0.5f, 64, 0.5f}, {1, 64, 0}, Block::Conch, GameMode::Survival, false},
        {{30500.5f, 64, 0.5f}, {30500, 64, 0}, Block::Menhir, GameMode::Creative, false},
        {{30499.5f, 64, 0.5f}, {30499, 64, 0}, Block::Menhir, GameMode::Survival, true},
        {{-30499.5f, 64, 0.5f}, {-30500, 64, 0}, Block::TideStone, GameMode::Creative, false},
        {{0.5f, 64, 0.5f}, {1, 64, 0}, Block::Water, GameMode::Creative, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(block_enum_name(c.block));
        Player& p = player(1);
        p.pos = c.stand;
        p.mode = c.mode;
        put_block(state, c.pos, c.block);
        drain(ana);
        act(1, cm::BreakBlock{c.pos, 0});
        // One BlockChange comes back either way, so the client ends up showing the server's block
        // whatever it displayed when it asked.
        const auto changes = only<sm::BlockChange>(drain(ana));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].block, c.broken ? Block::Air : c.block);
        EXPECT_EQ(at(c.pos), c.broken ? Block::Air : c.block);
    }
    // Out of reach nothing happens at all.
    put_block(state, {9, 64, 0}, Block::Dirt);
    act(1, cm::BreakBlock{{9, 64, 0}, 0});
    EXPECT_EQ(at({9, 64, 0}), Block::Dirt);
    EXPECT_TRUE(drain(ana).empty());
}

TEST_F(Actions, BreakingDropsHarvestsWearsAndTakesThePlantAbove) {
    // Reading the drops also empties the inbox, so each call reports those since the previous one.
    // Sorting frees the comparison from the order of spawning.
    auto spawned = [&] {
        std::vector<Block> items;
        for (const auto& s : only<sm::ItemSpawned>(drain(ana))) items.push_back(s.item);
        std::ranges::sort(items);
        return items;
    };
    give(1, 0, Block::WoodPickaxe);
    put_block(state, {1, 64, 0}, Block::CoalOre);
    act(1, cm::BreakBlock{{1, 64, 0}, 0});
    EXPECT_EQ(player(1).xp, 3u);
    EXPECT_EQ(player(1).inventory[0]->wear, 1);
    EXPECT_EQ(spawned(), std::vector{Block::Coal});

    give(1, 1, Block::Shears);
    put_block(state, {1, 65, 0}, Block::OakLeaves);
    act(1, cm::BreakBlock{{1, 65, 0}, 1});
    EXPECT_EQ(spawned(), std::vector{Block::OakLeaves});
    EXPECT_EQ(player(1).inventory[1]->wear, 1);

    // Farmland under ripe wheat: both go, with both drops; in creative without any.
    for (GameMode mode : {GameMode::Survival, GameMode::Creative}) {
        player(1).mode = mode;
        put_block(state, {0, 64, 1}, Block::Farmland);
        put_block(state, {0, 65, 1}, Block::Wheat3);
        put_block(state, {0, 66, 1}, Block::TallGrass);  // two above: untouched
        // Slot 8 is empty, so this is done with a bare hand. The removal looks one cell up and no
        // further: the wheat goes with its soil, while the grass at 66 stays although nothing is
        // left under it.
        act(1, cm::BreakBlock{{0, 64, 1}, 8});
        EXPECT_EQ(at({0, 65, 1}), Block::Air);
        EXPECT_EQ(at({0, 66, 1}), Block::TallGrass);
        const auto items = spawned();
        if (mode == GameMode::Survival) {
            EXPECT_TRUE(std::ranges::count(items, Block::Dirt) == 1 && std::ranges::count(items, Block::WheatItem) == 1 &&
                        std::ranges::count(items, Block::Seeds) == 1)
                << items.size();
        } else {
            EXPECT_TRUE(items.empty());
        }
    }
}

TEST_F(Actions, ABrokenAncientChestSpillsItsLootAndLeavesAChest) {
    put_block(state, {1, 64, 0}, Block::LootChest);
    // The test never opens the chest, so its loot is drawn by the break itself and scattered. No
    // container entry may stay behind, or it would still be there for the next chest placed in
    // this cell.
    act(1, cm::BreakBlock{{1, 64, 0}, 0});
    const auto items = only<sm::ItemSpawned>(drain(ana));
    EXPECT_FALSE(state.containers.contains({1, 64, 0}));
    ASSERT_GE(items.size(), 4u);  // at least three stacks of loot, then the chest itself
    EXPECT_EQ(std::ranges::count_if(items, [](auto& s) { return s.item == Block::Chest; }), 1);
}

TEST_F(Actions, PlacingRefusalsAnswerWithTheBlockAndTheInventory) {
    struct Case {
        BlockPos pos;
        Block before;
        Block held;
        bool placed;
    };
    // Each refused row breaks one rule: a solid block may not share a cell with a player, the cell
    // must be replaceable (grass and water are, dirt is not), the item must be a block that can
    // stand there, and the cell must lie within reach.
    const Case cases[] = {
        {{0, 64, 0}, Block::Air, Block::Stone, false},       // where the placer stands
        {{0, 64, 0}, Block::Air, Block::Torch, true},        // not solid: fine
        {{5, 65, 5}, Block::Air, Block::Dirt, false},        // Bob's head
        {{2, 64, 0}, Block::TallGrass, Block::Stone, true},  // grass gives way
        {{2, 64, 0}, Block::Dirt, Block::Stone, false},
        {{2, 64, 0}, Block::Water, Block::Stone, true},
        {{2, 64, 0}, Block::Air, Block::Apple, false},       // not a block
        {{2, 64, 0}, Block::Air, Block::Reeds, false},       // reeds do not grow on stone
        {{9, 64, 0}, Block::Air, Block::Stone, false},       // out of reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(block_enum_name(c.held));
        put_block(state, c.pos, c.before);
        give(1, 2, c.held, 5);
        drain(ana);
        act(1, cm::PlaceBlock{c.pos, 2});
        const auto got = drain(ana);
        EXPECT_EQ(at(c.pos), c.placed ? c.held : c.before);
        EXPECT_EQ(player(1).inventory[2]->count, c.placed ? 4 : 5);
        // Two messages come in either case, but in opposite order. Unlike a break out of reach,
        // which gets silence, a refused placement is answered even at 9 blocks.
        ASSERT_EQ(got.size(), 2u);
        if (c.placed) {
            EXPECT_TRUE(std::holds_alternative<sm::Inventory>(got[0]));
            EXPECT_EQ(got[1], ServerMessage(sm::BlockChange{c.pos, c.held}));
        } else {
            EXPECT_EQ(got[0], ServerMessage(sm::BlockChange{c.pos, c.before}));
            EXPECT_TRUE(std::holds_alternative<sm::Inventory>(got[1]));
        }
        put_block(state, c.pos, Block::Air);
    }
    // Creative places without using up the stack; an empty slot places nothing.
    player(1).mode = GameMode::Creative;
    act(1, cm::PlaceBlock{{3, 64, 0}, 2});
    EXPECT_EQ(player(1).inventory[2]->count, 5);
    act(1, cm::PlaceBlock{{3, 64, 1}, 7});
    EXPECT_EQ(at({3, 64, 1}), Block::Air);
}

TEST_F(Actions, AFarPlacementLoadsNothing) {
    give(1, 0, Block::Stone);
    const BlockPos far{5000, 64, 5000};
    act(1, cm::PlaceBlock{far, 0});
    // 255 stands for a cell whose chunk is not loaded. A request naming a distant cell must not
    // make the server create chunks, so the answer leaves out the BlockChange and carries the
    // inventory alone.
    EXPECT_EQ(world_block_at(state.world, far), 255);
    const auto got = drain(ana);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<sm::Inventory>(got[0]));
}

TEST_F(Actions, ChatIsCutRelayedToAllAndCommandsGoToTheirRunner) {
    std::string long_line;
    // Characters of one and two bytes alternate, so a limit in bytes would give another length.
    // The cut falls at 256 characters: 128 of one byte and 128 of two, 384 bytes.
    for (int i = 0; i < 300; ++i) long_line += i % 2 ? "é" : "a";
    act(1, cm::Chat{long_line});
    const auto expected = ServerMessage(sm::Chat{"Ana", std::string(cut_chat_text(long_line))});
    EXPECT_EQ(cut_chat_text(long_line).size(), 128u + 128u * 2);
    EXPECT_EQ(drain(ana), std::vector{expected});
    EXPECT_EQ(drain(bob), std::vector{expected});

    act(1, cm::Chat{""});
    EXPECT_EQ(drain(bob), std::vector{ServerMessage(sm::Chat{"Ana", ""})});

    act(1, cm::Chat{"/seed"});
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Graine : 7"});
    EXPECT_TRUE(drain(bob).empty());
}

TEST(ChatText, TheConsoleNeverSeesAControlCharacter) {
    struct Case {
        std::string text, console;
    };
    // Each control character becomes one space, not one per byte: U+0085 and U+009B take two bytes
    // in UTF-8 and still give one space each, five in a row with those around them. After an
    // escape, the rest of the sequence stays as plain text. U+00A0 lies just past the control
    // range.
    const Case cases[] = {
        {"salut", "salut"},
        {"a\nb\rc\td", "a b c d"},
        {"\x1b[31mrouge", " [31mrouge"},
        {"del\x7f", "del "},
        {"c1 \xc2\x85 \xc2\x9b fin", "c1     fin"},
        {"été \xc2\xa0 ok", "été \xc2\xa0 ok"},  // a no-break space is text, not a control
    };
    for (const Case& c : cases) EXPECT_EQ(console_safe(c.text), c.console) << c.text;
}

TEST_F(Actions, SlotsDropsAndCreativeSlots) {
    give(1, 0, Block::Dirt, 10);
    act(1, cm::MoveSlot{0, 9, 4});
    EXPECT_EQ(player(1).inventory[9]->count, 4);
    // From slot 9 the quick move goes back to the hotbar and joins the 6 left in slot 0.
    act(1, cm::QuickMove{9});
    EXPECT_EQ(player(1).inventory[0]->count, 10);
    EXPECT_EQ(only<sm::Inventory>(drain(ana)).size(), 2u);

    // A drop of 3 keeps 7; the zero direction throws toward -z.
    act(1, cm::DropItem{0, 3, 0, 0, 0});
    EXPECT_EQ(player(1).inventory[0]->count, 7);
    auto got = drain(ana);
    ASSERT_EQ(only<sm::ItemSpawned>(got).size(), 1u);
    const auto item = only<sm::ItemSpawned>(got)[0];
    EXPECT_EQ(item.count, 3);
    EXPECT_FLOAT_EQ(item.z, 0.5f - 0.3f);
    EXPECT_FLOAT_EQ(item.y, 64 + 1.32f);
    EXPECT_EQ(only<sm::Inventory>(got).size(), 1u);
    // The count is cut to the 7 that remain, and a NaN direction still throws them. Slot 40 in the
    // next request does not exist: no item appears, but the inventory is sent.
    act(1, cm::DropItem{0, 200, std::numeric_limits<float>::quiet_NaN(), 0, 1});
    EXPECT_FALSE(player(1).inventory[0]);
    act(1, cm::DropItem{40, 1, 1, 0, 0});
    got = drain(ana);
    EXPECT_EQ(only<sm::ItemSpawned>(got).size(), 1u);  // the second drop only
    EXPECT_EQ(only<sm::Inventory>(got).size(), 2u);

    struct Case {
        GameMode mode;
        uint8_t slot;
        Slot stack;
        bool taken;
    };
    // Slot 35 is the last one. The stack limit depends on the item: 64 for stone, 1 for a pickaxe.
    // Wear and rune are taken as sent and an empty stack clears the slot, but a count of 0 is
    // refused, as is water.
    const Case cases[] = {
        {GameMode::Creative, 35, ItemStack{Block::Stone, 64, 0, 0}, true},
        {GameMode::Creative, 3, ItemStack{Block::Stone, 65, 0, 0}, false},
        {GameMode::Creative, 3, ItemStack{Block::WoodPickaxe, 2, 0, 0}, false},
        {GameMode::Creative, 3, ItemStack{Block::Water, 1, 0, 0}, false},
        {GameMode::Creative, 3, ItemStack{Block::Stone, 0, 0, 0}, false},
        {GameMode::Creative, 3, ItemStack{Block::IronPickaxe, 1, 77, 4}, true},
        {GameMode::Creative, 3, std::nullopt, true},
        {GameMode::Creative, 36, ItemStack{Block::Stone, 1, 0, 0}, false},
        {GameMode::Survival, 4, ItemStack{Block::Stone, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        player(1).mode = c.mode;
        give(1, 3, Block::Apple);
        const Inventory before = player(1).inventory;
        act(1, cm::SetSlot{c.slot, c.stack});
        if (c.taken) {
            EXPECT_EQ(player(1).inventory[c.slot], c.stack) << int(c.slot);
        } else {
            EXPECT_EQ(player(1).inventory, before) << int(c.slot);
        }
        EXPECT_EQ(only<sm::Inventory>(drain(ana)).size(), 1u);
    }
}

TEST_F(Actions, EatingRespawningAndCrafting) {
    Player& p = player(1);
    p.health = 10;
    give(1, 9, Block::Cake);
    act(1, cm::Eat{9});  // not in the hotbar
    EXPECT_EQ(p.health, 10);
    EXPECT_EQ(drain(ana).size(), 1u);
    give(1, 0, Block::Cake, 2);
    act(1, cm::Eat{0});
    // Refused at full health, so one cake is left, yet answered with an inventory.
    act(1, cm::Eat{0});  // already full
    EXPECT_EQ(p.health, 20);
    EXPECT_EQ(p.inventory[0]->count, 1);
    auto got = drain(ana);
    EXPECT_EQ(only<sm::SetHealth>(got), std::vector{sm::SetHealth{20}});
    EXPECT_EQ(only<sm::Inventory>(got).size(), 2u);

    act(1, cm::Respawn{});  // alive: nothing
    EXPECT_TRUE(drain(ana).empty());
    p.dead = true;
    p.health = 0;
    p.level = 4;
    act(1, cm::Respawn{}, t0 + 1s);
    EXPECT_FALSE(p.dead);
    EXPECT_EQ(p.health, 24);
    // The time of respawn counts as the last blow, so the guard covers the first half second.
    EXPECT_EQ(p.last_hurt, t0 + 1s);
    got = drain(ana);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], ServerMessage(sm::SetPosition{p.pos.x, p.pos.y, p.pos.z}));
    EXPECT_EQ(p.fall_start_y, p.pos.y);

    // "all" makes 64 planks' worth from 100 logs; a table recipe needs the table near.
    p.inventory = inventory_new();
    add_items(p.inventory, Block::OakLog, 100);
    // One log makes 4 planks and "all" stops at 64 rounds: 100 - 64 = 36 logs and 64 * 4 = 256
    // planks.
    act(1, cm::Craft{0, true});
    EXPECT_EQ(count_items(p.inventory, Block::OakLog), 36u);
    EXPECT_EQ(count_items(p.inventory, Block::OakPlanks), 256u);
    act(1, cm::Craft{0, false});
    EXPECT_EQ(count_items(p.inventory, Block::OakLog), 35u);
    act(1, cm::Craft{120, false});
    EXPECT_EQ(only<sm::Inventory>(drain(ana)).size(), 2u);  // nothing at all for a recipe past the table

    p.pos = {0.5f, 64, 0.5f};
    size_t table_recipe = 0;
    while (recipe_table()[table_recipe].station != Station::Table) ++table_recipe;
    const Recipe& r = recipe_table()[table_recipe];
    p.inventory = inventory_new();
    // The exact ingredients are in hand, so the first attempt can fail for want of the table
    // alone.
    for (const Ingredient& i : recipe_ingredients(r)) add_items(p.inventory, i.kind, i.count);
    act(1, cm::Craft{static_cast<uint16_t>(table_recipe), false});
    EXPECT_EQ(count_items(p.inventory, r.result), 0u);
    EXPECT_EQ(only<sm::Inventory>(drain(ana)).size(), 1u);
    put_block(state, {4, 70, -4}, Block::CraftingTable);  // within the 13-block cube of the eye
    act(1, cm::Craft{static_cast<uint16_t>(table_recipe), false});
    EXPECT_EQ(count_items(p.inventory, r.result), r.count);
}

TEST_F(Actions, FedAnimalsBreedOnceAndThenRest) {
    give(1, 0, Block::WheatItem, 5);
    const uint32_t first = spawn_mob(state, MobKind::Cow, Vec3f{2.5f, 64, 0.5f});
    const uint32_t second = spawn_mob(state, MobKind::Cow, Vec3f{3.5f, 64, 0.5f});
    const uint32_t villager = spawn_mob(state, MobKind::Villager, Vec3f{2.5f, 64, 1.5f});
    drain(ana);
    act(1, cm::FeedMob{villager, 0});
    act(1, cm::FeedMob{first, 9});
    EXPECT_TRUE(drain(ana).empty());

    act(1, cm::FeedMob{first, 0}, t0);
    EXPECT_EQ(state.mobs.at(first).fed_at, t0);
    EXPECT_EQ(state.mobs.size(), 3u);
    // 20 s after the first meal the first cow is still willing, so feeding the second makes a
    // pair. Each meal used one wheat, 5 down to 3.
    act(1, cm::FeedMob{second, 0}, t0 + 20s);
    EXPECT_EQ(state.mobs.size(), 4u);
    EXPECT_EQ(player(1).inventory[0]->count, 3);
    const auto got = drain(ana);
    const auto young = only<sm::MobSpawned>(got);
    ASSERT_EQ(young.size(), 1u);
    EXPECT_EQ(young[0].kind, MobKind::Cow);
    EXPECT_FLOAT_EQ(young[0].x, 3.9f);
    // The young starts its rest at birth, like its parents, so it cannot breed right away.
    EXPECT_EQ(state.mobs.at(young[0].id).bred_at, t0 + 20s);
    for (uint32_t id : {first, second}) {
        // Clearing fed_at spends the meal, so another young takes two new ones.
        EXPECT_FALSE(state.mobs.at(id).fed_at);
        EXPECT_EQ(state.mobs.at(id).bred_at, t0 + 20s);
    }
    act(1, cm::FeedMob{first, 0}, t0 + 70s);  // 50 s after breeding: no
    EXPECT_EQ(player(1).inventory[0]->count, 3);
    // 61 s after breeding the cow eats again, so the rest ends somewhere after 50 s and by 61 s.
    act(1, cm::FeedMob{first, 0}, t0 + 81s);
    EXPECT_EQ(player(1).inventory[0]->count, 2);
}

TEST_F(Actions, EngravingRunes) {
    struct Case {
        uint8_t slot;
        Block held;
        uint8_t rune;
        bool table;
        bool carries_rune;
        std::string answer;
    };
    const std::string need = "Il faut la rune dans votre sac, près d'une table de gravure.";
    const std::string hold = "Tenez en main l'outil à graver.";
    // The rows answered with hold are right on rune and table and fail on the hand: not a tool, a
    // slot outside the hotbar, one outside the inventory, an empty one. The rows answered with
    // need have a tool in hand and lack the table or the rune.
    const Case cases[] = {
        {0, Block::WoodPickaxe, 1, true, true, "Pioche en bois gravée : Frappe 50 % plus fort"},
        {0, Block::WoodPickaxe, 5, true, true, need},
        {0, Block::WoodPickaxe, 2, false, true, need},
        {0, Block::WoodPickaxe, 3, true, false, need},
        {0, Block::Apple, 1, true, true, hold},
        {12, Block::WoodPickaxe, 1, true, true, hold},
        {40, Block::WoodPickaxe, 1, true, true, hold},
        {5, Block::Air, 1, true, true, hold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer + " " + std::to_string(c.slot));
        Player& p = player(1);
        p.inventory = inventory_new();
        // Slot 40 is past the inventory array, so the request names it without anything being put
        // there.
        if (c.held != Block::Air && c.slot < kInventorySlots) give(1, c.slot, c.held);
        if (c.carries_rune) give(1, 30, Block::RuneSharp, 2), give(1, 31, Block::RuneSolid);
        put_block(state, {2, 64, 2}, c.table ? Block::RuneTable : Block::Air);
        act(1, cm::EngraveRune{c.slot, c.rune});
        const auto got = drain(ana);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<sm::Inventory>(got[0]));
        EXPECT_EQ(notices(got), std::vector{c.answer});
        const bool done = c.answer.ends_with("plus fort");
        if (done) {
            EXPECT_EQ(p.inventory[0]->rune, 1);
            EXPECT_EQ(p.inventory[30]->count, 1);
        } else if (c.carries_rune) {
            EXPECT_EQ(p.inventory[30]->count, 2);
        }
    }
    // In creative nothing is consumed, and a new rune replaces the old.
    player(1).mode = GameMode::Creative;
    player(1).inventory = inventory_new();
    player(1).inventory[0] = ItemStack{Block::IronAxe, 1, 5, 1};
    put_block(state, {2, 64, 2}, Block::RuneTable);
    // The bag holds no rune at all: creative goes without, and the engraved tool keeps its wear of
    // 5.
    act(1, cm::EngraveRune{0, 4});
    EXPECT_EQ(player(1).inventory[0], (ItemStack{Block::IronAxe, 1, 5, 4}));
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Hache en fer gravée : Rend de la vie à chaque coup"});
}

TEST_F(Actions, UnknownPlayersAndDeadUsersAreIgnored) {
    act(9, cm::Chat{"bonjour"});
    act(9, cm::Move{0, 64, 0, 0, 0, false});
    EXPECT_TRUE(drain(ana).empty());
    put_block(state, {1, 64, 0}, Block::Chest);
    player(1).dead = true;
    act(1, cm::UseBlock{{1, 64, 0}, 0});
    EXPECT_FALSE(player(1).open_container);
    act(1, cm::Hello{});
    EXPECT_TRUE(drain(ana).empty());
}

// Everything a dead player's request could change: the blocks near it, its inventory, the dropped
// items, the chest's slots and the cow's appetite.
struct WorldShot {
    std::vector<Block> blocks;
    Inventory inventory;
    size_t items = 0;
    std::vector<Slot> chest;
    bool cow_fed = false;
    friend bool operator==(const WorldShot&, const WorldShot&) = default;
};

TEST_F(Actions, TheDeadChangeNothing) {
    const BlockPos dirt{1, 64, 0}, empty{0, 64, 2}, lever{0, 64, -2}, chest{-1, 64, 0};
    const uint32_t cow = spawn_mob(state, MobKind::Cow, Vec3f{2.5f, 64, 0.5f});
    Player& p = player(1);
    // Set by hand so that the container requests have a target: the dead cannot open one.
    p.open_container = chest;
    auto shot = [&] {
        WorldShot w;
        for (BlockPos b : {dirt, empty, lever}) w.blocks.push_back(at(b));
        w.inventory = p.inventory;
        w.items = state.items.size();
        w.chest = state.containers.at(chest).slots;
        w.cow_fed = state.mobs.at(cow).fed_at.has_value();
        return w;
    };
    struct Case {
        const char* name;
        ClientMessage message;
    };
    // Each request names something the setup below puts in place. Index 36 is the chest's first
    // slot, counted after the 36 of the player's inventory.
    const Case cases[] = {
        {"break", cm::BreakBlock{dirt, 0}},
        {"place", cm::PlaceBlock{empty, 1}},
        {"use", cm::UseBlock{lever, 0}},
        {"drop", cm::DropItem{1, 1, 0, 0, -1}},
        {"craft", cm::Craft{0, false}},
        {"container move", cm::ContainerMoveSlot{36, 20, 1}},
        {"container quick move", cm::ContainerQuickMove{36}},
        {"feed", cm::FeedMob{cow, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The living run changes the world, so everything is restored for each case; a leftover
        // from the previous one could make the last check pass or fail for the wrong reason.
        put_block(state, dirt, Block::Dirt);
        put_block(state, empty, Block::Air);
        put_block(state, lever, Block::LeverOff);
        put_block(state, chest, Block::Chest);
        ensure_container(state, chest, Block::Chest);
        state.containers.at(chest).slots[0] = ItemStack{Block::Apple, 3, 0, 0};
        state.mobs.at(cow).fed_at.reset();
        p.inventory = inventory_new();
        give(1, 0, Block::WoodPickaxe);
        give(1, 1, Block::Dirt, 5);
        give(1, 2, Block::OakLog, 4);
        give(1, 3, Block::WheatItem, 2);

        p.dead = true;
        const WorldShot before = shot();
        act(1, c.message);
        EXPECT_EQ(shot(), before);
        // The same request from the living does change something: the case is a real one.
        p.dead = false;
        act(1, c.message);
        EXPECT_NE(shot(), before);
    }
}

TEST_F(Actions, AHugeDropDirectionIsNormalisedLikeAnyOther) {
    struct Case {
        float x, y, z;
        Vec3f unit;
    };
    const float s = 0.70710677f;
    // The square of 3e38 overflows a float to infinity, and dividing by such a length would give
    // zero, so the plain formula does not serve here. The third row is positive but too short to
    // keep its sign.
    const Case cases[] = {
        {3e38f, 0, 0, {1, 0, 0}},
        {-3e38f, 3e38f, 0, {-s, s, 0}},
        {0, 0, 1e-20f, {0, 0, -1}},  // too short: toward -z
        {0, 2, 0, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.x) + " " + ::testing::PrintToString(c.y));
        // Cleared so that begin() is the item just thrown.
        state.items.clear();
        give(1, 0, Block::Dirt);
        act(1, cm::DropItem{0, 1, c.x, c.y, c.z});
        ASSERT_EQ(state.items.size(), 1u);
        const ItemEntity& item = state.items.begin()->second;
        // Thrown at 6 blocks a second along the unit vector with 1.5 added upward: straight up
        // gives 7.5.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(item.vel[i], 6.0f * c.unit[i] + (i == 1 ? 1.5f : 0.0f), 1e-5f) << i;
        EXPECT_NEAR(item.pos[0], 0.5f + 0.3f * c.unit[0], 1e-5f);
    }
}

TEST(ActionRules, ReachCellsAndNearBlocks) {
    EXPECT_TRUE(within_reach({0.5f, 64, 0.5f}, {7, 65, 0}));
    EXPECT_FALSE(within_reach({0.5f, 64, 0.5f}, {8, 65, 0}));  // 8 along x and a little down
    // Differences between cells at the int limits and the player do not fit in an int32_t, so a
    // distance worked out in that type could come out small.
    EXPECT_FALSE(within_reach({0.5f, 64, 0.5f}, {INT32_MAX, INT32_MIN, 0}));

    std::unordered_map<uint32_t, Player> players;
    players[1].pos = {0.5f, 64, 0.5f};
    struct Case {
        BlockPos cell;
        bool occupied;
    };
    // The body takes two cells of height from y 64 and reaches 0.3 to each side of x 0.5, that is
    // 0.2 to 0.8, within cell 0.
    for (const Case& c : {Case{{0, 64, 0}, true}, Case{{0, 65, 0}, true}, Case{{0, 66, 0}, false},
                          Case{{0, 63, 0}, false}, Case{{1, 64, 0}, false}, Case{{-1, 64, 0}, false}})
        EXPECT_EQ(player_in_cell(players, c.cell), c.occupied) << c.cell.x << " " << c.cell.y;
    players[1].pos = {0.75f, 64, 0.5f};  // reaches 1.05: into the next cell
    EXPECT_TRUE(player_in_cell(players, {1, 64, 0}));

    testing::TempDir dir;
    ServerState state = testing::test_state(dir.path);
    testing::load_air(state, ChunkPos{-1, 3, -1}, ChunkPos{0, 4, 0});
    // At 6 cells on both x and z this is an edge of the search cube; moving one cell west makes it
    // 7.
    testing::put_block(state, {6, 70, -6}, Block::RuneTable);
    EXPECT_TRUE(block_kind_near(state.world, {0.5f, 70.2f, 0.5f}, Block::RuneTable));
    EXPECT_FALSE(block_kind_near(state.world, {-0.5f, 70.2f, 0.5f}, Block::RuneTable));  // 7 along x
    EXPECT_FALSE(block_kind_near(state.world, {20.5f, 70, 0.5f}, Block::RuneTable));     // unloaded
    // load_air made 2 * 2 * 2 sections; the search skips missing ones rather than creating them.
    EXPECT_EQ(state.world.chunks.size(), 8u);  // and nothing was loaded for it
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting a NaN or a float beyond int range to an integer is undefined in C++, so a
    // position like this needs handling before it is turned into a cell.
    EXPECT_FALSE(block_kind_near(state.world, {nan, 3e38f, -3e38f}, Block::RuneTable));
    EXPECT_TRUE(block_kind_near(state.world, {nan, 3e38f, -3e38f}, Block::Air));  // above the world: air
}

}  // namespace
}  // namespace quervel
