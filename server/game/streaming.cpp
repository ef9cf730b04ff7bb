// Section streaming: the wanted list rebuilt when a player crosses a section border, one load batch per tick.
#include "server/game/streaming.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/util/numeric.h"
#include "server/config.h"

namespace quervel {

namespace {

constexpr int32_t kLowestLayer = -3;
constexpr int32_t kHighestLayer = 8;

int32_t section_of(float v) { return floor_div(saturating_cast<int32_t>(std::floor(v)), 16); }

// The view distance as the loops read it; bounded so a bad configuration cannot ask for millions.
int32_t streaming_radius(uint32_t view_distance) {
    return static_cast<int32_t>(std::min(view_distance, kMaxViewDistance));
}

int64_t axis_gap(int32_t a, int32_t b) { return std::abs(int64_t{a} - int64_t{b}); }

// Forgets the sections sent that lie more than view distance + 2 columns from the new centre.
// After each call every section sent lies within that of the centre, so a step only has the old
// square's columns outside the new square to look at, not the whole set.
void forget_far_sections(Player& p, std::optional<ChunkPos> old, ChunkPos c, int32_t radius) {
    const int32_t keep = radius + 2;
    auto far = [&](int32_t x, int32_t z) { return axis_gap(x, c.x) > keep || axis_gap(z, c.z) > keep; };
    if (!old) {
        std::erase_if(p.sent_sections, [&](const ChunkPos& s) { return far(s.x, s.z); });
        return;
    }
    if (axis_gap(old->x, c.x) > 2 * int64_t{keep} || axis_gap(old->z, c.z) > 2 * int64_t{keep}) {
        p.sent_sections.clear();  // the squares do not meet
        return;
    }
    for (int32_t dz = -keep; dz <= keep; ++dz) {
        for (int32_t dx = -keep; dx <= keep; ++dx) {
            const int32_t x = wrap_add(old->x, dx), z = wrap_add(old->z, dz);
            if (!far(x, z)) continue;
            for (int32_t y = kLowestLayer; y <= kHighestLayer; ++y) p.sent_sections.erase(ChunkPos{x, y, z});
        }
    }
}

}  // namespace

ChunkPos player_section(EntityPos pos) { return ChunkPos{section_of(pos.x), section_of(pos.y), section_of(pos.z)}; }

int32_t section_distance_key(ChunkPos s, ChunkPos c) {
    const int32_t dx = wrap_sub(s.x, c.x), dy = wrap_sub(s.y, c.y), dz = wrap_sub(s.z, c.z);
    return wrap_add(wrap_add(wrap_mul(dx, dx), wrap_mul(2, wrap_mul(dy, dy))), wrap_mul(dz, dz));
}

namespace {

// Every section within `radius` columns of a centre at layer `centre_y`, all twelve layers, as
// x and z offsets: the nearest last, equal keys in collection order. The order depends only on
// these two numbers, so it is sorted once and not again each time a player crosses a border.
const std::vector<ChunkPos>& wanted_order(int32_t radius, int32_t centre_y) {
    struct Order {
        int32_t radius, centre_y;
        std::vector<ChunkPos> offsets;
    };
    thread_local std::vector<Order> orders;
    for (const Order& o : orders)
        if (o.radius == radius && o.centre_y == centre_y) return o.offsets;
    if (orders.size() >= 16) orders.clear();  // players at many heights: a few sorts again

    const ChunkPos c{0, centre_y, 0};
    std::vector<ChunkPos> offsets;
    const int32_t reach = (radius + 1) * (radius + 1);
    for (int32_t dz = -radius; dz <= radius; ++dz) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dz * dz > reach) continue;
            for (int32_t y = kLowestLayer; y <= kHighestLayer; ++y) offsets.push_back(ChunkPos{dx, y, dz});
        }
    }
    std::stable_sort(offsets.begin(), offsets.end(), [&](const ChunkPos& a, const ChunkPos& b) {
        return section_distance_key(a, c) > section_distance_key(b, c);
    });
    return orders.emplace_back(Order{radius, centre_y, std::move(offsets)}).offsets;
}

// The sections of the centre's order, in that order, that pass `wanted`.
template <typename Wanted>
std::vector<ChunkPos> in_wanted_order(ChunkPos c, int32_t radius, Wanted wanted) {
    // The key of a section counts from the centre, so the offsets' order is the sections' order.
    const std::vector<ChunkPos>& order = wanted_order(radius, c.y);
    std::vector<ChunkPos> out;
    for (const ChunkPos& o : order) {
        const ChunkPos pos{wrap_add(c.x, o.x), o.y, wrap_add(c.z, o.z)};
        if (wanted(pos)) out.push_back(pos);
    }
    return out;
}

}  // namespace

std::vector<ChunkPos> wanted_sections(ChunkPos c, int32_t radius,
                                      const std::unordered_set<ChunkPos, ChunkPosHash>& sent) {
    return in_wanted_order(c, radius, [&](const ChunkPos& pos) { return !sent.contains(pos); });
}

