// The 120 recipes, crafting, and the recipe guide that "--recettes" prints.
#include "common/recipes.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

#include "common/inventory.h"
#include "common/smelting.h"

namespace quervel {
namespace {

using enum Block;
using enum Station;

// Holds the recipe table, the crafting step that works on a slot list, and the guide text made
// from the table. The rows are built at compile time and never change afterwards. craft checks the
// slots with has_ingredients, trades on a copy and writes it back only on success. For display,
// all_recipes turns the rows and the results of smelt_product into entries, and
// recipe_guide_markdown sorts those into sections by their station label.
constexpr Recipe row(Station station, Block result, uint8_t count, std::initializer_list<Ingredient> ingredients) {
    Recipe r{};
    // Recipe has room for three ingredients. A fourth would index past the array, which is an
    // error during constant evaluation, so such a row does not compile.
    for (const Ingredient& i : ingredients) r.ingredients[r.ingredient_count++] = i;
    r.count = count;
    r.result = result;
    r.station = station;
    return r;
}

// A row's position is its identity, so inserting, removing or reordering rows changes what an
// index means; the trailing numbers are those indices. New rows belong at the end together with a
// higher kRecipeCount. Too many rows fail to compile, but too few leave default rows behind: no
// ingredients, and Air as the result. A result may appear in several rows, as OakPlanks does in 0
// and 1, so it cannot serve as a key.
constexpr std::array<Recipe, kRecipeCount> kRecipes{
    row(Hand, OakPlanks, 4, {{OakLog, 1}}),  // 0
    row(Hand, OakPlanks, 4, {{PineLog, 1}}),  // 1
    row(Hand, Stick, 4, {{OakPlanks, 2}}),  // 2
    row(Hand, Torch, 4, {{Coal, 1}, {Stick, 1}}),  // 3
    row(Hand, CraftingTable, 1, {{OakPlanks, 4}}),  // 4
    row(Table, WoodPickaxe, 1, {{OakPlanks, 3}, {Stick, 2}}),  // 5
    row(Table, WoodAxe, 1, {{OakPlanks, 3}, {Stick, 2}}),  // 6
    row(Table, WoodShovel, 1, {{OakPlanks, 1}, {Stick, 2}}),  // 7
    row(Table, WoodHoe, 1, {{OakPlanks, 2}, {Stick, 2}}),  // 8
    row(Table, WoodSword, 1, {{OakPlanks, 2}, {Stick, 1}}),  // 9
    row(Table, StonePickaxe, 1, {{Cobblestone, 3}, {Stick, 2}}),  // 10
    row(Table, StoneAxe, 1, {{Cobblestone, 3}, {Stick, 2}}),  // 11
    row(Table, StoneShovel, 1, {{Cobblestone, 1}, {Stick, 2}}),  // 12
    row(Table, StoneHoe, 1, {{Cobblestone, 2}, {Stick, 2}}),  // 13
    row(Table, StoneSword, 1, {{Cobblestone, 2}, {Stick, 1}}),  // 14
    row(Table, IronPickaxe, 1, {{IronIngot, 3}, {Stick, 2}}),  // 15
    row(Table, IronAxe, 1, {{IronIngot, 3}, {Stick, 2}}),  // 16
    row(Table, IronShovel, 1, {{IronIngot, 1}, {Stick, 2}}),  // 17
    row(Table, Sword, 1, {{IronIngot, 2}, {Stick, 1}}),  // 18
    row(Table, Furnace, 1, {{Cobblestone, 8}}),  // 19
    row(Table, Chest, 1, {{OakPlanks, 8}}),  // 20
    row(Table, Bed, 1, {{Wool, 3}, {OakPlanks, 3}}),  // 21
    row(Table, Bread, 1, {{WheatItem, 3}}),  // 22
    row(Table, Sandstone, 1, {{Sand, 4}}),  // 23
    row(Table, StoneBricks, 4, {{Stone, 4}}),  // 24
    row(Table, MossyCobble, 2, {{Cobblestone, 2}, {OakLeaves, 1}}),  // 25
    row(Table, DarkPlanks, 4, {{OakPlanks, 4}, {Coal, 1}}),  // 26
    row(Table, Thatch, 2, {{WheatItem, 4}}),  // 27
    row(Table, Lantern, 2, {{IronIngot, 1}, {Torch, 2}}),  // 28
    row(Table, Paper, 3, {{TallGrass, 6}}),  // 29
    row(Table, Bookshelf, 1, {{OakPlanks, 4}, {Paper, 6}}),  // 30
    row(Hand, RedDye, 2, {{RedFlower, 1}}),  // 31
    row(Hand, YellowDye, 2, {{YellowFlower, 1}}),  // 32
    row(Hand, BlueDye, 2, {{MoonShard, 1}}),  // 33
    row(Hand, RedWool, 4, {{Wool, 4}, {RedDye, 1}}),  // 34
    row(Hand, YellowWool, 4, {{Wool, 4}, {YellowDye, 1}}),  // 35
    row(Hand, BlueWool, 4, {{Wool, 4}, {BlueDye, 1}}),  // 36
    row(Hand, Bowl, 4, {{OakPlanks, 3}}),  // 37
    row(Hand, Stew, 1, {{Bowl, 1}, {Mushroom, 2}, {CookedMeat, 1}}),  // 38
    row(Table, Cake, 1, {{WheatItem, 3}, {Egg, 2}, {Apple, 2}}),  // 39
    row(Table, LeatherArmor, 1, {{Leather, 6}}),  // 40
    row(Table, IronArmor, 1, {{IronIngot, 7}, {Leather, 2}}),  // 41
    row(Table, AstralArmor, 1, {{AstralIngot, 7}, {WatcherHeart, 1}}),  // 42
    row(Table, Menhir, 1, {{MoonShard, 4}, {StoneBricks, 8}}),  // 43
    row(Table, PaleBricks, 4, {{PaleStone, 4}}),  // 44
    row(Table, AstralPickaxe, 1, {{AstralIngot, 3}, {Stick, 2}}),  // 45
    row(Table, AstralAxe, 1, {{AstralIngot, 3}, {Stick, 2}}),  // 46
    row(Table, AstralSword, 1, {{AstralIngot, 2}, {Stick, 1}, {Gel, 1}}),  // 47
    row(Table, Bow, 1, {{Stick, 3}, {Thread, 3}}),  // 48
    row(Table, Arrow, 8, {{Stick, 1}, {Feather, 1}, {Cobblestone, 1}}),  // 49
    row(Table, RuneTable, 1, {{Bookshelf, 1}, {AstralIngot, 2}, {PaleBricks, 4}}),  // 50
    row(Table, RuneSharp, 1, {{Gel, 2}, {AstralIngot, 1}, {Emerald, 2}}),  // 51
    row(Table, RuneSwift, 1, {{Gel, 2}, {AstralIngot, 1}, {GoldIngot, 2}}),  // 52
    row(Table, RuneSolid, 1, {{Gel, 2}, {AstralIngot, 1}, {IronIngot, 4}}),  // 53
    row(Table, RuneLife, 1, {{Gel, 2}, {AstralIngot, 1}, {Pearl, 3}}),  // 54
    row(Table, DoorClosed, 2, {{OakPlanks, 6}}),  // 55
    row(Hand, LeverOff, 1, {{Stick, 1}, {Cobblestone, 1}}),  // 56
    row(Table, LampOff, 1, {{Glass, 2}, {Coal, 1}, {IronIngot, 1}}),  // 57
    row(Table, Lift, 2, {{IronIngot, 3}, {StoneBricks, 2}}),  // 58
    row(Hand, Paper, 3, {{Reeds, 3}}),  // 59
    row(Hand, Thread, 2, {{Wool, 1}}),  // 60
    row(Table, TideStone, 1, {{WatcherHeart, 1}, {AstralIngot, 8}}),  // 61
    row(Table, TideBricks, 4, {{SeaRock, 4}}),  // 62
    row(Table, TideSword, 1, {{TideIngot, 2}, {AstralSword, 1}}),  // 63
    row(Table, TideArmor, 1, {{TideIngot, 7}, {MotherShell, 1}}),  // 64
    row(Table, IronBlock, 1, {{IronIngot, 9}}),  // 65
    row(Hand, IronIngot, 9, {{IronBlock, 1}}),  // 66
    row(Table, GoldBlock, 1, {{GoldIngot, 9}}),  // 67
    row(Hand, GoldIngot, 9, {{GoldBlock, 1}}),  // 68
    row(Table, EmeraldBlock, 1, {{Emerald, 9}}),  // 69
    row(Hand, Emerald, 9, {{EmeraldBlock, 1}}),  // 70
    row(Table, HayBale, 1, {{WheatItem, 9}}),  // 71
    row(Hand, WheatItem, 9, {{HayBale, 1}}),  // 72
    row(Table, Crate, 2, {{OakPlanks, 6}, {Stick, 2}}),  // 73
    row(Table, Barrel, 1, {{OakPlanks, 6}, {IronIngot, 1}}),  // 74
    row(Table, PolishedStone, 4, {{Stone, 4}, {Sand, 1}}),  // 75
    row(Hand, PalePlanks, 4, {{PaleLog, 1}}),  // 76
    row(Table, RoofTiles, 4, {{Brick, 4}}),  // 77
    row(Table, StainedGlass, 4, {{Glass, 4}, {RedDye, 1}, {BlueDye, 1}}),  // 78
    row(Hand, GreenDye, 2, {{OakLeaves, 2}}),  // 79
    row(Hand, GreenDye, 1, {{Reeds, 2}}),  // 80
    row(Hand, PurpleDye, 2, {{RedDye, 1}, {BlueDye, 1}}),  // 81
    row(Hand, GreenWool, 4, {{Wool, 4}, {GreenDye, 1}}),  // 82
    row(Hand, PurpleWool, 4, {{Wool, 4}, {PurpleDye, 1}}),  // 83
    row(Table, Shears, 1, {{IronIngot, 2}, {Stick, 1}}),  // 84
    row(Table, IronHoe, 1, {{IronIngot, 2}, {Stick, 2}}),  // 85
    row(Table, GoldSword, 1, {{GoldIngot, 2}, {Stick, 1}}),  // 86
    row(Table, AstralShovel, 1, {{AstralIngot, 1}, {Stick, 2}}),  // 87
    row(Table, TidePickaxe, 1, {{TideIngot, 3}, {Stick, 2}}),  // 88
    row(Table, TideAxe, 1, {{TideIngot, 3}, {Stick, 2}}),  // 89
    row(Hand, MushroomSoup, 1, {{Bowl, 1}, {Mushroom, 3}}),  // 90
    row(Hand, Cookie, 4, {{WheatItem, 2}, {Egg, 1}}),  // 91
    row(Table, ApplePie, 1, {{Apple, 3}, {WheatItem, 2}, {Egg, 1}}),  // 92
    row(Villager, Emerald, 1, {{Coal, 12}}),  // 93
    row(Villager, Emerald, 1, {{WheatItem, 16}}),  // 94
    row(Villager, Emerald, 1, {{Wool, 8}}),  // 95
    row(Villager, Emerald, 1, {{IronIngot, 4}}),  // 96
    row(Villager, Emerald, 2, {{GoldIngot, 3}}),  // 97
    row(Villager, Bread, 4, {{Emerald, 1}}),  // 98
    row(Villager, CookedMeat, 4, {{Emerald, 1}}),  // 99
    row(Villager, Seeds, 8, {{Emerald, 1}}),  // 100
    row(Villager, Torch, 16, {{Emerald, 1}}),  // 101
    row(Villager, Glass, 8, {{Emerald, 1}}),  // 102
    row(Villager, Bed, 1, {{Emerald, 2}}),  // 103
    row(Villager, IronPickaxe, 1, {{Emerald, 4}}),  // 104
    row(Villager, Sword, 1, {{Emerald, 4}}),  // 105
    row(Villager, Emerald, 1, {{Leather, 6}}),  // 106
    row(Villager, Emerald, 1, {{Feather, 10}}),  // 107
    row(Villager, Emerald, 3, {{Gel, 2}}),  // 108
    row(Villager, Apple, 6, {{Emerald, 1}}),  // 109
    row(Villager, Lantern, 2, {{Emerald, 1}}),  // 110
    row(Villager, LeatherArmor, 1, {{Emerald, 3}}),  // 111
    row(Villager, IronArmor, 1, {{Emerald, 8}}),  // 112
    row(Villager, Thread, 4, {{Emerald, 1}}),  // 113
    row(Villager, Arrow, 16, {{Emerald, 1}}),  // 114
    row(Villager, Bow, 1, {{Emerald, 3}}),  // 115
    row(Villager, MoonShard, 1, {{Emerald, 5}}),  // 116
    row(Villager, Shears, 1, {{Emerald, 2}}),  // 117
    row(Villager, Cookie, 8, {{Emerald, 1}}),  // 118
    row(Villager, HayBale, 2, {{Emerald, 1}}),  // 119
};

// These labels are both display text and the key by which the guide assigns entries to sections,
// so the four must stay distinct; two equal labels would list the same entries twice. The furnace
// has a label but no Station value, because its entries come from smelt_product and not from
// kRecipes.
constexpr std::string_view kHandLabel = "À la main";
constexpr std::string_view kTableLabel = "Établi";
constexpr std::string_view kFurnaceLabel = "Four";
constexpr std::string_view kVillagerLabel = "Villageois";

std::string_view station_label(Station s) {
    switch (s) {
        case Hand: return kHandLabel;
        case Table: return kTableLabel;
        case Villager: return kVillagerLabel;
    }
    // Reached only by a number outside the three named stations, which is then shown as hand
    // crafting.
    return kHandLabel;
}

RecipeEntry entry_of(const Recipe& r) {
    // The ingredient text is owned by the entry, while the label is a view of a constant and stays
    // valid for the whole run. The values follow the member order of RecipeEntry.
    return RecipeEntry{ingredients_text(recipe_ingredients(r)), station_label(r.station), r.result, r.count};
}

}  // namespace

const std::array<Recipe, kRecipeCount>& recipe_table() { return kRecipes; }

std::span<const Ingredient> recipe_ingredients(const Recipe& recipe) {
    // Cuts off the unused tail, so the Torch row yields two of its three places. The min keeps
    // first() within the array even if a Recipe built elsewhere carries a larger count. The span
    // points into the recipe, which must outlive it.
    return std::span(recipe.ingredients).first(std::min<size_t>(recipe.ingredient_count, recipe.ingredients.size()));
}

bool has_ingredients(const Recipe& recipe, std::span<const Slot> slots) {
    // Each ingredient is tested on its own against all the slots. That is enough because no row
    // names a kind twice; a row asking for 2 and 3 of one kind would pass with only 3 present. A
    // recipe without ingredients passes at once.
    for (const Ingredient& i : recipe_ingredients(recipe))
        if (count_items(slots, i.kind) < i.count) return false;
    return true;
}

bool craft(const Recipe& recipe, std::span<Slot> slots) {
    // Tested before anything is removed, so the loop below can take the amounts without looking at
    // what remove_items reports. The recipe's station plays no part here: callers have to decide
    // whether the player may use it.
    if (!has_ingredients(recipe, slots)) return false;
    // Ingredients leave first, so the slots they free can take the result.
    std::vector<Slot> work(slots.begin(), slots.end());
    // With every slot full and one of them holding a single OakLog, row 0 empties that slot and
    // its 4 OakPlanks have somewhere to go.
    for (const Ingredient& i : recipe_ingredients(recipe)) remove_items(work, i.kind, i.count);
    // Anything but 0 means the result did not fit completely. Up to here only work has changed, so
    // returning leaves the caller's slots as they were.
    if (add_items(work, recipe.result, recipe.count) != 0) return false;
    // The single write to the caller's slots. It relies on work still having the length it was
    // copied with.
    std::ranges::copy(work, slots.begin());
    return true;
}

std::string ingredients_text(std::span<const Ingredient> ingredients) {
    std::string out;
    for (const Ingredient& i : ingredients) {
        // The separator goes in front of every part but the first, so an empty list gives an empty
        // string and no stray plus sign.
        if (!out.empty()) out += " + ";
        // fmt prints a uint8_t as a number, not as a character, so count needs no cast.
        fmt::format_to(std::back_inserter(out), "{} {}", i.count, block_name(i.kind));
    }
    return out;
}

std::vector<RecipeEntry> all_recipes() {
    std::vector<RecipeEntry> out;
    // kRecipes is walked twice so the furnace entries can sit between the crafting rows and the
    // trades: 93 rows here, 12 smelting inputs, then 27 trades, 132 in all. Within this first
    // group hand and table rows stay mixed, in table order.
    for (const Recipe& r : kRecipes)
        if (r.station != Villager) out.push_back(entry_of(r));
    // Asks smelt_product about every kind, so a new smelting case appears in the guide with no
    // change here. Entries follow the numbering of Block.
    for (int k = 0; k < kBlockKinds; ++k) {
        Block input = static_cast<Block>(k);
        // One entry per input, always one item for one product. Clay and Mud both give Brick and
        // so make two entries.
        if (auto product = smelt_product(input))
            out.push_back(RecipeEntry{fmt::format("1 {}", block_name(input)), kFurnaceLabel, *product, 1});
    }
    for (const Recipe& r : kRecipes)
        if (r.station == Villager) out.push_back(entry_of(r));
    return out;
}

std::string recipe_guide_markdown() {
    struct Section {
        std::string_view title, label;
    };
    // The array order is the order of the sections in the guide. The title is only printed, while
    // the label selects the entries.
    constexpr Section sections[] = {
        {"À la main (touche B)", kHandLabel},
        {"À l'établi", kTableLabel},
        {"Au four", kFurnaceLabel},
        {"Échanges avec les villageois", kVillagerLabel},
    };
    std::string out =
        "# Guide des recettes de Quervel\n"
        "\n"
        "Ce fichier est généré par `quervel --recettes`. En jeu, la touche G affiche le même guide.\n";
    // Built once and filtered for each section, which also brings the mixed hand and table rows
    // apart.
    const std::vector<RecipeEntry> entries = all_recipes();
    // The iterator only refers to out and appends to it, so it can be reused after each format_to
    // without keeping the returned one.
    auto sink = std::back_inserter(out);
    for (const Section& s : sections) {
        // The leading newline separates the heading from the text or table before it, and the
        // blank line after the title sets the table apart. Heading and table head are printed even
        // if no entry matches.
        fmt::format_to(sink, "\n## {}\n\n| Résultat | Quantité | Ingrédients |\n|---|---|---|\n", s.title);
        for (const RecipeEntry& e : entries)
            if (e.station_label == s.label)
                fmt::format_to(sink, "| {} | {} | {} |\n", block_name(e.result), e.count, e.ingredients_text);
    }
    return out;
}

}  // namespace quervel
