// Where the client's main hands over: the windowed client and the scene capture.
#pragma once
#include <expected>
#include <string>

#include "client/shell/options.h"
#include "client/shell/settings.h"

namespace quervel {

// Creates the event loop on the main thread and runs the window until it closes; the
// result is the process's exit code. `menu_settings` are the settings loaded (and
// renamed by "--name") by main, the title menu's copy; the settings in force are a fresh
// load_settings.
int run_windowed_client(const SceneOptions& options, Settings menu_settings);

// "--shot": renders one scene off-screen into the PNG file at `shot_path`.
std::expected<void, std::string> run_scene_capture(SceneOptions options, const std::string& shot_path);

}  // namespace quervel
