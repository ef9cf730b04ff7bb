// One branch per client message: moves under the server's checks, breaking and placing, chat,
// slots, eating, crafting, feeding, containers and runes; blows and arrows go to combat.
#include "server/game/player_actions.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>
#include <variant>

#include "common/container.h"
#include "common/food.h"
#include "common/inventory.h"
#include "common/recipes.h"
#include "common/rune.h"
#include "server/game/block_use.h"
#include "server/game/cell_math.h"
#include "server/game/chat_commands.h"
#include "server/game/combat.h"
#include "server/game/creatures.h"
#include "server/game/dropped_items.h"
#include "server/game/entity_math.h"
#include "server/game/levels.h"
#include "server/game/player_messages.h"
#include "server/game/realms.h"
#include "server/net/console.h"
#include "server/game/block_changes.h"

namespace quervel {

namespace {

namespace cm = client_msg;

// Both causes begin with "est ", which announce_death turns into "es " for the victim's own text.
constexpr std::string_view kFellTooFar = "est tombé de trop haut";
constexpr std::string_view kFellIntoVoid = "est tombé dans le vide";
constexpr std::string_view kChatLine = "<{}> {}";
constexpr std::string_view kHoldTheTool = "Tenez en main l'outil à graver.";
constexpr std::string_view kNeedTheRune = "Il faut la rune dans votre sac, près d'une table de gravure.";
constexpr std::string_view kEngraved = "{} gravée : {}";

// Least time credited to a move, so that messages arriving in the same instant still get an
// allowance: in Survival 0.05 * 70 + 2 = 5.5 blocks.
constexpr double kMinMoveSeconds = 0.05;
constexpr double kCreativeSpeed = 40.0, kSurvivalSpeed = 70.0, kMoveSlack = 2.0;
constexpr float kFallTolerance = 0.001f;
// Falls up to this height cost nothing; beyond it the damage is the height minus 3.
constexpr float kSafeFall = 3.5f;
constexpr float kVoidDepth = -56.0f;
constexpr float kDropHeight = 1.32f;
constexpr int kMaxCraftsAtOnce = 64;
constexpr float kVillagerTradeReach = 7.0f;
constexpr float kFeedReach = 6.0f;
constexpr float kPartnerReach = 8.0f;
// After breeding, a creature refuses feed for kBreedPause; a feeding counts towards finding a
// partner for kFedWindow.
constexpr auto kBreedPause = std::chrono::seconds(60);
constexpr auto kFedWindow = std::chrono::seconds(30);
constexpr int kNearReach = 6;
constexpr float kPlayerHalfWidth = 0.3f, kPlayerHeight = 1.8f;

// Blocks that a placed block may overwrite. PlaceBlock drops nothing for what it replaces.
bool is_replaceable(Block b) {
    switch (b) {
        case Block::Air:
        case Block::Water:
        case Block::TallGrass:
        case Block::PaleGrass:
        case Block::Reeds:
        case Block::Kelp: return true;
        default: return false;
    }
}

// Plants that cannot stand once the block under them is gone.
bool falls_with_ground(Block b) {
    switch (b) {
        case Block::TallGrass:
        case Block::RedFlower:
        case Block::YellowFlower:
        case Block::Wheat0:
        case Block::Wheat1:
        case Block::Wheat2:
        case Block::Wheat3:
        case Block::Mushroom:
        case Block::PaleGrass:
        case Block::Reeds:
        case Block::Kelp: return true;
        default: return false;
    }
}

// Cut with shears in Survival, these drop themselves in place of their usual items, and no
// experience is granted.
bool shears_take_whole(Block b) {
    switch (b) {
        case Block::OakLeaves:
        case Block::PineLeaves:
        case Block::TallGrass:
        case Block::PaleGrass:
        case Block::AutumnLeaves:
        case Block::Kelp: return true;
        default: return false;
    }
}

uint32_t harvest_xp(Block b) {
    switch (b) {
        case Block::CoalOre: return 3;
        case Block::IronOre: return 6;
        case Block::GoldOre: return 12;
        case Block::Wheat3: return 2;
        case Block::MoonstoneOre: return 20;
        case Block::AstralOre: return 25;
        case Block::Coral: return 4;
        default: return 0;
    }
}

EntityPos eye_of(const Player& p) { return EntityPos{p.pos.x, p.pos.y + kEyeHeight, p.pos.z}; }

float distance_to(EntityPos a, Vec3f b) { return distance(to_vec(a), b); }

// body.pos is at the feet, so half the height is added before measuring reach.
Vec3f centre_of(const Mob& mob) {
    return Vec3f{mob.body.pos[0], mob.body.pos[1] + mob.body.height / 2.0f, mob.body.pos[2]};
}

// The item of a hotbar slot, none for an empty slot or one beyond the hotbar.
std::optional<Block> held_item(const Player& p, uint8_t slot) {
    // The slot number comes from the client, so its range is tested before it is used as an index.
    if (slot >= kHotbarSlots || !p.inventory[slot]) return std::nullopt;
    return p.inventory[slot]->item;
}

bool all_finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// Visitor with one overload per message type; std::visit needs one that accepts every alternative
// of ClientMessage, so a new message type must be handled here too. It holds references and one
// fixed instant, and lives for a single message.
class ActionRun {
public:
    ActionRun(ServerState& state, Player& p, Instant now) : state_(state), p_(p), id_(p.id), now_(now) {}

