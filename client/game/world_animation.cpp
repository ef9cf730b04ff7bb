// animate_world, step by step in the order the frame relies on.
#include "client/game/world_animation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "client/game/column_reader.h"
#include "client/game/plants.h"
#include "client/game/world_pictures.h"

namespace quervel {

namespace {

using namespace std::chrono_literals;

// Advances the drawn state of the session by one frame: positions slide toward the targets held
// beside them, timers run down, expired entries are erased and sounds are queued. animate_world
// drives the helpers in a fixed order, and they share nothing but the one GameSession. Creatures
// are eased before the dead are erased, and the rain strength is updated before it is tested for
// the column grid. The minimap timer is lowered here but restarted in update_minimap.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;
constexpr float kRealmEdge = 30500.0f;  // no weather in the two far realms

// e is the share of the old distance that remains. Callers pass exp(-rate * dt), so two
// half-length frames leave the same remainder as one whole frame. With e = 0.25, going from 0 to 8
// gives 6.
Vec3f ease(Vec3f from, Vec3f to, float e) {
    return {from[0] * e + to[0] * (1 - e), from[1] * e + to[1] * (1 - e), from[2] * e + to[2] * (1 - e)};
}

float distance(Vec3f a, Vec3f b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool moved_by(BlockPos a, BlockPos b, int64_t step) {
    return std::abs(int64_t{a.x} - b.x) >= step || std::abs(int64_t{a.y} - b.y) >= step ||
           std::abs(int64_t{a.z} - b.z) >= step;
}

void animate_mobs(GameSession& session, float dt, Vec3f eye) {
    const float e = std::exp(-14 * dt);
    std::vector<SoundEvent> calls;
    for (auto& [id, mob] : session.mobs) {
        const Vec3f old = mob.position;
        mob.position = ease(old, mob.target_position, e);

        // fmod leaves less than one turn with the sign of the difference, and the correction below
        // picks the shorter way round: from yaw 3 to -3 the raw -6 becomes about 0.28.
        float turn = std::fmod(mob.target_yaw - mob.yaw, kTwoPi);
        if (turn > kPi)
            turn -= kTwoPi;
        else if (turn < -kPi)
            turn += kTwoPi;
        mob.yaw += turn * (1 - e);

        const float dx = mob.position[0] - old[0], dz = mob.position[2] - old[2];
        const float s = std::sqrt(dx * dx + dz * dz);
        // The phase follows the distance covered on the ground, not time, so climbing or falling
        // does not move the legs.
        mob.walk_phase += 7 * s;
        // A creature that has all but stopped settles on the nearest multiple of pi instead of
        // freezing in mid-stride: a phase of 2.5 drifts toward 3.14.
        if (s < 0.0005f) mob.walk_phase += (1 - e) * (kPi * std::round(mob.walk_phase / kPi) - mob.walk_phase);
        // Kept within one turn: the legs look the same and long walks keep their precision.
        mob.walk_phase = std::isfinite(mob.walk_phase) ? std::fmod(mob.walk_phase, kTwoPi) : 0.0f;

        mob.hurt = std::max(mob.hurt - dt, 0.0f);

        mob.call_timer -= dt;
        if (mob.call_timer <= 0) {
            const auto& [x, y, z] = mob.position;
            // The wait comes from the position rather than next_random; the absolute sine lies in
            // 0 to 1, so it is 6 to 18 seconds. The timer restarts even when the creature is dead
            // or too far off to be heard.
            mob.call_timer = std::abs(std::sin(x * 12.9898f + z * 78.233f)) * 12 + 6;
            if (distance(eye, mob.position) < 20 && !mob.died_at)
                calls.push_back(sound_at(SoundKind::CreatureCall, {x, y + 1, z}, static_cast<uint8_t>(mob.kind)));
        }
    }
    session.sounds.insert(session.sounds.end(), calls.begin(), calls.end());
}

void follow_weather(GameSession& session, float dt) {
    const float target = session.weather != 0 && std::abs(session.position[0]) < kRealmEdge ? 1.0f : 0.0f;
    // Closes about 30% of the gap in a second, so a change of weather or crossing the realm edge
    // fades the rain instead of switching it.
    session.rain += (target - session.rain) * (1 - std::exp(-0.35f * dt));
    session.flash = std::max(session.flash - 3.5f * dt, 0.0f);
    // From dry, rain passes one half after about two seconds. While this test fails the thunder
    // timer stands still and later resumes where it stopped.
    if (session.weather == 2 && session.rain > 0.5f) {
        session.thunder_timer -= dt;
        if (session.thunder_timer <= 0) {
            session.thunder_timer = 6 + 18 * next_random(session);
            session.flash = 1;
            session.sounds.push_back(plain_sound(SoundKind::Thunder));
        }
    }
}

void rebuild_rain_columns(GameSession& session, BlockPos cell) {
    session.rain_timer = 0.5f;
    session.rain_centre = cell;
    session.rain_columns.clear();
    session.rain_columns.reserve(size_t{kRainGrid} * kRainGrid);
    const int64_t half = kRainGrid / 2;
    for (int64_t dz = -half; dz <= half; ++dz)
        for (int64_t dx = -half; dx <= half; ++dx) {
            // With a grid of 25, dx runs from -12 to 12, reaching 24 blocks each way. The stored
            // entries carry no coordinates, so the order, z outside and x inside, is what ties
            // each one to its place.
            const int64_t x = int64_t{cell.x} + 2 * dx, z = int64_t{cell.z} + 2 * dz;
            ColumnReader column(session.world, x, z);
            // This value stands when none of the 66 cells from 36 above to 29 below stops the
            // rain: one below the last cell examined.
            int64_t height = int64_t{cell.y} - 30;
            Block stop = Block::Air;
            for (int64_t y = int64_t{cell.y} + 36; y >= int64_t{cell.y} - 29; --y) {
                const Block b = column.at(y);
                if (!lets_rain_through(b)) {
                    height = y;
                    stop = b;
                    break;
                }
            }
            const bool snowy = stop == Block::Snow || stop == Block::SnowGrass;
            session.rain_columns.push_back({saturate32(height), snowy});
        }
}

void animate_items(GameSession& session, float dt, Instant now) {
    const float e = std::exp(-18 * dt);
    for (auto& [id, item] : session.items) item.position = ease(item.position, item.target_position, e);
    // Items in state 2 stay whatever their age; others go 180 ms after collection, which leaves
    // them time to ease toward their target.
    std::erase_if(session.items, [&](const auto& entry) {
        return entry.second.state != 2 && now - entry.second.collected_at >= 180ms;
    });
}

void bird_calls(GameSession& session, float dt, Vec3f eye) {
    if (!(session.time_of_day > 0.26f && session.time_of_day < 0.72f) || !session.movement_enabled) return;
    const BlockPos cell = block_of(eye);
    ColumnReader column(session.world, cell.x, cell.z);
    if (column.at(cell.y) == Block::Water || column.roofed_above(cell.y)) return;
    // The threshold scales with dt, so the chance per second hardly depends on the frame rate; at
    // 60 frames a second it is 0.002 per frame.
    if (next_random(session) >= 0.12f * dt) return;
    const float a = kTwoPi * next_random(session);
    const float d = 8 + 14 * next_random(session);
    const float h = 4 + 8 * next_random(session);
    session.sounds.push_back(sound_at(SoundKind::Bird, {eye[0] + d * std::cos(a), eye[1] + h, eye[2] + d * std::sin(a)}));
}

}  // namespace

// The default case stops rain, so a new kind of block acts as a roof until it is listed here or
// counted as an item or small plant.
bool lets_rain_through(Block b) {
    if (is_item(b) || is_small_plant(b)) return true;
    switch (b) {
        case Block::Air: case Block::Water: case Block::OakLeaves: case Block::Glass: case Block::PineLeaves:
        case Block::Torch: case Block::AutumnLeaves: case Block::DoorClosed: case Block::DoorOpen:
        case Block::LeverOff: case Block::LeverOn: case Block::StainedGlass:
            return true;
        default:
            return false;
    }
}

// dt drives motion and countdowns, while now is compared with the stored arrival, death and
// collection times.
void animate_world(GameSession& session, float dt, Instant now) {
    const Vec3f eye{session.position[0], session.position[1] + kEyeHeight, session.position[2]};
    const BlockPos cell = block_of(session.position);

    // 1-2. Other players ease in; ring effects expire.
    const float player_ease = std::exp(-12 * dt);
    for (auto& [id, player] : session.players)
        player.position = ease(player.position, player.target_position, player_ease);
    std::erase_if(session.effects, [&](const Effect& e) { return now - e.arrived >= 700ms; });

    // 3-4. Creatures move, walk, heal and call; the dead go once their fall has been drawn.
    animate_mobs(session, dt, eye);
    std::erase_if(session.mobs, [&](const auto& entry) {
        const auto& died = entry.second.died_at;
        return died && now - *died >= 600ms;
    });

    // 5-6. Weather, and where the rain stops around the player.
    follow_weather(session, dt);
    // The timer runs on in dry weather, so after a long dry spell it is already spent and the grid
    // is rebuilt as soon as rain passes 0.02.
    session.rain_timer -= dt;
    if (session.rain > 0.02f && (session.rain_timer <= 0 || moved_by(cell, session.rain_centre, 4)))
        rebuild_rain_columns(session, cell);

    // 7. The two pictures.
    session.minimap_timer -= dt;
    update_map_image(session);
    update_minimap(session);

    // 8-9. Projectiles fly; the hurt frame and the arm swing fade.
    for (auto& [id, shot] : session.projectiles) {
        // The fall is added to the velocity before the position uses it: starting at rest with dt
        // 0.1, the shot gets -1.6 and drops 0.16 in that same frame.
        if (shot.flag_a) shot.velocity[1] -= 16 * dt;
        for (int k = 0; k < 3; ++k) shot.position[k] += shot.velocity[k] * dt;
    }
    session.knockback_timer = std::max(session.knockback_timer - dt, 0.0f);
    session.swing = std::max(session.swing - 3.5f * dt, 0.0f);

    // 10-11. Dropped items, then now and then a bird.
    animate_items(session, dt, now);
    bird_calls(session, dt, eye);
}

void animate_world(GameSession& session, float dt) { animate_world(session, dt, Clock::now()); }

}  // namespace quervel
