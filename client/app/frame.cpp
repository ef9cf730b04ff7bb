// The frame driver: the menu or the game, meshes to the renderer, render and present, then leave or start.
#include "client/app/frame.h"

#include <chrono>
#include <cmath>

#include "client/app/sessions.h"
#include "client/audio/sound_events.h"
#include "client/hud/hud.h"
#include "client/menu/menu_draw.h"
#include "client/menu/menu_input.h"
#include "client/menu/pause_menu.h"
#include "client/music/music.h"
#include "client/platform/keys.h"
#include "client/shell/settings_panel.h"
#include "client/world_view/entity_geometry.h"
#include "client/world_view/item_drops.h"
#include "client/world_view/weather_streaks.h"

namespace quervel {

namespace {

enum class CursorRequest : uint8_t { Unchanged, Grab, Release };

// Leave the game for the menus at the end of the frame, showing the message if any.
struct LeaveRequest {
    std::optional<std::string> message;
};

// What one frame decides and the geometry it hands to the renderer.
struct FrameWork {
    explicit FrameWork(UiBatch& app_batch) : batch(app_batch) {}
    UiBatch& batch;  // the app's, emptied: its storage outlives the frame
    std::vector<MeshUpdate> mesh_updates;
    MenuAction action;
    std::optional<LeaveRequest> leave;
    std::vector<ColorVertex> entities, streaks;
    std::vector<TerrainVertex> drops;
    FrameInputs params;
    bool settings_opened = false;  // by this frame's click, which the panel must not see again
};

float seconds_between(Instant from, Instant to) {
    if (to < from) return 0.0f;
    return std::chrono::duration<float>(to - from).count();
}

void full_window_quad(UiBatch& batch, float w, float h, Rgba colour) { push_flat_rect(batch, 0, 0, w, h, colour); }

void menu_frame(App& app, MenuState& menu, FrameWork& work, Instant now, float w, float h, float s, float t) {
    menu.cursor = app.cursor;
    menu.clicked = app.clicked;
    std::optional<MenuHit> hit;
    if (app.clicked) hit = find_hit(menu.hit_rects, app.cursor);  // what the last frame drew
    work.action = handle_menu_input(menu, hit, app.input, now);
    if (app.audio) {
        set_mixer_gain(*app.audio->mixer, 0.07f);
        // Rain heard in a game that ended in a storm does not go on over the title screen.
        set_rain_target(*app.audio->mixer, 0.0f);
    }
    full_window_quad(work.batch, w, h, Rgba{0, 0, 0, 0.12f});
    draw_menu(menu, work.batch, w, h, s, t);
    if (menu.settings_changed) {
        menu.settings_changed = false;
        app.settings = clone_settings(menu.settings);
    }
    if (app.audio) select_music(*app.audio, 0);

    FrameInputs& p = work.params;
    p.camera = {0.0f, 80.0f, 0.0f};
    p.yaw = 0.02f * t;
    p.pitch = 0.15f;
    p.time_of_day = 0.27f + 0.02f * std::sin(0.004f * t);
    p.view_distance = 8;
    p.rain_intensity = 0.0f;
    p.outline_box.reset();
    p.underwater = false;
}

// Escape and clicks of the pause state; returns whether the game's input is active.
bool pause_input(App& app, const GameSession& session, FrameWork& work, CursorRequest& cursor, float w, float h,
                 float s) {
    const bool escape = key_pressed(app.input, key::Escape);
    if (app.paused && app.settings_open) {
        if (escape) app.settings_open = false;
        return false;
    }
    if (app.paused) {
        bool resume = escape;
        if (!resume && app.clicked) {
            const std::optional<PauseButton> button = pause_button_at(app.cursor, w, h, s);
            if (button == PauseButton::Resume) {
                resume = true;
            } else if (button == PauseButton::Settings) {
                app.settings_open = true;
                work.settings_opened = true;
            } else if (button == PauseButton::QuitToTitle) {
                work.leave = LeaveRequest{};
            }
        }
        if (!resume) return false;
        app.paused = false;
        cursor = CursorRequest::Grab;
        return true;
    }
    if (escape && !session.chat_line && !session.panel_open && !session.death_text) {
        app.paused = true;
        cursor = CursorRequest::Release;
        return false;
    }
    // A click on the game takes the cursor back; a click inside a panel does not.
    if (!app.grabbed && app.clicked && !session.panel_open && !session.death_text) cursor = CursorRequest::Grab;
    return true;
}

void game_frame(App& app, Playing& playing, FrameWork& work, Instant now, float dt, float w, float h, float s) {
    GameSession& session = playing.session;
    CursorRequest cursor = CursorRequest::Unchanged;
    const bool game_input = pause_input(app, session, work, cursor, w, h, s);
    const bool input_active =
        game_input && (session.panel_open || app.grabbed || session.death_text.has_value());

    // The update runs paused or not, so the world keeps arriving and a solo server never waits.
    const bool shown_before = session.panel_open || session.death_text.has_value();
    update_game_session(session, dt, app.input, input_active, work.mesh_updates);
    const bool shown_after = session.panel_open || session.death_text.has_value();
    if (shown_before != shown_after) cursor = shown_after ? CursorRequest::Release : CursorRequest::Grab;

    if (app.audio) {
        play_sound_events(*app.audio, session);
        update_ambience(*app.audio, session, app.paused);
        select_music(*app.audio, choose_music(session, now));
    } else {
        session.sounds.clear();
    }

    if (session.status) {
        work.leave = LeaveRequest{std::move(*session.status)};
        session.status.reset();
    }

    draw_hud(session, work.batch, w, h, s);
    bool settings_changed = false;
    if (app.paused) {
        full_window_quad(work.batch, w, h, Rgba{0.02f, 0.03f, 0.05f, 0.6f});
        if (app.settings_open) {
            const SettingsPanelResult panel =
                draw_settings_panel(app.settings, work.batch, w, h, s, UiPoint{app.cursor[0], app.cursor[1]},
                                    app.clicked && !work.settings_opened);
            if (panel.back) app.settings_open = false;
            settings_changed = panel.changed;
        } else {
            draw_pause_menu(work.batch, w, h, s, app.cursor);
        }
    }

    FrameInputs& p = work.params;
    const Vec3f eye{session.position[0], session.position[1] + kEyeHeight, session.position[2]};
    p.camera = Vec3{eye[0], eye[1], eye[2]};
    p.yaw = session.yaw;
    p.pitch = session.pitch;
    p.time_of_day = session.time_of_day;
    p.view_distance = session.view_distance;
    p.rain_intensity = session.rain;
    p.underwater = block_at(session.world, block_of(eye)) == Block::Water;

    p.outline_box = selection_box(session);
    work.entities = build_entity_geometry(session);
    work.drops = build_item_drops(session);
    work.streaks = build_weather_streaks(session);

    if (settings_changed) apply_settings(app);
    if (cursor != CursorRequest::Unchanged) set_cursor_grab(app, cursor == CursorRequest::Grab);
}

void apply_mesh_updates(GpuState& gpu, std::vector<MeshUpdate>& updates) {
    for (MeshUpdate& update : updates) {
        if (auto* remove = std::get_if<mesh_update::Remove>(&update)) {
            gpu.remove_mesh(remove->pos);
        } else {
            auto& upload = std::get<mesh_update::Upload>(update);
            gpu.upload_mesh(upload.pos, std::move(upload.opaque), std::move(upload.water));
        }
    }
}

}  // namespace

void clear_frame_input(App& app) {
    FrameInput& in = app.input;
    in.keys_pressed.clear();
    in.keys_pressed_at.clear();
    in.text_typed.clear();
    in.wheel = 0.0f;
    in.mouse_motion = {0.0, 0.0};
    in.left_grab_clicked = in.right_grab_clicked = false;
    in.left_clicked = in.right_clicked = false;
    if (in.left_released) in.left_held = false;
    if (in.right_released) in.right_held = false;
    in.left_released = in.right_released = false;
    app.clicked = false;
}

void app_frame(App& app, Instant now) {
    const float dt = seconds_between(app.last_frame, now);
    app.last_frame = now;
    if (!app.gpu) return;  // input waits for the first real frame

    const float s = app.gpu->scale_factor();
    const float w = static_cast<float>(app.gpu->width()), h = static_cast<float>(app.gpu->height());
    const float t = seconds_between(app.start_time, now);
    // A full interface is tens of thousands of vertices: growing fresh lists every frame would
    // cost more than drawing into them.
    app.ui_batch.vertices.clear();
    app.ui_batch.indices.clear();
    FrameWork work(app.ui_batch);
    // No text drawn this frame emits glyphs beyond the window's edges.
    work.batch.text_left = 0;
    work.batch.text_right = w;
    work.params.fov_y = kFieldOfView;
    work.params.time = t;

    if (auto* menu = std::get_if<MenuState>(&app.screen))
        menu_frame(app, *menu, work, now, w, h, s, t);
    else
        game_frame(app, std::get<Playing>(app.screen), work, now, dt, w, h, s);

    // Every finished mesh goes up before rendering, so no removed mesh is ever drawn.
    apply_mesh_updates(*app.gpu, work.mesh_updates);

    FrameInputs& p = work.params;
    p.entity_vertices = work.entities;
    p.rain_vertices = work.streaks;
    p.item_vertices = work.drops;
    p.ui_batch = &work.batch;
    app.gpu->render_and_present(p);

    clear_frame_input(app);

    if (work.leave) back_to_title(app, std::move(work.leave->message));
    std::visit(
        [&](auto& action) {
            using A = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<A, menu_action::OpenWorld>)
                start_session(app, std::move(action.entry));
            else if constexpr (std::is_same_v<A, menu_action::JoinServer>)
                start_session(app, std::nullopt);
            else if constexpr (std::is_same_v<A, menu_action::Quit>)
                app.exit_requested = true;
        },
        work.action);
}

}  // namespace quervel
