// The recipe table, crafting on a slot list, and the recipe guide for display.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/item_stack.h"

namespace quervel {

enum class Station : uint8_t { Hand = 0, Table = 1, Villager = 2 };

struct Ingredient {
    Block kind = Block::Air;
    uint8_t count = 0;
    friend constexpr bool operator==(const Ingredient&, const Ingredient&) = default;
};

struct Recipe {
    std::array<Ingredient, 3> ingredients{};  // the first ingredient_count are used
    uint8_t ingredient_count = 0;
    uint8_t count = 0;
    Block result = Block::Air;
    Station station = Station::Hand;
};

inline constexpr size_t kRecipeCount = 120;

// The rows in protocol order: `ClientMessage::Craft` carries the index.
const std::array<Recipe, kRecipeCount>& recipe_table();
std::span<const Ingredient> recipe_ingredients(const Recipe& recipe);

bool has_ingredients(const Recipe& recipe, std::span<const Slot> slots);
// One craft, all or nothing: false leaves the slots unchanged.
bool craft(const Recipe& recipe, std::span<Slot> slots);

// One line of the recipe list for display.
struct RecipeEntry {
    std::string ingredients_text;
    std::string_view station_label;
    Block result = Block::Air;
    uint8_t count = 0;
};

// "1 Charbon + 1 Bâton".
std::string ingredients_text(std::span<const Ingredient> ingredients);
// Hand and table rows, then the furnace, then the villager trades (132 entries).
std::vector<RecipeEntry> all_recipes();
std::string recipe_guide_markdown();

}  // namespace quervel
