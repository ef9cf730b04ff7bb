// Operations on slot lists (inventories and container slots) and the inventory's text form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/item_stack.h"

namespace quervel {

Inventory inventory_new();

// Moves at most `amount` items from one slot to another; true when anything changed.
bool move_slot(std::span<Slot> slots, size_t from, size_t to, uint8_t amount);
// Moves a stack between the hotbar (0..8) and the rest (9..35); true when anything moved.
bool quick_move(std::span<Slot> slots, size_t index);
bool can_add(std::span<const Slot> slots, Block kind);
// Returns the number of items that did not fit.
uint32_t add_items(std::span<Slot> slots, Block kind, uint32_t n);
// Like add_items, but new stacks carry the stack's wear and rune.
uint8_t add_stack(std::span<Slot> slots, const ItemStack& stack);
std::optional<ItemStack> take_from_slot(std::span<Slot> slots, size_t index, uint8_t n);
uint32_t count_items(std::span<const Slot> slots, Block kind);
void remove_items(std::span<Slot> slots, Block kind, uint32_t n);
// Adds one use to the tool in the slot; true when it broke (the slot is then empty).
bool wear_tool(std::span<Slot> slots, size_t index);

// One "slot kind count rune*10000+wear" line per filled slot.
std::string inventory_to_text(std::span<const Slot> slots);
// Never fails: lines it cannot use are skipped.
Inventory inventory_from_text(std::string_view text);

}  // namespace quervel
