// The click table of the inventory screens. Every click that does something also clicks audibly.
#include "client/game/input/inventory_clicks.h"

#include <algorithm>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/game/inventory/slot_operations.h"
#include "client/game/play/view.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

// Turns one click into a change of what the pointer carries and, where needed, a slot operation or
// a message. The pointer is resolved against the layout, then one of three handlers is chosen by
// what is carried: nothing, a count from a slot, or a catalogue item. A count from a slot is only
// a note of slot and number, so cancelling needs no undoing. Each handler returns whether it
// acted, and that alone decides the click sound.
struct Click {
    bool left = false;
    bool shift = false;
    bool inside_panel = false;
    const LayoutEntry* hit = nullptr;
};

bool is_slot(const LayoutEntry* e) { return e != nullptr && e->kind == EntryKind::Slot; }

// The count is the caller's choice and need not be the item's maximum.
ItemStack full_stack(Block item, uint8_t count) { return ItemStack{item, count, 0, 0}; }

// Returns whether the click did something.
bool click_carrying_nothing(GameSession& s, const Click& c) {
    if (c.hit == nullptr) return false;
    const LayoutEntry& e = *c.hit;
    switch (e.kind) {
        case EntryKind::Slot: {
            const Slot stack = inventory_slot(s, e.value);
            if (!stack) return false;
            if (!c.left) {
                // A right click takes half, rounded up: 5 gives 3 and 1 gives 1, so a filled slot
                // never yields an empty carry. The sum is an int, so 255 does not wrap.
                s.carry = carry::FromSlot{e.value, static_cast<uint8_t>((stack->count + 1) / 2)};
            } else if (c.shift) {
                click_slot(s, e.value);
            } else {
                s.carry = carry::FromSlot{e.value, stack->count};
            }
            return true;
        }
        case EntryKind::Recipe:
            if (!c.left) return false;
            s.outgoing.send(client_msg::Craft{static_cast<uint16_t>(e.value), c.shift});
            return true;
        case EntryKind::Rune:
            if (!c.left) return false;
            // The message names the selected hotbar slot, so the pointer chooses the rune but not
            // the slot.
            s.outgoing.send(client_msg::EngraveRune{s.hotbar_slot, static_cast<uint8_t>(e.value)});
            return true;
        case EntryKind::Catalogue: {
            if (s.mode != GameMode::Creative) return false;
            const Block item = block_from_byte(static_cast<uint8_t>(e.value));
            if (!c.shift) {
                s.carry = carry::CatalogueItem{item};
                return true;
            }
            // The first empty slot from index 0 is used, so the hotbar fills first. Stacks of the
            // same item are not topped up.
            const auto empty = std::find_if(s.inventory.begin(), s.inventory.end(), [](const Slot& x) { return !x; });
            if (empty != s.inventory.end())
                set_catalogue_slot(s, static_cast<uint32_t>(empty - s.inventory.begin()),
                                   full_stack(item, max_stack(item)));
            return true;  // a full inventory takes nothing, but the click still sounds
        }
        case EntryKind::Guide: return false;
    }
    return false;
}

// What is left to carry after one item went down.
void carry_one_less(GameSession& s, carry::FromSlot from) {
    // A count of 1 or 0 ends the carry, which keeps the subtraction below from wrapping to 255.
    if (from.count < 2)
        s.carry = carry::None{};
    else
        s.carry = carry::FromSlot{from.slot, static_cast<uint8_t>(from.count - 1)};
}

