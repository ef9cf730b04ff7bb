// Chests and furnaces: smelting, transfers and the stored line.
#include "common/container.h"

#include <gtest/gtest.h>

#include "common/inventory.h"

namespace quervel {
namespace {

using enum Block;

// Wear and rune default to 0, so an expected stack written without them also asserts that the real
// one carries neither.
ItemStack st(Block item, uint8_t count, uint16_t wear = 0, uint8_t rune = 0) { return {item, count, wear, rune}; }

// Slot 0 is the input, 1 the fuel and 2 the output. The fire starts out and progress at 0, so a
// test that wants a burning furnace sets burn_left itself.
Container furnace(Slot input, Slot fuel, Slot output) {
    Container c = container_new(ContainerKind::Furnace);
    c.slots = {input, fuel, output};
    return c;
}

TEST(Container, New) {
    const Container chest = container_new(ContainerKind::Chest);
    EXPECT_EQ(chest.slots.size(), 27u);
    EXPECT_EQ(container_new(ContainerKind::Furnace).slots.size(), 3u);
    EXPECT_EQ(chest.burn_left + chest.burn_total + chest.cook_progress, 0.0f);
    // One item takes 5 seconds to smelt, so planks last for one and a half items and coal for
    // eight. An item that does not burn gives no value rather than 0.
    EXPECT_EQ(fuel_seconds(OakPlanks), 7.5f);
    EXPECT_EQ(fuel_seconds(Coal), 40.0f);
    EXPECT_EQ(fuel_seconds(Stone), std::nullopt);
}

// A hundred steps of 0.05 make the 5 seconds one ingot needs. The step that lights the coal
// already counts towards cooking, which is why the ingot comes on step 100 and not 101.
TEST(Container, OreWithCoalGivesItsIngotOnTheHundredthStep) {
    Container c = furnace(st(IronOre, 2), st(Coal, 1, 7, 2), std::nullopt);
    EXPECT_TRUE(furnace_tick(c, 0.05f));  // lights the coal
    EXPECT_EQ(c.slots[1], std::nullopt);
    EXPECT_EQ(c.burn_left, 40.0f);
    EXPECT_EQ(c.burn_total, 40.0f);
    // The result tells whether slots changed: it stays false while only the fire and the progress
    // move, and is true when fuel is taken or an ingot is made.
    for (int step = 2; step < 100; ++step) ASSERT_FALSE(furnace_tick(c, 0.05f)) << step;
    EXPECT_EQ(c.slots[2], std::nullopt);
    EXPECT_TRUE(furnace_tick(c, 0.05f));
    EXPECT_EQ(c.slots[2], st(IronIngot, 1));
    EXPECT_EQ(c.slots[0], st(IronOre, 1));
    EXPECT_EQ(c.cook_progress, 0.0f);
    // Progress went back to 0 with the first ingot, so the second needs a full hundred steps
    // again, this time without lighting anything.
    for (int step = 1; step < 100; ++step) furnace_tick(c, 0.05f);
    EXPECT_TRUE(furnace_tick(c, 0.05f));
    EXPECT_EQ(c.slots[2], st(IronIngot, 2));
    EXPECT_EQ(c.slots[0], std::nullopt);
    // 200 ticks have run and 199 of them burned, which leaves 40 - 9.95 = 30.05 seconds.
    EXPECT_NEAR(c.burn_left, 40.0f - 199 * 0.05f, 1e-3f);  // the lighting tick burns nothing
}

// When nothing can be smelted, a tick drops the progress to 0 instead of pausing it, leaves the
// slots alone and lights no new fuel. An output count of 255 is included because 64 minus that
// count must not be taken as free room.
TEST(Container, FurnaceStalls) {
    struct Case {
        const char* name;
        Container c;
        float burn_left;
        Slot fuel_after;
    };
    Case cases[] = {
        {"output full", furnace(st(Cobblestone, 5), st(Coal, 3), st(Stone, 64)), 10.0f, st(Coal, 3)},
        {"output over its limit", furnace(st(Cobblestone, 5), st(Coal, 3), st(Stone, 255)), 10.0f, st(Coal, 3)},
        {"output of another kind", furnace(st(Cobblestone, 5), st(Coal, 3), st(Glass, 1)), 10.0f, st(Coal, 3)},
        {"no fuel", furnace(st(Sand, 5), std::nullopt, std::nullopt), 0.0f, std::nullopt},
        {"fuel that does not burn", furnace(st(Sand, 5), st(Stone, 9), std::nullopt), 0.0f, st(Stone, 9)},
        {"input that does not smelt", furnace(st(Dirt, 5), st(Coal, 3), std::nullopt), 10.0f, st(Coal, 3)},
        {"no input", furnace(std::nullopt, st(Coal, 3), std::nullopt), 10.0f, st(Coal, 3)},
    };
    for (Case& k : cases) {
        // Most cases start with a burning fire, so what stops them is the input or the output. The
        // two that start at 0 are stopped by the fuel.
        k.c.burn_left = k.burn_left;
        k.c.cook_progress = 2.0f;
        const std::vector<Slot> before = k.c.slots;
        EXPECT_FALSE(furnace_tick(k.c, 0.05f)) << k.name;
        EXPECT_EQ(k.c.cook_progress, 0.0f) << k.name;
        EXPECT_EQ(k.c.slots, before) << k.name;
        EXPECT_EQ(k.c.slots[1], k.fuel_after) << k.name;
        // The fire burns down all the same.
        EXPECT_NEAR(k.c.burn_left, std::max(0.0f, k.burn_left - 0.05f), 1e-6f) << k.name;
    }
    // Ore and coal lie where a furnace would have its input and fuel, yet a chest must not light
    // or smelt.
    Container chest = container_new(ContainerKind::Chest);
    chest.slots[0] = st(IronOre, 1);
    chest.slots[1] = st(Coal, 1);
    EXPECT_FALSE(furnace_tick(chest, 0.05f));
    EXPECT_EQ(chest.burn_left, 0.0f);
}

// Counts are unsigned bytes, so taking one from 0 would give 255. Such a stack is instead used up
// like a stack of one: the single 5-second tick lights the coal, finishes the sand and empties
// both slots.
TEST(Container, ZeroCountsNeverWrap) {
    Container c = furnace(st(Sand, 0), st(Coal, 0), std::nullopt);
    EXPECT_TRUE(furnace_tick(c, 5.0f));
    EXPECT_EQ(c.slots[1], std::nullopt);
    EXPECT_EQ(c.slots[0], std::nullopt);
    EXPECT_EQ(c.slots[2], st(Glass, 1));
    // A bigger stack of fuel loses one item and its wear and rune.
    Container d = furnace(st(Sand, 2), st(OakLog, 4, 9, 3), std::nullopt);
    EXPECT_TRUE(furnace_tick(d, 0.05f));
    EXPECT_EQ(d.slots[1], st(OakLog, 3));
    EXPECT_EQ(d.burn_total, 15.0f);
}

// Slots share one numbering: 0 to 35 is the inventory and 36 onwards the container, so a furnace
// has input 36, fuel 37 and output 38, while a chest ends at 62.
TEST(Container, TransferSlot) {
    struct Case {
        const char* name;
        bool is_furnace;
        Slot inv0, inv1;
        Slot c0, c1, c2;
        size_t from, to;
        uint8_t amount;
        bool moved;
    };
    // Furnace rules hold for both directions of a swap. Dragging coal from 37 onto stone would put
    // stone in the fuel slot, so it is refused, but onto coal it merges and nothing comes back.
    // The output slot accepts nothing, so its content can only go to an empty slot or a stack of
    // its kind.
    const Case cases[] = {
        {"stone into the input", true, st(Stone, 5), {}, {}, {}, {}, 0, 36, 5, false},
        {"coal into the output", true, st(Coal, 5), {}, {}, {}, {}, 0, 38, 5, false},
        {"sand into the fuel", true, st(Sand, 5), {}, {}, {}, {}, 0, 37, 5, false},
        {"coal into the fuel", true, st(Coal, 5), {}, {}, {}, {}, 0, 37, 5, true},
        {"sand into the input", true, st(Sand, 5), {}, {}, {}, {}, 0, 36, 5, true},
        {"fuel swapped for stone", true, st(Stone, 5), {}, {}, st(Coal, 3), {}, 37, 0, 64, false},
        {"fuel onto coal", true, st(Coal, 5), {}, {}, st(Coal, 3), {}, 37, 0, 64, true},
        {"input swapped for a log", true, st(OakLog, 5), {}, st(Sand, 3), {}, {}, 36, 0, 64, true},
        {"output swapped", true, st(Stone, 5), {}, {}, {}, st(Glass, 3), 38, 0, 64, false},
        {"output into an empty slot", true, {}, {}, {}, {}, st(Glass, 3), 38, 1, 64, true},
        {"output onto its kind", true, st(Glass, 3), {}, {}, {}, st(Glass, 3), 38, 0, 64, true},
        {"past the furnace", true, st(Coal, 5), {}, {}, {}, {}, 0, 39, 5, false},
        {"empty source", true, {}, st(Coal, 5), {}, {}, {}, 0, 37, 5, false},
        {"a chest has no rules", false, st(Stone, 5), {}, {}, {}, {}, 0, 38, 5, true},
        {"inside the inventory", false, st(Stone, 5), {}, {}, {}, {}, 0, 1, 2, true},
    };
    for (const Case& c : cases) {
        Inventory inv = inventory_new();
        inv[0] = c.inv0;
        inv[1] = c.inv1;
        std::vector<Slot> slots{c.c0, c.c1, c.c2};
        // Growing to 27 slots keeps the first three as given, so index 38 is plain storage here
        // and takes the stone that a furnace output would refuse.
        if (!c.is_furnace) slots.resize(27);
        const Inventory inv_before = inv;
        const std::vector<Slot> slots_before = slots;
        EXPECT_EQ(transfer_slot(inv, c.is_furnace, slots, c.from, c.to, c.amount), c.moved) << c.name;
        // A refused transfer must leave both sides exactly as they were, with no half-done move.
        if (!c.moved) {
            EXPECT_EQ(inv, inv_before) << c.name;
            EXPECT_EQ(slots, slots_before) << c.name;
        }
    }
    Inventory inv = inventory_new();
    inv[4] = st(Coal, 60);
    std::vector<Slot> slots{std::nullopt, st(Coal, 10), std::nullopt};
    // Only 4 of the 10 coal fit on top of 60. A partial move still counts as moved, and the other
    // 6 stay in the fuel slot.
    EXPECT_TRUE(transfer_slot(inv, true, slots, 37, 4, 10));
    EXPECT_EQ(inv[4], st(Coal, 64));
    EXPECT_EQ(slots[1], st(Coal, 6));
    std::vector<Slot> chest(27);
    EXPECT_TRUE(transfer_slot(inv, false, chest, 4, 62, 64));
    EXPECT_EQ(chest[26], st(Coal, 64));
    // Index 63 is 36 + 27, one past the last chest slot.
    EXPECT_FALSE(transfer_slot(inv, false, chest, 62, 63, 1));
}

// The input is tried before the fuel, and each takes only what suits it. Logs both smelt and burn,
// so 10 logs against an input of 60 put 4 there and 6 in the fuel slot. Coal goes only to the
// fuel, sand and ore only to the input, and a sword to neither.
TEST(Container, ShiftIntoAFurnace) {
    struct Case {
        const char* name;
        ItemStack stack;
        Slot input, fuel;
        bool moved;
        Slot input_after, fuel_after, left;
    };
    const Case cases[] = {
        {"logs past sand into the fuel", st(OakLog, 10), st(Sand, 4), {}, true, st(Sand, 4), st(OakLog, 10), {}},
        {"logs into the input", st(OakLog, 10), {}, {}, true, st(OakLog, 10), {}, {}},
        {"logs fill the input, then the fuel", st(OakLog, 10), st(OakLog, 60), {}, true, st(OakLog, 64),
         st(OakLog, 6), {}},
        {"coal only into the fuel", st(Coal, 10), {}, st(Coal, 60), true, {}, st(Coal, 64), st(Coal, 6)},
        {"ore only into the input", st(IronOre, 3), {}, {}, true, st(IronOre, 3), {}, {}},
        {"ore onto other input", st(IronOre, 3), st(Sand, 1), {}, false, st(Sand, 1), {}, st(IronOre, 3)},
        {"a sword", st(Sword, 1), {}, {}, false, {}, {}, st(Sword, 1)},
    };
    for (const Case& c : cases) {
        Inventory inv = inventory_new();
        inv[5] = c.stack;
        std::vector<Slot> slots{c.input, c.fuel, std::nullopt};
        EXPECT_EQ(shift_transfer(inv, true, slots, 5), c.moved) << c.name;
        EXPECT_EQ(slots[0], c.input_after) << c.name;
        EXPECT_EQ(slots[1], c.fuel_after) << c.name;
        // Shifting must not place anything in the output, even when it is the only empty slot
        // left.
        EXPECT_EQ(slots[2], std::nullopt) << c.name;
        EXPECT_EQ(inv[5], c.left) << c.name;
    }
}

TEST(Container, ShiftWithAChest) {
    // One pass in slot order: the first empty slot takes the rest, later stacks of the kind stay.
    Inventory inv = inventory_new();
    inv[0] = st(Dirt, 40, 3, 1);
    std::vector<Slot> chest(27);
    chest[0] = st(Stone, 64);
    chest[1] = st(Dirt, 50);
    chest[3] = st(Dirt, 60);
    EXPECT_TRUE(shift_transfer(inv, false, chest, 0));
    // Of the 40 dirt, 14 fill the stack of 50 and 26 go on to slot 2. Merging ignores wear and
    // rune: the filled stack keeps its own zeros, while the part that lands in an empty slot keeps
    // 3 and 1.
    EXPECT_EQ(chest[1], st(Dirt, 64));
    EXPECT_EQ(chest[2], st(Dirt, 26, 3, 1));
    EXPECT_EQ(chest[3], st(Dirt, 60));
    EXPECT_EQ(inv[0], std::nullopt);

    // Back into the inventory: stacks of the kind first, then empty slots.
    inv[7] = st(Dirt, 60);
    // Unlike the way into a chest, this takes two passes. Slot 0 is empty and comes first, yet
    // slot 7 is topped up with 4 before the remaining 60 go to slot 0.
    EXPECT_TRUE(shift_transfer(inv, false, chest, 36 + 1));
    EXPECT_EQ(inv[7], st(Dirt, 64));
    EXPECT_EQ(inv[0], st(Dirt, 60));
    EXPECT_EQ(chest[1], std::nullopt);

    // A full inventory keeps everything where it was.
    for (Slot& s : inv) s = st(Stone, 64);
    EXPECT_FALSE(shift_transfer(inv, false, chest, 36 + 3));
    EXPECT_EQ(chest[3], st(Dirt, 60));
    // One past the chest's last slot is refused like an empty source, without reading beyond the
    // vector.
    EXPECT_FALSE(shift_transfer(inv, false, chest, 36 + 27));
    EXPECT_FALSE(shift_transfer(inv, false, chest, 36 + 1));  // empty
    for (Slot& s : chest) s = st(Stone, 64);
    EXPECT_FALSE(shift_transfer(inv, false, chest, 3));
    EXPECT_EQ(inv[3], st(Stone, 64));
}

// A line holds x, y, z, kind, burn_left, burn_total and cook_progress, then four numbers per
// filled slot: slot, item, count and extra. Empty slots are not written, and the kind is 0 for a
// chest and 1 for a furnace.
TEST(Container, TextLine) {
    Container idle = container_new(ContainerKind::Furnace);
    idle.slots[1] = st(Coal, 5);
    EXPECT_EQ(container_to_text(10, 64, -3, idle), "10 64 -3 1 0 0 0 1 40 5 0");

    Container lit = container_new(ContainerKind::Furnace);
    lit.burn_left = 7.5f;
    lit.burn_total = 15.0f;
    lit.cook_progress = 0.1f;
    EXPECT_EQ(container_to_text(0, 0, 0, lit), "0 0 0 1 7.5 15 0.1");

    Container chest = container_new(ContainerKind::Chest);
    // Extra packs rune * 10000 + wear, so wear is capped at 9999 to keep it from spilling into the
    // rune: 12345 with rune 3 is stored as 39999.
    chest.slots[3] = st(IronPickaxe, 1, 12345, 3);
    chest.slots[26] = st(Torch, 12, 7, 0);
    const std::string line = container_to_text(-2147483647 - 1, -48, 2147483647, chest);
    EXPECT_EQ(line, "-2147483648 -48 2147483647 0 0 0 0 3 50 1 39999 26 23 12 7");
    const auto back = container_from_text(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pos, (BlockPos{-2147483647 - 1, -48, 2147483647}));
    // The cap loses the true wear for good, so the expected chest has to be lowered to 9999 before
    // comparing.
    chest.slots[3]->wear = 9999;
    EXPECT_EQ(back->container, chest);

    const auto round = container_from_text(container_to_text(1, 2, 3, lit));
    ASSERT_TRUE(round);
    // Equality is exact, so the text form of 0.1 must read back to the very same float.
    EXPECT_EQ(round->container, lit);
}

// Seven leading tokens are required. A number that cannot be parsed or does not fit its type
// refuses the whole line, whereas a group that parses but cannot be used is skipped and the rest
// is still read.
TEST(Container, ReadingLines) {
    struct Case {
        const char* name;
        const char* line;
        bool read;
        ContainerKind kind = ContainerKind::Furnace;
        float burn_left = 0.0f;
        std::vector<std::pair<size_t, ItemStack>> filled = {};
    };
    // Only the exact word 0 means chest. Extra 20017 splits into rune 2 and wear 17, and 2559999
    // is the largest that fits, with rune 255. 2560001 would need rune 256, which cut to a byte
    // would turn into 0, so that group is dropped.
    const Case cases[] = {
        {"six tokens", "1 2 3 1 0 0", false},
        {"kind 0 is a chest", "1 2 3 0 0 0 0", true, ContainerKind::Chest},
        {"kind 1", "1 2 3 1 0 0 0", true},
        {"kind 00 is a furnace", "1 2 3 00 0 0 0", true},
        {"any other kind word", "1 2 3 coffre 0 0 0", true},
        {"bad position", "1 2 x 1 0 0 0", false},
        {"position beyond 32 bits", "1 2 2147483648 1 0 0 0", false},
        {"plus signs", "+1 +2 +3 1 +2.5 0 0 +1 +40 +5 +0", true, ContainerKind::Furnace, 2.5f, {{1, st(Coal, 5)}}},
        {"two plus signs", "++1 2 3 1 0 0 0", false},
        {"float that is not a number", "1 2 3 1 abc 0 0", false},
        {"infinite float reads as 0", "1 2 3 1 inf 0 0", true},
        {"NaN reads as 0", "1 2 3 1 nan 0 0", true},
        {"float beyond the range reads as 0", "1 2 3 1 1e60 0 0", true},
        {"carriage return and tabs", "1\t2 3 1 4 0 0 0 4 2 0\r", true, ContainerKind::Furnace, 4.0f,
         {{0, st(Cobblestone, 2)}}},
        {"item 200 skipped", "1 2 3 1 0 0 0 0 200 5 0 1 40 3 0", true, ContainerKind::Furnace, 0.0f,
         {{1, st(Coal, 3)}}},
        {"item 0 skipped", "1 2 3 1 0 0 0 0 0 5 0", true},
        {"slot past the end skipped unread", "1 2 3 1 0 0 0 3 40 x y", true},
        {"slot -1", "1 2 3 1 0 0 0 -1 40 5 0", false},
        {"item beyond a byte", "1 2 3 1 0 0 0 0 300 5 0", false},
        {"count beyond a byte", "1 2 3 1 0 0 0 0 4 300 0", false},
        {"bad extra", "1 2 3 1 0 0 0 0 4 3 -5", false},
        {"count 0 skipped", "1 2 3 1 0 0 0 0 4 0 0", true},
        {"count kept as read", "1 2 3 0 0 0 0 5 3 200 0", true, ContainerKind::Chest, 0.0f, {{5, st(Stone, 200)}}},
        {"later group wins, partial group ignored", "1 2 3 1 0 0 0 0 4 3 0 0 5 9 20017 2 18", true,
         ContainerKind::Furnace, 0.0f, {{0, st(Sand, 9, 17, 2)}}},
        {"extra past rune 255 skipped, never aliased", "1 2 3 1 0 0 0 2 40 1 2560001 1 40 2 4294967295", true},
        {"largest extra", "1 2 3 1 0 0 0 2 40 1 2559999", true, ContainerKind::Furnace, 0.0f,
         {{2, st(Coal, 1, 9999, 255)}}},
    };
    for (const Case& c : cases) {
        const auto placed = container_from_text(c.line);
        ASSERT_EQ(placed.has_value(), c.read) << c.name;
        if (!placed) continue;
        // The expected container starts empty, so comparing the whole of it also proves that
        // skipped groups left no trace and that unusable floats became 0.
        Container want = container_new(c.kind);
        want.burn_left = c.burn_left;
        for (const auto& [i, s] : c.filled) want.slots[i] = s;
        EXPECT_EQ(placed->container, want) << c.name;
        EXPECT_EQ(placed->pos, (BlockPos{1, 2, 3})) << c.name;
    }
}

}  // namespace
}  // namespace quervel
