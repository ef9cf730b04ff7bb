// The per-frame driver: time step, menu or game, section meshes, one picture, then what the frame decided.
#pragma once
#include "client/app/app.h"

namespace quervel {

inline constexpr float kFieldOfView = 1.2217305f;  // 70 degrees

// One frame at the instant `now`; the only place where a frame's input is consumed.
void app_frame(App& app, Instant now);

// Empties what a frame consumes; held keys and buttons stay.
void clear_frame_input(App& app);

}  // namespace quervel
