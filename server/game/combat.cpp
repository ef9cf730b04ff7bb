// Blows and arrows of players, a creature's death (credit, experience, drops, the boss notice) and block drops.
#include "server/game/combat.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "common/inventory.h"
#include "common/mob_table.h"
#include "server/game/creatures.h"
#include "server/game/dropped_items.h"
#include "server/game/entity_math.h"
#include "server/game/levels.h"
#include "server/game/projectiles.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// Resolves fights from the blow to the loot. attack_mob checks a melee blow and passes its damage
// to hit_mob, while shoot_arrow checks a shot and launches a projectile that carries its own.
// hit_mob lowers health and, at zero, calls mob_killed, which removes the creature before it hands
// out credit, experience and items. drop_block_items stands apart and serves broken blocks, but
// shares the random source in the state, so the number and order of draws affect everything rolled
// later.
constexpr std::string_view kNoArrows = "Plus de flèches !";
constexpr std::string_view kBossDefeated = "{} est vaincu(e) ! Son trésor gît au sol.";

// Blows and shots are timed separately, through last_attack and last_shot, so one does not delay
// the other.
constexpr auto kAttackCooldown = std::chrono::milliseconds(300);
constexpr auto kShotCooldown = std::chrono::milliseconds(250);
constexpr float kBossRewardRadius = 72.0f;
constexpr float kMobDropDelay = 0.4f;
constexpr float kBlockDropDelay = 0.3f;

// Indexed by the value of MobKind, in the same order as kMobDrops. Too short a list still compiles
// and is filled with zeros, so a new kind without an entry would be worth nothing.
constexpr std::array<uint32_t, kMobKinds> kKillXp{3,  3,  3,  3,   12, 12, 1, 3, 8,  3,  3, 12, 45,
                                                  8,  25, 15, 45,  1,  500, 12, 3, 3, 15, 8, 45, 900};

// Both bounds are inclusive, and a least of 0 makes the item a matter of luck.
struct DropRow {
    Block item;
    uint8_t least, most;
};

using enum Block;
constexpr DropRow kPigDrops[] = {{Meat, 1, 3}, {Leather, 0, 1}};
constexpr DropRow kSheepDrops[] = {{Wool, 1, 2}};
constexpr DropRow kChickenDrops[] = {{Meat, 1, 1}, {Feather, 0, 2}, {Egg, 0, 1}};
constexpr DropRow kSpiderDrops[] = {{Thread, 1, 3}};
constexpr DropRow kDeerDrops[] = {{Meat, 1, 2}, {Leather, 1, 2}};
constexpr DropRow kBoarDrops[] = {{Meat, 2, 4}, {Leather, 0, 2}};
constexpr DropRow kBadgerDrops[] = {{Leather, 1, 1}};
constexpr DropRow kGooseDrops[] = {{Meat, 1, 1}, {Feather, 1, 3}, {Egg, 0, 2}};
constexpr DropRow kScarecrowDrops[] = {{WheatItem, 1, 3}, {Stick, 1, 2}};
constexpr DropRow kTrollDrops[] = {{IronOre, 1, 3}, {Coal, 2, 5}};
constexpr DropRow kMandrakeDrops[] = {{Mushroom, 1, 2}, {Seeds, 1, 3}};
constexpr DropRow kStalkerDrops[] = {{MoonShard, 0, 1}, {Leather, 1, 2}};
constexpr DropRow kWispDrops[] = {{Gel, 0, 1}};
constexpr DropRow kSentinelDrops[] = {{AstralOre, 1, 2}, {PaleStone, 2, 4}};
constexpr DropRow kSkyJellyDrops[] = {{Gel, 1, 2}};
constexpr DropRow kWatcherDrops[] = {{WatcherHeart, 1, 1}, {AstralIngot, 6, 10}, {MoonShard, 3, 5}};
constexpr DropRow kToadDrops[] = {{Gel, 0, 1}, {Mushroom, 0, 2}};
constexpr DropRow kHedgehogDrops[] = {{Apple, 0, 2}};
constexpr DropRow kVultureDrops[] = {{Feather, 2, 4}};
constexpr DropRow kEelDrops[] = {{Pearl, 0, 1}, {Meat, 1, 2}};
constexpr DropRow kCrabDrops[] = {{Pearl, 0, 1}, {Meat, 1, 1}};
constexpr DropRow kCoralGuardDrops[] = {{Pearl, 1, 3}, {SeaRock, 2, 4}};
constexpr DropRow kTidemotherDrops[] = {{MotherShell, 1, 1}, {TideIngot, 6, 10}, {Pearl, 3, 6}};

