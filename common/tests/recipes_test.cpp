// The recipe table, crafting on a slot list, and the exact guide text.
#include "common/recipes.h"

#include <gtest/gtest.h>

#include "common/inventory.h"

namespace quervel {
namespace {

using enum Block;

// A recipe by its position in the table, with no range check added here. The tests rely on the
// table's order, so a recipe inserted in the middle renumbers the rows after it.
const Recipe& row(size_t i) { return recipe_table()[i]; }

TEST(Recipes, Table) {
    // One counter for each numeric value of Station, so the array has to grow if a station is
    // added.
    int by_station[3] = {};
    for (const Recipe& r : recipe_table()) {
        ++by_station[static_cast<int>(r.station)];
        EXPECT_GE(r.ingredient_count, 1);
        EXPECT_LE(r.ingredient_count, 3);
        EXPECT_GT(r.count, 0);
    }
    // The three counts add up to 120 rows. The trades close the table, rows 93 to 119, which makes
    // 27.
    EXPECT_EQ(by_station[0], 28);
    EXPECT_EQ(by_station[1], 65);
    EXPECT_EQ(by_station[2], 27);
    for (size_t i = 0; i < kRecipeCount; ++i) EXPECT_EQ(row(i).station == Station::Villager, i >= 93) << i;

    // Two rows may give the same item from different ingredients and in different amounts: two oak
    // leaves give 2 green dyes, two reeds give 1.
    EXPECT_EQ(row(79).result, GreenDye);
    EXPECT_EQ(row(79).count, 2);
    EXPECT_EQ(ingredients_text(recipe_ingredients(row(79))), "2 Feuilles de chêne");
    EXPECT_EQ(row(80).result, GreenDye);
    EXPECT_EQ(row(80).count, 1);
    EXPECT_EQ(ingredients_text(recipe_ingredients(row(80))), "2 Roseaux");
    EXPECT_EQ(row(29).result, Paper);
    EXPECT_EQ(row(59).result, Paper);
    EXPECT_EQ(row(29).count, 3);
    EXPECT_EQ(row(59).count, 3);
    // The count stands before each name even when it is 1, and names are not put in the plural, as
    // in "2 Champignon".
    EXPECT_EQ(ingredients_text(recipe_ingredients(row(3))), "1 Charbon + 1 Bâton");
    EXPECT_EQ(ingredients_text(recipe_ingredients(row(38))), "1 Bol + 2 Champignon + 1 Viande cuite");
    EXPECT_EQ(row(119).result, HayBale);
}

TEST(Recipes, CraftFreesTheSlotForTheResult) {
    Inventory inv = inventory_new();
    // The stack holds exactly the 4 planks the recipe takes, so slot 0 is already empty when the
    // result is placed, and the crafting table lands there rather than in slot 1.
    inv[0] = ItemStack{OakPlanks, 4};
    EXPECT_TRUE(craft(row(4), inv));
    EXPECT_EQ(inv[0], (ItemStack{CraftingTable, 1}));
    for (size_t i = 1; i < inv.size(); ++i) EXPECT_FALSE(inv[i]);
}

TEST(Recipes, CraftIntoAFullInventory) {
    Inventory full = inventory_new();
    for (auto& s : full) s = ItemStack{Dirt, 64};
    // Sticks take 2 planks, so 8 of the 10 would stay and keep slot 7 occupied. Every other slot
    // holds dirt, which sticks cannot join.
    full[7] = ItemStack{OakPlanks, 10};
    const Inventory before = full;
    EXPECT_FALSE(craft(row(2), full)) << "the sticks have nowhere to go";
    // A failed craft must leave every slot as it was, including the 10 planks.
    EXPECT_EQ(full, before);

    // With only 2 planks, taking the ingredients empties slot 7 and the sticks can use it.
    full[7] = ItemStack{OakPlanks, 2};
    EXPECT_TRUE(craft(row(2), full));
    EXPECT_EQ(full[7], (ItemStack{Stick, 4}));

    // Merging onto an unfilled stack needs no empty slot.
    full[7] = ItemStack{Stick, 60};
    // 60 + 4 sticks make exactly 64, so the whole result joins slot 7, and slot 3 stays empty once
    // its planks are gone.
    full[3] = ItemStack{OakPlanks, 2};
    EXPECT_TRUE(craft(row(2), full));
    EXPECT_EQ(full[7], (ItemStack{Stick, 64}));
    EXPECT_EQ(full[3], std::nullopt);
}

TEST(Recipes, CraftTakesFromTheLastSlotsFirst) {
    Inventory inv = inventory_new();
    inv[1] = ItemStack{Cobblestone, 5};
    inv[20] = ItemStack{Cobblestone, 2};
    inv[30] = ItemStack{Cobblestone, 3};
    inv[4] = ItemStack{Stick, 1};
    inv[31] = ItemStack{Stick, 1};
    // The 3 cobblestones in slot 30 cover the need alone, so slots 20 and 1 are not touched. Each
    // stick stack holds one, so both slot 31 and slot 4 are used up.
    EXPECT_TRUE(craft(row(10), inv));  // 3 Cobblestone + 2 Stick
    EXPECT_EQ(inv[30], std::nullopt);
    EXPECT_EQ(inv[20], (ItemStack{Cobblestone, 2}));
    EXPECT_EQ(inv[1], (ItemStack{Cobblestone, 5}));
    // The result takes the first empty slot from the front, not one of the slots just freed.
    EXPECT_EQ(inv[0], (ItemStack{StonePickaxe, 1}));
    EXPECT_EQ(count_items(inv, Stick), 0u);
}

TEST(Recipes, HasIngredients) {
    Inventory inv = inventory_new();
    inv[3] = ItemStack{Coal, 1};
    // Row 3 needs 1 coal and 1 stick. Coal alone is not enough, and the refused craft must not use
    // it up.
    EXPECT_FALSE(has_ingredients(row(3), inv));
    EXPECT_FALSE(craft(row(3), inv));
    EXPECT_EQ(inv[3], (ItemStack{Coal, 1}));
    inv[30] = ItemStack{Stick, 1};
    EXPECT_TRUE(has_ingredients(row(3), inv));
    // Counted over several stacks together.
    inv[10] = ItemStack{Emerald, 2};
    inv[11] = ItemStack{Emerald, 2};
    EXPECT_TRUE(has_ingredients(row(104), inv));  // 4 Emerald
    EXPECT_FALSE(has_ingredients(row(112), inv));  // 8 Emerald
}

TEST(Recipes, AllRecipesOrder) {
    std::vector<RecipeEntry> entries = all_recipes();
    // Longer than the recipe table by 12 furnace entries, 93 to 104, which sit between the
    // crafting rows and the trades. A trade's index here is therefore its table row plus 12: row
    // 119 is entry 131.
    ASSERT_EQ(entries.size(), 132u);
    EXPECT_EQ(entries[0].station_label, "À la main");
    EXPECT_EQ(entries[5].station_label, "Établi");
    EXPECT_EQ(entries[92].result, ApplePie);
    EXPECT_EQ(entries[93].station_label, "Four");
    EXPECT_EQ(entries[93].result, Stone);
    EXPECT_EQ(entries[93].ingredients_text, "1 Pierre taillée");
    EXPECT_EQ(entries[104].result, TideIngot);
    EXPECT_EQ(entries[105].station_label, "Villageois");
    EXPECT_EQ(entries[105].ingredients_text, "12 Charbon");
    EXPECT_EQ(entries[131].result, HayBale);
}

TEST(Recipes, Guide) {
    const std::string guide = recipe_guide_markdown();
    const std::string header =
        "# Guide des recettes de Quervel\n\n"
        "Ce fichier est généré par `quervel --recettes`. En jeu, la touche G affiche le même guide.\n";
    EXPECT_EQ(guide.substr(0, header.size()), header);

    const std::string head = "\n\n| Résultat | Quantité | Ingrédients |\n|---|---|---|\n";
    const std::string hand = "\n## À la main (touche B)" + head + "| Planches | 4 | 1 Bûche de chêne |\n";
    const std::string table = "\n## À l'établi" + head + "| Pioche en bois | 1 | 3 Planches + 2 Bâton |\n";
    // This text runs on into the heading and first row of the trades, so a match shows that the
    // furnace section has exactly these 12 lines in this order.
    const std::string furnace = "\n## Au four" + head +
                                "| Pierre | 1 | 1 Pierre taillée |\n"
                                "| Verre | 1 | 1 Sable |\n"
                                "| Charbon | 1 | 1 Bûche de chêne |\n"
                                "| Lingot de fer | 1 | 1 Minerai de fer |\n"
                                "| Lingot d'or | 1 | 1 Minerai d'or |\n"
                                "| Charbon | 1 | 1 Bûche de pin |\n"
                                "| Briques | 1 | 1 Argile |\n"
                                "| Viande cuite | 1 | 1 Viande |\n"
                                "| Lingot astral | 1 | 1 Minerai astral |\n"
                                "| Oeuf au plat | 1 | 1 Oeuf |\n"
                                "| Briques | 1 | 1 Boue |\n"
                                "| Lingot des marées | 1 | 1 Perle |\n"
                                "\n## Échanges avec les villageois" +
                                head + "| Émeraude | 1 | 12 Charbon |\n";
    // The first position needs no npos check of its own, because the comparison with header.size()
    // already fails if the hand section is absent.
    size_t at_hand = guide.find(hand), at_table = guide.find(table), at_furnace = guide.find(furnace);
    EXPECT_EQ(at_hand, header.size());
    ASSERT_NE(at_table, std::string::npos);
    ASSERT_NE(at_furnace, std::string::npos);
    EXPECT_LT(at_hand, at_table);
    EXPECT_LT(at_table, at_furnace);

    // Header 3 lines, each section 5 (blank, heading, blank, head, separator), one line per entry.
    EXPECT_EQ(std::count(guide.begin(), guide.end(), '\n'), 3 + 4 * 5 + 132);
    // The guide must stop right after the last trade, with one newline and no closing text.
    const std::string last = "| Botte de foin | 2 | 1 Émeraude |\n";
    EXPECT_EQ(guide.substr(guide.size() - last.size()), last);
    // Hand rows sit in the hand section even between table rows of the list.
    size_t crafting_table = guide.find("| Établi | 1 | 4 Planches |\n");
    size_t thread = guide.find("| Fil | 2 | 1 Laine |\n");
    EXPECT_LT(crafting_table, at_table);
    EXPECT_LT(thread, at_table);
}

}  // namespace
}  // namespace quervel
