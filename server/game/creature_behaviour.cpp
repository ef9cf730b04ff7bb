// Every creature's tick: target, flight or wander, turning, walking or flying, blows, shots, burning,
// despawning and the movement report; then the queued consequences, and the boss's attacks.
#include "server/game/creature_behaviour.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "common/mob_table.h"
#include "server/game/entity_math.h"
#include "server/game/levels.h"
#include "server/game/projectiles.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// Runs creatures in two stages, so that the creature map stays fixed while it is walked. think()
// picks a target, a heading and a movement for one creature and updates its record at once, but
// removals, blows and shots go into Queues. tick_mobs applies those after the loop, when erasing
// an entry can no longer break the iteration. Creatures judge nearness by the player snapshot,
// while movement and boss status messages go by the live player map. tick_boss works apart from
// this: it copies what it needs from the boss record, then strikes, summons and reports.
constexpr float kPi = 3.14159265f;
constexpr float kTargetHeightGap = 8.0f;
constexpr float kMeleeReachExtra = 0.9f;
constexpr float kTurnPerTick = 0.3f;
constexpr float kFleeSpeedFactor = 1.9f;
constexpr float kHomeReach = 14.0f;
constexpr float kStepSeconds = 0.025f;
constexpr float kSpiderClimb = 3.2f;
constexpr float kShotSpeed = 15.0f;
constexpr float kShotMin = 3.0f, kShotMax = 26.0f;
// Drawn once per tick in the sun, so a creature lasts 250 ticks on average.
constexpr float kBurnChance = 0.004f;
constexpr float kVoidY = -56.0f;
// 96 blocks, squared to match distance_sq.
constexpr float kReportRadiusSq = 9216.0f;
constexpr float kMovedSq = 0.0004f;
constexpr float kYawMoved = 0.04f;

constexpr float kBlastRadius = 10.0f;
constexpr uint8_t kBlastDamage = 7;
constexpr float kBossStatusRadius = 72.0f;
constexpr float kBossStatusPeriod = 0.25f;
constexpr std::string_view kSweptBy = "a été balayé par {}";

// Carries the attacker's kind by value, because the creature may be erased before the blow is
// applied and the death message still needs it.
struct QueuedHit {
    uint32_t player = 0;
    Vec3f knockback{};
    uint8_t damage = 0;
    MobKind attacker = MobKind::Pig;
};

struct Queues {
    // Creature id, and true if it burned; creatures that despawned or fell carry false.
    std::vector<std::pair<uint32_t, bool>> removals;
    std::vector<QueuedHit> hits;
    std::vector<ProjectileEntity> shots;
};

// Blocks as bodies meet them: unloaded sections are stone, nothing is loaded.
struct SectionFinder {
    const WorldStore* world;
    const Chunk* operator()(ChunkPos cp) const {
        const auto it = world->chunks.find(cp);
        return it == world->chunks.end() ? nullptr : &it->second->chunk;
    }
};

// Stops at exactly 0, which think() relies on when it compares attack_cooldown with 0.
float tick_down(float t) { return std::max(t - kTickSeconds, 0.0f); }

// Makes turning take the shorter way. fmod leaves less than one full turn with its sign kept, so a
// single correction is enough: 6.1 becomes about -0.18, and -4 becomes about 2.28.
float wrap_angle(float a) {
    a = std::fmod(a, kTwoPi);
    if (a > kPi) a -= kTwoPi;
    if (a <= -kPi) a += kTwoPi;
    return a;
}

// Nothing solid on the cells between the two points; an unloaded section blocks the view.
bool line_of_sight(const WorldStore& world, const Vec3f& from, const Vec3f& to, float d) {
    // Samples lie at most one block apart and leave out both ends. A distance of 5.3 gives n = 6
    // and five samples; at 1 or less nothing is sampled and the view is open.
    const int64_t n = saturating_cast<int64_t>(std::ceil(d));
    const Vec3f step = vec_sub(to, from);
    for (int64_t i = 1; i < n; ++i) {
        const Vec3f p = vec_add(from, vec_scale(step, static_cast<float>(i) / static_cast<float>(n)));
        const CellRead c = read_cell(world, cell_of(p[0]), cell_of(p[1]), cell_of(p[2]));
        if (c.state == CellState::Unloaded || (c.state == CellState::Loaded && is_solid(c.block))) return false;
    }
    return true;
}

