// The keys of play: mouse look, the hotbar, the interface toggles, throwing the held item and
// the creative double jump into flight.
#pragma once

namespace quervel {

struct GameSession;
struct FrameInput;

inline constexpr float kPitchLimit = 1.55f;
inline constexpr float kDoubleTapSeconds = 0.3f;

// Within the pitch limit; an angle that is not a number keeps the previous one.
float clamp_pitch(float pitch, float previous);
// Only with the chat closed, the input active and no panel open (the death screen included).
void play_keys(GameSession& session, const FrameInput& input, bool input_active);

}  // namespace quervel
