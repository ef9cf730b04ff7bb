// The voxel walk, the ray against boxes, and the hover texts.
#include "client/game/play/picking.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/game/game_session.h"
#include "client/game/play/view.h"
#include "common/food.h"
#include "common/mob_table.h"

namespace quervel {

namespace {

// Finds what the player looks at. pick_target normalises the look direction, walks the block grid
// cell by cell to the first stopping block and measures the distance to its cube. That distance
// then caps the search for creatures and dropped items, so nothing behind the block is named. The
// hover text goes to a creature first, then an item, then the block. One ray test serves all
// three, and its results are distances because the direction has unit length.
constexpr float kCreatureHintReach = 24.0f;
constexpr float kItemHintReach = 12.0f;
constexpr float kItemHalfWidth = 0.3f, kItemHeight = 0.6f;
constexpr float kFlatRay = 0.000001f;

constexpr std::string_view kFeedHint = " (blé ou graines : nourrir)";
constexpr std::string_view kTradeHint = " (clic droit : échanger)";

// The entry distance of the ray into the box [lo, hi], or none when it misses.
std::optional<float> ray_enters_box(Vec3f eye, Vec3f d, Vec3f lo, Vec3f hi) {
    // Starting at 0 makes an eye inside the box enter at 0, and rules out a box behind the eye,
    // whose t_max falls below 0.
    float t_min = 0.0f, t_max = kNoHit;
    for (int i = 0; i < 3; ++i) {
        // Nearly parallel to these two faces: a division by almost zero is avoided, and the eye
        // must already lie between them.
        if (std::fabs(d[i]) < kFlatRay) {
            if (!(lo[i] <= eye[i] && eye[i] <= hi[i])) return std::nullopt;
            continue;
        }
        // With the eye at 0, direction 0.5 and faces at 3 and 4 the crossings are 6 and 8. The ray
        // is in the box where the intervals of the three axes overlap.
        const float t1 = (lo[i] - eye[i]) / d[i], t2 = (hi[i] - eye[i]) / d[i];
        t_min = std::max(t_min, std::min(t1, t2));
        t_max = std::min(t_max, std::max(t1, t2));
        if (t_min > t_max) return std::nullopt;
    }
    return t_min;
}

Vec3f cell_corner(BlockPos c) { return {static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)}; }

bool stops_the_walk(Block b) { return b != Block::Air && b != Block::Water && !is_item(b); }

// The cell's block, Air beyond the 32-bit cells.
Block block_at_cell(const ClientWorld& world, const std::array<int64_t, 3>& c) {
    // Cells are 64-bit so that a step past the 32-bit edge is noticed here instead of overflowing.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    for (int64_t v : c)
        if (v < lo || v > hi) return Block::Air;
    return block_at(world, {static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2])});
}

struct WalkResult {
    BlockPos cell;
    BlockPos normal;
    // This default marks a miss; cell and normal mean nothing then.
    uint8_t block = kEmptySlotByte;
};

WalkResult walk_to_block(const ClientWorld& world, Vec3f eye, Vec3f d) {
    WalkResult none;
    if (!std::isfinite(eye[0]) || !std::isfinite(eye[1]) || !std::isfinite(eye[2])) return none;
    std::array<int64_t, 3> c{}, step{};
    std::array<float, 3> delta{}, next{};
    for (int i = 0; i < 3; ++i) {
        // Floored, not truncated: -0.5 lies in cell -1.
        c[i] = saturating_cast<int32_t>(std::floor(eye[i]));
        step[i] = std::signbit(d[i]) ? -1 : 1;
        delta[i] = d[i] == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / std::fabs(d[i]);
        // Distance along the ray to the first face crossed on this axis: eye 2.25 and direction
        // 0.5 give 0.75 * 2 = 1.5, direction -0.5 gives 0.25 * 2 = 0.5.
        next[i] = (step[i] > 0 ? static_cast<float>(c[i]) + 1.0f - eye[i] : eye[i] - static_cast<float>(c[i])) *
                  delta[i];
    }
    std::array<int64_t, 3> normal{};
    for (;;) {
        // The eye's own cell is tested first, so a block around the eye is hit with a zero normal.
        const Block b = block_at_cell(world, c);
        if (stops_the_walk(b)) {
            return {{static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2])},
                    {static_cast<int32_t>(normal[0]), static_cast<int32_t>(normal[1]), static_cast<int32_t>(normal[2])},
                    to_byte(b)};
        }
        // The nearest face is crossed next; on a tie the later axis wins.
        const int axis = next[0] < next[1] && next[0] < next[2] ? 0 : next[1] < next[2] ? 1 : 2;
        const float t = next[axis];
        c[axis] += step[axis];
        normal = {};
        // Points back out of the face the ray came in by: a step towards +x gives -1 on x.
        normal[axis] = -step[axis];
        next[axis] += delta[axis];
        // Written so that a distance that is not a number ends the walk too.
        if (!(t <= kBlockReach)) return none;
    }
}