bool click_carrying_stack(GameSession& s, const Click& c, carry::FromSlot from) {
    // Slots from kFirstContainerSlot up belong to the container. A stack from there can be moved,
    // but not thrown out or given back to the catalogue.
    const bool from_inventory = from.slot < kFirstContainerSlot;
    if (c.hit == nullptr) {
        // A click on a gap inside the panel keeps the carry; only one outside the panel throws.
        if (c.inside_panel) return false;
        if (!from_inventory) {
            // Forgetting the carry is enough, as the container slot was never reduced.
            s.carry = carry::None{};
        } else if (c.left) {
            drop_from_slot(s, from.slot, from.count);
            s.carry = carry::None{};
        } else {
            // Slot and carry both fall by one, so repeated right clicks throw the stack out piece
            // by piece.
            drop_from_slot(s, from.slot, 1);
            carry_one_less(s, from);
        }
        return true;
    }
    const LayoutEntry& e = *c.hit;
    if (e.kind == EntryKind::Catalogue) {
        if (s.mode != GameMode::Creative || !from_inventory) return false;
        set_catalogue_slot(s, from.slot, std::nullopt);  // the carried stack goes back to the catalogue
        s.carry = carry::None{};
        return true;
    }
    if (e.kind != EntryKind::Slot) return false;
    // Back on its own slot the stack needs no move, since it never left.
    if (e.value == from.slot) {
        s.carry = carry::None{};
        return true;
    }
    if (c.left) {
        // The whole carried count, without asking whether the target takes it: the server decides.
        move_stack(s, from.slot, e.value, from.count);
        s.carry = carry::None{};
        return true;
    }
    // Only the slot number was carried, so the stack is read afresh. If the slot is empty by now,
    // nothing moves and the carry stays.
    const Slot source = inventory_slot(s, from.slot);
    if (!source) return false;
    const Slot target = inventory_slot(s, e.value);
    // Unlike a left click, a single item is checked first, because the carry shrinks right after
    // the move. With a maximum of 64, a target holding 63 of the same item has room and one
    // holding 64 has not.
    const bool room = !target || (target->item == source->item && target->count < max_stack(source->item));
    // Closing a panel clears container_slots but leaves container_kind as it was, so the kind is
    // passed along with whether a container is open.
    const bool furnace = s.container_kind == 1;
    if (!room || !slot_accepts(s.container_slots.has_value(), furnace, e.value, source->item)) return false;
    move_stack(s, from.slot, e.value, 1);
    carry_one_less(s, from);
    return true;
}

// A left click on an inventory slot sets a full stack and ends the carry, while a right click adds
// one and keeps carrying. A click anywhere else, container slots included, drops the carry;
// nothing is lost, as the item came from no slot.
bool click_carrying_item(GameSession& s, const Click& c, Block item) {
    if (is_slot(c.hit) && c.hit->value < kFirstContainerSlot) {
        const uint32_t slot = c.hit->value;
        if (c.left) {
            set_catalogue_slot(s, slot, full_stack(item, max_stack(item)));
            s.carry = carry::None{};
        } else {
            const Slot held = s.inventory[slot];
            // With 5 of the same item held the new count is 6, capped at the maximum; an empty
            // slot or another item gives 1.
            const uint8_t count = held && held->item == item
                                      ? static_cast<uint8_t>(std::min<int>(max_stack(item), held->count + 1))
                                      : uint8_t{1};
            set_catalogue_slot(s, slot, full_stack(item, count));  // whatever was there is replaced
        }
        return true;
    }
    s.carry = carry::None{};
    return true;
}

}  // namespace

// The local slot is reduced at once, without waiting for the server. Of 5 items, an n of 2 leaves
// 3 and an n of 64 empties the slot.
void drop_from_slot(GameSession& session, uint32_t slot, uint8_t n) {
    if (slot >= session.inventory.size()) return;
    Slot& stack = session.inventory[slot];
    // A count of zero on either side stops here, so no message goes out for nothing.
    if (!stack || std::min(stack->count, n) == 0) return;
    if (n >= stack->count)
        stack.reset();
    else
        stack->count = static_cast<uint8_t>(stack->count - n);
    const Vec3f d = look_direction(session.yaw, session.pitch);
    session.outgoing.send(client_msg::DropItem{static_cast<uint8_t>(slot), n, d[0], d[1], d[2]});
}

void inventory_clicks(GameSession& session, const FrameInput& input) {
    const InventoryLayout layout = inventory_layout(session);
    const float mx = input.mouse_position[0], my = input.mouse_position[1];
    Click c;
    // The caller comes here only on a click, so not left means right. If both came in one frame,
    // left wins.
    c.left = input.left_clicked;
    c.shift = key_held(input, key::ShiftLeft) || key_held(input, key::ShiftRight);
    c.inside_panel = layout.x <= mx && mx < layout.x + layout.width && layout.y <= my && my < layout.y + layout.height;
    c.hit = entry_at(layout, mx, my);

    const Carry held_before = session.carry;  // the branches replace the session's own
    const bool acted = std::visit(
        [&](const auto& held) {
            using C = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<C, carry::FromSlot>)
                return click_carrying_stack(session, c, held);
            else if constexpr (std::is_same_v<C, carry::CatalogueItem>)
                return click_carrying_item(session, c, held.item);
            else
                return click_carrying_nothing(session, c);
        },
        held_before);
    if (acted) session.sounds.push_back(plain_sound(SoundKind::Click));
}

}  // namespace quervel
