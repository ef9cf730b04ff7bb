// Dropped items: the 600-item limit, expiry, attraction and pick-up, and their fall in the world.
#include "server/game/dropped_items.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/inventory.h"
#include "server/game/entity_math.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// Moves dropped items through one of three paths each tick: taken by a player in touch, pulled
// towards one within reach, or left to fall. step_dropped_items works from a list of ids and
// collects removals, erasing and announcing them after the loop. Positions are broadcast only when
// they differ enough from the last one sent. spawn_item makes room before adding, so the map does
// not grow past its limit.
constexpr auto kItemLifetime = std::chrono::seconds(300);
constexpr float kItemHalfWidth = 0.125f;
constexpr float kItemHeight = 0.25f;
constexpr float kPickupReach = 1.7f;
constexpr float kPickupDistance = 0.9f;
constexpr float kPlayerMiddle = 0.8f;
constexpr float kMovedSq = 0.0004f;
constexpr float kVoidY = -64.0f;

struct Collector {
    uint32_t id = 0;
    float distance = 0;
};

// The nearest player within reach whose inventory can take at least one of the stack.
std::optional<Collector> find_collector(ServerState& state, const ItemEntity& item) {
    std::optional<Collector> best;
    for (const auto& [id, p] : state.players) {
        const float d = distance(item.pos, Vec3f{p.pos.x, p.pos.y + kPlayerMiddle, p.pos.z});
        if (!(d < kPickupReach) || (best && !(d < best->distance))) continue;
        if (can_add(p.inventory, item.stack.item)) best = Collector{id, d};
    }
    return best;
}

// Falls, floats in water and collides with blocks, loading the sections it meets.
void fall(WorldStore& world, ItemEntity& item) {
    auto blocks = [&world](int32_t x, int32_t y, int32_t z) { return get_or_load_chunk(world, BlockPos{x, y, z}); };
    auto hits = [&](const Vec3f& pos) { return box_hits_solid(kItemHalfWidth, kItemHeight, blocks, pos); };
    Vec3f& pos = item.pos;
    Vec3f& vel = item.vel;

    if (blocks(cell_of(pos[0]), cell_of(pos[1]), cell_of(pos[2])) == Block::Water) {
        vel[0] *= 0.85f;
        vel[2] *= 0.85f;
        // Settles at 2 blocks a second upward, since 2 * 0.85 + 0.3 = 2.
        vel[1] = vel[1] * 0.85f + 0.3f;
    } else {
        vel[1] = std::max(vel[1] - 1.1f, -40.0f);
    }
    // An item already inside a block rises 0.2 per tick with no velocity until it is free; the
    // moves below would all be refused.
    if (hits(pos)) {
        pos[1] += 0.2f;
        vel = {0, 0, 0};
        return;
    }
    bool on_ground = false;
    // One axis at a time, height first, so an item that hits a wall loses that part of its motion
    // and slides on along the other.
    for (int axis : {1, 0, 2}) {
        Vec3f moved = pos;
        moved[axis] = pos[axis] + vel[axis] * kTickSeconds;
        if (!hits(moved)) {
            pos = moved;
            continue;
        }
        if (axis == 1 && vel[1] < 0) {
            // Rests the item on top of the cell it would have entered: falling from 10.3 to 9.8
            // puts it at 10. The min keeps a landing from lifting it.
            pos[1] = std::min(pos[1], std::floor(moved[1]) + 1.0f);
            on_ground = true;
        }
        vel[axis] = 0;
    }
    if (on_ground) {
        vel[0] *= 0.5f;
        vel[2] *= 0.5f;
    }
}

}  // namespace

uint32_t spawn_item(ServerState& state, ItemStack stack, Vec3f pos, Vec3f vel, float pickup_delay, Instant now) {
    if (stack.count == 0 || stack.item == Block::Air) return 0;
    if (state.items.size() >= kMaxItems) {
        // Oldest first; items of one tick share their spawn time, and then the lower id goes.
        auto oldest = std::ranges::min_element(state.items, [](const auto& a, const auto& b) {
            return std::pair(a.second.spawn_time, a.first) < std::pair(b.second.spawn_time, b.first);
        });
        // Copied before the erase, which invalidates the iterator.
        const uint32_t gone = oldest->first;
        state.items.erase(oldest);
        broadcast(state.players, server_msg::ItemRemoved{gone, std::nullopt});
    }
    ItemEntity item;
    item.id = take_id(state.next_item_id);
    item.spawn_time = now;
    item.pickup_time = after_seconds(now, pickup_delay);
    // ItemSpawned carries this position, so ItemMoved waits for real movement.
    item.pos = item.sent_pos = pos;
    item.vel = vel;
    item.stack = stack;
    broadcast(state.players, server_msg::ItemSpawned{item.id, stack.item, stack.count, pos[0], pos[1], pos[2]});
    const uint32_t id = item.id;
    state.items.insert_or_assign(id, std::move(item));
    return id;
}

void step_dropped_items(ServerState& state, Instant now) {
    std::vector<uint32_t> ids;
    ids.reserve(state.items.size());
    for (const auto& [id, item] : state.items) ids.push_back(id);
    // The second value is the player who took the item, empty if it expired or fell out. The
    // `continue` after an expiry or a full pick-up keeps an id from being listed twice.
    std::vector<std::pair<uint32_t, std::optional<uint32_t>>> removals;

    for (const uint32_t id : ids) {
        // at() throws for a missing id, so nothing called in this loop may erase items.
        ItemEntity& item = state.items.at(id);
        if (elapsed(item.spawn_time, now) > kItemLifetime) {
            removals.emplace_back(id, std::nullopt);
            continue;
        }
        std::optional<Collector> collector;
        if (now >= item.pickup_time && !state.players.empty()) collector = find_collector(state, item);

        if (collector && collector->distance < kPickupDistance) {
            Player& p = state.players.at(collector->id);
            // Returns what did not fit: with room for 12 of 20, the item stays on the ground with
            // 8.
            const uint8_t left = add_stack(p.inventory, item.stack);
            send_inventory(p);
            if (left == 0) {
                removals.emplace_back(id, collector->id);
                continue;
            }
            item.stack.count = left;
        } else if (collector) {
            const Player& p = state.players.at(collector->id);
            const Vec3f to = vec_sub(Vec3f{p.pos.x, p.pos.y + kPlayerMiddle, p.pos.z}, item.pos);
            const Vec3f u = collector->distance > 0 ? vec_scale(to, 1.0f / collector->distance) : Vec3f{0, 0, 0};
            // The pull grows as the player gets closer: 5 at the edge of reach, 11.4 at 0.9
            // blocks.
            const float s = (kPickupReach - collector->distance) * 8.0f + 5.0f;
            // Blends 60% pull with 40% of the old velocity, so the item bends towards the player
            // instead of snapping round.
            item.vel = vec_add(vec_scale(u, s * 0.6f), vec_scale(item.vel, 0.39999998f));
            // No block test here, so a pulled item can pass through corners.
            item.pos = vec_add(item.pos, vec_scale(item.vel, kTickSeconds));
        } else {
            fall(state.world, item);
        }

        if (distance_sq(item.pos, item.sent_pos) > kMovedSq) {
            item.sent_pos = item.pos;
            broadcast(state.players, server_msg::ItemMoved{id, item.pos[0], item.pos[1], item.pos[2]});
        }
        if (item.pos[1] < kVoidY) removals.emplace_back(id, std::nullopt);
    }

    for (const auto& [id, collector] : removals) {
        state.items.erase(id);
        broadcast(state.players, server_msg::ItemRemoved{id, collector});
    }
}

}  // namespace quervel