// Open ground below a point: neither solid nor water down to three cells (unloaded is solid).
bool drop_ahead(const WorldStore& world, int64_t x, int64_t feet, int64_t z) {
    // With feet at 10, cells 9, 8 and 7 are read. Ground at 7, a fall of two blocks, is accepted;
    // ground at 6 counts as a drop.
    for (int64_t down = 1; down <= 3; ++down) {
        const CellRead c = read_cell(world, x, feet - down, z);
        if (c.state == CellState::Unloaded || is_solid(c.block) || c.block == Block::Water) return false;
    }
    return true;
}

// Height is tested apart from distance, so a player 9 blocks above is passed over however long the
// sight. On a tie the earlier player stays. The result points into `players`, or is null when
// nobody qualifies.
const PlayerSnapshot* choose_target(std::span<const PlayerSnapshot> players, const Vec3f& pos, float sight) {
    const PlayerSnapshot* best = nullptr;
    float best_d = 0;
    for (const PlayerSnapshot& p : players) {
        if (p.dead || p.creative || !(std::fabs(p.pos[1] - pos[1]) < kTargetHeightGap)) continue;
        const float d = distance(p.pos, pos);
        if (d < sight && (!best || d < best_d)) {
            best = &p;
            best_d = d;
        }
    }
    return best;
}

// Sets the position directly, so body.vel and gravity play no part. The forward and vertical moves
// are tested one after the other, and a creature stopped in one can still make the other.
void fly(const WorldStore& world, Mob& mob, const MobKindInfo& info, const PlayerSnapshot* target, float move) {
    const SectionFinder find{&world};
    auto blocks = [&find](int32_t x, int32_t y, int32_t z) { return block_in_sections(find, x, y, z); };
    Vec3f& pos = mob.body.pos;
    const float v = info.fly_speed;
    const float lift = is_boss(mob.kind) ? 0.6f : 1.2f;
    // Without a target the goal is relative to the current height, so the creature rises or sinks
    // at up to 0.4 blocks a second, depending on its heading.
    const float goal = target ? target->pos[1] + lift : pos[1] + 0.4f * std::sin(3.0f * mob.yaw);
    const float climb = std::clamp(goal - pos[1], -1.5f, 1.5f);

    // Forward is (-sin yaw, -cos yaw), so yaw 0 faces negative z.
    const Vec3f ahead{pos[0] - std::sin(mob.yaw) * move * v * kTickSeconds, pos[1],
                      pos[2] - std::cos(mob.yaw) * move * v * kTickSeconds};
    if (box_hits_solid(info.half_width, info.height, blocks, ahead))
        pos[1] += v * kTickSeconds;  // a wall is crossed upward
    else
        pos = ahead;
    const Vec3f next{pos[0], pos[1] + climb * kTickSeconds, pos[2]};
    // With a climb of zero `next` is the current position, so a hit means the box is already
    // inside something solid and has to be raised out of it.
    if (!box_hits_solid(info.half_width, info.height, blocks, next))
        pos = next;
    else if (climb == 0)
        pos[1] += v * kTickSeconds;
}

