// Creatures: creating them, counting them, where the world spawns them and how a hit pushes them.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/mob_kind.h"
#include "common/mob_table.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr size_t kMobCap = 120;
inline constexpr float kCountRadius = 64.0f;
inline constexpr float kSpawnKeepAway = 14.0f;
// The pale lands lie at x >= 30500, the sunken reef at x <= -30500.
inline constexpr int32_t kRealmX = 30500;

// Night for the server's rules: the time of day above 0.78 or below 0.22.
constexpr bool is_night(float time_of_day) { return time_of_day > 0.78f || time_of_day < 0.22f; }

// A player as the tick saw it when it began; every nearness test of the tick reads these.
struct PlayerSnapshot {
    uint32_t id = 0;
    Vec3f pos{};
    bool creative = false;
    bool dead = false;
};

// One entry per online player, in the players map's order.
std::vector<PlayerSnapshot> player_snapshot(const ServerState& state);

// Creates the creature, tells every player, and returns its id (replacing any holder of that id).
uint32_t spawn_mob(ServerState& state, MobKind kind, Vec3f pos);

// Creatures strictly within 64 blocks whose kind is hostile (or, with false, not hostile).
uint32_t count_mobs_near(const std::unordered_map<uint32_t, Mob>& mobs, Vec3f pos, bool hostile);

// A spot to stand on at about `distance` from the centre, or none; any unloaded section met fails it.
std::optional<Vec3f> find_mob_spawn_spot(const WorldStore& world, Vec3f centre, float distance, uint64_t& rng,
                                         bool grass_and_sky);

// None of the 39 cells above is an opaque cube; unloaded and out-of-world cells count as open.
bool sees_sky(const WorldStore& world, BlockPos cell);

// A player's hit from (ax, az): a push away and up, then anger, flight or, for bosses, no push at all.
void knock_back_mob(Mob& mob, float ax, float az);

// The 26 display names in kind order.
std::vector<std::string> summon_name_list();

// Once a second: animals and monsters around each living player, up to the caps.
void spawn_around_players(ServerState& state, std::span<const PlayerSnapshot> players);

}  // namespace quervel
