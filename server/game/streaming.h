// Section streaming: which sections each player still lacks, loaded in one batch, sent nearest first.
#pragma once
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "common/chunk.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr size_t kSectionsPerTick = 40;

// The section holding the floored position (saturating, NaN as 0).
ChunkPos player_section(EntityPos pos);

// (x - cx)^2 + 2 (y - cy)^2 + (z - cz)^2: layers count twice, so the player's own height comes first.
int32_t section_distance_key(ChunkPos section, ChunkPos centre);

// The sections within `radius` columns of the centre, all twelve layers, not yet sent; the
// nearest last, equal keys in collection order.
std::vector<ChunkPos> wanted_sections(ChunkPos centre, int32_t radius,
                                      const std::unordered_set<ChunkPos, ChunkPosHash>& sent);

// The same list after the centre moved from `old`, given the list still pending there: the
// sections of the old disc that were neither sent nor pending cannot be wanted.
std::vector<ChunkPos> wanted_sections_after_step(ChunkPos old, ChunkPos centre, int32_t radius,
                                                 const std::unordered_set<ChunkPos, ChunkPosHash>& sent,
                                                 std::span<const ChunkPos> old_pending);

struct SectionSend {
    uint32_t client_id = 0;
    ChunkPos pos;
};

// The send list's sections that are not in memory, sorted by (x, y, z), each once.
std::vector<ChunkPos> missing_sections(std::span<const SectionSend> sends, const WorldStore& world);

// How far ahead the pool makes each player's sections: the next two ticks' batches.
inline constexpr size_t kSectionsAheadPerPlayer = 2 * kSectionsPerTick;
// The most sections made ahead held at once, whatever the number of players (about 8 MiB).
inline constexpr size_t kSectionsAheadLimit = 2048;

// One tick of streaming for every player: at most kSectionsPerTick sections each. With
// generation ahead, it then asks the pool for the sections the next ticks will send.
void stream_sections(ServerState& state);

// The sections not in memory that the players' next batches will send, most needed first.
std::vector<ChunkPos> sections_wanted_next(const ServerState& state);

}  // namespace quervel
