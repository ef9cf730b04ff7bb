// Slot operations with local prediction.
#include "client/game/inventory/slot_operations.h"

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "common/container.h"
#include "common/inventory.h"
#include "common/smelting.h"

namespace quervel {

namespace {

// Routes each slot action by whether a container is open and whether the slot number is below 36,
// the start of the container's slots. The shared rules then change the session's copy, and a
// message with the same slots and amount is queued. Both must take the same branch, since the
// inventory and container messages are distinct.
bool furnace_open(const GameSession& session) { return session.container_slots && session.container_kind == 1; }

// Slot numbers travel as one byte; the layout never makes a larger one.
uint8_t slot_byte(uint32_t slot) { return static_cast<uint8_t>(slot); }

}  // namespace

Slot inventory_slot(const GameSession& session, uint32_t slot) {
    if (slot >= kFirstContainerSlot) {
        // The size check matters because a furnace and a chest have different slot counts. The
        // subtraction cannot wrap, as slot is at least 36 here.
        if (!session.container_slots || slot - kFirstContainerSlot >= session.container_slots->size())
            return std::nullopt;
        return (*session.container_slots)[slot - kFirstContainerSlot];
    }
    return session.inventory[slot];
}

bool slot_accepts(bool container_open, bool furnace, uint32_t slot, Block item) {
    // Only the furnace's own side is restricted; slots 0 to 35 accept anything while it is open.
    if (!container_open || !furnace || slot < kFirstContainerSlot) return true;
    if (slot == kFurnaceInputSlot) return smelt_product(item).has_value();
    if (slot == kFurnaceFuelSlot) return fuel_seconds(item).has_value();
    return false;
}

void move_stack(GameSession& session, uint32_t from, uint32_t to, uint8_t amount) {
    if (from < kFirstContainerSlot && to < kFirstContainerSlot) {
        move_slot(session.inventory, from, to, amount);
        session.outgoing.send(client_msg::MoveSlot{slot_byte(from), slot_byte(to), amount});
        return;
    }
    // With no container open, a move touching slot 36 or above changes nothing and sends nothing.
    if (!session.container_slots) return;
    transfer_slot(session.inventory, furnace_open(session), *session.container_slots, from, to, amount);
    session.outgoing.send(client_msg::ContainerMoveSlot{slot_byte(from), slot_byte(to), amount});
}

void click_slot(GameSession& session, uint32_t slot) {
    // An open container changes the meaning of the click, even on an inventory slot.
    if (!session.container_slots) {
        quick_move(session.inventory, slot);
        session.outgoing.send(client_msg::QuickMove{slot_byte(slot)});
        return;
    }
    shift_transfer(session.inventory, furnace_open(session), *session.container_slots, slot);
    session.outgoing.send(client_msg::ContainerQuickMove{slot_byte(slot)});
}

void set_catalogue_slot(GameSession& session, uint32_t slot, Slot stack) {
    if (slot >= kFirstContainerSlot) return;  // callers never pass one; nothing to write into
    session.inventory[slot] = stack;
    session.outgoing.send(client_msg::SetSlot{slot_byte(slot), stack});
}

}  // namespace quervel
