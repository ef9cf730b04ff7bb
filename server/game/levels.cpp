// Levels and experience, damage and death with its texts, and tool wear.
#include "server/game/levels.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "common/combat_table.h"
#include "common/inventory.h"
#include "common/worldgen/generate.h"
#include "server/game/player_messages.h"
#include "server/net/console.h"

namespace quervel {

namespace {

// These texts are parsed by fmt::runtime while the server runs, so the {} marks must agree with
// the arguments at each call; too few arguments throw.
constexpr std::string_view kLevelUpNotice = "Niveau {} ! Vie maximum : {} coeurs, dégâts bonus : +{}";
constexpr std::string_view kLevelUpOthers = "{} passe au niveau {}";
constexpr std::string_view kDeathToVictim = "Tu {}";
constexpr std::string_view kDeathToAll = "{} {}";
constexpr std::string_view kDeathLine = "[serveur] {}";
constexpr std::string_view kToolBroke = "{} s'est cassé(e) !";

constexpr auto kHurtGuard = std::chrono::milliseconds(500);

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "est tombé" becomes "es tombé", "a été tué" becomes "as été tué".
std::string second_person(std::string_view cause) {
    return replace_all(replace_all(std::string(cause), "est ", "es "), "a été", "as été");
}

// Two points for every second level, capped from level 40 on: level 7 gives 2 * min(3, 20) = 6,
// level 50 gives 40.
uint8_t health_bonus(uint8_t level) { return static_cast<uint8_t>(2 * std::min(level / 2, 20)); }

}  // namespace

EntityPos respawn_point(ServerState& state, const std::optional<BlockPos>& bed) {
    // The bed test comes first: a bed lies inside the world's layers, so y + 1 and y + 2 cannot overflow.
    if (bed && get_or_load_chunk(state.world, *bed) == Block::Bed &&
        !is_solid(get_or_load_chunk(state.world, BlockPos{bed->x, bed->y + 1, bed->z})) &&
        !is_solid(get_or_load_chunk(state.world, BlockPos{bed->x, bed->y + 2, bed->z}))) {
        // The middle of the cell on top of the bed: a bed at (10, 64, -3) gives (10.5, 65, -2.5).
        return EntityPos{static_cast<float>(bed->x) + 0.5f, static_cast<float>(bed->y) + 1.0f,
                         static_cast<float>(bed->z) + 0.5f};
    }
    const SpawnPoint spawn = find_spawn_point(state.world.generator);
    return EntityPos{spawn.x, spawn.y, spawn.z};
}

void grant_xp(ServerState& state, uint32_t client_id, uint32_t points) {
    if (points == 0) return;
    auto it = state.players.find(client_id);
    if (it == state.players.end() || it->second.mode == GameMode::Creative) return;
    check_level_up(state, client_id, points);
}

void check_level_up(ServerState& state, uint32_t client_id, uint32_t points) {
    auto it = state.players.find(client_id);
    if (it == state.players.end()) return;
    Player& p = it->second;
    const uint8_t old_level = p.level;
    if (p.level >= kMaxLevel) {
        p.xp = 0;
    } else {
        // Summed in 64 bits, since stored and new points together may pass the 32-bit range. At
        // level 1 with 40 points, 100 more make 140: 45 go to reach level 2, 65 to reach level 3,
        // and 30 remain.
        uint64_t pool = uint64_t{p.xp} + points;
        while (pool >= level_need(p.level)) {
            pool -= level_need(p.level);
            if (++p.level == kMaxLevel) {
                pool = 0;
                break;
            }
        }
        p.xp = static_cast<uint32_t>(pool);
    }
    // Sent without a new level too, because the stored points may have changed.
    p.sender.send(server_msg::SetLevel{p.level, p.xp});
    if (p.level <= old_level) return;

    if (!p.dead) {
        // The player gains just the difference between the two bonuses, not full health: going
        // from level 3 to 4 adds 2. A dead player is left at 0 and gets the new maximum on
        // respawning.
        const unsigned raised = p.health + (health_bonus(p.level) - health_bonus(old_level));
        p.health = static_cast<uint8_t>(std::min<unsigned>({raised, 255u, max_health(p.level)}));
        p.sender.send(server_msg::SetHealth{p.health});
    }
    send_notice(p, fmt::format(fmt::runtime(kLevelUpNotice), p.level, max_health(p.level) / 2, p.level / 5));
    broadcast(state.players, server_msg::Chat{"", fmt::format(fmt::runtime(kLevelUpOthers), p.name, p.level)},
              client_id);
}

void announce_death(ServerState& state, uint32_t client_id, uint8_t damage, Vec3f knockback, std::string_view cause,
                    Instant now) {
    auto it = state.players.find(client_id);
    if (it == state.players.end()) return;
    Player& p = it->second;
    if (p.mode == GameMode::Creative || p.dead || damage == 0) return;

    // A non-zero knockback is what marks a blow. Falls and the void pass a zero vector and so skip
    // both the guard and the armour.
    const bool pushed = knockback != Vec3f{0, 0, 0};
    if (pushed) {
        // A clock that ran backwards counts as no time at all: the blow is still guarded against.
        if (now < p.last_hurt || now - p.last_hurt < kHurtGuard) return;
        // Rounded up, so armour below 100 % leaves at least 1 point: 5 damage at 30 % gives v =
        // 350 and then 4. The unsigned subtraction needs a percentage of at most 100.
        const unsigned v = damage * (100u - armour_percent(p.inventory));
        damage = static_cast<uint8_t>((v + 99) / 100);
    }
    p.health = p.health > damage ? static_cast<uint8_t>(p.health - damage) : 0;
    // Damage without knockback also restarts the guard, so a blow right after a fall is ignored.
    p.last_hurt = now;
    p.sender.send(server_msg::SetHealth{p.health});
    p.sender.send(server_msg::Knockback{knockback[0], knockback[1], knockback[2]});
    if (p.health > 0) return;

    // From here on further damage returns early, so one death is announced once, until a respawn
    // clears the flag.
    p.dead = true;
    p.sender.send(server_msg::Died{fmt::format(fmt::runtime(kDeathToVictim), second_person(cause))});
    const std::string line = fmt::format(fmt::runtime(kDeathToAll), p.name, cause);
    console_out(fmt::format(fmt::runtime(kDeathLine), line));
    broadcast(state.players, server_msg::Chat{"", line});
}

void wear_held_tool(ServerState& state, uint32_t client_id, size_t slot) {
    auto it = state.players.find(client_id);
    if (it == state.players.end()) return;
    Player& p = it->second;
    if (p.mode == GameMode::Creative) return;

    const Slot* held = slot < p.inventory.size() && p.inventory[slot] ? &p.inventory[slot] : nullptr;
    if (held && stack_rune(**held) == 3) {
        // Solidity: a parity of the generator's bits decides; a free use steps it by the LCG only.
        const uint64_t s = state.rng;
        // Folding the halves together with XOR keeps the parity of all 64 bits, so v has the
        // parity of s. Even means a free use: s = 3 spares the tool, s = 1 wears it.
        const uint32_t t = static_cast<uint32_t>(s >> 32) ^ static_cast<uint32_t>(s);
        const uint32_t u = t ^ (t >> 16);
        const uint32_t v = (u & 0xFF) ^ ((u >> 8) & 0xFF);
        if (std::popcount(v) % 2 == 0) {
            state.rng = s * 6364136223846793005ull + 1442695040888963407ull;
            return;
        }
    }
    if (held) {
        // Copied before the wear is applied, because the notice needs the name even if breaking
        // empties the slot.
        const Block item = (*held)->item;
        if (wear_tool(p.inventory, slot)) send_notice(p, fmt::format(fmt::runtime(kToolBroke), block_name(item)));
    }
    send_inventory(p);
}

}  // namespace quervel
