// The contents of one slot, and the slot itself.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "common/block.h"

namespace quervel {

struct ItemStack {
    Block item = Block::Air;
    uint8_t count = 0;
    uint16_t wear = 0;
    uint8_t rune = 0;  // 0 none, 1..4; 5 and more read as none
    friend constexpr bool operator==(const ItemStack&, const ItemStack&) = default;
};

// An empty slot is none (the byte 255 in the stored forms).
using Slot = std::optional<ItemStack>;

inline constexpr int kInventorySlots = 36;
inline constexpr int kHotbarSlots = 9;
using Inventory = std::array<Slot, kInventorySlots>;

constexpr uint8_t stack_rune(const ItemStack& s) { return s.rune >= 5 ? 0 : s.rune; }

// The one number that the text lines store for wear and rune: rune × 10000 + wear, the wear capped
// so that it never spills into the rune's digits. A larger number is out of range.
inline constexpr uint32_t kMaxStackExtra = 255u * 10000u + 9999u;
constexpr uint32_t stack_extra(const ItemStack& s) {
    return uint32_t{s.rune} * 10000u + (s.wear < 9999u ? s.wear : 9999u);
}

}  // namespace quervel
