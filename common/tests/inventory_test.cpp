// Slot list operations and the inventory text form.
#include "common/inventory.h"

#include <gtest/gtest.h>

#include <vector>

namespace quervel {
namespace {

using enum Block;

// Wear and rune default to zero, so an expectation such as st(Stone, 4) describes an unworn stack
// without a rune.
ItemStack st(Block item, uint8_t count, uint16_t wear = 0, uint8_t rune = 0) { return {item, count, wear, rune}; }

// Each case puts its two slots in a fresh list and moves from index 0 to index 1. Both slots are
// compared even when the move is refused, so a false result must also leave the list as it was.
TEST(Inventory, MoveSlot) {
    struct Case {
        const char* name;
        Slot from, to;
        uint8_t amount;
        bool changed;
        Slot from_after, to_after;
    };
    // A merge moves what fits: a target of 50 has room for 14, so of the 20 asked for 14 go over,
    // 6 stay and the result is still true. Different kinds swap only when the amount covers the
    // whole source: 10 of 10 swaps, 9 of 10 is refused, since a slot cannot hold the rest next to
    // the foreign stack.
    const Case cases[] = {
        {"part into empty", st(Stone, 40), std::nullopt, 10, true, st(Stone, 30), st(Stone, 10)},
        {"all into empty", st(Stone, 40), std::nullopt, 200, true, std::nullopt, st(Stone, 40)},
        {"wear and rune go along", st(IronPickaxe, 1, 5, 2), std::nullopt, 1, true, std::nullopt,
         st(IronPickaxe, 1, 5, 2)},
        {"merge up to the limit", st(Stone, 20), st(Stone, 50), 20, true, st(Stone, 6), st(Stone, 64)},
        {"target full", st(Stone, 20), st(Stone, 64), 20, false, st(Stone, 20), st(Stone, 64)},
        {"merge keeps target wear", st(Stone, 3, 7, 1), st(Stone, 1), 3, true, std::nullopt, st(Stone, 4)},
        {"swap whole stack", st(Stone, 10), st(Dirt, 3), 10, true, st(Dirt, 3), st(Stone, 10)},
        {"partial never swaps", st(Stone, 10), st(Dirt, 3), 9, false, st(Stone, 10), st(Dirt, 3)},
        {"tools do not merge", st(WoodAxe, 1), st(WoodAxe, 1, 3), 1, false, st(WoodAxe, 1), st(WoodAxe, 1, 3)},
        {"amount zero", st(Stone, 10), std::nullopt, 0, false, st(Stone, 10), std::nullopt},
        {"empty source", std::nullopt, st(Stone, 1), 5, false, std::nullopt, st(Stone, 1)},
        {"zero-count source", st(Stone, 0), std::nullopt, 5, false, st(Stone, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Slot> slots{c.from, c.to};
        EXPECT_EQ(move_slot(slots, 0, 1, c.amount), c.changed) << c.name;
        EXPECT_EQ(slots[0], c.from_after) << c.name;
        EXPECT_EQ(slots[1], c.to_after) << c.name;
    }
    // Bad indices are refused without touching the list: source equal to target, a target one past
    // the end, and size_t(-1), which is the largest index and not a small negative one.
    std::vector<Slot> slots{st(Stone, 5), std::nullopt};
    EXPECT_FALSE(move_slot(slots, 0, 0, 5));
    EXPECT_FALSE(move_slot(slots, 0, 2, 5));
    EXPECT_FALSE(move_slot(slots, size_t(-1), 1, 5));
    EXPECT_EQ(slots[0], st(Stone, 5));
}

TEST(Inventory, QuickMove) {
    // A hotbar stack goes to the main slots and tops up a matching stack before it opens an empty
    // slot: slot 9 takes 4 of the 20 stones, the other 16 land in slot 10.
    Inventory inv = inventory_new();
    inv[2] = st(Stone, 20);
    inv[9] = st(Stone, 60);
    EXPECT_TRUE(quick_move(inv, 2));
    EXPECT_EQ(inv[9], st(Stone, 64));
    EXPECT_EQ(inv[10], st(Stone, 16));
    EXPECT_EQ(inv[2], std::nullopt);

    // Back into the hotbar: the first empty hotbar slot, with wear and rune.
    inv[20] = st(IronAxe, 1, 9, 4);
    EXPECT_TRUE(quick_move(inv, 20));
    EXPECT_EQ(inv[0], st(IronAxe, 1, 9, 4));
    EXPECT_EQ(inv[20], std::nullopt);

    // With the hotbar full of dirt, the stone finds neither a matching stack nor an empty slot, so
    // the move reports false and the source keeps its 5.
    for (int i = 0; i < kHotbarSlots; ++i) inv[i] = st(Dirt, 64);
    inv[20] = st(Stone, 5);
    EXPECT_FALSE(quick_move(inv, 20));
    EXPECT_EQ(inv[20], st(Stone, 5));
    EXPECT_FALSE(quick_move(inv, 11));  // empty
    EXPECT_FALSE(quick_move(inv, 36));

    // Partly fits: the source keeps the rest.
    inv[0] = st(Stone, 60);
    // Slot 0 has room for 4, so 6 of the 10 stay behind. Moving even a part counts as success.
    inv[20] = st(Stone, 10);
    EXPECT_TRUE(quick_move(inv, 20));
    EXPECT_EQ(inv[0], st(Stone, 64));
    EXPECT_EQ(inv[20], st(Stone, 6));
}

// The return value of add_items is the number that did not fit. Matching stacks are filled before
// empty slots, even when an empty slot has a lower index: 14 arrows top up slot 5, then 64 go to
// slot 0 and 22 to slot 1.
TEST(Inventory, AddItemsAndStacks) {
    Inventory inv = inventory_new();
    inv[5] = st(Arrow, 50);
    EXPECT_EQ(add_items(inv, Arrow, 100), 0u);
    EXPECT_EQ(inv[5], st(Arrow, 64));
    EXPECT_EQ(inv[0], st(Arrow, 64));
    EXPECT_EQ(inv[1], st(Arrow, 22));
    EXPECT_EQ(count_items(inv, Arrow), 150u);

    std::vector<Slot> small{st(Stone, 60), std::nullopt};
    EXPECT_TRUE(can_add(small, Dirt));
    // The half-filled stack takes 4 and the empty slot 64, so 932 come back. After that both slots
    // are full, and can_add turns false for dirt as well, which the empty slot had allowed before.
    EXPECT_EQ(add_items(small, Stone, 1000), 1000u - 4u - 64u);
    EXPECT_FALSE(can_add(small, Stone));
    EXPECT_FALSE(can_add(small, Dirt));
    EXPECT_EQ(add_items(small, Dirt, 0), 0u);

    // A second axe does not join the first one; it takes the next empty slot with its own wear and
    // rune. Bows stack to one, so the single slot left holds one of three and 2 are returned.
    std::vector<Slot> tools{st(StoneAxe, 1, 4), std::nullopt, std::nullopt};
    EXPECT_EQ(add_stack(tools, st(StoneAxe, 1, 30, 3)), 0);
    EXPECT_EQ(tools[1], st(StoneAxe, 1, 30, 3));
    EXPECT_EQ(add_items(tools, Bow, 3), 2u);
    EXPECT_EQ(tools[2], st(Bow, 1));

    // Two of the five stones join the first stack and take on its wear and rune of 0. The three
    // that open a new slot keep wear 8 and rune 1.
    std::vector<Slot> merge{st(Stone, 62, 0, 0), std::nullopt};
    EXPECT_EQ(add_stack(merge, st(Stone, 5, 8, 1)), 0);
    EXPECT_EQ(merge[0], st(Stone, 64));
    EXPECT_EQ(merge[1], st(Stone, 3, 8, 1));
}

TEST(Inventory, TakeRemoveWear) {
    Inventory inv = inventory_new();
    inv[4] = st(WoodPickaxe, 1, 3, 1);
    inv[6] = st(Stone, 10);
    // The amount is capped by what the slot holds: asking for 200 of 6 yields 6 and empties the
    // slot. An empty slot, an amount of 0 and an index out of range all yield nullopt.
    EXPECT_EQ(take_from_slot(inv, 6, 4), st(Stone, 4));
    EXPECT_EQ(inv[6], st(Stone, 6));
    EXPECT_EQ(take_from_slot(inv, 6, 200), st(Stone, 6));
    EXPECT_EQ(inv[6], std::nullopt);
    EXPECT_EQ(take_from_slot(inv, 6, 1), std::nullopt);
    EXPECT_EQ(take_from_slot(inv, 4, 0), std::nullopt);
    EXPECT_EQ(take_from_slot(inv, 99, 1), std::nullopt);
    EXPECT_EQ(take_from_slot(inv, 4, 1), st(WoodPickaxe, 1, 3, 1));

    // Removal starts from the later slot: of the 5 coal, 4 come from slot 7 and 1 from slot 2,
    // which keeps 3. Asking for more than there is removes the rest without an error.
    inv[2] = st(Coal, 4);
    inv[7] = st(Coal, 4);
    remove_items(inv, Coal, 5);
    EXPECT_EQ(inv[7], std::nullopt);
    EXPECT_EQ(inv[2], st(Coal, 3));
    remove_items(inv, Coal, 100);
    EXPECT_EQ(count_items(inv, Coal), 0u);

    // The wood pickaxe breaks when its wear reaches 60: the first use takes 58 to 59 and returns
    // false, the second returns true and empties the slot. A stack that is not a tool is left
    // alone.
    inv[0] = st(WoodPickaxe, 1, 58);
    EXPECT_FALSE(wear_tool(inv, 0));
    EXPECT_EQ(inv[0]->wear, 59);
    EXPECT_TRUE(wear_tool(inv, 0));
    EXPECT_EQ(inv[0], std::nullopt);
    inv[1] = st(Stone, 3);
    EXPECT_FALSE(wear_tool(inv, 1));
    EXPECT_EQ(inv[1], st(Stone, 3));
    inv[3] = st(Bow, 1, 65535);
    EXPECT_TRUE(wear_tool(inv, 3)) << "a worn-out stored wear breaks, it does not wrap";
    EXPECT_FALSE(wear_tool(inv, 36));
}

TEST(Inventory, TextForm) {
    Inventory inv = inventory_new();
    EXPECT_EQ(inventory_to_text(inv), "");
    // Each filled slot gives one line with slot, kind, count and rune * 10000 + wear; rune 2 with
    // wear 12 becomes 20012. Empty slots write nothing, so an empty inventory is an empty text.
    inv[0] = st(StonePickaxe, 1, 12, 2);
    inv[9] = st(Stick, 30);
    EXPECT_EQ(inventory_to_text(inv), "0 49 1 20012\n9 39 30 0\n");
    EXPECT_EQ(inventory_from_text(inventory_to_text(inv)), inv);

    // Wear past four digits is capped so that the rune reads back unchanged.
    Inventory worn = inventory_new();
    // Without the cap the last number would be 4 * 10000 + 12345 = 52345, which reads back as rune
    // 5 and wear 2345.
    worn[35] = st(IronAxe, 1, 12345, 4);
    EXPECT_EQ(inventory_to_text(worn), "35 53 1 49999\n");
    EXPECT_EQ(inventory_from_text(inventory_to_text(worn))[35], st(IronAxe, 1, 9999, 4));
}

TEST(Inventory, FromText) {
    struct Case {
        const char* text;
        size_t slot;
        Slot expected;
    };
    // A word that is no number is skipped, so in "3 x 45 2" the kind is 45. A number out of range
    // keeps its place and drops the line, as -3 does. Counts above the stack limit are lowered
    // instead: 200 stones become 64, 9 swords become 1. The largest last field is 2559999, rune
    // 255 with wear 9999; one more would need rune 256. When two lines name the same slot, the
    // later one wins.
    const Case cases[] = {
        {"3 x 45 2", 3, st(WheatItem, 2)},
        {"40 1 5", 0, std::nullopt},
        {"2 0 5", 2, std::nullopt},
        {"1 25 9 30007", 1, st(Sword, 1, 7, 3)},
        // A field out of range costs its line: never a kind taken modulo 256, a rune from the
        // high digits, or the next number moved into a skipped field's place.
        {"4 300 5", 4, std::nullopt},
        {"4 259 5", 4, std::nullopt},
        {"5 158 5", 5, std::nullopt},
        {"5 3 0", 5, std::nullopt},
        {"5 3", 5, std::nullopt},
        {"5 3 200 1 99 99", 5, st(Stone, 64, 1)},
        {"+6 +3 +7", 6, st(Stone, 7)},
        {"6 ++3 4 1", 6, st(Cobblestone, 1)},  // "++3" is skipped, so 4 is the kind
        {"6 -3 4 1", 6, std::nullopt},
        {"7\t3\r\n", 7, std::nullopt},
        {"7 3 1\r\n", 7, st(Stone, 1)},
        {"8 3 4294967296 2", 8, std::nullopt},
        {"8 3 2 4294967295", 8, std::nullopt},
        {"8 3 2 2560000", 8, std::nullopt},
        {"8 3 2 1 -4", 8, st(Stone, 2, 1)},  // after the fourth number nothing counts
        {"8 3 2\n8 4 9", 8, st(Cobblestone, 9)},
        {"0 3 5 2559999", 0, st(Stone, 5, 9999, 255)},
    };
    for (const Case& c : cases) EXPECT_EQ(inventory_from_text(c.text)[c.slot], c.expected) << c.text;
    EXPECT_EQ(inventory_from_text(""), inventory_new());
    // Lines without numbers, blank lines and a line with only two numbers leave the inventory as
    // it was created.
    EXPECT_EQ(inventory_from_text("garbage\n\n\r\n1 2\n"), inventory_new());
}

}  // namespace
}  // namespace quervel