    void operator()(const cm::Hello&) {}  // the handshake is over

    void operator()(const cm::Move& m) {
        const Instant before = p_.last_move;
        // Updated for refused moves as well, so a client cannot save up time over several refusals
        // and then make one long jump.
        p_.last_move = now_;
        const double measured = now_ > before ? std::chrono::duration<double>(now_ - before).count() : 0.0;
        const double dt = std::max(measured, kMinMoveSeconds);
        const bool survival = p_.mode == GameMode::Survival;
        const bool flying_refused = m.flying && survival;
        // Finiteness has to be tested by itself: with a NaN the distance comparison below would be
        // false and the move would pass.
        bool refused = !all_finite(m.x, m.y, m.z) || in_border_band(m.x) || flying_refused;
        if (!refused) {
            const double dx = double{m.x} - p_.pos.x, dy = double{m.y} - p_.pos.y, dz = double{m.z} - p_.pos.z;
            // In Survival, 0.1 s since the last move allows 0.1 * 70 + 2 = 9 blocks, measured in a
            // straight line across all three axes.
            const double limit = dt * (survival ? kSurvivalSpeed : kCreativeSpeed) + kMoveSlack;
            refused = std::sqrt(dx * dx + dy * dy + dz * dz) > limit;
        }
        if (refused) {
            // The client is put back where the server has it. A refused flight also resends the
            // mode, so that the client can leave flying.
            p_.sender.send(server_msg::SetPosition{p_.pos.x, p_.pos.y, p_.pos.z});
            if (flying_refused) p_.sender.send(server_msg::SetGameMode{p_.mode});
            return;
        }

        const EntityPos to{m.x, m.y, m.z};
        uint8_t fall_damage = 0;
        // Flying, being dead or reaching water restarts the fall at the current height, so nothing
        // that came before counts.
        if (m.flying || p_.dead || stands_in_water(to)) {
            p_.fall_start_y = m.y;
        } else if (m.y < p_.pos.y - kFallTolerance) {
            // Still going down: the start of the fall stays at the highest point seen. This reads
            // the old p_.pos.y, so the position must not be replaced until after these branches.
            p_.fall_start_y = std::max(p_.fall_start_y, p_.pos.y);
        } else {
            // The first move that does not go down ends the fall. From a start at 70 to a landing
            // at 64, fall is 6 and the damage 3.
            const float fall = p_.fall_start_y - m.y;
            if (fall > kSafeFall) fall_damage = saturating_cast<uint8_t>(std::clamp(fall - 3.0f, 0.0f, 255.0f));
            p_.fall_start_y = m.y;
        }

        p_.pos = to;
        // A view that is not a number keeps the last one: no NaN is ever relayed.
        if (std::isfinite(m.yaw) && std::isfinite(m.pitch)) {
            p_.yaw = m.yaw;
            p_.pitch = m.pitch;
        }
        broadcast(state_.players, server_msg::PlayerMoved{id_, to.x, to.y, to.z, p_.yaw, p_.pitch}, id_);

        if (fall_damage > 0) announce_death(state_, id_, fall_damage, Vec3f{}, kFellTooFar, now_);
        if (m.y < kVoidDepth) {
            // Looked up again because the fall damage has just been applied through the shared
            // state. The depth test is separate from the landing test, so it also acts in the
            // middle of a fall.
            Player* p = find_player(state_, id_);
            if (p == nullptr) return;
            if (p->mode == GameMode::Survival) {
                // 255 is the largest value health can hold, and a zero knockback skips armour, so
                // this kills from any health. If the fall has already killed the player, the call
                // does nothing.
                announce_death(state_, id_, 255, Vec3f{}, kFellIntoVoid, now_);
            } else {
                teleport_player(*p, realm_arrival(realm_at(m.x) == Realm::SunkenReef ? Realm::SunkenReef
                                                                                       : Realm::PaleLands));
            }
        }
    }