void walk(const WorldStore& world, Mob& mob, const MobKindInfo& info, bool has_target, bool fleeing, float move) {
    const SectionFinder find{&world};
    auto blocks = [&find](int32_t x, int32_t y, int32_t z) { return block_in_sections(find, x, y, z); };
    Body& body = mob.body;
    body.speed = info.speed * (fleeing ? kFleeSpeedFactor : 1.0f);

    // A creature without a target stops at a ledge, even in flight, while a chasing one skips this
    // test and may follow its prey over the edge.
    if (!has_target && move == 1 && body.on_ground) {
        const float reach = info.half_width + 0.6f;
        const int64_t px = cell_of(body.pos[0] - std::sin(mob.yaw) * reach);
        const int64_t pz = cell_of(body.pos[2] - std::cos(mob.yaw) * reach);
        if (drop_ahead(world, px, cell_of(body.pos[1]), pz)) {
            move = 0;
            // Cutting the timer brings a new heading soon, and ending the flight keeps the
            // creature from being driven at the same edge on the next tick.
            mob.wander_timer = std::min(mob.wander_timer, 0.3f);
            mob.flee_timer = 0;
        }
    }
    // Two steps advance the body by 0.05 s, and the second can already jump at a wall the first
    // ran into.
    for (int step = 0; step < 2; ++step) {
        MoveInput input;
        input.yaw = mob.yaw;
        input.forward = move;
        input.jump = body.in_water || (move == 1 && body.blocked_sideways);
        input.vertical = input.jump ? 1.0f : 0.0f;
        input.walk_speed = 4.4f * body.speed;
        input.fly_speed = 11.0f;
        step_body(body, input, kStepSeconds, blocks);
    }
    // Set after both steps, so the climb takes effect in the next tick.
    if (mob.kind == MobKind::Spider && move == 1 && body.blocked_sideways) body.vel[1] = kSpiderClimb;
}

void aim_shot(const WorldStore& world, std::span<const PlayerSnapshot> players, Mob& mob, const MobKindInfo& info,
              Instant now, Queues& queues) {
    // The timer is rewound only when a shot leaves. While no player qualifies it stays at or below
    // zero and the search repeats every tick, whatever target think() chose.
    mob.ranged_timer -= kTickSeconds;
    if (mob.ranged_timer > 0) return;
    const Vec3f launch = vec_add(mob.body.pos, Vec3f{0, 0.75f * info.height, 0});
    std::optional<Vec3f> best_eye;
    float best_d = 0;
    for (const PlayerSnapshot& p : players) {
        if (p.dead || p.creative) continue;
        const Vec3f eye = vec_add(p.pos, Vec3f{0, 1, 0});
        const float d = distance(launch, eye);
        if (!(d >= kShotMin && d < kShotMax) || (best_eye && !(d < best_d))) continue;
        if (!line_of_sight(world, launch, eye, d)) continue;
        best_eye = eye;
        best_d = d;
    }
    if (!best_eye) return;
    mob.ranged_timer = info.ranged_interval;
    // best_d is at least kShotMin here, so the division cannot meet zero.
    const Vec3f dir = vec_scale(vec_sub(*best_eye, launch), 1.0f / best_d);
    ProjectileEntity shot;
    shot.spawn_time = now;
    shot.pos = vec_add(launch, vec_scale(dir, info.half_width + 0.6f));
    shot.vel = vec_scale(dir, kShotSpeed);
    shot.arrow = 0;
    shot.shooter_kind = static_cast<uint8_t>(mob.kind);
    shot.damage = info.ranged_damage;
    queues.shots.push_back(shot);
}

// Burned in daylight, too far from everybody, or fallen out of the world.
bool should_remove(ServerState& state, std::span<const PlayerSnapshot> players, const Mob& mob,
                   const MobKindInfo& info, uint64_t& rng, bool& burned) {
    // Starting at infinity makes creatures exceed any finite despawn distance when nobody is
    // online. Dead and creative players count as company here.
    float nearest = std::numeric_limits<float>::infinity();
    for (const PlayerSnapshot& p : players) nearest = std::min(nearest, distance(p.pos, mob.body.pos));
    const Vec3f& pos = mob.body.pos;
    burned = false;
    // The sky scan comes after the cheaper tests, and the chance is drawn only when they all hold,
    // so a creature in shade uses no random number.
    if (info.burns_by_day && !is_night(state.time_of_day) && std::fabs(pos[0]) < kRealmX &&
        sees_sky(state.world, BlockPos{cell_of(pos[0]), cell_of(pos[1] + info.height / 2), cell_of(pos[2])}))
        burned = next_random(rng) < kBurnChance;
    return burned || nearest > info.despawn_distance || pos[1] < kVoidY;
}

