/*
 * Checks stack moves between the player's slots and an open container's. Slots 0 to 35 are the
 * player's and 36 upwards index container_slots, so slot 37 is container_slots[1]. A move is first
 * predicted in the session, under the rules of slot_accepts, and then sent to the server, which
 * has the last word. A move the rules refuse leaves the slots alone but is still sent, while one
 * that names a container slot with no container open does neither.
 */
#include "client/game/inventory/slot_operations.h"

#include <gtest/gtest.h>

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::sent_messages;

TEST(SlotOperations, FurnaceSlotsTakeOnlyWhatTheyUse) {
    struct Case {
        bool open, furnace;
        uint32_t slot;
        Block item;
        bool accepts;
    };
    // In an open furnace slot 36 takes what smelts, 37 takes fuel, and 38, the output, takes
    // nothing by hand; slots past it are refused too. The player's own slots and other containers
    // take anything, and the furnace flag counts only while a container is open. Logs both smelt
    // and burn.
    const Case cases[] = {
        {true, true, 36, Block::Coal, false},      {true, true, 37, Block::Coal, true},
        {true, true, 36, Block::IronOre, true},    {true, true, 37, Block::IronOre, false},
        {true, true, 36, Block::OakLog, true},     {true, true, 37, Block::OakLog, true},
        {true, true, 38, Block::Coal, false},      {true, true, 38, Block::IronIngot, false},
        {true, true, 60, Block::Stone, false},     {true, true, 5, Block::Coal, true},
        {true, false, 36, Block::Coal, true},      {true, false, 62, Block::Bedrock, true},
        {false, true, 36, Block::Coal, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slot_accepts(c.open, c.furnace, c.slot, c.item), c.accepts)
            << c.open << c.furnace << " " << c.slot << " " << block_enum_name(c.item);
    // The furnace's lists as the player reads them.
    for (Block b : {Block::Cobblestone, Block::Sand, Block::OakLog, Block::IronOre, Block::GoldOre, Block::PineLog,
                    Block::Clay, Block::Meat, Block::AstralOre, Block::Egg, Block::Mud, Block::Pearl})
        EXPECT_TRUE(slot_accepts(true, true, 36, b)) << block_enum_name(b);
    for (Block b : {Block::OakLog, Block::OakPlanks, Block::PineLog, Block::Stick, Block::Coal})
        EXPECT_TRUE(slot_accepts(true, true, 37, b)) << block_enum_name(b);
    // Counting over every block kind closes the lists above: with 12 and 5 known members and
    // totals of 12 and 5, no other block is accepted.
    int smelts = 0, burns = 0;
    for (int b = 0; b < kBlockKinds; ++b) {
        smelts += slot_accepts(true, true, 36, static_cast<Block>(b));
        burns += slot_accepts(true, true, 37, static_cast<Block>(b));
    }
    EXPECT_EQ(smelts, 12);
    EXPECT_EQ(burns, 5);
}

TEST(SlotOperations, InventorySlotReadsBothSides) {
    LinkedSession link;
    GameSession& s = link.session;
    s.inventory[3] = ItemStack{Block::Stone, 5};
    EXPECT_EQ(inventory_slot(s, 3), (Slot{ItemStack{Block::Stone, 5}}));
    EXPECT_EQ(inventory_slot(s, 36), std::nullopt);  // no container
    // Three slots cover 36 to 38, so 39 is already past the end and reads as empty, as does 1000.
    s.container_slots.emplace(3);
    (*s.container_slots)[2] = ItemStack{Block::Glass, 2};
    EXPECT_EQ(inventory_slot(s, 38), (Slot{ItemStack{Block::Glass, 2}}));
    EXPECT_EQ(inventory_slot(s, 39), std::nullopt);
    EXPECT_EQ(inventory_slot(s, 1000), std::nullopt);
}

TEST(SlotOperations, MovesPredictThenSend) {
    LinkedSession link;
    GameSession& s = link.session;
    s.inventory[0] = ItemStack{Block::Stone, 10};

    // Four of the ten stones go to the empty slot 12 and six stay.
    move_stack(s, 0, 12, 4);
    EXPECT_EQ(s.inventory[0]->count, 6);
    EXPECT_EQ(s.inventory[12], (Slot{ItemStack{Block::Stone, 4}}));
    // No container: a container slot moves nothing and says nothing.
    move_stack(s, 40, 5, 1);
    move_stack(s, 5, 40, 1);
    // Refused by the rules, still sent: the server decides.
    move_stack(s, 7, 8, 1);
    // The quick move sends the remaining six onto the four in slot 12, which makes ten and empties
    // slot 0.
    click_slot(s, 0);
    EXPECT_FALSE(s.inventory[0]);
    EXPECT_EQ(s.inventory[12]->count, 10);
    // sent_messages gives what was sent since the last call, so each check lists only its own
    // moves. The moves on slot 40 are absent here, and the refused one from 7 to 8 is present.
    EXPECT_EQ(sent_messages(link), (std::vector<ClientMessage>{client_msg::MoveSlot{0, 12, 4}, client_msg::MoveSlot{7, 8, 1},
                                                       client_msg::QuickMove{0}}));

    s.container_slots.emplace(3);
    // Kind 1 turns on the furnace rules, which the two moves of coal below rely on.
    s.container_kind = 1;
    s.inventory[1] = ItemStack{Block::Coal, 3};
    move_stack(s, 1, 36, 3);  // coal does not smelt
    EXPECT_EQ(s.inventory[1]->count, 3);
    // Two coals go to the fuel slot and one stays. The click on 37 then brings them back onto that
    // one, for three again.
    move_stack(s, 1, 37, 2);
    EXPECT_EQ((*s.container_slots)[1], (Slot{ItemStack{Block::Coal, 2}}));
    click_slot(s, 37);
    EXPECT_EQ(s.inventory[1]->count, 3);
    // Moves that touch a container use their own messages but keep the shared numbering, so the
    // fuel slot is sent as 37 and not 1.
    EXPECT_EQ(sent_messages(link), (std::vector<ClientMessage>{client_msg::ContainerMoveSlot{1, 36, 3},
                                                       client_msg::ContainerMoveSlot{1, 37, 2},
                                                       client_msg::ContainerQuickMove{37}}));

    // The catalogue sets a slot's whole content instead of moving a stack, and no stack is taken
    // from elsewhere. An empty value clears the slot and is sent as well.
    set_catalogue_slot(s, 35, ItemStack{Block::Glass, 64});
    set_catalogue_slot(s, 35, std::nullopt);
    EXPECT_FALSE(s.inventory[35]);
    EXPECT_EQ(sent_messages(link), (std::vector<ClientMessage>{client_msg::SetSlot{35, ItemStack{Block::Glass, 64}},
                                                       client_msg::SetSlot{35, std::nullopt}}));
}

}  // namespace
}  // namespace quervel
