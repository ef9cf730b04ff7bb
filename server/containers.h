// Chests and furnaces: the shared model's container module once it exists, else a stand-in.
#pragma once
#if __has_include("common/container.h")
#include "common/container.h"
#else
// Stand-in until the container module is merged: the record and its one-line text form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/chunk.h"
#include "common/item_stack.h"

namespace quervel {

enum class ContainerKind : uint8_t { Chest = 0, Furnace = 1 };

struct Container {
    ContainerKind kind = ContainerKind::Chest;
    std::vector<Slot> slots;
    float burn_left = 0;
    float burn_total = 0;
    float cook_progress = 0;
    friend bool operator==(const Container&, const Container&) = default;
};

struct PlacedContainer {
    BlockPos pos;
    Container container;
};

Container container_new(ContainerKind kind);
std::string container_to_text(int32_t x, int32_t y, int32_t z, const Container& c);
std::optional<PlacedContainer> container_from_text(std::string_view line);

}  // namespace quervel
#endif