void report_move(ServerState& state, Mob& mob) {
    const Vec3f& pos = mob.body.pos;
    // Compares with the last values sent, not with the last tick, so slow drift adds up until it
    // passes 0.02 blocks.
    if (!(distance_sq(pos, mob.sent_pos) > kMovedSq || std::fabs(mob.yaw - mob.sent_yaw) > kYawMoved)) return;
    mob.sent_pos = pos;
    mob.sent_yaw = mob.yaw;
    const server_msg::MobMoved moved{mob.id, pos[0], pos[1], pos[2], mob.yaw};
    for (auto& [id, p] : state.players)
        if (distance_sq(to_vec(p.pos), pos) < kReportRadiusSq) p.sender.send(moved);
}

void think(ServerState& state, std::span<const PlayerSnapshot> players, Mob& mob, uint64_t& rng, Instant now,
           Queues& queues) {
    const MobKindInfo& info = mob_info(mob.kind);
    Vec3f& pos = mob.body.pos;
    mob.attack_cooldown = tick_down(mob.attack_cooldown);
    mob.anger_timer = tick_down(mob.anger_timer);

    std::optional<float> sight;
    if (is_hostile(mob.kind)) sight = info.sight;
    else if (mob.anger_timer > 0) sight = kAngrySight;
    const PlayerSnapshot* target = sight ? choose_target(players, pos, *sight) : nullptr;

    float desired = 0, move = 0;
    bool fleeing = false;
    if (target) {
        const float dx = target->pos[0] - pos[0], dy = target->pos[1] - pos[1], dz = target->pos[2] - pos[2];
        const float h = std::sqrt(dx * dx + dz * dz);
        const float reach = info.half_width + kMeleeReachExtra;
        // The inverse of the forward vector: a target at dx = 5, dz = 0 gives about -1.57, which
        // faces positive x.
        desired = std::atan2(-dx, -dz);
        if (mob.attack_cooldown == 0 && std::fabs(dy) < 1.8f && h < reach) {
            mob.attack_cooldown = 1.0f;
            // Pushes the player away at horizontal speed 5: dx = 0.6, dz = 0.8 gives (3, 3.5, 4).
            // At h = 0 there is no direction, so the push is straight up.
            const Vec3f push = h > 0 ? Vec3f{5 * dx / h, 3.5f, 5 * dz / h} : Vec3f{0, 3.5f, 0};
            queues.hits.push_back(QueuedHit{target->id, push, info.melee, mob.kind});
        }
        // Stops well inside blow range: a reach of 1.2 is closed to 0.84.
        move = h > reach * 0.7f ? 1.0f : 0.0f;
    } else if (mob.flee_timer > 0) {
        mob.flee_timer -= kTickSeconds;
        desired = std::atan2(-(pos[0] - mob.flee_from_x), -(pos[2] - mob.flee_from_z));
        move = 1;
        fleeing = true;
    } else {
        mob.wander_timer -= kTickSeconds;
        if (mob.wander_timer <= 0) {
            mob.wander_moving = next_random(rng) < 0.55f;
            mob.wander_yaw = next_random(rng) * kTwoPi;
            mob.wander_timer = next_random(rng) * 5 + 2;
        }
        move = mob.wander_moving ? 1.0f : 0.0f;
        if (mob.home) {
            const float hx = (*mob.home)[0] - pos[0], hz = (*mob.home)[2] - pos[2];
            if (hx * hx + hz * hz > kHomeReach * kHomeReach) {
                // The homeward heading is stored, so it outlasts the return inside 14 blocks until
                // the timer draws another.
                mob.wander_yaw = std::atan2(-hx, -hz);
                move = 1;
            }
        }
        desired = mob.wander_yaw;
    }
    // Must come before moving, which uses the new yaw. A half turn takes 11 ticks, so creatures
    // swing round in a curve.
    mob.yaw += std::clamp(wrap_angle(desired - mob.yaw), -kTurnPerTick, kTurnPerTick);

    if (is_flying(mob.kind))
        fly(state.world, mob, info, target, move);
    else
        walk(state.world, mob, info, target != nullptr, fleeing, move);

    if (info.ranged_interval > 0) aim_shot(state.world, players, mob, info, now, queues);

    bool burned = false;
    if (should_remove(state, players, mob, info, rng, burned)) {
        queues.removals.emplace_back(mob.id, burned);
        return;
    }
    report_move(state, mob);
}

}  // namespace

