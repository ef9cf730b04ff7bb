// Chests and furnaces: the record, the furnace's fuel and smelting, transfers and the stored line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.h"
#include "common/item_stack.h"

namespace quervel {

enum class ContainerKind : uint8_t { Chest = 0, Furnace = 1 };

inline constexpr size_t kChestSlots = 27;
inline constexpr size_t kFurnaceSlots = 3;
inline constexpr size_t kFurnaceInput = 0;
inline constexpr size_t kFurnaceFuel = 1;
inline constexpr size_t kFurnaceOutput = 2;
// In a transfer, container slot i is numbered 36 + i after the inventory's 36.
inline constexpr size_t kContainerSlotBase = kInventorySlots;
inline constexpr float kCookSeconds = 5.0f;

struct Container {
    ContainerKind kind = ContainerKind::Chest;
    std::vector<Slot> slots;
    float burn_left = 0.0f;
    float burn_total = 0.0f;
    float cook_progress = 0.0f;
    friend bool operator==(const Container&, const Container&) = default;
};

struct PlacedContainer {
    BlockPos pos;
    Container container;
};

Container container_new(ContainerKind kind);

// Seconds one item of `kind` burns; none when it is not a fuel.
std::optional<float> fuel_seconds(Block kind);

// Advances a furnace by dt seconds; true when its slots changed.
bool furnace_tick(Container& c, float dt);

// Moves items across the joined numbering (inventory 0..35, container 36 up) with the furnace's slot rules.
bool transfer_slot(Inventory& inv, bool is_furnace, std::span<Slot> container_slots, size_t from, size_t to,
                   uint8_t amount);
// Sends one stack to the other side; true when anything moved.
bool shift_transfer(Inventory& inv, bool is_furnace, std::span<Slot> container_slots, size_t slot);

// One line of "containers.txt", without its line end.
std::string container_to_text(int32_t x, int32_t y, int32_t z, const Container& c);
std::optional<PlacedContainer> container_from_text(std::string_view line);

}  // namespace quervel
