// Stand-ins for the phases of the game update that are not written yet: each does the least that
// keeps a frame running, and is replaced by its own module.
#pragma once
#include <cstdint>
#include <string>

#include "common/block.h"

namespace quervel {

struct GameSession;
struct FrameInput;

// Only the expiry of effects, dying creatures and collected items, so those lists stay bounded.
void animate_world(GameSession& session, float dt);

}  // namespace quervel
