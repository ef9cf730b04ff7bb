// The quest chain's shape: what the server tests and pays, what the journal shows.
#include "common/quest.h"

#include <gtest/gtest.h>

namespace quervel {
namespace {

// Quests are found by their position in QUESTS, so inserting or moving one shifts the indices
// after it and the rows below must follow. Titles and the instruction are compared byte for byte,
// accents included.
TEST(Quest, ChainRunsFromWoodToTheTides) {
    EXPECT_EQ(QUESTS.front().title, "Premier bois");
    EXPECT_EQ(QUESTS[10].title, "Éclats de lune");
    EXPECT_EQ(QUESTS[10].instruction, "Creusez très profond, sous y = -16, pour réunir 8 éclats.");
    EXPECT_EQ(QUESTS.back().title, "La Mère des Marées");

    struct Case {
        size_t index;
        QuestGoal goal;
        // What this holds depends on the goal: a block's byte for Hold, a mob kind for Defeat and
        // a plain number for Realm.
        uint8_t parameter;
        // Zero in the Realm and Defeat rows, which have no quantity to compare.
        uint8_t amount;
        Block reward;
        uint8_t count;
    };
    const Case cases[] = {
        {0, QuestGoal::Hold, to_byte(Block::OakLog), 4, Block::Apple, 4},
        {3, QuestGoal::Hold, to_byte(Block::Cobblestone), 12, Block::Coal, 4},
        {7, QuestGoal::Hold, to_byte(Block::IronIngot), 5, Block::Bed, 1},
        {11, QuestGoal::Realm, 1, 0, Block::Stew, 3},
        {12, QuestGoal::Defeat, static_cast<uint8_t>(MobKind::Watcher), 0, Block::RuneSharp, 1},
        {14, QuestGoal::Realm, 2, 0, Block::Cake, 2},
        {15, QuestGoal::Defeat, static_cast<uint8_t>(MobKind::Tidemother), 0, Block::RuneLife, 1},
    };
    for (const Case& c : cases) {
        const Quest& q = QUESTS[c.index];
        EXPECT_EQ(q.condition.kind, c.goal) << c.index;
        EXPECT_EQ(q.condition.parameter, c.parameter) << c.index;
        EXPECT_EQ(q.condition.amount, c.amount) << c.index;
        EXPECT_EQ(q.reward_item, c.reward) << c.index;
        EXPECT_EQ(q.reward_count, c.count) << c.index;
    }
    for (const Quest& q : QUESTS) {
        EXPECT_FALSE(q.title.empty());
        EXPECT_FALSE(q.instruction.empty());
        EXPECT_GT(q.reward_count, 0);
        // Only Hold quests must ask for a positive amount. Applied to the whole chain, the check
        // would fail on the Realm and Defeat quests, which carry 0.
        if (q.condition.kind == QuestGoal::Hold) {
            EXPECT_GT(q.condition.amount, 0) << q.title;
        }
    }
}

}  // namespace
}  // namespace quervel
