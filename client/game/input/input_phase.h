// The input phase of a game frame, before movement: the clocks, then exactly one of the chat
// line, the death screen and the panel keys, then the play keys.
#pragma once

namespace quervel {

struct GameSession;
struct FrameInput;

// Day clock, pointer position and the frames-per-second count.
void advance_clocks(GameSession& session, const FrameInput& input, float dt);
// On the death screen: a click on the button, Enter or Space asks to come back, every such frame
// until the server says the player lives.
void respawn_input(GameSession& session, const FrameInput& input);
void input_phase(GameSession& session, const FrameInput& input, float dt, bool input_active);

}  // namespace quervel