    void operator()(const cm::BreakBlock& m) {
        // Out of reach there is no answer, and the test comes before the read so that a distant
        // request loads nothing.
        if (!within_reach(p_.pos, m.pos)) return;
        const std::optional<Block> held = held_item(p_, m.slot);
        const Block block = get_or_load_chunk(state_.world, m.pos);
        const bool survival = p_.mode == GameMode::Survival;
        // Outside the Overworld these two blocks cannot be broken in either mode, while the blocks
        // in the next list are refused in Survival alone.
        const bool gate_in_realm =
            (block == Block::TideStone || block == Block::Menhir) && realm_at(m.pos.x) != Realm::Overworld;
        const bool unbreakable = block == Block::Bedrock || block == Block::Altar || block == Block::Conch;
        if (gate_in_realm || !is_placeable_block(block) || (unbreakable && survival)) {
            // The client may already show the block as gone, so a refusal sends back what is
            // really there.
            p_.sender.send(server_msg::BlockChange{m.pos, block});
            return;
        }
        world_set_block(state_, m.pos, Block::Air);
        if (survival) {
            // Shears are tried first. A block that neither they nor can_harvest accept is still
            // removed, but leaves no items and no experience.
            if (held == Block::Shears && shears_take_whole(block)) {
                spawn_item(state_, ItemStack{block, 1, 0, 0},
                           Vec3f{static_cast<float>(m.pos.x + 0.5), static_cast<float>(m.pos.y + 0.35),
                                 static_cast<float>(m.pos.z + 0.5)},
                           Vec3f{0.0f, 2.5f, 0.0f}, 0.3f, now_);
            } else if (can_harvest(block, held)) {
                drop_block_items(state_, block, m.pos, now_);
                grant_xp(state_, id_, harvest_xp(block));
            }
            const auto h = hardness(block);
            // Only tools wear, and only on blocks harder than 0.1, so cutting very soft blocks is
            // free. Creative never gets here.
            if (held && tool_info(*held) && h && *h > 0.1f) wear_held_tool(state_, id_, m.slot);
        }
        // A loot chest may not have a container yet, so one is ensured before remove_container
        // deals with it.
        if (block == Block::LootChest) ensure_container(state_, m.pos, block);
        remove_container(state_, m.pos, now_);

        const BlockPos above = offset_cell(m.pos, 0, 1, 0);
        // If the offset gives back the same cell, there is none above, and going on would treat
        // the broken cell as its own plant.
        if (above == m.pos) return;
        const Block plant = get_or_load_chunk(state_.world, above);
        if (!falls_with_ground(plant)) return;
        // Only the cell directly above is tested. The plant goes in both modes, but leaves items
        // in Survival alone.
        world_set_block(state_, above, Block::Air);
        if (survival) drop_block_items(state_, plant, above, now_);
    }

