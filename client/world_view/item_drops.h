// Dropped items as small spinning, bobbing blocks or crossed pictures, and their flight to whoever picks them up.
#pragma once
#include <vector>

#include "client/game/game_session.h"
#include "client/render/vertex.h"

namespace quervel {

// Textured triangles, drawn like terrain.
std::vector<TerrainVertex> build_item_drops(const GameSession& session, Instant now);
std::vector<TerrainVertex> build_item_drops(const GameSession& session);

// Whether a dropped item shows as two crossed pictures rather than as a small block.
bool drops_as_picture(Block item);

}  // namespace quervel
