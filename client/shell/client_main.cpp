// The client's entry: the one-shot options, then the scene capture or the window.
#include "client/shell/client_main.h"

#include <algorithm>
#include <cstdio>

#include <fmt/core.h>

#include "client/shell/entry_points.h"
#include "client/shell/options.h"
#include "client/shell/settings.h"
#include "client/shot/export.h"
#include "common/protocol/client_message.h"
#include "common/recipes.h"

namespace quervel {

// Tries the modes in a fixed order and returns from the first that applies: version, recipe guide,
// texture export, scene capture, window. The first three search the raw arguments, so they win
// over whatever parse_scene_options would read. A failed export or capture prints its error to
// stderr and gives exit code 1.
int client_main(std::span<const std::string> args) {
    // Each one-shot option is looked for across the whole line (option values and the
    // program name included) before the next one is.
    const auto has = [&](std::string_view option) { return std::ranges::find(args, option) != args.end(); };
    if (has("--version")) {
        fmt::print("quervel 0.1.0 (protocole {})\n", PROTOCOL_VERSION);
        return 0;
    }
    if (has("--recettes")) {
        const std::string guide = recipe_guide_markdown();
        std::fwrite(guide.data(), 1, guide.size(), stdout);
        return 0;
    }
    if (auto it = std::ranges::find(args, std::string_view("--textures")); it != args.end()) {
        // The word after the option is the folder even if it looks like an option: "--textures
        // --solo" exports into a folder named "--solo".
        const std::filesystem::path dir = it + 1 != args.end() ? std::filesystem::path(*(it + 1)) : default_textures_dir();
        if (auto done = export_textures(dir); !done) {
            fmt::print(stderr, "--textures : {}\n", done.error());
            return 1;
        }
        return 0;
    }

    SceneOptions options = parse_scene_options(args.empty() ? args : args.subspan(1));
    if (options.shot) {
        // Copied out before options is moved into the call, so the path does not depend on the
        // moved record.
        const std::string path = *options.shot;
        if (auto done = run_scene_capture(std::move(options), path); !done) {
            fmt::print(stderr, "capture impossible : {}\n", done.error());
            return 1;
        }
        return 0;
    }

    Settings settings = load_start_settings(options.name);
    return run_windowed_client(options, std::move(settings));
}

Settings load_start_settings(const std::optional<std::string>& name) {
    Settings settings = load_settings();
    // Saved at once because the window loads the settings in force afresh and would otherwise miss
    // the new name.
    if (name) {
        settings.name = *name;
        save_settings(settings);
    }
    return settings;
}

}  // namespace quervel
