// Food values, the animals that eat from a hand, and the rune texts.
#include "common/food.h"

#include <gtest/gtest.h>

#include "common/rune.h"

namespace quervel {
namespace {

// The last row passes the raw value 200, so food_value must answer for a number no name here
// stands for; like wheat and seeds, it is worth 0.
TEST(Food, ValuesAndWhatIsNotFood) {
    struct Case {
        Block item;
        uint8_t value;
    };
    const Case cases[] = {{Block::Meat, 4},   {Block::CookedMeat, 10}, {Block::Bread, 7},     {Block::Apple, 3},
                          {Block::Egg, 2},    {Block::Stew, 12},       {Block::Cake, 16},     {Block::ApplePie, 14},
                          {Block::Cookie, 3}, {Block::MushroomSoup, 8}, {Block::FriedEgg, 6}, {Block::WheatItem, 0},
                          {Block::Seeds, 0},  {Block::Air, 0},         {static_cast<Block>(200), 0}};
    int foods = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(food_value(c.item), c.value) << block_enum_name(c.item);
        // A bool adds 0 or 1, so the sum counts the items that is_food accepts. The eleven rows
        // with a value above 0 give the 11 expected below.
        foods += is_food(c.item);
    }
    EXPECT_EQ(foods, 11);
}

TEST(Food, FeedableAnimalsAndTheirFeed) {
    int feedable = 0;
    // Tries each value a byte can hold, named or not. The counter is an int because a uint8_t
    // would wrap from 255 to 0 and the loop would not end.
    for (int n = 0; n < 256; ++n) feedable += is_feedable(static_cast<MobKind>(n));
    EXPECT_EQ(feedable, 8);
    EXPECT_TRUE(is_feedable(MobKind::Goose));
    EXPECT_TRUE(is_feedable(MobKind::Badger));
    EXPECT_FALSE(is_feedable(MobKind::Villager));
    EXPECT_FALSE(is_feedable(MobKind::Hedgehog));
    EXPECT_TRUE(is_feed_item(Block::Seeds));
    EXPECT_TRUE(is_feed_item(Block::WheatItem));
    EXPECT_FALSE(is_feed_item(Block::Bread));
}

TEST(Rune, ItemsAndEffectTexts) {
    EXPECT_EQ(rune_item(1), Block::RuneSharp);
    EXPECT_EQ(rune_item(2), Block::RuneSwift);
    EXPECT_EQ(rune_item(3), Block::RuneSolid);
    EXPECT_EQ(rune_item(4), Block::RuneLife);
    EXPECT_EQ(rune_effect_text(1), "Frappe 50 % plus fort");
    EXPECT_EQ(rune_effect_text(4), "Rend de la vie à chaque coup");
    // The ids run from 1 to 4, so 0 and 5 are the nearest values outside and 255 is the top of the
    // type.
    for (uint8_t bad : {uint8_t{0}, uint8_t{5}, uint8_t{255}}) {
        EXPECT_FALSE(rune_item(bad)) << int(bad);
        EXPECT_TRUE(rune_effect_text(bad).empty()) << int(bad);
    }
}

}  // namespace
}  // namespace quervel
