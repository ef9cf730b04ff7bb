/*
 * Runs a table of single clicks through inventory_clicks, then tests drop_from_slot by itself.
 * Each case prepares a session, takes the real layout to find where to point, clicks once, and
 * compares the carried item, the chosen slots, the messages sent and the sound. The client changes
 * its own slots at once and sends the matching message, so the two expectations have to agree.
 * What is carried from a slot stays in that slot until it is put down, thrown or deleted.
 */
#include "client/game/input/inventory_clicks.h"

#include <gtest/gtest.h>

#include <functional>

#include "client/game/game_session.h"
#include "client/game/input/panel_keys.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/platform/keys.h"
#include "client/tests/play_fixtures.h"

namespace quervel {
namespace {

using testing::LinkedSession;
using testing::sent_messages;

// How the pointer's position is chosen: on a layout entry, within the frame but on no entry, or
// outside the frame.
enum class Where { Entry, InsideFrame, Outside };

// The kind and value are read only for Where::Entry. The value is a slot number, a recipe or rune
// index, or a block's number in the catalogue, depending on the kind.
struct Target {
    Where where = Where::Entry;
    EntryKind kind = EntryKind::Slot;
    uint32_t value = 0;
};
Target slot(uint32_t n) { return {Where::Entry, EntryKind::Slot, n}; }
Target entry(EntryKind kind, uint32_t value) { return {Where::Entry, kind, value}; }
const Target kInside{Where::InsideFrame};
const Target kOutside{Where::Outside};

// A stack without wear or rune, so that comparisons depend on block and count alone.
ItemStack stack(Block b, uint8_t n) { return ItemStack{b, n, 0, 0}; }

// Looking straight ahead along -z.
constexpr client_msg::DropItem drop(uint8_t slot, uint8_t n) { return {slot, n, -0.0f, 0.0f, -1.0f}; }

// Survival bag with 7 stone in slot 3; the setups change that.
void survival(GameSession&) {}
void creative(GameSession& s) { s.mode = GameMode::Creative; }
// Slots of an open container are numbered on from the 36 of the inventory, so the 27 here are 36
// to 62 and the glass at index 4 is slot 40 in the table.
void chest(GameSession& s) {
    s.panel = panels::Container;
    s.container_slots.emplace(27);
    (*s.container_slots)[4] = stack(Block::Glass, 2);
}
// Three slots, numbered 36 to 38; the cases use 36 as the input and 37 as the fuel. The coal
// replaces the stone in slot 3.
void furnace(GameSession& s) {
    s.panel = panels::Container;
    s.container_slots.emplace(3);
    s.container_kind = 1;
    s.inventory[3] = stack(Block::Coal, 7);
}
// The held slot matters because engraving acts on it: the case expects EngraveRune{5, 2}, slot 5
// and rune 2.
void runes(GameSession& s) { s.panel = panels::Runes; s.hotbar_slot = 5; }
// Fills slot 3 as well, so no empty slot is left for a shift-click to use.
void full_inventory(GameSession& s) {
    creative(s);
    for (Slot& x : s.inventory) x = stack(Block::Dirt, 1);
}

// One click and all that should follow from it. When left is false the right button is clicked;
// there is no case with both or neither.
struct Case {
    const char* name;
    std::function<void(GameSession&)> setup;
    Carry carried;
    bool left;
    bool shift;
    Target target;
    Carry carry_after;
    // Only the slots listed are compared. An std::nullopt expects the slot to be empty, while a
    // slot left out is not checked.
    std::vector<std::pair<uint32_t, Slot>> slots_after;
    // The complete list in order, so an empty one asserts that nothing was sent.
    std::vector<ClientMessage> sent;
    bool sound;
};

// Covers three states in turn: nothing carried, part or all of a slot carried, and a catalogue
// item carried. A carry from a slot is a slot number and a count, and the stack itself is not
// lifted: after FromSlot{3, 4}, slot 3 still shows 7. Throwing one of them leaves 3 carried and 6
// in the slot.
TEST(InventoryClicks, TheClickTable) {
    using carry::CatalogueItem;
    using carry::FromSlot;
    using carry::None;
    const Slot stone7 = stack(Block::Stone, 7);
    // Half of 7 rounded up is 4, and half of the chest's 2 is 1. A catalogue item brings 64
    // torches but a single pickaxe. A right click checks the target first, so coal is refused by
    // the furnace's input and nothing is sent; a left click sends the move and leaves the coal at
    // 7 until the server answers. The case with a chest stack over the catalogue sets the panel
    // back to the bag after chest(), since it needs both container slots and catalogue entries.
    const Case cases[] = {
        // Nothing carried.
        {"left on an empty slot", survival, None{}, true, false, slot(0), None{}, {}, {}, false},
        {"left picks the whole stack", survival, None{}, true, false, slot(3), FromSlot{3, 7}, {{3, stone7}}, {}, true},
        {"shift-left quick-moves", survival, None{}, true, true, slot(3), None{},
         {{3, std::nullopt}, {9, stone7}}, {client_msg::QuickMove{3}}, true},
        {"right takes half, rounded up", survival, None{}, false, false, slot(3), FromSlot{3, 4}, {{3, stone7}}, {}, true},
        {"right on an empty slot", survival, None{}, false, false, slot(4), None{}, {}, {}, false},
        {"right on a chest slot", chest, None{}, false, false, slot(40), FromSlot{40, 1}, {}, {}, true},
        {"left on a recipe crafts once", survival, None{}, true, false, entry(EntryKind::Recipe, 3), None{}, {},
         {client_msg::Craft{3, false}}, true},
        {"shift-left on a recipe crafts all", survival, None{}, true, true, entry(EntryKind::Recipe, 3), None{}, {},
         {client_msg::Craft{3, true}}, true},
        {"right on a recipe", survival, None{}, false, false, entry(EntryKind::Recipe, 3), None{}, {}, {}, false},
        {"left on a rune engraves the held item", runes, None{}, true, false, entry(EntryKind::Rune, 2), None{}, {},
         {client_msg::EngraveRune{5, 2}}, true},
        {"click on nothing", survival, None{}, true, false, kInside, None{}, {}, {}, false},
        {"catalogue item picked up", creative, None{}, false, false, entry(EntryKind::Catalogue, 23),
         CatalogueItem{Block::Torch}, {}, {}, true},
        {"shift on the catalogue fills the first empty slot", creative, None{}, true, true,
         entry(EntryKind::Catalogue, 23), None{}, {{0, stack(Block::Torch, 64)}},
         {client_msg::SetSlot{0, stack(Block::Torch, 64)}}, true},
        {"shift on the catalogue, tools come one at a time", creative, None{}, true, true,
         entry(EntryKind::Catalogue, to_byte(Block::IronPickaxe)), None{}, {{0, stack(Block::IronPickaxe, 1)}},
         {client_msg::SetSlot{0, stack(Block::IronPickaxe, 1)}}, true},
        {"shift on the catalogue, inventory full", full_inventory, None{}, true, true,
         entry(EntryKind::Catalogue, 23), None{}, {}, {}, true},

        // A stack carried.
        {"left outside throws the carried count", survival, FromSlot{3, 7}, true, false, kOutside, None{},
         {{3, std::nullopt}}, {drop(3, 7)}, true},
        {"left outside with part of the stack", survival, FromSlot{3, 4}, true, false, kOutside, None{},
         {{3, stack(Block::Stone, 3)}}, {drop(3, 4)}, true},
        {"right outside throws one", survival, FromSlot{3, 4}, false, false, kOutside, FromSlot{3, 3},
         {{3, stack(Block::Stone, 6)}}, {drop(3, 1)}, true},
        {"right outside throws the last one", survival, FromSlot{3, 1}, false, false, kOutside, None{},
         {{3, stack(Block::Stone, 6)}}, {drop(3, 1)}, true},
        {"inside the frame, on nothing", survival, FromSlot{3, 7}, true, false, kInside, FromSlot{3, 7},
         {{3, stone7}}, {}, false},
        {"outside with a chest stack lets go", chest, FromSlot{40, 2}, true, false, kOutside, None{}, {}, {}, true},
        {"onto the catalogue deletes the stack", creative, FromSlot{3, 7}, false, false,
         entry(EntryKind::Catalogue, 23), None{}, {{3, std::nullopt}}, {client_msg::SetSlot{3, std::nullopt}}, true},
        {"chest stack onto the catalogue", [](GameSession& s) { creative(s); chest(s); s.panel = panels::Bag; },
         FromSlot{40, 2}, true, false, entry(EntryKind::Catalogue, 23), FromSlot{40, 2}, {}, {}, false},
        {"back onto its own slot", survival, FromSlot{3, 7}, false, false, slot(3), None{}, {{3, stone7}}, {}, true},
        {"onto a recipe", survival, FromSlot{3, 7}, true, false, entry(EntryKind::Recipe, 3), FromSlot{3, 7}, {},
         {}, false},
        {"left moves the carried count", survival, FromSlot{3, 5}, true, false, slot(12), None{},
         {{3, stack(Block::Stone, 2)}, {12, stack(Block::Stone, 5)}}, {client_msg::MoveSlot{3, 12, 5}}, true},
        {"left into a chest", chest, FromSlot{3, 7}, true, false, slot(36), None{},
         {{3, std::nullopt}}, {client_msg::ContainerMoveSlot{3, 36, 7}}, true},
        {"right puts one down", survival, FromSlot{3, 4}, false, false, slot(12), FromSlot{3, 3},
         {{3, stack(Block::Stone, 6)}, {12, stack(Block::Stone, 1)}}, {client_msg::MoveSlot{3, 12, 1}}, true},
        {"right puts the last one down", survival, FromSlot{3, 1}, false, false, slot(12), None{},
         {{12, stack(Block::Stone, 1)}}, {client_msg::MoveSlot{3, 12, 1}}, true},
        {"right onto another item", [](GameSession& s) { s.inventory[12] = stack(Block::Dirt, 1); }, FromSlot{3, 4},
         false, false, slot(12), FromSlot{3, 4}, {{12, stack(Block::Dirt, 1)}}, {}, false},
        {"right onto a full stack", [](GameSession& s) { s.inventory[12] = stack(Block::Stone, 64); }, FromSlot{3, 4},
         false, false, slot(12), FromSlot{3, 4}, {}, {}, false},
        {"right: coal does not smelt", furnace, FromSlot{3, 4}, false, false, slot(36), FromSlot{3, 4}, {}, {}, false},
        {"right: coal burns", furnace, FromSlot{3, 4}, false, false, slot(37), FromSlot{3, 3},
         {{3, stack(Block::Coal, 6)}}, {client_msg::ContainerMoveSlot{3, 37, 1}}, true},
        {"left into the furnace's input is left to the server", furnace, FromSlot{3, 7}, true, false, slot(36),
         None{}, {{3, stack(Block::Coal, 7)}}, {client_msg::ContainerMoveSlot{3, 36, 7}}, true},

        // A catalogue item carried.
        {"left puts down a full stack", creative, CatalogueItem{Block::Torch}, true, false, slot(5), None{},
         {{5, stack(Block::Torch, 64)}}, {client_msg::SetSlot{5, stack(Block::Torch, 64)}}, true},
        {"right puts down one", creative, CatalogueItem{Block::Torch}, false, false, slot(5),
         CatalogueItem{Block::Torch}, {{5, stack(Block::Torch, 1)}}, {client_msg::SetSlot{5, stack(Block::Torch, 1)}},
         true},
        {"right adds one", [](GameSession& s) { creative(s); s.inventory[5] = stack(Block::Torch, 63); },
         CatalogueItem{Block::Torch}, false, false, slot(5), CatalogueItem{Block::Torch}, {{5, stack(Block::Torch, 64)}},
         {client_msg::SetSlot{5, stack(Block::Torch, 64)}}, true},
        {"right stops at the limit", [](GameSession& s) { creative(s); s.inventory[5] = stack(Block::Torch, 64); },
         CatalogueItem{Block::Torch}, false, false, slot(5), CatalogueItem{Block::Torch}, {{5, stack(Block::Torch, 64)}},
         {client_msg::SetSlot{5, stack(Block::Torch, 64)}}, true},
        {"right replaces another item", creative, CatalogueItem{Block::Torch}, false, false, slot(3),
         CatalogueItem{Block::Torch}, {{3, stack(Block::Torch, 1)}}, {client_msg::SetSlot{3, stack(Block::Torch, 1)}},
         true},
        {"on nothing lets go", creative, CatalogueItem{Block::Torch}, true, false, kOutside, None{}, {{3, stone7}}, {},
         true},
        {"on another catalogue item lets go", creative, CatalogueItem{Block::Torch}, true, false,
         entry(EntryKind::Catalogue, 4), None{}, {}, {}, true},
    };
    for (const Case& c : cases) {
        LinkedSession link;
        GameSession& s = link.session;
        s.panel_open = true;
        s.panel = panels::Bag;
        // Placed before the setup runs, so that furnace and full_inventory can overwrite it.
        s.inventory[3] = stone7;
        // A level view makes the throw direction exactly the one drop() builds.
        s.pitch = 0;
        c.setup(s);
        s.carry = c.carried;
        // Taken after the setup, which chooses the mode, panel and container whose entries are
        // looked up below.
        const InventoryLayout layout = inventory_layout(s);
        FrameInput input;
        input.left_clicked = c.left;
        // Exactly one button is down in each case, so a right click is never masked by a left one.
        input.right_clicked = !c.left;
        if (c.shift) input.keys_held.set(key::ShiftLeft);
        switch (c.target.where) {
            case Where::Entry: {
                auto it = std::find_if(layout.entries.begin(), layout.entries.end(), [&](const LayoutEntry& e) {
                    return e.kind == c.target.kind && e.value == c.target.value;
                });
                // Has to be an ASSERT: the iterator is dereferenced on the next line, and a
                // missing entry would read past the end. It ends the whole test, so later cases do
                // not run.
                ASSERT_NE(it, layout.entries.end()) << c.name;
                // One pixel in from the corner, which keeps the point off the border shared with a
                // neighbouring entry.
                input.mouse_position = {it->x + 1, it->y + 1};
                break;
            }
            // So close to the frame's corner there is no entry, yet the click still counts as
            // inside and must not throw the stack.
            case Where::InsideFrame: input.mouse_position = {layout.x + 2, layout.y + 2}; break;
            case Where::Outside: input.mouse_position = {layout.x - 1, layout.y + 100}; break;
        }

        inventory_clicks(s, input);
        EXPECT_EQ(s.carry, c.carry_after) << c.name;
        for (const auto& [n, expected] : c.slots_after) {
            // Numbers below 36 are the player's own slots; from 36 they go on into the container,
            // where 36 is its index 0.
            const Slot actual = n < 36 ? s.inventory[n] : (*s.container_slots)[n - 36];
            EXPECT_EQ(actual, expected) << c.name << ", slot " << n;
        }
        EXPECT_EQ(sent_messages(link), c.sent) << c.name;
        EXPECT_EQ(s.sounds.size(), c.sound ? 1u : 0u) << c.name;
        // The count above is only an EXPECT and lets the test go on, so the list is checked for
        // being empty before its first sound is read.
        if (c.sound && !s.sounds.empty()) {
            EXPECT_EQ(s.sounds[0], plain_sound(SoundKind::Click)) << c.name;
        }
    }
}

// The count goes to the server as asked, even above what the slot holds, while the client's own
// slot just empties. The calls that have nothing to throw must leave no message.
TEST(InventoryClicks, DropFromSlotSendsTheCountAsAsked) {
    LinkedSession link;
    GameSession& s = link.session;
    s.inventory[2] = stack(Block::Dirt, 3);
    // A quarter turn from the -z of yaw 0.
    s.yaw = 1.5707964f;  // looking towards -x
    s.pitch = 0;
    // Asks for 64 of 3: the slot ends up empty and the message still says 64.
    drop_from_slot(s, 2, 64);
    EXPECT_FALSE(s.inventory[2]);
    drop_from_slot(s, 2, 1);  // empty now
    // 36 is the first number past the inventory, so this is the nearest wrong slot.
    drop_from_slot(s, 36, 1);  // not an inventory slot
    s.inventory[4] = stack(Block::Dirt, 3);
    // A count of zero neither sends anything nor touches the 3 in the slot.
    drop_from_slot(s, 4, 0);
    EXPECT_EQ(s.inventory[4]->count, 3);
    const auto sent = sent_messages(link);
    // One message for four calls: only the first had something to throw. As an ASSERT it also
    // guards the read of sent[0] below.
    ASSERT_EQ(sent.size(), 1u);
    const auto& d = std::get<client_msg::DropItem>(sent[0]);
    EXPECT_EQ(d.slot, 2);
    EXPECT_EQ(d.count, 64);
    // Compared with a tolerance, because the float nearest to a quarter turn does not give a
    // cosine of exactly 0.
    EXPECT_NEAR(d.dir_x, -1.0f, 1e-6);
    EXPECT_NEAR(d.dir_y, 0.0f, 1e-6);
    EXPECT_NEAR(d.dir_z, 0.0f, 1e-6);
}

}  // namespace
}  // namespace quervel
