// What a click on an inventory screen does to the slots: the client's copy changes first with the
// shared rules, then the matching message goes to the server, whose answer replaces the guess.
#pragma once
#include <cstdint>

#include "common/item_stack.h"

namespace quervel {

struct GameSession;

// The stack in a slot of the screen's numbering; none for an empty or missing slot.
Slot inventory_slot(const GameSession& session, uint32_t slot);
// Everything goes anywhere, except into an open furnace: its input takes what smelts, its fuel
// slot what burns, its result nothing.
bool slot_accepts(bool container_open, bool furnace, uint32_t slot, Block item);
// Up to `amount` items; between two container sides only while a container is open.
void move_stack(GameSession& session, uint32_t from, uint32_t to, uint8_t amount);
// The shift-click: the quick move, or across to the other side of an open container.
void click_slot(GameSession& session, uint32_t slot);
// Creative: writes a stack straight into inventory slot 0..35.
void set_catalogue_slot(GameSession& session, uint32_t slot, Slot stack);

}  // namespace quervel
