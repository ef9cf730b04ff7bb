// Stand-ins for what the frame calls but is not written yet: the heads-up display and the
// world's extra geometry. Each does the least that keeps a frame running.
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "client/render/math.h"
#include "client/render/vertex.h"
#include "client/ui/ui_batch.h"

namespace quervel {

struct GameSession;

// Nothing is drawn over the world yet.
void draw_hud(GameSession& session, UiBatch& batch, float width, float height, float scale);

// No aimed block, creatures, dropped items or weather yet.
std::optional<std::pair<Vec3, Vec3>> selection_box(const GameSession& session);
std::vector<ColorVertex> build_entity_geometry(const GameSession& session);
std::vector<TerrainVertex> build_item_drops(const GameSession& session);
std::vector<ColorVertex> build_weather_streaks(const GameSession& session);

}  // namespace quervel