    void operator()(const cm::PlaceBlock& m) {
        const bool reach = within_reach(p_.pos, m.pos);
        const std::optional<Block> held = reach ? held_item(p_, m.slot) : std::nullopt;
        if (!reach) {
            // Out of reach nothing is loaded for the answer: a far request must not generate the world.
            const uint8_t byte = world_block_at(state_.world, m.pos);
            if (byte != 255) p_.sender.send(server_msg::BlockChange{m.pos, block_from_byte(byte)});
            send_inventory(p_);
            return;
        }
        const Block current = get_or_load_chunk(state_.world, m.pos);
        const Block below = get_or_load_chunk(state_.world, offset_cell(m.pos, 0, -1, 0));
        const std::optional<Block> placed = held ? placed_block(*held) : std::nullopt;
        // `placed` is tested first because the later conditions dereference it. A solid block may
        // not overlap any player, the one placing it included; a block that is not solid may.
        if (!placed || !can_stay_at(*placed, below) || !is_replaceable(current) ||
            (is_solid(*placed) && player_in_cell(state_.players, m.pos))) {
            // Block and inventory are both resent, since the client may have shown the placement
            // and the spent item in advance.
            p_.sender.send(server_msg::BlockChange{m.pos, current});
            send_inventory(p_);
            return;
        }
        if (p_.mode == GameMode::Survival) {
            (void)take_from_slot(p_.inventory, m.slot, 1);
            send_inventory(p_);
        }
        world_set_block(state_, m.pos, *placed);
    }

    void operator()(const cm::Chat& m) {
        // Cut before the command test, so commands obey the same length limit as chat.
        const std::string_view text = cut_chat_text(m.text);
        if (text.starts_with('/')) {
            run_chat_command(state_, id_, text.substr(1));
            return;
        }
        // Control characters are replaced for the console only; players receive the cut text
        // unchanged. Player text is passed as an argument, so braces in it are not read as a
        // format.
        console_out(fmt::format(fmt::runtime(kChatLine), p_.name, console_safe(text)));
        broadcast(state_.players, server_msg::Chat{p_.name, std::string(text)});
    }

    void operator()(const cm::MoveSlot& m) {
        move_slot(p_.inventory, m.from, m.to, m.amount);
        send_inventory(p_);
    }

    void operator()(const cm::QuickMove& m) {
        quick_move(p_.inventory, m.slot);
        send_inventory(p_);
    }

    void operator()(const cm::DropItem& m) {
        std::optional<ItemStack> dropped;
        if (m.slot < kInventorySlots && p_.inventory[m.slot]) {
            Slot& slot = p_.inventory[m.slot];
            // The request is limited to what the slot holds: of 10 items, asking for 4 leaves 6,
            // asking for 12 drops 10 and empties the slot, asking for 0 drops nothing.
            const uint8_t n = std::min(slot->count, m.count);
            if (n > 0) {
                // Copied with its wear and rune before the slot is changed, because reset()
                // destroys the stack.
                dropped = ItemStack{slot->item, n, slot->wear, slot->rune};
                if (m.count < slot->count) {
                    slot->count = static_cast<uint8_t>(slot->count - n);
                } else {
                    slot.reset();
                }
            }
        }
        send_inventory(p_);
        if (!dropped) return;
        // Used when the client's direction is not finite or is no longer than 0.1, which is too
        // short to scale to unit length reliably.
        Vec3f d{0.0f, 0.0f, -1.0f};
        const Vec3f asked{m.dir_x, m.dir_y, m.dir_z};
        if (all_finite(m.dir_x, m.dir_y, m.dir_z)) {
            const float length_sq = vec_dot(asked, asked);
            if (length_sq > 0.01f) d = vec_scale(asked, 1.0f / std::sqrt(length_sq));
        }
        const Vec3f from = vec_add(Vec3f{p_.pos.x, p_.pos.y + kDropHeight, p_.pos.z}, vec_scale(d, 0.3f));
        // Thrown at 6 blocks per second along the direction plus 1.5 upwards. The pick-up delay of
        // 1.5 s gives the item time to leave the player.
        spawn_item(state_, *dropped, from, vec_add(vec_scale(d, 6.0f), Vec3f{0.0f, 1.5f, 0.0f}), 1.5f, now_);
    }

    void operator()(const cm::SetSlot& m) {
        // An absent stack is accepted and clears the slot. In every case the inventory is sent,
        // which undoes a refused change on the client.
        if (m.slot < kInventorySlots && p_.mode == GameMode::Creative && (!m.stack || valid_creative_stack(*m.stack)))
            p_.inventory[m.slot] = m.stack;
        send_inventory(p_);
    }

