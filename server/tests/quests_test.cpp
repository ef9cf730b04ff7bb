// The quest chain: several at once, counts over slots, rewards that overflow, creative, realms and bosses.
#include "server/game/quests.h"

#include <gtest/gtest.h>

#include "common/inventory.h"
#include "server/tests/play_fixture.h"

namespace quervel {
namespace {

namespace sm = server_msg;
using testing::drain;
using testing::notices;
using testing::only;

// Ana joins a played world as player 1. The tests set her quest index, inventory, position or
// recorded kills by hand, call advance_quests, and compare the messages and rewards that come out.
struct Quests : testing::PlayWorld {
    ChannelPtr<ServerMessage> ana = join(1, "Ana");
};

TEST_F(Quests, EverythingAtHandCompletesSeveralInARowWithOneGrant) {
    Player& p = player(1);
    add_items(p.inventory, Block::OakLog, 2);
    // The 2 logs here and the 2 added above make the 4 that the first quest is given in the other
    // tests.
    p.inventory[20] = ItemStack{Block::OakLog, 2, 0, 0};  // counted across slots
    give(1, 21, Block::CraftingTable);
    give(1, 22, Block::WoodPickaxe);
    // One call walks the chain for as long as the current quest holds: 0, 1 and 2 complete, and it
    // stops at 3.
    advance_quests(state, 1, t0);
    EXPECT_EQ(p.quest, 3u);
    const auto got = drain(ana);
    // Each quest's line, then the one level-up notice of the summed grant.
    EXPECT_EQ(notices(got), (std::vector<std::string>{"Quête accomplie : Premier bois ! Récompense : 4 × Pomme",
                                                      "Quête accomplie : L'établi ! Récompense : 4 × Bâton",
                                                      "Quête accomplie : Une pioche ! Récompense : 3 × Pain",
                                                      "Niveau 3 ! Vie maximum : 11 coeurs, dégâts bonus : +0"}));
    // Each completion sends the index of the quest that comes next, so the client sees every step
    // and not just the last.
    const std::vector<sm::SetQuest> steps{{1}, {2}, {3}};
    EXPECT_EQ(only<sm::SetQuest>(got), steps);
    EXPECT_EQ(only<sm::Inventory>(got).size(), 3u);
    // 30 + 50 + 70 = 150 points at once: levels 1, 2 and 3 take 25 + 45 + 65.
    EXPECT_EQ(only<sm::SetLevel>(got), (std::vector<sm::SetLevel>{{3, 15}}));
    EXPECT_EQ(count_items(p.inventory, Block::Apple), 4u);
    EXPECT_EQ(count_items(p.inventory, Block::Bread), 3u);

    // Calling again with an unchanged state must be silent, since completed quests lie behind the
    // index and cannot pay twice.
    advance_quests(state, 1, t0);  // nothing new holds
    EXPECT_TRUE(drain(ana).empty());
}

TEST_F(Quests, RewardsTopUpThenFillThenDropTheRest) {
    Player& p = player(1);
    // Filling every slot leaves no free one, so a reward can only top up a matching stack or fall
    // to the ground.
    for (auto& slot : p.inventory) slot = ItemStack{Block::Dirt, 64, 0, 0};
    p.inventory[5] = ItemStack{Block::Apple, 62, 0, 0};
    add_items(p.inventory, Block::OakLog, 0);
    p.inventory[6] = ItemStack{Block::OakLog, 4, 0, 0};
    advance_quests(state, 1, t0);
    // Of the 4 apples, 2 bring the stack from 62 to 64 and the other 2 are dropped.
    EXPECT_EQ(p.inventory[5]->count, 64);
    auto items = only<sm::ItemSpawned>(drain(ana));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item, Block::Apple);
    EXPECT_EQ(items[0].count, 2);
    EXPECT_EQ(items[0].y, 65);

    // A full inventory: the whole reward lands at the feet as one item.
    p.quest = 7;
    // The ingots replace a stack of dirt instead of using a free slot, which keeps the inventory
    // full for the bed.
    p.inventory[7] = ItemStack{Block::IronIngot, 5, 0, 0};
    advance_quests(state, 1, t0);
    items = only<sm::ItemSpawned>(drain(ana));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item, Block::Bed);
    EXPECT_EQ(items[0].count, 1);
}

TEST_F(Quests, CreativePlayersAdvanceWithoutExperience) {
    player(1).mode = GameMode::Creative;
    give(1, 0, Block::OakLog, 4);
    advance_quests(state, 1, t0);
    EXPECT_EQ(player(1).quest, 1u);
    EXPECT_TRUE(only<sm::SetLevel>(drain(ana)).empty());
    EXPECT_EQ(player(1).xp, 0u);
}

TEST_F(Quests, RealmsAndBossesAndTheEndOfTheChain) {
    Player& p = player(1);
    p.quest = 11;
    // The realm begins at exactly 30500, so this position just short of it must not complete the
    // quest.
    p.pos.x = 30499.9f;
    advance_quests(state, 1, t0);
    EXPECT_EQ(p.quest, 11u);
    p.pos.x = 30500;
    advance_quests(state, 1, t0);
    EXPECT_EQ(p.quest, 12u);
    // Other kills in the record do not disturb the boss quest; it is enough that the Watcher is
    // among them.
    p.quest_progress = {"Zombie", "Watcher"};
    advance_quests(state, 1, t0);
    EXPECT_EQ(p.quest, 13u);

    p.quest = 14;
    p.pos.x = -30500;
    // The kill is recorded before the realm quest is done. It has to survive the move from quest
    // 14 to 15, so that one call can complete both and end at 16.
    p.quest_progress = {"Tidemother"};
    drain(ana);
    advance_quests(state, 1, t0);
    EXPECT_EQ(p.quest, 16u);
    EXPECT_EQ(count_items(p.inventory, Block::RuneLife), 1u);
    const auto lines = notices(drain(ana));
    // The two quest lines come first, so index 1 belongs to the last quest.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Quête accomplie : La Mère des Marées ! Récompense : 1 × Rune de vie");
    advance_quests(state, 1, t0);
    // Index 16 is just past the chain and 400 far past it. Nothing is drained between the two
    // calls, so the one check below covers both.
    p.quest = 400;
    advance_quests(state, 1, t0);
    EXPECT_TRUE(drain(ana).empty());
    advance_quests(state, 9, t0);  // nobody
}

}  // namespace
}  // namespace quervel