// Rows rolled one by one in order, by kind; zombies and villagers drop nothing.
constexpr std::array<std::span<const DropRow>, kMobKinds> kMobDrops{{
    kPigDrops, kPigDrops, kSheepDrops, kChickenDrops, {}, kSpiderDrops, {}, kDeerDrops, kBoarDrops,
    kBadgerDrops, kGooseDrops, kScarecrowDrops, kTrollDrops, kMandrakeDrops, kStalkerDrops, kWispDrops,
    kSentinelDrops, kSkyJellyDrops, kWatcherDrops, kToadDrops, kHedgehogDrops, kVultureDrops, kEelDrops,
    kCrabDrops, kCoralGuardDrops, kTidemotherDrops,
}};

// A kind outside the table gives an empty span, so the caller's loop simply does not run. The rows
// are static, so the span stays valid.
std::span<const DropRow> mob_drops(MobKind kind) {
    const auto n = static_cast<uint8_t>(kind);
    return n < kMobKinds ? kMobDrops[n] : std::span<const DropRow>{};
}

// What a broken block gives: mostly one of itself, some another item, some nothing at all.
// Leaves and tall grass roll their own chances in drop_block_items.
// Kind bytes, 255 for nothing: a table of optionals is not a constant for every compiler.
constexpr std::array<uint8_t, 256> kBlockDrops = [] {
    std::array<uint8_t, 256> t{};
    // Starts from "nothing", so bytes that name no block drop nothing; the loop below then makes
    // each real block drop itself.
    t.fill(kEmptySlotByte);
    for (int b = 0; b < kBlockKinds; ++b) t[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    const std::pair<Block, Block> changed[] = {
        {Grass, Dirt},          {SnowGrass, Dirt},         {Farmland, Dirt},       {Stone, Cobblestone},
        {CoalOre, Coal},        {Wheat0, Seeds},           {Wheat1, Seeds},        {Wheat2, Seeds},
        {Wheat3, WheatItem},    {MoonstoneOre, MoonShard}, {GloomMoss, PaleStone}, {LootChest, Chest},
        {DoorOpen, DoorClosed}, {LeverOn, LeverOff},       {LampOn, LampOff},      {Coral, Pearl},
    };
    // Must follow the loop above, which would otherwise overwrite these exceptions. Ripe wheat
    // maps to its grain alone; its seeds are added in drop_block_items.
    for (auto [from, to] : changed) t[static_cast<uint8_t>(from)] = static_cast<uint8_t>(to);
    for (Block none : {Air, Water, Glass, PineLeaves, PaleGrass, AutumnLeaves, Kelp})
        t[static_cast<uint8_t>(none)] = kEmptySlotByte;
    return t;
}();

// One item near the cell's middle, scattered by two draws and thrown up.
void scatter_drop(ServerState& state, Block item, uint8_t count, BlockPos pos, Instant now) {
    // The same two draws shift the item and throw it, so it flies away from the middle on the side
    // where it starts. Draws of 0.9 and 0.5 put it at 0.62, 0.5 within the cell, with a sideways
    // speed of 0.8 along x.
    const float r1 = next_random(state) - 0.5f;
    const float r2 = next_random(state) - 0.5f;
    const Vec3f at{static_cast<float>(pos.x) + 0.5f + 0.3f * r1, static_cast<float>(pos.y) + 0.35f,
                   static_cast<float>(pos.z) + 0.5f + 0.3f * r2};
    spawn_item(state, ItemStack{item, count, 0, 0}, at, Vec3f{r1 * 2, 3.5f, r2 * 2}, kBlockDropDelay, now);
}

// The bound keeps a slot number from outside the hotbar from indexing the inventory. The stack is
// returned as a copy, so later inventory changes do not alter it.
std::optional<ItemStack> held_stack(const Player& p, uint8_t slot) {
    if (slot >= kHotbarSlots) return std::nullopt;
    return p.inventory[slot];
}

bool finite(const Vec3f& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

uint32_t kill_xp(MobKind kind) {
    const auto n = static_cast<uint8_t>(kind);
    return n < kMobKinds ? kKillXp[n] : 0;
}

void attack_mob(ServerState& state, uint32_t client_id, uint32_t mob_id, uint8_t slot, Instant now) {
    auto pit = state.players.find(client_id);
    if (pit == state.players.end()) return;
    Player& p = pit->second;
    const std::optional<ItemStack> held = held_stack(p, slot);
    // A blow during the cooldown is dropped silently and does not restart it.
    if (p.dead || elapsed(p.last_attack, now) < kAttackCooldown) return;
    auto mit = state.mobs.find(mob_id);
    if (mit == state.mobs.end()) return;
    const Mob& mob = mit->second;
    const Vec3f eye{p.pos.x, p.pos.y + kPlayerEyeHeight, p.pos.z};
    // Reach is measured from the player's eye to the middle of the creature's body, since its
    // position lies at its feet.
    const Vec3f centre{mob.body.pos[0], mob.body.pos[1] + mob_info(mob.kind).height / 2, mob.body.pos[2]};
    if (distance(eye, centre) > kAttackReach) return;

    // Set after all the checks, so a blow at a creature that is gone or too far away costs no
    // cooldown.
    p.last_attack = now;
    unsigned damage = weapon_damage(held ? std::optional(held->item) : std::nullopt) + p.level / 5u;
    const uint8_t rune = held ? stack_rune(*held) : 0;
    // Integer half, taken after the level bonus: 7 becomes 10.
    if (rune == 1) damage += damage / 2;
    // Gives back one health point per blow that reaches its target, whether or not it kills, and
    // stops at the maximum for the level.
    if (rune == 4 && p.health < max_health(p.level)) {
        ++p.health;
        p.sender.send(server_msg::SetHealth{p.health});
    }
    // Capped because hit_mob takes a byte: 300 would wrap to 44. The creature may be gone when
    // this returns, so the mob reference must not be used afterwards.
    hit_mob(state, mob_id, static_cast<uint8_t>(std::min(damage, 255u)), client_id, p.pos.x, p.pos.z, now);

    const std::optional<ToolInfo> tool = held ? tool_info(held->item) : std::nullopt;
    // Striking with a bow does not wear it; shooting does, in shoot_arrow.
    if (tool && tool->tool_class != kBowClass) wear_held_tool(state, client_id, slot);
}

void shoot_arrow(ServerState& state, uint32_t client_id, uint8_t slot, Vec3f direction, float power, Instant now) {
    auto pit = state.players.find(client_id);
    if (pit == state.players.end()) return;
    Player& p = pit->second;
    const std::optional<ItemStack> held = held_stack(p, slot);
    // Everything that can refuse a shot is tested before an arrow is taken or the cooldown starts.
    if (!held || held->item != Block::Bow || p.dead || !finite(direction) || !std::isfinite(power)) return;
    // In double: a huge finite direction must not overflow its own length.
    const double lx = direction[0], ly = direction[1], lz = direction[2];
    // The largest float squared is about 1.2e77, far beyond float but well within double.
    const double length_sq = lx * lx + ly * ly + lz * lz;
    // A length under 0.1 has no usable direction, and dividing by it below could give infinities
    // or NaN.
    if (!(length_sq >= 0.01) || elapsed(p.last_shot, now) < kShotCooldown) return;

    // Creative players shoot without arrows in the inventory, and their bow does not wear.
    if (p.mode == GameMode::Survival) {
        if (count_items(p.inventory, Block::Arrow) == 0) {
            send_notice(p, std::string(kNoArrows));
            return;
        }
        remove_items(p.inventory, Block::Arrow, 1);
        send_inventory(p);
    }
    p.last_shot = now;

    // Bounds what the client sent, so the speed below runs from 14.6 at the weakest draw to 38 at
    // full.
    const float pw = std::clamp(power, 0.1f, 1.0f);
    const double length = std::sqrt(length_sq);
    const Vec3f n{static_cast<float>(lx / length), static_cast<float>(ly / length), static_cast<float>(lz / length)};
    ProjectileEntity arrow;
    arrow.shooter_player = client_id;
    arrow.spawn_time = now;
    // Starts 0.6 blocks ahead of the eye, along the line of flight.
    arrow.pos = vec_add(Vec3f{p.pos.x, p.pos.y + kPlayerEyeHeight, p.pos.z}, vec_scale(n, 0.6f));
    arrow.vel = vec_scale(n, 26.0f * pw + 12.0f);
    arrow.arrow = 1;
    arrow.shooter_kind = kPlayerShooterKind;
    // At level 12 with half power this is 2 + 2 + 3 = 7, the 3 being 3.5 truncated.
    arrow.damage = saturating_cast<uint8_t>(static_cast<float>(p.level / 5 + 2) + std::trunc(7.0f * pw));
    const GameMode mode = p.mode;
    spawn_projectile(state, arrow);
    if (mode == GameMode::Survival) wear_held_tool(state, client_id, slot);
}

void hit_mob(ServerState& state, uint32_t mob_id, uint8_t damage, uint32_t attacker, float ax, float az, Instant now) {
    auto it = state.mobs.find(mob_id);
    if (it == state.mobs.end()) return;
    Mob& mob = it->second;
    // Stops at zero: 3 health minus 5 would otherwise wrap to 254 and leave the creature nearly
    // unhurt.
    mob.health = mob.health > damage ? static_cast<uint8_t>(mob.health - damage) : 0;
    // Overwritten by each hit, so the credit for a kill goes to whoever struck last.
    mob.last_attacker = attacker;
    knock_back_mob(mob, ax, az);
    const bool dead = mob.health == 0;
    broadcast(state.players, server_msg::MobHurt{mob_id});
    // Comes last because mob_killed takes the creature out of the map, which ends the life of the
    // reference above.
    if (dead) mob_killed(state, mob_id, now);
}

void mob_killed(ServerState& state, uint32_t mob_id, Instant now) {
    // Taking the node out first makes a second call for the same id do nothing, so rewards and
    // drops cannot be given twice.
    auto node = state.mobs.extract(mob_id);
    if (node.empty()) return;
    const Mob mob = std::move(node.mapped());
    broadcast(state.players, server_msg::MobRemoved{mob_id, true});

    const bool boss = is_boss(mob.kind);
    std::vector<uint32_t> killers;
    for (const auto& [id, p] : state.players) {
        // An ordinary creature credits its last attacker alone, if still among the players. A boss
        // also credits everyone within 72 blocks, and its last attacker at any distance.
        if (mob.last_attacker == id || (boss && distance(to_vec(p.pos), mob.body.pos) < kBossRewardRadius))
            killers.push_back(id);
    }
    // Quest progress is matched by this text, so renaming an enumerator would make it count as a
    // different creature.
    const std::string name(mob_enum_name(mob.kind));
    for (const uint32_t id : killers) {
        Player& p = state.players.at(id);
        if (std::ranges::find(p.quest_progress, name) == p.quest_progress.end()) p.quest_progress.push_back(name);
        // Quest credit is given in either mode, experience in Survival alone.
        if (p.mode == GameMode::Survival) check_level_up(state, id, kill_xp(mob.kind));
    }

    const Vec3f centre{mob.body.pos[0], mob.body.pos[1] + mob_info(mob.kind).height / 2, mob.body.pos[2]};
    for (const DropRow& row : mob_drops(mob.kind)) {
        const int span = row.most - row.least;
        // Spreads the draw over span + 1 outcomes: for coal from 2 to 5, a draw of 0.6 gives 4 *
        // 0.6 = 2.4, cut to 2, so 4 pieces. The min below holds the top count even if the draw
        // reaches 1.
        const int roll = saturating_cast<int>(static_cast<float>(span + 1) * next_random(state));
        const int n = row.least + std::min(span, roll);
        // A roll of nothing skips the two scatter draws, so such a row uses one random number
        // instead of three.
        if (n <= 0) continue;
        const float r1 = next_random(state);
        const float r2 = next_random(state);
        spawn_item(state, ItemStack{row.item, static_cast<uint8_t>(n), 0, 0}, centre,
                   Vec3f{(r1 - 0.5f) * 2, 3, (r2 - 0.5f) * 2}, kMobDropDelay, now);
    }
    if (boss) {
        broadcast(state.players,
                  server_msg::Chat{"", fmt::format(fmt::runtime(kBossDefeated), mob_display_name(mob.kind))});
    }
}

void drop_block_items(ServerState& state, Block block, BlockPos pos, Instant now) {
    // Oak leaves and tall grass return before the table is read, so their entries there have no
    // effect.
    if (block == Block::OakLeaves) {
        if (next_random(state) < 0.06f) {
            const Vec3f at{static_cast<float>(pos.x) + 0.5f, static_cast<float>(pos.y) + 0.35f,
                           static_cast<float>(pos.z) + 0.5f};
            spawn_item(state, ItemStack{Block::Apple, 1, 0, 0}, at, Vec3f{0, 2.5f, 0}, kBlockDropDelay, now);
        }
        return;
    }
    if (block == Block::TallGrass) {
        if (next_random(state) < 0.12f) scatter_drop(state, Block::Seeds, 1, pos, now);
        return;
    }
    uint8_t seeds = 0;
    // Gives 1 or 2 seeds: a draw of 0.3 makes 1.6, cut to 1, and 0.7 makes 2.4, cut to 2. The draw
    // comes before those that scatter the grain.
    if (block == Block::Wheat3)
        seeds = saturating_cast<uint8_t>(std::clamp(2.0f * next_random(state), 0.0f, 255.0f) + 1.0f);
    if (const uint8_t drop = kBlockDrops[to_byte(block)]; drop != kEmptySlotByte)
        scatter_drop(state, static_cast<Block>(drop), 1, pos, now);
    // A second, separate item with its own scatter, thrown after the grain.
    if (seeds > 0) scatter_drop(state, Block::Seeds, seeds, pos, now);
}

}  // namespace quervel