    void operator()(const cm::Attack& m) { attack_mob(state_, id_, m.entity, m.slot, now_); }

    void operator()(const cm::Eat& m) {
        const std::optional<Block> food = held_item(p_, m.slot);
        const uint8_t most = max_health(p_.level);
        // Nothing is eaten at full health or when dead. The sum is capped: with a maximum of 20,
        // health 17 and food worth 5 gives 20.
        if (food && food_value(*food) > 0 && p_.health < most && !p_.dead) {
            (void)take_from_slot(p_.inventory, m.slot, 1);
            p_.health = static_cast<uint8_t>(std::min<unsigned>(p_.health + food_value(*food), most));
            p_.sender.send(server_msg::SetHealth{p_.health});
        }
        send_inventory(p_);
    }

    void operator()(const cm::Respawn&) {
        if (!p_.dead) return;
        p_.pos = respawn_point(state_, p_.bed);
        p_.dead = false;
        p_.health = max_health(p_.level);
        // Without this the next move could measure a fall from the height where the player died.
        p_.fall_start_y = p_.pos.y;
        // Starts the hurt guard, so blows with knockback do nothing for the first half second
        // after respawning.
        p_.last_hurt = now_;
        p_.sender.send(server_msg::SetPosition{p_.pos.x, p_.pos.y, p_.pos.z});
        p_.sender.send(server_msg::SetHealth{p_.health});
    }

    void operator()(const cm::Craft& m) {
        if (m.recipe >= kRecipeCount) return;
        const Recipe& recipe = recipe_table()[m.recipe];
        if (station_near(recipe.station) && !p_.dead) {
            int made = 0;
            // craft returns false once it can make no more, which ends the loop. Without m.all it
            // runs at most once, with it at most kMaxCraftsAtOnce times.
            while (made < kMaxCraftsAtOnce && craft(recipe, p_.inventory)) {
                ++made;
                if (!m.all) break;
            }
        }
        send_inventory(p_);
    }

    void operator()(const cm::UseBlock& m) {
        if (p_.dead || !within_reach(p_.pos, m.pos)) return;
        use_block(state_, id_, m.pos, m.slot, now_);
    }

    void operator()(const cm::FeedMob& m) {
        const std::optional<Block> feed = held_item(p_, m.slot);
        if (!feed || !is_feed_item(*feed)) return;
        auto it = state_.mobs.find(m.mob);
        if (it == state_.mobs.end()) return;
        Mob& mob = it->second;
        // Every refusal comes before the feed is taken, so a failed attempt costs nothing.
        if (!is_feedable(mob.kind) || (mob.bred_at && elapsed(*mob.bred_at, now_) <= kBreedPause)) return;
        if (distance_to(eye_of(p_), centre_of(mob)) >= kFeedReach) return;
        // Stays set when no partner is found, so feeding a second creature of the kind within 30 s
        // can still pair the two.
        mob.fed_at = now_;
        if (p_.mode == GameMode::Survival) (void)take_from_slot(p_.inventory, m.slot, 1);
        send_inventory(p_);

        // Kind and position are copied so that the search and the spawn do not depend on the entry
        // itself.
        const MobKind kind = mob.kind;
        const Vec3f at = mob.body.pos;
        for (auto& [other_id, other] : state_.mobs) {
            // A partner is another creature of the same kind, fed less than 30 s ago and less than
            // 8 blocks away. The first match is taken.
            if (other_id == m.mob || other.kind != kind || !other.fed_at || elapsed(*other.fed_at, now_) >= kFedWindow ||
                distance(other.body.pos, at) >= kPartnerReach)
                continue;
            other.fed_at.reset();
            other.bred_at = now_;
            mob.fed_at.reset();
            mob.bred_at = now_;
            // Spawning may move the registry's entries: nothing above is used after it.
            const uint32_t young = spawn_mob(state_, kind, vec_add(at, Vec3f{0.4f, 0.2f, 0.4f}));
            // The young is looked up by id and may be absent. It starts with the same 60 s pause
            // as its parents.
            if (auto y = state_.mobs.find(young); y != state_.mobs.end()) y->second.bred_at = now_;
            // Leaving at once is required: the spawn may have invalidated the loop's iterators. It
            // also limits one feeding to one young.
            return;
        }
    }

