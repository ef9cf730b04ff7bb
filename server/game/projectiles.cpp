// Projectile flight: gravity for arrows, a swept path in short sub-steps, hits, stops and expiry.
#include "server/game/projectiles.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/mob_table.h"
#include "server/game/combat.h"
#include "server/game/entity_math.h"
#include "server/game/levels.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// Moves the projectiles one tick at a time and settles what they meet. A shot enters through
// spawn_projectile, which numbers it, announces it and stores it in the state. Each
// step_projectiles call then turns velocity into a displacement, tests points along it with
// sample, and either moves the shot or erases it and tells the players. Damage goes out through
// hit_mob for a player's shot and announce_death for the others.
constexpr auto kProjectileLifetime = std::chrono::seconds(6);
constexpr float kArrowGravity = 0.8f;
// Longest gap between two tested points, in blocks, as long as the cap on sub-steps is not
// reached; a larger value would let a shot skip over thin targets.
constexpr float kSubStep = 0.4f;
// Speeds are bounded where projectiles are made; this only keeps a bad record from looping long.
constexpr int64_t kMaxSubSteps = 256;
// Radius of a sphere centred 0.9 above the player's position: a point 1.8 straight above that
// position hits (0.9 away), one 2.0 above misses (1.1 away).
constexpr float kPlayerHitRadius = 1.0f;
constexpr float kPlayerHitMiddle = 0.9f;
constexpr std::string_view kShotByPlayer = "a été abattu";

// Stopped and Hit both end the flight; step_projectiles only asks whether the result is Free.
enum class Sample { Free, Stopped, Hit };

// A block stops the flight, and so does a section that is not in memory: nothing is loaded for it.
bool stops_at(const WorldStore& world, const Vec3f& point) {
    const int32_t y = cell_of(point[1]);
    const int32_t layer = floor_div(y, kChunkSize);
    // Above and below the world's layers there is nothing to hit, so a shot may arc over the top
    // and come back down.
    if (layer < kMinChunkY || layer > kMaxChunkY) return false;
    const uint8_t byte = world_block_at(world, BlockPos{cell_of(point[0]), y, cell_of(point[2])});
    return byte == 255 || is_solid(block_from_byte(byte));
}

// A creature's position is the bottom centre of its box, so height is measured upwards from it and
// the sides both ways. Edges count as inside. When boxes overlap, the first in the map's order is
// taken, not the nearest.
std::optional<uint32_t> mob_at(const ServerState& state, const Vec3f& point) {
    for (const auto& [id, mob] : state.mobs) {
        const MobKindInfo& info = mob_info(mob.kind);
        const Vec3f& m = mob.body.pos;
        const float up = point[1] - m[1];
        if (std::fabs(point[0] - m[0]) <= info.half_width && std::fabs(point[2] - m[2]) <= info.half_width &&
            up >= 0 && up <= info.height)
            return id;
    }
    return std::nullopt;
}

std::optional<uint32_t> player_at(const ServerState& state, const Vec3f& point) {
    for (const auto& [id, p] : state.players) {
        // Only living Survival players can be hit; shots pass through the others.
        if (p.dead || p.mode != GameMode::Survival) continue;
        if (distance(Vec3f{p.pos.x, p.pos.y + kPlayerHitMiddle, p.pos.z}, point) < kPlayerHitRadius) return id;
    }
    return std::nullopt;
}

Sample sample(ServerState& state, const ProjectileEntity& shot, const Vec3f& point, const Vec3f& d, float length,
              Instant now) {
    // The block test comes first, so a creature or player overlapping a solid cell is not hit at a
    // point inside that cell.
    if (stops_at(state.world, point)) return Sample::Stopped;
    // A player's shot is tested against creatures alone and any other shot against players alone,
    // so neither kind harms its own side.
    if (shot.shooter_player) {
        const std::optional<uint32_t> mob = mob_at(state, point);
        if (!mob) return Sample::Free;
        const auto shooter = state.players.find(*shot.shooter_player);
        // The blow is reckoned from where the shooter stands now; if the shooter has left, the
        // point of impact serves instead.
        const float ax = shooter != state.players.end() ? shooter->second.pos.x : point[0];
        const float az = shooter != state.players.end() ? shooter->second.pos.z : point[2];
        hit_mob(state, *mob, shot.damage, *shot.shooter_player, ax, az, now);
        return Sample::Hit;
    }
    const std::optional<uint32_t> victim = player_at(state, point);
    if (!victim) return Sample::Free;
    const float inv = 1.0f / length;
    // Direction of flight scaled to 3, plus a lift of 2: a level shot along +x pushes by {3, 2,
    // 0}. A zero length makes the inverse infinite and an infinite length makes it zero; both fall
    // back to the plain lift.
    const Vec3f knockback = std::isfinite(inv) && inv > 0
                                ? Vec3f{d[0] * inv * 3.0f, d[1] * inv * 3.0f + 2.0f, d[2] * inv * 3.0f}
                                : Vec3f{0, 2, 0};
    const std::string cause = shot.shooter_kind == kPlayerShooterKind
                                  ? std::string(kShotByPlayer)
                                  : death_message(static_cast<MobKind>(shot.shooter_kind));
    announce_death(state, *victim, shot.damage, knockback, cause, now);
    return Sample::Hit;
}

}  // namespace

uint32_t spawn_projectile(ServerState& state, ProjectileEntity projectile) {
    projectile.id = take_id(state.next_projectile_id);
    const ProjectileEntity& p = projectile;
    broadcast(state.players, server_msg::Projectile{p.id, p.pos[0], p.pos[1], p.pos[2], p.vel[0], p.vel[1], p.vel[2],
                                                    p.arrow == 1, !p.shooter_player.has_value()});
    // Copied out because p refers to the record that the next line moves from.
    const uint32_t id = p.id;
    state.projectiles.insert_or_assign(id, std::move(projectile));
    return id;
}

void step_projectiles(ServerState& state, Instant now) {
    // The ids are copied first because erasing the current entry inside a loop over the map would
    // invalidate its iterator.
    std::vector<uint32_t> ids;
    ids.reserve(state.projectiles.size());
    for (const auto& [id, shot] : state.projectiles) ids.push_back(id);

    for (const uint32_t id : ids) {
        ProjectileEntity& shot = state.projectiles.at(id);
        // Gravity is applied before the displacement is computed, so an arrow already drops in its
        // first tick.
        if (shot.arrow == 1) shot.vel[1] -= kArrowGravity;
        // Expiry is only noted here; the last tick is still swept, so an expiring shot can hit
        // once more.
        const bool expired = elapsed(shot.spawn_time, now) > kProjectileLifetime;
        const Vec3f d = vec_scale(shot.vel, kTickSeconds);
        const float length = std::sqrt(vec_dot(d, d));
        // A displacement of 1.0 gives ceil(2.5) = 3 points, at one third, two thirds and the full
        // way. The lower bound of 1 keeps a motionless shot tested and the division below defined.
        const int64_t n = std::clamp<int64_t>(saturating_cast<int64_t>(std::ceil(length / kSubStep)), 1, kMaxSubSteps);

        bool gone = false;
        for (int64_t k = 1; k <= n && !gone; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n);
            // Points are offsets from the unchanged start of the tick, and the start itself is not
            // tested again.
            gone = sample(state, shot, vec_add(shot.pos, vec_scale(d, t)), d, length, now) != Sample::Free;
        }
        if (!gone && !expired) {
            shot.pos = vec_add(shot.pos, d);
            continue;
        }
        state.projectiles.erase(id);
        broadcast(state.players, server_msg::ProjectileRemoved{id});
    }
}

}  // namespace quervel
