// Everything the running server game consists of, owned by the "server" thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/chunk.h"
#include "common/item_stack.h"
#include "common/mob_kind.h"
#include "common/physics.h"
#include "common/util/channel.h"
#include "server/config.h"
#include "common/container.h"
#include "common/protocol/server_message.h"
#include "server/world/entity_pos.h"
#include "server/world/world_store.h"

namespace quervel {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr uint64_t kRngStart = 0x9E3779B97F4A7C15ull;
inline constexpr float kDefaultTimeOfDay = 0.3f;
inline constexpr float kWeatherSpell = 240.0f;

// The sending end of a client's outgoing channel, owned by its player: dropping it closes the
// channel, so the writer sends what is queued and ends the connection.
using ClientSender = ChannelEnd<ServerMessage>;

// One joined client; the value of `ServerState::players`, keyed by its id.
struct Player {
    uint32_t id = 0;
    ClientSender sender;
    std::string name;
    EntityPos pos;
    float yaw = 0, pitch = 0;
    float fall_start_y = 0;
    Inventory inventory{};
    GameMode mode = GameMode::Survival;
    bool admin = false;
    bool dead = false;
    uint8_t health = 20;  // half-hearts
    uint8_t level = 0;
    uint32_t xp = 0;
    uint64_t quest = 0;
    std::vector<std::string> quest_progress;
    std::optional<BlockPos> bed;
    std::optional<BlockPos> realm_return;
    std::optional<BlockPos> open_container;
    std::optional<ChunkPos> stream_centre;
    std::vector<ChunkPos> pending_sections;  // nearest last
    std::unordered_set<ChunkPos, ChunkPosHash> sent_sections;
    Instant last_move{};
    Instant last_hurt{};
    Instant last_regen{};
    Instant last_attack{};
    Instant last_shot{};
    std::optional<Instant> bed_time;
};

// A creature; the value of `ServerState::mobs`, keyed by its id.
struct Mob {
    uint32_t id = 0;
    std::optional<Vec3f> home;               // a villager's village; it walks back from afar
    std::optional<uint32_t> last_attacker;   // credited with the kill
    std::optional<Instant> fed_at;
    std::optional<Instant> bred_at;
    Body body;
    Vec3f sent_pos{};  // as last sent in MobMoved
    float sent_yaw = 0;
    float yaw = 0;  // forward is (-sin yaw, -cos yaw)
    float wander_timer = 0;
    float wander_yaw = 0;
    float flee_timer = 0;
    float flee_from_x = 0, flee_from_z = 0;
    float attack_cooldown = 0;
    float anger_timer = 0;
    float boss_blast_timer = 6.0f;
    float boss_summon_timer = 12.0f;
    float ranged_timer = 2.0f;
    bool wander_moving = false;
    MobKind kind = MobKind::Pig;
    uint8_t health = 0;
};

// A dropped item; the value of `ServerState::items`, keyed by its id.
struct ItemEntity {
    uint32_t id = 0;
    Instant spawn_time{};
    Instant pickup_time{};  // nobody picks it up before
    Vec3f pos{};            // bottom centre of its box
    Vec3f vel{};
    Vec3f sent_pos{};  // as last sent to clients
    ItemStack stack;
};

inline constexpr uint8_t kPlayerShooterKind = 255;

// An arrow or a creature's shot; the value of `ServerState::projectiles`, keyed by its id.
struct ProjectileEntity {
    uint32_t id = 0;
    std::optional<uint32_t> shooter_player;  // none: a creature shot it
    Instant spawn_time{};
    Vec3f pos{};
    Vec3f vel{};
    uint8_t arrow = 0;                             // 1: a player's arrow, which falls
    uint8_t shooter_kind = kPlayerShooterKind;     // the shooting creature's MobKind
    uint8_t damage = 0;
};

// Villagers spawned for one village the last time, and when.
struct VillageRecord {
    std::vector<uint32_t> villagers;
    Instant spawned_at{};
};

struct ServerState {
    ServerConfig config;
    WorldStore world;
    std::unordered_map<uint32_t, Player> players;
    std::unordered_map<uint32_t, ItemEntity> items;
    std::unordered_map<uint32_t, Mob> mobs;
    std::unordered_map<BlockPos, VillageRecord, BlockPosHash> villages;
    std::unordered_map<BlockPos, Container, BlockPosHash> containers;
    std::unordered_set<BlockPos, BlockPosHash> crops;
    std::unordered_map<uint32_t, ProjectileEntity> projectiles;
    uint64_t rng = kRngStart;
    float time_of_day = kDefaultTimeOfDay;
    uint32_t next_item_id = 1;
    uint32_t next_mob_id = 1;
    float second_timer = 0.0f;
    float furnace_timer = 0.0f;
    float boss_status_timer = 0.0f;
    uint32_t next_projectile_id = 1;
    float weather_timer = kWeatherSpell;
    uint8_t weather = 0;  // 0 clear, 1 rain, 2 storm
};

// A fresh state as the server starts it: the given config and world, everything else initial.
ServerState server_state_new(ServerConfig config, WorldStore world);

// One xorshift64 step of `state.rng`; (x >> 40) * 2^-24, in [0, 1).
float next_random(ServerState& state);
// The same step on a generator of the caller's, such as the creature loop's copy.
float next_random(uint64_t& rng);

// Hands out the counter's value and advances it; 0 is never given, even after a wrap.
uint32_t take_id(uint32_t& counter);

}  // namespace quervel
