// Quest progress: conditions on the inventory, the bosses shared in and the realm stood in; rewards and texts.
#include "server/game/quests.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "common/inventory.h"
#include "server/game/dropped_items.h"
#include "server/game/levels.h"
#include "server/game/player_messages.h"
#include "server/game/realms.h"

namespace quervel {

namespace {

// Walks a player along the quest chain. advance_quests tests the current quest with
// quest_condition_holds, moves the index on, pays the reward and informs the client, then repeats
// with the next quest until one fails or the chain ends. Experience is gathered on the way and
// handed over after the loop.
constexpr std::string_view kQuestDone = "Quête accomplie : {} ! Récompense : {} × {}";
constexpr float kRewardPickupDelay = 0.5f;

// Grows by 20 a quest: index 0 gives 30, index 1 gives 50, index 4 gives 110.
uint32_t quest_xp(uint64_t index) { return static_cast<uint32_t>((index + 1) * 20 + 10); }

// Tops up, then fills empty slots; what still does not fit lands at the player's feet as one item.
void pay_reward(ServerState& state, Player& p, const Quest& quest, Instant now) {
    // The leftover is narrowed to a uint8_t below, so a reward count must not exceed 255.
    const uint32_t left = add_items(p.inventory, quest.reward_item, quest.reward_count);
    if (left == 0) return;
    spawn_item(state, ItemStack{quest.reward_item, static_cast<uint8_t>(left), 0, 0},
               Vec3f{p.pos.x, p.pos.y + 1.0f, p.pos.z}, Vec3f{0.0f, 1.0f, 0.0f}, kRewardPickupDelay, now);
}

}  // namespace

bool quest_condition_holds(const Player& p, const QuestCondition& condition) {
    switch (condition.kind) {
        case QuestGoal::Hold:
            // The items are only counted, not taken, so the same stock can also serve a later
            // quest.
            return count_items(p.inventory, block_from_byte(condition.parameter)) >= condition.amount;
        case QuestGoal::Defeat: {
            const std::string_view boss = mob_enum_name(static_cast<MobKind>(condition.parameter));
            // Progress is kept as enum names of bosses, so the parameter is turned into its name
            // before the search.
            return std::ranges::find(p.quest_progress, boss) != p.quest_progress.end();
        }
        case QuestGoal::Realm:
            return static_cast<uint8_t>(realm_at(p.pos.x)) == condition.parameter;
    }
    return false;
}

void advance_quests(ServerState& state, uint32_t client_id, Instant now) {
    uint32_t xp = 0;
    for (;;) {
        // Looked up afresh on each pass, and again after the loop, so no pointer is carried across
        // the calls made in between.
        Player* p = find_player(state, client_id);
        if (p == nullptr || p->quest >= kQuestCount) break;
        const uint64_t q = p->quest;
        const Quest& quest = QUESTS[q];
        if (!quest_condition_holds(*p, quest.condition)) break;
        // The next pass sees both the new index and the inventory with this reward, so a reward
        // may itself complete the following quest.
        p->quest = q + 1;
        pay_reward(state, *p, quest, now);
        send_notice(*p, fmt::format(fmt::runtime(kQuestDone), quest.title, quest.reward_count,
                                    block_name(quest.reward_item)));
        p->sender.send(server_msg::SetQuest{static_cast<uint16_t>(p->quest)});
        send_inventory(*p);
        // Uses the index from before the step: finishing quests 0 and 1 together gives 30 + 50 =
        // 80 in a single grant.
        xp += quest_xp(q);
    }
    const Player* p = find_player(state, client_id);
    if (xp > 0 && p != nullptr && p->mode != GameMode::Creative) check_level_up(state, client_id, xp);
}

}  // namespace quervel
