// Creating creatures, counting them, finding spawn spots, spawning around players, and the hit reaction.
#include "server/game/creatures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/worldgen/terrain.h"
#include "server/game/entity_math.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// Fills the world around players and handles a creature's start and its reaction to a hit.
// spawn_around_players rolls for animals and monsters separately; each roll looks for a standing
// spot in one random column, picks a kind from the spot's x and biome, and goes through
// spawn_if_clear to spawn_mob, which announces and stores the creature. Any step can end the
// attempt without a retry. The draws all advance state.rng, so adding or reordering one changes
// the draws that follow. knock_back_mob only sets velocity and timers, which the creature's later
// ticks act on.
constexpr int64_t kSkyCells = 39;
constexpr int64_t kLightReach = 7;
constexpr float kSpawnKeepAwaySq = kSpawnKeepAway * kSpawnKeepAway;

bool spawn_ground(Block b) {
    return b == Block::Grass || b == Block::GloomMoss || b == Block::Mud || b == Block::RedRock;
}

// A lit cell keeps monsters away: a Torch or a Lantern in the 15-cell cube around the spot.
bool light_near(const WorldStore& world, BlockPos cell) {
    // Reads up to 3375 cells, so spawn_monster leaves it for last. Cells that are not loaded count
    // as unlit.
    for (int64_t dy = -kLightReach; dy <= kLightReach; ++dy)
        for (int64_t dz = -kLightReach; dz <= kLightReach; ++dz)
            for (int64_t dx = -kLightReach; dx <= kLightReach; ++dx) {
                const CellRead c = read_cell(world, int64_t{cell.x} + dx, int64_t{cell.y} + dy, int64_t{cell.z} + dz);
                if (c.state == CellState::Loaded && (c.block == Block::Torch || c.block == Block::Lantern)) return true;
            }
    return false;
}

// True when the list is empty. Dead and creative players keep spawns away as well.
bool clear_of_players(std::span<const PlayerSnapshot> players, const Vec3f& pos) {
    return std::ranges::all_of(players, [&](const PlayerSnapshot& p) { return distance_sq(p.pos, pos) > kSpawnKeepAwaySq; });
}

void spawn_if_clear(ServerState& state, std::span<const PlayerSnapshot> players, MobKind kind, const Vec3f& pos) {
    if (clear_of_players(players, pos)) spawn_mob(state, kind, pos);
}

BlockPos cell_at(const Vec3f& v) { return BlockPos{cell_of(v[0]), cell_of(v[1]), cell_of(v[2])}; }

// Shares of a draw from 0 to 1: zombie 40%, spider 20%, scarecrow 25%, mandrake 15%.
MobKind general_monster(float d) {
    if (d < 0.4f) return MobKind::Zombie;
    if (d < 0.6f) return MobKind::Spider;
    if (d < 0.85f) return MobKind::Scarecrow;
    return MobKind::Mandrake;
}

void spawn_animals(ServerState& state, std::span<const PlayerSnapshot> players, const PlayerSnapshot& p) {
    const float distance = 18.0f + 22.0f * next_random(state);
    const std::optional<Vec3f> spot = find_mob_spawn_spot(state.world, p.pos, distance, state.rng, true);
    if (!spot) return;
    const auto [x, y, z] = *spot;
    // Stays empty when no special kind is chosen, and the farm list below then decides. A goose or
    // hedgehog roll is drawn only in its own biome.
    std::optional<MobKind> kind;
    if (x >= kRealmX) {
        kind = MobKind::SkyJelly;
    } else if (x <= -kRealmX) {
        kind = MobKind::Crab;
    } else {
        const uint8_t biome = static_cast<uint8_t>(terrain_column(state.world.generator, cell_of(x), cell_of(z)).biome);
        if (biome == 7 && next_random(state) < 0.6f) kind = MobKind::Goose;
        else if (biome == 9 && next_random(state) < 0.4f) kind = MobKind::Hedgehog;
        else if (biome == 8) kind = MobKind::Vulture;
    }
    if (!kind) {
        static constexpr std::array<MobKind, 8> kFarm{MobKind::Pig,  MobKind::Cow,  MobKind::Sheep,  MobKind::Chicken,
                                                      MobKind::Deer, MobKind::Boar, MobKind::Badger, MobKind::Goose};
        // The cap at 7 keeps the index inside the array even if the product rounds up to 8.
        kind = kFarm[std::min(saturating_cast<size_t>(std::floor(8.0f * next_random(state))), size_t{7})];
    }
    // One to three animals. Their offsets in x and z are (0, 0), (0.7, 0.7) and (1.4, 0); they
    // share the first one's height, and each is tested against the players separately.
    const int group = saturating_cast<int>(std::floor(3.0f * next_random(state))) + 1;
    for (int i = 0; i < group; ++i)
        spawn_if_clear(state, players, *kind,
                       Vec3f{x + 0.7f * static_cast<float>(i), y + 0.2f, z + 0.7f * static_cast<float>(i % 2)});
}

