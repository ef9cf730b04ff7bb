// The box primitive and the per-frame geometry of everything that moves but is not a section.
#include "client/world_view/entity_geometry.h"

#include <chrono>
#include <numbers>

#include "client/world_view/creature_models.h"
#include "client/game/plants.h"

namespace quervel {

// Rebuilds the coloured triangles of creatures, projectiles, rings and players from the session
// for one instant, and separately works out the outline box of the targeted block. Shapes are
// reduced to push_box calls, which append unindexed triangles to one shared list. The frame's
// instant is handed down unchanged, so animations agree with each other, and seconds_since turns
// it into ages, giving 0 for a start that lies in the future.
float seconds_since(Instant from, Instant now) {
    if (now < from) return 0.0f;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - from).count();
    const int64_t whole = ns / 1'000'000'000;
    // Whole seconds and remainder are converted apart, so 1.5 s is 1 + 0.5. The sum is still a
    // float: past about 65536 seconds its steps are 1/128 s.
    return static_cast<float>(whole) + static_cast<float>(ns % 1'000'000'000) / 1e9f;
}

void push_box(std::vector<ColorVertex>& out, Vec3f p, Vec3f size, float yaw, Vec3f colour) {
    const Turn turn(yaw);
    for (const BoxFace& face : kBoxFaces) {
        std::array<ColorVertex, 4> corner;
        for (int k = 0; k < 4; ++k) {
            const auto& [u, v, w] = face.corners[k];
            // Width and depth are centred but height is not, which makes p the middle of the
            // underside and the axis of the turn.
            const float lx = u * size[0] - size[0] / 2, ly = v * size[1], lz = w * size[2] - size[2] / 2;
            const auto [dx, dz] = turn.apply(lx, lz);
            // The shade belongs to the box's own face, so it turns with the yaw.
            corner[k] = {{p[0] + dx, p[1] + ly, p[2] + dz},
                         {face.shade * colour[0], face.shade * colour[1], face.shade * colour[2], 1.0f}};
        }
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back(corner[k]);
    }
}

namespace {

constexpr float kEffectLife = 0.7f;
// The reserve in build_entity_geometry repeats this number for effects; keep the two equal or the
// list may have to grow.
constexpr int kRingBoxes = 36;

void push_projectile(std::vector<ColorVertex>& out, const ClientProjectile& shot) {
    const Vec3f& v = shot.velocity;
    const float inverse = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    Vec3f d{};
    // A shot at rest gives an infinite inverse and fails this test, as do NaN speeds. The
    // direction then stays zero and the three trail boxes coincide instead of getting invalid
    // positions.
    if (std::isfinite(inverse) && inverse > 0) d = {v[0] * inverse, v[1] * inverse, v[2] * inverse};
    const Vec3f colour = shot.flag_b ? Vec3f{0.6f, 0.9f, 1.0f} : Vec3f{0.45f, 0.32f, 0.2f};
    for (float back : {0.0f, 0.22f, 0.44f}) {
        const Vec3f at{shot.position[0] - back * d[0], shot.position[1] - back * d[1], shot.position[2] - back * d[2]};
        push_box(out, at, {0.09f, 0.09f, 0.09f}, 0, colour);
    }
}

void push_ring(std::vector<ColorVertex>& out, const Effect& effect, Instant now) {
    const float a = seconds_since(effect.arrived, now) / kEffectLife;
    if (a >= 1) return;
    // The ring widens from 2 to 11 while its boxes flatten to nothing: halfway, at 0.35 s, the
    // radius is 6.5 and the height 0.25.
    const float r = 2 + 9 * a, h = (1 - a) * 0.5f;
    const auto& [x, y, z] = effect.position;
    for (int i = 0; i < kRingBoxes; ++i) {
        const float phi = static_cast<float>(i) / kRingBoxes * 2 * std::numbers::pi_v<float>;
        push_box(out, {x + r * std::cos(phi), y + 0.1f, z + r * std::sin(phi)}, {0.4f, h, 0.4f}, phi,
                 {0.72f, 0.5f, 1.0f});
    }
}

void push_player(std::vector<ColorVertex>& out, const RemotePlayer& player) {
    const auto& [x, y, z] = player.position;
    const float yaw = player.yaw;
    const Vec3f& k = player.colour;
    push_box(out, {x, y, z}, {0.5f, 0.75f, 0.25f}, yaw, {0.25f, 0.3f, 0.45f});
    push_box(out, {x, y + 0.75f, z}, {0.5f, 0.7f, 0.28f}, yaw, k);
    // One wide box runs through the torso. Being shallower, 0.22 against 0.28, it shows only at
    // the sides, as arms.
    push_box(out, {x, y + 0.8f, z}, {0.86f, 0.62f, 0.22f}, yaw, {0.5f * k[0], 0.5f * k[1], 0.6f * k[2]});
    push_box(out, {x, y + 1.45f, z}, {0.46f, 0.46f, 0.46f}, yaw, {0.93f, 0.78f, 0.62f});
    // push_box turns a box only about its own centre, so the strip's place in front of the face is
    // worked out here; at yaw 0 it lies towards -z.
    push_box(out, {x - 0.235f * std::sin(yaw), y + 1.66f, z - 0.235f * std::cos(yaw)}, {0.3f, 0.07f, 0.02f}, yaw,
             {0.15f, 0.12f, 0.12f});
}

}  // namespace

std::vector<ColorVertex> build_entity_geometry(const GameSession& session, Instant now) {
    std::vector<ColorVertex> out;
    // Most creatures have a dozen parts or so; rings and players are counted exactly.
    out.reserve(36 * (16 * session.mobs.size() + 3 * session.projectiles.size() + 36 * session.effects.size() +
                      5 * session.players.size()));
    const float t = seconds_since(session.started, now);
    for (const auto& [id, mob] : session.mobs) draw_mob_model(out, mob, t, now);
    for (const auto& [id, shot] : session.projectiles) push_projectile(out, shot);
    for (const Effect& effect : session.effects) push_ring(out, effect, now);
    for (const auto& [id, player] : session.players) push_player(out, player);
    return out;
}

std::vector<ColorVertex> build_entity_geometry(const GameSession& session) {
    return build_entity_geometry(session, Clock::now());
}

std::optional<std::pair<Vec3, Vec3>> selection_box(const GameSession& session) {
    // The empty marker is ruled out before the byte is read as a block.
    if (session.target_block == kEmptySlotByte) return std::nullopt;
    const Block kind = block_from_byte(session.target_block);
    const Vec3 at{static_cast<float>(session.target.x), static_cast<float>(session.target.y),
                  static_cast<float>(session.target.z)};
    if (is_small_plant(kind)) return std::nullopt;
    switch (kind) {
        case Block::Torch:
            // For a torch at (10, 64, -3) the box runs from (10.38, 64, -2.62) to (10.62, 64.82,
            // -2.38).
            return std::pair{at + Vec3{0.38f, 0, 0.38f}, at + Vec3{0.62f, 0.82f, 0.62f}};
        case Block::LeverOff: case Block::LeverOn:
            return std::pair{at + Vec3{0.25f, 0, 0.25f}, at + Vec3{0.75f, 0.7f, 0.75f}};
        default:
            return std::pair{at, at + Vec3{1, 1, 1}};
    }
}

}  // namespace quervel