void tick_mobs(ServerState& state, std::span<const PlayerSnapshot> players, Instant now) {
    uint64_t rng = state.rng;  // the loop's own copy, thrown away after it
    Queues queues;
    for (auto& [id, mob] : state.mobs) think(state, players, mob, rng, now, queues);
    // One fixed step per call, however many draws the creatures made, so that the next tick's copy
    // starts elsewhere. Unsigned overflow wraps by definition.
    state.rng = state.rng * 0x5851f42d4c957f2dull + 0x14057b7ef767814full;

    for (const auto& [id, died] : queues.removals) {
        state.mobs.erase(id);
        broadcast(state.players, server_msg::MobRemoved{id, died});
    }
    // A creature removed just above still lands the blow it queued this tick.
    for (const QueuedHit& hit : queues.hits)
        announce_death(state, hit.player, hit.damage, hit.knockback, death_message(hit.attacker), now);
    for (ProjectileEntity& shot : queues.shots) spawn_projectile(state, std::move(shot));
}

void tick_boss(ServerState& state, std::span<const PlayerSnapshot> players, Instant now) {
    auto it = std::ranges::find_if(state.mobs, [](const auto& entry) { return is_boss(entry.second.kind); });
    if (it == state.mobs.end()) return;
    Mob& boss = it->second;
    const MobKind kind = boss.kind;
    const uint8_t max = mob_info(kind).health;
    const uint8_t health = boss.health;
    const Vec3f pos = boss.body.pos;
    boss.boss_blast_timer -= kTickSeconds;
    // Runs down before the boss is enraged too, so if it has already expired, minions come on the
    // tick health falls below half.
    boss.boss_summon_timer -= kTickSeconds;
    // Integer division: a maximum of 201 halves to 100, so 99 is enraged and 100 is not.
    const bool enraged = health < max / 2;

    const bool blast = boss.boss_blast_timer <= 0;
    if (blast) boss.boss_blast_timer = enraged ? 4.5f : 7.0f;
    const bool summon = enraged && boss.boss_summon_timer <= 0;
    if (summon) boss.boss_summon_timer = 18.0f;
    // The boss record is not touched past here: the blast and the minions may change the maps.

    if (blast) {
        broadcast(state.players, server_msg::EffectAt{pos[0], pos[1], pos[2]});
        const std::string cause = fmt::format(fmt::runtime(kSweptBy), mob_display_name(kind));
        for (const PlayerSnapshot& p : players) {
            if (p.dead || !(distance(p.pos, pos) < kBlastRadius)) continue;
            const float dx = p.pos[0] - pos[0], dz = p.pos[2] - pos[2];
            const float h = std::sqrt(dx * dx + dz * dz);
            const Vec3f push = h > 0 ? Vec3f{9 * dx / h, 6.0f, 9 * dz / h} : Vec3f{0, 6.0f, 0};
            announce_death(state, p.id, kBlastDamage, push, cause, now);
        }
    }
    if (summon) {
        const MobKind minion = kind == MobKind::Tidemother ? MobKind::Eel : MobKind::Wisp;
        // Three points 4 blocks out and 120 degrees apart, 2.5 blocks above the boss.
        for (const Vec3f& offset : {Vec3f{4, 2.5f, 0}, Vec3f{-2.0000002f, 2.5f, 3.4641016f},
                                    Vec3f{-1.9999996f, 2.5f, -3.4641018f}})
            spawn_mob(state, minion, vec_add(pos, offset));
    }

    state.boss_status_timer += kTickSeconds;
    if (state.boss_status_timer >= kBossStatusPeriod) {
        state.boss_status_timer = 0;
        const server_msg::BossStatus status{kind, health, max};
        for (auto& [id, p] : state.players)
            if (distance(to_vec(p.pos), pos) < kBossStatusRadius) p.sender.send(status);
    }
}

}  // namespace quervel