std::optional<std::string> creature_hint(const GameSession& s, Vec3f d, float reach) {
    const std::optional<uint32_t> id = pick_entity(s, d, reach);
    if (!id) return std::nullopt;
    auto it = s.mobs.find(*id);
    if (it == s.mobs.end()) return std::nullopt;
    const MobKind kind = it->second.kind;
    const std::string_view hint = is_feedable(kind) ? kFeedHint : kind == MobKind::Villager ? kTradeHint : "";
    return fmt::format("{}{}", mob_display_name(kind), hint);
}

std::optional<std::string> item_hint(const GameSession& s, Vec3f eye, Vec3f d, float reach) {
    const DroppedItem* nearest = nullptr;
    float best = reach;
    for (const auto& [id, item] : s.items) {
        // State 2 items are still lying there; a collected one has state 1 and soon disappears.
        if (item.state != 2) continue;
        const Vec3f p = item.position;
        const auto t = ray_enters_box(eye, d, {p[0] - kItemHalfWidth, p[1], p[2] - kItemHalfWidth},
                                      {p[0] + kItemHalfWidth, p[1] + kItemHeight, p[2] + kItemHalfWidth});
        if (t && *t < best) {
            best = *t;
            nearest = &item;
        }
    }
    if (nearest == nullptr) return std::nullopt;
    const std::string_view name = block_name(nearest->item);
    if (nearest->count <= 1) return std::string(name);
    return fmt::format("{} × {}", name, nearest->count);
}

}  // namespace

std::string_view block_hint(Block block) {
    switch (block) {
        case Block::CraftingTable:
        case Block::Furnace:
        case Block::Chest:
        case Block::LootChest:
        case Block::RuneTable:
        case Block::Barrel: return " (clic droit : ouvrir)";
        case Block::Bed: return " (clic droit : dormir)";
        case Block::Menhir:
        case Block::Lift:
        case Block::TideStone: return " (clic droit : voyager)";
        case Block::Altar:
        case Block::Conch: return " (clic droit : réveiller)";
        case Block::DoorClosed:
        case Block::DoorOpen:
        case Block::LeverOff:
        case Block::LeverOn: return " (clic droit : actionner)";
        default: return {};
    }
}

// Blocks are not looked at, so a caller must cap reach itself, as pick_target does with aim.hit.
std::optional<uint32_t> pick_entity(const GameSession& session, Vec3f d, float reach) {
    const Vec3f eye = eye_position(session);
    std::optional<uint32_t> best;
    float best_t = 0;
    for (const auto& [id, mob] : session.mobs) {
        if (mob.died_at) continue;
        const MobKindInfo& info = mob_info(mob.kind);
        const Vec3f p = mob.position;
        const auto t = ray_enters_box(eye, d, {p[0] - info.half_width, p[1], p[2] - info.half_width},
                                      {p[0] + info.half_width, p[1] + info.height, p[2] + info.half_width});
        if (!t || *t > reach) continue;
        if (!best || *t < best_t) {
            best = id;
            best_t = *t;
        }
    }
    return best;
}

Aim pick_target(GameSession& session) {
    Aim aim;
    const Vec3f eye = eye_position(session);
    const Vec3f look = look_direction(session.yaw, session.pitch);
    const float inverse = 1.0f / std::sqrt(look[0] * look[0] + look[1] * look[1] + look[2] * look[2]);
    // Angles that are not numbers fail here; the direction then stays zero and no block is
    // targeted.
    const bool aimable = std::isfinite(inverse) && inverse > 0.0f;
    if (aimable) aim.direction = {look[0] * inverse, look[1] * inverse, look[2] * inverse};

    const WalkResult walk = aimable ? walk_to_block(session.world, eye, aim.direction) : WalkResult{};
    // Written on each call, while target and target_normal keep their old values after a miss, so
    // readers must check this one first.
    session.target_block = walk.block;
    if (walk.block != kEmptySlotByte) {
        session.target = walk.cell;
        session.target_normal = walk.normal;
        const Vec3f lo = cell_corner(walk.cell);
        // The walk and the box test can round differently; if the box test misses, the full block
        // reach is used.
        const auto t = ray_enters_box(eye, aim.direction, lo, {lo[0] + 1, lo[1] + 1, lo[2] + 1});
        aim.hit = t.value_or(kBlockReach);
    }

    // Without an aimed block the hit is kNoHit and the full 24 applies; a block at 4.2 cuts the
    // reach to 4.2.
    session.hover_text = creature_hint(session, aim.direction, std::min(aim.hit, kCreatureHintReach));
    if (!session.hover_text) session.hover_text = item_hint(session, eye, aim.direction, std::min(aim.hit, kItemHintReach));
    if (!session.hover_text && walk.block != kEmptySlotByte) {
        const Block b = block_from_byte(walk.block);
        session.hover_text = fmt::format("{}{}", block_name(b), block_hint(b));
    }
    return aim;
}

}  // namespace quervel
