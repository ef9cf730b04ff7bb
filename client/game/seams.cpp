// The interim phases of the game update.
#include "client/game/seams.h"

#include <chrono>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "client/app/frame_input.h"
#include "client/game/game_session.h"

namespace quervel {

void push_chat_line(GameSession& session, std::string text) {
    session.chat.push_back({std::move(text), Clock::now()});
    while (session.chat.size() > kChatHistory) session.chat.pop_front();
}

void advance_clocks(GameSession& session, const FrameInput& input, float dt) {
    session.mouse = input.mouse_position;
    const float t = session.time_of_day + dt / 1200.0f;
    session.time_of_day = t - std::floor(t);
    ++session.frame_count;
    session.fps_window += dt;
    if (session.fps_window >= 1.0f) {
        session.fps = session.frame_count;
        session.frame_count = 0;
        session.fps_window = 0;
    }
}

void input_phase(GameSession&, const FrameInput&, bool) {}

void play_keys(GameSession&, const FrameInput&, bool) {}

bool open_movement_gate(GameSession& session) {
    if (!session.movement_enabled && session.welcomed && position_sections_loaded(session.world, session.position))
        session.movement_enabled = true;
    return session.movement_enabled;
}

bool move_player(GameSession& session, const FrameInput&, bool, float) { return open_movement_gate(session); }

void pick_and_act(GameSession&, const FrameInput&, bool, float) {}

uint8_t block_material(Block) { return 3; }

}  // namespace quervel