    void operator()(const cm::CloseContainer&) { p_.open_container.reset(); }

    void operator()(const cm::ContainerMoveSlot& m) {
        with_open_container([&](Container& c) {
            transfer_slot(p_.inventory, c.kind == ContainerKind::Furnace, c.slots, m.from, m.to, m.amount);
        });
    }

    void operator()(const cm::ContainerQuickMove& m) {
        with_open_container([&](Container& c) {
            shift_transfer(p_.inventory, c.kind == ContainerKind::Furnace, c.slots, m.slot);
        });
    }

    void operator()(const cm::Shoot& m) {
        shoot_arrow(state_, id_, m.slot, Vec3f{m.dir_x, m.dir_y, m.dir_z}, m.power, now_);
    }

    void operator()(const cm::EngraveRune& m) {
        // The engraving runs before the call, so the inventory that is sent already shows the new
        // rune and the spent one.
        send_inventory_and_notice(engrave(m));
    }

private:
    // The floored cell of a move's target holds water; an unloaded cell counts as stone.
    bool stands_in_water(EntityPos to) const {
        return world_block_at(state_.world, cell_containing(to)) == to_byte(Block::Water);
    }

    bool station_near(Station station) const {
        const EntityPos eye = eye_of(p_);
        switch (station) {
            case Station::Hand: return true;
            case Station::Table: return block_kind_near(state_.world, eye, Block::CraftingTable);
            case Station::Villager:
                // Trading needs a villager whose centre is less than 7 blocks from the player's
                // eyes; any one in the registry will do.
                return std::ranges::any_of(state_.mobs, [&](const auto& entry) {
                    return entry.second.kind == MobKind::Villager &&
                           distance_to(eye, centre_of(entry.second)) < kVillagerTradeReach;
                });
        }
        return false;
    }

    template <typename Transfer>
    void with_open_container(Transfer transfer) {
        // The open container is kept as a position and looked up for each message, so one that has
        // since been removed is skipped. The view is sent even then.
        if (!p_.open_container) return;
        const BlockPos pos = *p_.open_container;
        if (auto it = state_.containers.find(pos); it != state_.containers.end()) transfer(it->second);
        send_container_view(state_, id_, pos);
    }

    std::string engrave(const cm::EngraveRune& m) {
        const bool table = block_kind_near(state_.world, eye_of(p_), Block::RuneTable);
        if (m.slot >= kInventorySlots || !p_.inventory[m.slot]) return std::string(kHoldTheTool);
        ItemStack& stack = *p_.inventory[m.slot];
        const bool holds_tool = m.slot < kHotbarSlots && tool_info(stack.item).has_value();
        // is_rune must pass before rune_item is dereferenced below. With a tool in hand the notice
        // blames the rune or table, otherwise the tool.
        if (!is_rune(m.rune) || !table || !holds_tool)
            return std::string(holds_tool ? kNeedTheRune : kHoldTheTool);
        const Block rune = *rune_item(m.rune);
        if (p_.mode == GameMode::Survival) {
            // Counted before anything changes, so a missing rune leaves the tool as it was.
            // Creative needs no rune in the bag.
            if (count_items(p_.inventory, rune) == 0) return std::string(kNeedTheRune);
            remove_items(p_.inventory, rune, 1);  // never the tool's own slot: a rune is no tool
        }
        // Replaces any rune the tool already carries.
        stack.rune = m.rune;
        return fmt::format(fmt::runtime(kEngraved), block_name(stack.item), rune_effect_text(m.rune));
    }

    void send_inventory_and_notice(std::string text) {
        send_inventory(p_);
        send_notice(p_, std::move(text));
    }