void spawn_monster(ServerState& state, std::span<const PlayerSnapshot> players, const PlayerSnapshot& p) {
    const float distance = 16.0f + 18.0f * next_random(state);
    const std::optional<Vec3f> spot = find_mob_spawn_spot(state.world, p.pos, distance, state.rng, false);
    if (!spot) return;
    const float x = (*spot)[0];
    const BlockPos cell = cell_at(*spot);
    const bool covered = !sees_sky(state.world, cell);
    const bool realm = x >= kRealmX || x <= -kRealmX;
    // By day in the ordinary lands a monster needs cover; at night or in either realm it does not.
    // The light test applies in every case.
    if (!(covered || is_night(state.time_of_day) || realm) || light_near(state.world, cell)) return;

    // One draw serves the whole chain. In biome 7 values below 0.6 become toads, so
    // general_monster then sees only 0.6 and up and gives scarecrows or mandrakes.
    const float d = next_random(state);
    MobKind kind;
    // The realms are tested before cover, so a roofed spot there still gets the realm's own
    // monsters.
    if (x <= -kRealmX) {
        kind = d < 0.6f ? MobKind::Eel : MobKind::CoralGuard;
    } else if (x >= kRealmX) {
        kind = d < 0.45f ? MobKind::Wisp : d < 0.8f ? MobKind::Stalker : MobKind::Sentinel;
    } else if (covered) {
        kind = d < 0.45f ? MobKind::Zombie : d < 0.8f ? MobKind::Spider : MobKind::Troll;
    } else if (static_cast<uint8_t>(terrain_column(state.world.generator, cell.x, cell.z).biome) == 7 && d < 0.6f) {
        kind = MobKind::Toad;
    } else {
        kind = general_monster(d);
    }
    spawn_if_clear(state, players, kind, *spot);
}

}  // namespace

std::vector<PlayerSnapshot> player_snapshot(const ServerState& state) {
    std::vector<PlayerSnapshot> out;
    out.reserve(state.players.size());
    for (const auto& [id, p] : state.players)
        out.push_back(PlayerSnapshot{id, to_vec(p.pos), p.mode == GameMode::Creative, p.dead});
    return out;
}

uint32_t spawn_mob(ServerState& state, MobKind kind, Vec3f pos) {
    const MobKindInfo& info = mob_info(kind);
    Mob mob;
    mob.id = take_id(state.next_mob_id);
    mob.kind = kind;
    mob.yaw = next_random(state) * kTwoPi;
    mob.body.pos = pos;
    mob.body.half_width = info.half_width;
    mob.body.height = info.height;
    mob.body.speed = info.speed;
    // MobSpawned already carries this position and yaw, so report_move stays quiet until the
    // creature has really moved or turned.
    mob.sent_pos = pos;
    mob.sent_yaw = mob.wander_yaw = mob.yaw;
    mob.flee_from_x = pos[0];
    mob.flee_from_z = pos[2];
    mob.health = info.health;
    broadcast(state.players, server_msg::MobSpawned{mob.id, kind, pos[0], pos[1], pos[2], mob.yaw});
    // Copied because `mob` is moved from on the next line.
    const uint32_t id = mob.id;
    state.mobs.insert_or_assign(id, std::move(mob));
    return id;
}

uint32_t count_mobs_near(const std::unordered_map<uint32_t, Mob>& mobs, Vec3f pos, bool hostile) {
    uint32_t n = 0;
    for (const auto& [id, mob] : mobs)
        if (is_hostile(mob.kind) == hostile && distance_sq(mob.body.pos, pos) < kCountRadius * kCountRadius) ++n;
    return n;
}