std::vector<ChunkPos> wanted_sections_after_step(ChunkPos old, ChunkPos c, int32_t radius,
                                                 const std::unordered_set<ChunkPos, ChunkPosHash>& sent,
                                                 std::span<const ChunkPos> old_pending) {
    // Every section of the old disc was sent or is still pending, and none of the new disc was
    // forgotten, so only the pending ones and the new disc's own columns need looking up.
    const std::unordered_set<ChunkPos, ChunkPosHash> pending(old_pending.begin(), old_pending.end());
    const int64_t reach = int64_t{radius + 1} * (radius + 1);
    auto in_old_disc = [&](const ChunkPos& pos) {
        const int64_t dx = wrap_sub(pos.x, old.x), dz = wrap_sub(pos.z, old.z);
        return dx * dx + dz * dz <= reach && std::abs(dx) <= radius && std::abs(dz) <= radius;
    };
    return in_wanted_order(c, radius, [&](const ChunkPos& pos) {
        return (!in_old_disc(pos) || pending.contains(pos)) && !sent.contains(pos);
    });
}

std::vector<ChunkPos> missing_sections(std::span<const SectionSend> sends, const WorldStore& world) {
    std::vector<ChunkPos> missing;
    for (const SectionSend& s : sends)
        if (!world.chunks.contains(s.pos)) missing.push_back(s.pos);
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    return missing;
}

void stream_sections(ServerState& state) {
    const int32_t radius = streaming_radius(state.config.view_distance);
    std::vector<SectionSend> sends;
    for (auto& [id, p] : state.players) {
        const ChunkPos c = player_section(p.pos);
        if (p.stream_centre != c) {
            const std::optional<ChunkPos> old = p.stream_centre;
            forget_far_sections(p, old, c, radius);
            p.stream_centre = c;
            p.pending_sections = old ? wanted_sections_after_step(*old, c, radius, p.sent_sections, p.pending_sections)
                                     : wanted_sections(c, radius, p.sent_sections);
            // Grown once here, not by doublings in the middle of the sends. A reserve below the
            // bucket count would shrink the set, so it is asked for only when the set must grow.
            const size_t most = p.sent_sections.size() + p.pending_sections.size();
            const auto room = static_cast<size_t>(p.sent_sections.max_load_factor() *
                                                  static_cast<float>(p.sent_sections.bucket_count()));
            if (most > room) p.sent_sections.reserve(most);
        }
        const size_t n = std::min(kSectionsPerTick, p.pending_sections.size());
        for (auto it = p.pending_sections.end() - static_cast<ptrdiff_t>(n); it != p.pending_sections.end(); ++it)
            sends.push_back(SectionSend{id, *it});
        p.pending_sections.resize(p.pending_sections.size() - n);
    }
    if (sends.empty()) return;

    WorldStore& world = state.world;
    // The sends' sections not in memory before this tick: whether they are now, and the pool's
    // own copy of the blob of each made ahead, which its first send takes. Every other section
    // of the list was in memory already, and nothing below drops one.
    const std::vector<ChunkPos> missing = missing_sections(sends, world);
    std::vector<uint8_t> in_memory(missing.size());
    std::vector<std::vector<uint8_t>> to_send(missing.size());
    if (!missing.empty()) {
        if (world.ahead) {
            std::vector<MadeSection> made = world.ahead->take_for_tick(missing);
            for (size_t i = 0; i < missing.size(); ++i) {
                in_memory[i] = made[i].chunk != nullptr;
                to_send[i] = std::move(made[i].blob_to_send);
            }
            insert_made_sections(world, missing, made);
        } else {
            load_missing_chunks(world, missing);
            for (size_t i = 0; i < missing.size(); ++i) in_memory[i] = chunk_y_in_range(missing[i]);
        }
    }

    // A section the pool has not made in time goes back to its player's list, where it was,
    // for a later tick.
    std::vector<SectionSend> later;
    for (const SectionSend& s : sends) {
        const auto it = state.players.find(s.client_id);
        if (it == state.players.end()) continue;
        const auto at = std::lower_bound(missing.begin(), missing.end(), s.pos);
        const bool was_missing = at != missing.end() && *at == s.pos;
        const size_t i = static_cast<size_t>(at - missing.begin());
        if (was_missing && !in_memory[i]) {
            if (world.ahead) {
                later.push_back(s);
                continue;
            }
            load_missing_chunks(world, std::span(&s.pos, 1));
        }
        std::vector<uint8_t> blob;
        if (was_missing && !to_send[i].empty())
            blob = std::exchange(to_send[i], {});
        else
            blob = cached_blob(world, s.pos);
        it->second.sent_sections.insert(s.pos);
        it->second.sender.send(server_msg::ChunkData{BlockPos{s.pos.x, s.pos.y, s.pos.z}, std::move(blob)});
    }
    for (const SectionSend& s : later) state.players.at(s.client_id).pending_sections.push_back(s.pos);
    if (world.ahead) world.ahead->want(sections_wanted_next(state));
}

std::vector<ChunkPos> sections_wanted_next(const ServerState& state) {
    // Each player's next batches, nearest first, the players taking turns.
    std::vector<ChunkPos> next;
    for (size_t rank = 0; rank < kSectionsAheadPerPlayer; ++rank) {
        bool any = false;
        for (const auto& [id, p] : state.players) {
            if (rank >= p.pending_sections.size()) continue;
            any = true;
            const ChunkPos& pos = p.pending_sections[p.pending_sections.size() - 1 - rank];
            if (!state.world.chunks.contains(pos)) next.push_back(pos);
        }
        if (!any) break;
    }
    return next;
}

}  // namespace quervel
