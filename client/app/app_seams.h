// Stand-ins for what the frame calls but is not written yet: the heads-up display.
// Each does the least that keeps a frame running.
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

}  // namespace quervel
