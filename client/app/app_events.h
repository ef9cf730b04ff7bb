// The handler that stores the window's events and acts on them.
#pragma once
#include <memory>

#include "client/app/app.h"
#include "client/platform/window_events.h"

namespace quervel {

// Stores input and reacts to the window's life; runs on the main thread.
void handle_app_event(App& app, const AppEvent& event);

// The first resume once the window and the GPU exist: settings pushed, then the quick start of
// "--solo" (which wins) or "--connect".
void start_up(App& app, std::unique_ptr<GpuState> gpu);

// The loop is ending: a solo game is left first, so its server saves.
void loop_exiting(App& app);

}  // namespace quervel
