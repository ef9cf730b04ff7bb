// The menu scene: a settings record and three made-up worlds, one screen drawn over the sky.
#include "client/scene/scene_menu.h"

#include <chrono>

#include "client/menu/menu_draw.h"
#include "client/menu/menu_state.h"
#include "client/platform/data_folder.h"
#include "client/render/frame.h"
#include "client/shot/capture.h"
#include "client/ui/ui_batch.h"

namespace quervel {

namespace {

// Draws one menu screen over the sky and saves it as a picture. The settings are fixed values and
// the worlds exist in memory, so the user's own are not read. run_menu_scene builds the menu
// state, fills an interface batch, renders a frame with constant inputs and then captures the
// target.
Settings scene_settings() {
    Settings s;
    s.name = "Joueur";
    s.server = std::string(kDefaultServerAddress);
    s.password.clear();
    s.token.clear();
    s.quality = 2;
    s.view_distance = 10;
    s.sensitivity = 100;
    s.volume = 80;
    s.music = 50;
    return s;
}

// With no page the title screen is kept and the world list is not replaced. A page name that
// matches none of the cases shows the world list.
MenuState scene_menu_state(const SceneOptions& options) {
    MenuState menu = title_menu(scene_settings(), std::nullopt);
    if (!options.page) return menu;
    menu.worlds = {demo_world_entry("Mon monde", false, 0), demo_world_entry("Château", true, 5),
                   demo_world_entry("Île perdue", false, 50)};
    if (*options.page == "options") {
        menu.screen = menu_screen::SettingsScreen{};
    } else if (*options.page == "delete") {
        menu.screen = menu_screen::DeleteConfirm{1};
    } else if (*options.page == "new") {
        menu_screen::NewWorld form;
        form.name = "Monde 4";
        menu.screen = std::move(form);
    } else {
        menu.screen = menu_screen::WorldList{};
    }
    return menu;
}

}  // namespace

// The folder is just a path and is not created. The seed is widened to 64 bits before multiplying,
// which matters from 3479 hours on; 5 hours gives 7407402.
WorldEntry demo_world_entry(std::string_view name, bool creative, uint32_t hours) {
    WorldEntry entry;
    entry.folder = data_dir() / "worlds" / std::string(name);
    entry.name = std::string(name);
    entry.creative = creative;
    entry.last_played = std::chrono::system_clock::now() - std::chrono::hours(hours);
    entry.seed = uint64_t{hours} * 1234567 + 1234567;
    return entry;
}

std::expected<void, std::string> run_menu_scene(const SceneOptions& options, const SceneTarget& target,
                                                const std::string& shot_path) {
    MenuState menu = scene_menu_state(options);
    const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
    UiBatch batch;
    // Pushed before the menu so that it darkens the sky and not the menu itself.
    push_flat_rect(batch, 0, 0, w, h, Rgba{0, 0, 0, 0.12f});
    draw_menu(menu, batch, w, h, 1.0f, 0.3f);

    FrameInputs in;
    in.ui_batch = &batch;
    in.camera = {0.0f, 80.0f, 0.0f};
    in.yaw = 0.6f;
    in.pitch = 0.15f;
    in.fov_y = 1.2217305f;
    in.time_of_day = 0.27f;
    in.time = 1.0f;
    in.view_distance = 8;
    in.rain_intensity = 0.0f;
    in.underwater = false;
    if (auto drawn = render_frame(*target.renderer, *target.view, target.width, target.height, in); !drawn)
        return std::unexpected(drawn.error());
    // Reads the texture back, so it has to follow a successful render_frame.
    return capture_png(*target.renderer, *target.texture, target.width, target.height, shot_path);
}

}  // namespace quervel
