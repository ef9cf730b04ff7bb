// The interim phases of the game update.
#include "client/game/seams.h"

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "client/app/frame_input.h"
#include "client/game/game_session.h"

namespace quervel {

// Erases effects, dead creatures and collected items once their age on the clock passes a limit,
// so the frame time plays no part.
void animate_world(GameSession& session, float) {
    using namespace std::chrono_literals;
    const Instant now = Clock::now();
    std::erase_if(session.effects, [&](const Effect& e) { return now - e.arrived >= 700ms; });
    std::erase_if(session.mobs, [&](const auto& entry) {
        return entry.second.died_at && now - *entry.second.died_at >= 600ms;
    });
    // An item in state 2 has an unset collected_at, which would read as long expired.
    std::erase_if(session.items, [&](const auto& entry) {
        return entry.second.state != 2 && now - entry.second.collected_at >= 180ms;
    });
}

}  // namespace quervel