    ServerState& state_;
    Player& p_;
    uint32_t id_;
    Instant now_;
};

}  // namespace

// A message from a client without a player is dropped. Otherwise the variant picks the matching
// ActionRun overload, and all its steps share `now`.
void handle_player_action(ServerState& state, uint32_t client_id, ClientMessage message, Instant now) {
    Player* p = find_player(state, client_id);
    if (p == nullptr) return;
    std::visit(ActionRun(state, *p, now), message);
}

// Measured from the eyes to the block's centre, with the limit itself included. Doubles keep the
// added half exact at large block coordinates, where a float would lose it.
bool within_reach(EntityPos player, BlockPos block) {
    const double dx = static_cast<double>(block.x) + 0.5 - player.x;
    const double dy = static_cast<double>(block.y) + 0.5 - (double{player.y} + kEyeHeight);
    const double dz = static_cast<double>(block.z) + 0.5 - player.z;
    return dx * dx + dy * dy + dz * dz <= double{kBlockReach} * kBlockReach;
}

// Scans the cube of 13 cells a side around the position, 2197 cells at most, and stops at the
// first match. Its corners count too, so the reach is not a sphere.
bool block_kind_near(const WorldStore& world, EntityPos position, Block kind) {
    const BlockPos centre = cell_containing(position);
    const Chunk* section = nullptr;
    std::optional<ChunkPos> section_pos;
    for (int dy = -kNearReach; dy <= kNearReach; ++dy) {
        for (int dz = -kNearReach; dz <= kNearReach; ++dz) {
            for (int dx = -kNearReach; dx <= kNearReach; ++dx) {
                const BlockPos q = offset_cell(centre, dx, dy, dz);
                const ChunkPos cp = chunk_pos_of(q.x, q.y, q.z);
                if (!chunk_y_in_range(cp)) {
                    // Cells above or below the world's layers count as Air.
                    if (kind == Block::Air) return true;
                    continue;
                }
                // Neighbouring cells mostly share a section, so the map is searched only when the
                // section changes. An absent one is remembered as null and not searched for again
                // until then. The empty optional makes the first cell differ.
                if (cp != section_pos) {
                    section_pos = cp;
                    const auto it = world.chunks.find(cp);
                    section = it == world.chunks.end() ? nullptr : &it->second->chunk;
                }
                if (section == nullptr) continue;  // not in memory: skipped, never loaded
                const BlockPos l = local_pos(q.x, q.y, q.z);
                if (block_from_byte(to_byte(section->at(l.x, l.y, l.z))) == kind) return true;
            }
        }
    }
    return false;
}

bool player_in_cell(const std::unordered_map<uint32_t, Player>& players, BlockPos cell) {
    const double x0 = cell.x, y0 = cell.y, z0 = cell.z;
    return std::ranges::any_of(players, [&](const auto& entry) {
        const EntityPos& p = entry.second.pos;
        return p.x - kPlayerHalfWidth < x0 + 1 && p.x + kPlayerHalfWidth > x0 && p.y < y0 + 1 &&
               p.y + kPlayerHeight > y0 && p.z - kPlayerHalfWidth < z0 + 1 && p.z + kPlayerHalfWidth > z0;
    });
}

bool valid_creative_stack(const ItemStack& stack) {
    // The byte range is tested before max_stack is asked about the item, as the stack comes
    // straight from a client.
    if (to_byte(stack.item) >= kBlockKinds || stack.item == Block::Air || stack.item == Block::Water) return false;
    return stack.count >= 1 && stack.count <= max_stack(stack.item);
}

bool in_border_band(float x) {
    const float a = std::fabs(x);
    // Applies to both signs of x, from 29000 up to but not including kRealmEdge. NaN gives false,
    // so callers must test for finite values themselves.
    return a >= 29000.0f && a < kRealmEdge;
}

// Counts characters, not bytes: "é" takes two bytes but counts once. The result is a view into the
// given text, which must outlive it.
std::string_view cut_chat_text(std::string_view text) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
        // Reached at the first byte of the character past the limit, so the cut does not split a
        // multi-byte character.
        if (chars == kMaxChatChars) return text.substr(0, i);
        ++chars;
    }
    return text;
}

// Replaces control characters with spaces, line breaks included, so one message stays on one
// console line: an escape byte before "[2J" becomes " [2J".
std::string console_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            out.push_back(' ');
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out.push_back(' ');  // U+0080..U+009F, the C1 controls
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace quervel
