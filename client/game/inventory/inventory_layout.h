// Where every clickable entry of the open in-game panel stands, with the slot and panel numbering
// that the drawing, the clicks and the messages share.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/block.h"
#include "common/item_stack.h"
#include "common/mob_kind.h"

namespace quervel {

struct GameSession;

// Slot numbers of the inventory screens: 0..8 the hotbar, 9..35 the rest of the inventory, then
// the open container from 36 (a chest's 36..62; a furnace's 36 input, 37 fuel, 38 result).
inline constexpr uint32_t kFirstMainSlot = kHotbarSlots;
inline constexpr uint32_t kFirstContainerSlot = kInventorySlots;
inline constexpr uint32_t kFurnaceInputSlot = kFirstContainerSlot;
inline constexpr uint32_t kFurnaceFuelSlot = kFirstContainerSlot + 1;
inline constexpr uint32_t kFurnaceResultSlot = kFirstContainerSlot + 2;

// The session's `panel`.
namespace panels {
inline constexpr uint8_t Bag = 0, CraftingTable = 1, Trade = 2, Container = 3, Guide = 4, Journal = 5, Runes = 6,
                         Sheet = 7, Map = 8;
}  // namespace panels

enum class EntryKind : uint8_t { Slot = 0, Catalogue = 1, Recipe = 2, Guide = 3, Rune = 4 };

// One clickable square of side `slot_size`, (x, y) its top-left corner. `value` is the slot
// number, the catalogue item's byte, the recipe index, the index into `all_recipes` or the rune 1..4.
struct LayoutEntry {
    EntryKind kind = EntryKind::Slot;
    uint32_t value = 0;
    float x = 0, y = 0;
    friend bool operator==(const LayoutEntry&, const LayoutEntry&) = default;
};

struct LayoutTitle {
    std::string_view text;
    float y = 0;
};

struct InventoryLayout {
    std::vector<LayoutEntry> entries;  // drawing and hit-testing order
    std::vector<LayoutTitle> titles;
    // The help line below the frame, in rows that fit the window's width, each centred on the
    // window at its y; the frame leaves room for them.
    std::vector<LayoutTitle> help;
    float x = 0, y = 0, width = 0, height = 0;  // the panel's frame
    float slot_size = 1;
};

// A block of entries in the slot panels, and how many rows it takes (a furnace counts two).
struct PanelSection {
    std::string_view title;
    uint32_t rows = 0;
};

// The 149 items of the creative catalogue, in numbering order.
std::span<const Block> catalogue_items();
// The recipe-table rows that a panel lists: hand rows in the survival bag, all hand and table rows
// at the crafting table, the trades at the villager's; none elsewhere.
std::span<const uint16_t> panel_recipes(uint8_t panel, GameMode mode);

// The help line of a panel with a frame from this layout (none for the character sheet and the map).
std::string_view panel_help_line(uint8_t panel, GameMode mode);

// The slot panel's height for slot size s at interface scale u: the inventory with its padding,
// plus the sections above it.
float inventory_panel_height(float ui_scale, float slot_size, std::span<const PanelSection> sections);

// Reads the screen size, the interface scale, the panel, the mode and the open container.
InventoryLayout inventory_layout(const GameSession& session);

// The first entry whose square holds the point (left and top edges in, right and bottom out).
const LayoutEntry* entry_at(const InventoryLayout& layout, float x, float y);

}  // namespace quervel