std::optional<Vec3f> find_mob_spawn_spot(const WorldStore& world, Vec3f centre, float distance, uint64_t& rng,
                                         bool grass_and_sky) {
    const float a = next_random(rng) * kTwoPi;
    const int64_t x = cell_of(centre[0] + std::cos(a) * distance);
    const int64_t z = cell_of(centre[2] + std::sin(a) * distance);
    const int64_t base = cell_of(centre[1]);

    // Never looks below -47: a centre at height -40 would reach -64 but stops at -47. A centre
    // under -63 leaves nothing to scan and gives no spot.
    const int64_t bottom = std::max<int64_t>(base - 24, -47);
    for (int64_t y = base + 16; y >= bottom; --y) {
        const CellRead cell = read_cell(world, x, y, z);
        if (cell.state != CellState::Loaded) return std::nullopt;
        // Air and water are passed through, so the first solid cell from the top is the surface.
        // Each later test gives up instead of looking for a lower floor.
        if (!is_solid(cell.block)) continue;

        // Needs two free cells for the body. Water in them is accepted only in the reef, at x <=
        // -30500.
        for (int64_t up : {1, 2}) {
            const CellRead above = read_cell(world, x, y + up, z);
            if (above.state != CellState::Loaded || is_solid(above.block)) return std::nullopt;
            if (x > -kRealmX && above.block == Block::Water) return std::nullopt;
        }
        const BlockPos ground{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
        if (grass_and_sky && x > -kRealmX && (!spawn_ground(cell.block) || !sees_sky(world, ground)))
            return std::nullopt;
        if (cell.block == Block::OakLeaves || cell.block == Block::Glass || cell.block == Block::PineLeaves)
            return std::nullopt;
        // The middle of the cell and the top of the block: a solid cell at (12, 5, 8) gives (12.5,
        // 6, 8.5).
        return Vec3f{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 1.0f, static_cast<float>(z) + 0.5f};
    }
    return std::nullopt;
}

bool sees_sky(const WorldStore& world, BlockPos cell) {
    // Starts one above, so a solid ground cell can be passed in without blocking itself.
    for (int64_t dy = 1; dy <= kSkyCells; ++dy) {
        const CellRead c = read_cell(world, cell.x, int64_t{cell.y} + dy, cell.z);
        if (c.state == CellState::Loaded && is_opaque_cube(c.block)) return false;
    }
    return true;
}

void knock_back_mob(Mob& mob, float ax, float az) {
    Body& b = mob.body;
    const float dx = b.pos[0] - ax, dz = b.pos[2] - az;
    const float h = std::sqrt(dx * dx + dz * dz);
    // A hit from the very same spot has no direction, and an infinite distance has no usable one,
    // so the sideways push is left out. Otherwise an offset of (3, 4) adds (3.6, 4.8).
    if (h > 0 && std::isfinite(h)) {
        b.vel[0] += 6.0f * dx / h;
        b.vel[2] += 6.0f * dz / h;
    }
    b.vel[1] += 4.5f;
    b.on_ground = false;
    switch (mob_info(mob.kind).temper) {
        case MobTemper::Hostile: break;
        case MobTemper::Neutral: mob.anger_timer = 12.0f; break;
        // Clears the push just added together with any earlier velocity.
        case MobTemper::Boss: b.vel = {0, 0, 0}; break;
        case MobTemper::Passive:
            // think() runs from this point for 4 seconds, unless it has a target.
            mob.flee_timer = 4.0f;
            mob.flee_from_x = ax;
            mob.flee_from_z = az;
            break;
    }
}

std::vector<std::string> summon_name_list() {
    std::vector<std::string> names;
    names.reserve(kMobKinds);
    // The position in the list equals the kind's number, so the kinds must run from 0 without
    // gaps.
    for (int k = 0; k < kMobKinds; ++k) names.emplace_back(mob_display_name(static_cast<MobKind>(k)));
    return names;
}

void spawn_around_players(ServerState& state, std::span<const PlayerSnapshot> players) {
    for (const PlayerSnapshot& p : players) {
        if (p.dead) continue;
        // Tested once per player, before that player's rolls, so a pass that begins at 119 can end
        // at 123.
        if (state.mobs.size() >= kMobCap) break;
        // Both counts are taken before either roll, so new animals do not affect the monster test.
        const uint32_t passive = count_mobs_near(state.mobs, p.pos, false);
        const uint32_t hostile = count_mobs_near(state.mobs, p.pos, true);
        if (passive <= 9 && next_random(state) < 0.5f) spawn_animals(state, players, p);
        if (hostile < 6 && next_random(state) < 0.6f) spawn_monster(state, players, p);
    }
}

}  // namespace quervel
