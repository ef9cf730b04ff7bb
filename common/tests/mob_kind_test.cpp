// Creature texts, game-mode words, the loot roll and the maximum health.
#include "common/mob_kind.h"

#include <gtest/gtest.h>

#include <map>

namespace quervel {
namespace {

using enum Block;

// The row index is cast to MobKind, so the rows must stand in the order of the enumerators. A new
// kind needs its row at the same position; a row left out at the end would be filled with empty
// texts and fail the comparison.
TEST(MobKind, EveryKindHasItsNamesAndArticle) {
    struct Row {
        std::string_view enumerator, display, article;
    };
    const Row rows[kMobKinds] = {
        {"Pig", "Cochon", "un"},
        {"Cow", "Vache", "une"},
        {"Sheep", "Mouton", "un"},
        {"Chicken", "Poule", "une"},
        {"Zombie", "Zombie", "un"},
        {"Spider", "Araignée", "une"},
        {"Villager", "Villageois", "un"},
        {"Deer", "Cerf", "un"},
        {"Boar", "Sanglier", "un"},
        {"Badger", "Blaireau", "un"},
        {"Goose", "Oie", "une"},
        {"Scarecrow", "Épouvantail", "un"},
        {"Troll", "Troll", "un"},
        {"Mandrake", "Mandragore", "une"},
        {"Stalker", "Rôdeur pâle", "un"},
        {"Wisp", "Feu follet", "un"},
        {"Sentinel", "Sentinelle", "une"},
        {"SkyJelly", "Méduse céleste", "une"},
        {"Watcher", "Veilleur Pâle", "un"},
        {"Toad", "Crapaud géant", "un"},
        {"Hedgehog", "Hérisson", "un"},
        {"Vulture", "Vautour", "un"},
        {"Eel", "Anguille", "une"},
        {"Crab", "Crabe", "un"},
        {"CoralGuard", "Gardien de corail", "un"},
        {"Tidemother", "Mère des Marées", "une"},
    };
    for (int n = 0; n < kMobKinds; ++n) {
        const auto kind = static_cast<MobKind>(n);
        EXPECT_EQ(mob_enum_name(kind), rows[n].enumerator) << n;
        EXPECT_EQ(mob_display_name(kind), rows[n].display) << n;
        EXPECT_EQ(mob_article(kind), rows[n].article) << n;
    }
}

// The message joins a fixed beginning, the article of the kind and its display name. Only the
// article follows the gender; "tué" stays the same for "une Araignée".
TEST(MobKind, TextsAndDeathMessages) {
    EXPECT_EQ(death_message(MobKind::Spider), "a été tué par une Araignée");
    EXPECT_EQ(death_message(MobKind::Tidemother), "a été tué par une Mère des Marées");
    EXPECT_EQ(death_message(MobKind::Pig), "a été tué par un Cochon");
    EXPECT_EQ(death_message(MobKind::Scarecrow), "a été tué par un Épouvantail");
    // Each comparison adds 0 or 1, so the sum counts the kinds with a feminine article.
    int feminine = 0;
    for (int n = 0; n < kMobKinds; ++n) feminine += mob_article(static_cast<MobKind>(n)) == "une";
    EXPECT_EQ(feminine, 9);
    // A stray byte never reads past the table.
    EXPECT_EQ(mob_display_name(static_cast<MobKind>(200)), "Cochon");
    EXPECT_EQ(game_mode_text(GameMode::Survival), "survie");
    EXPECT_EQ(game_mode_text(GameMode::Creative), "creatif");
}

// Whole lists are compared, including their order, so adding, dropping or reordering a random draw
// inside roll_loot shows up here. Seed 0 holds coal twice, as 3 and 7: equal kinds stay separate
// stacks.
TEST(MobKind, RollLootFollowsTheChain) {
    const std::vector<ItemStack> seed0{{Bread, 2}, {IronOre, 6}, {Coal, 3}, {Torch, 10}, {Coal, 7}, {Leather, 5}};
    const std::vector<ItemStack> seed42{{IronOre, 5}, {Emerald, 4}, {MoonShard, 1}, {IronOre, 2}};
    EXPECT_EQ(roll_loot(0), seed0);
    EXPECT_EQ(roll_loot(42), seed42);
}

TEST(MobKind, RollLootStaysInItsRanges) {
    const std::map<Block, std::pair<int, int>> ranges{
        {Coal, {3, 9}},    {Bread, {2, 5}},     {Apple, {2, 6}},   {Torch, {4, 12}},      {IronOre, {2, 6}},
        {GoldOre, {1, 3}}, {Emerald, {1, 4}},   {Seeds, {3, 8}},   {Thread, {2, 5}},      {Arrow, {4, 14}},
        {MoonShard, {1, 2}}, {Leather, {2, 5}}, {Lantern, {1, 3}}, {Bow, {1, 1}},         {IronPickaxe, {1, 1}},
        {RuneSwift, {1, 1}},
    };
    std::map<size_t, int> sizes;
    for (uint64_t seed = 0; seed < 5000; ++seed) {
        // The multiplication wraps modulo 2^64. The factor is odd, so the 5000 seeds stay distinct
        // while they spread over the whole range.
        const auto loot = roll_loot(seed * 0x9E3779B97F4A7C15ull);
        ASSERT_GE(loot.size(), 3u);
        ASSERT_LE(loot.size(), 6u);
        ++sizes[loot.size()];
        for (const ItemStack& s : loot) {
            auto it = ranges.find(s.item);
            // This has to be an assertion that stops the test, because the next lines read through
            // the iterator, which must not be the end of the map.
            ASSERT_NE(it, ranges.end()) << int(to_byte(s.item));
            EXPECT_GE(s.count, it->second.first);
            EXPECT_LE(s.count, it->second.second);
            EXPECT_EQ(s.wear, 0);
            EXPECT_EQ(s.rune, 0);
        }
    }
    // Sizes are already held between 3 and 6, so four different sizes mean that each of them came
    // up.
    EXPECT_EQ(sizes.size(), 4u);
    EXPECT_EQ(roll_loot(123456789), roll_loot(123456789));
}

// Health grows by 2 for every two levels from 20 and stops at 60: level 3 gives 22, level 39 gives
// 20 + 2 * 19 = 58. Without the cap level 255 would reach 274, more than a uint8_t holds.
TEST(MobKind, MaxHealth) {
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 20}, {1, 20}, {2, 22}, {3, 22}, {39, 58}, {40, 60}, {50, 60}, {255, 60}};
    // The cast prints the level as a number; a uint8_t would be streamed as a character.
    for (auto [level, health] : cases) EXPECT_EQ(max_health(level), health) << int(level);
}

}  // namespace
}  // namespace quervel
