// The SDL2 window of the client: the event loop, its events, the GL surface and the cursor grab.
#pragma once
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "client/platform/window_events.h"
#include "client/render/gpu_state.h"

namespace quervel {

// Starts SDL's event handling on the calling thread, which must be the main one. SIGINT and
// SIGTERM then arrive as a close request.
std::expected<void, std::string> init_event_loop();
void shut_event_loop();

// Every event waiting, in order, as the application sees them.
std::vector<AppEvent> poll_events();

// The window "Quervel" (1280 × 760, at least 640 × 400), its GL 4.5 context, the sRGB surface
// and the renderer. With QUERVEL_WINDOW_SHOT set to a path, the first picture presented
// QUERVEL_WINDOW_SHOT_AFTER seconds (default 20) after opening is also written there as PNG,
// and so is the first one after each SIGUSR1.
std::expected<std::unique_ptr<GpuState>, std::string> open_game_window();

}  // namespace quervel
