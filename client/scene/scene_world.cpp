// The world scene: a fresh solo world, Ombrel (and Rival), the stages in their fixed order, one frame.
#include "client/scene/scene_world.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "client/input/frame_input.h"
#include "client/app/sessions.h"
#include "client/game/client_world.h"
#include "client/game/input/chat_line.h"
#include "client/game/input/panel_keys.h"
#include "client/hud/hud.h"
#include "client/net/connection.h"
#include "client/render/frame.h"
#include "client/render/gpu_mesh.h"
#include "client/scene/scene_folder.h"
#include "client/shot/capture.h"
#include "client/world_view/entity_geometry.h"
#include "client/world_view/item_drops.h"
#include "client/world_view/weather_streaks.h"
#include "common/block.h"
#include "common/protocol/wire.h"
#include "common/util/numeric.h"

namespace quervel {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Plays a short scripted visit to a fresh solo world and saves its last frame. run_world_scene
// starts a server in a scene folder, connects one or two players, waits until the world is loaded
// and meshed, and runs the requested stages in a fixed order before final_frame draws. WorldScene
// holds what the stages share: above all the session, which each step() advances and whose mesh
// changes go to the renderer. Stages send commands to the server, so they keep stepping for a
// while to let the answers arrive.
constexpr float kStep = 1.0f / 60.0f;
constexpr auto kWorldWaitSleep = 5ms;
constexpr auto kStageSleep = 16ms;
constexpr float kReadyHold = 0.6f;
// Longer than kReadyHold: after a jump to a village, the sections around the player must stay
// settled for 4 seconds.
constexpr float kVillageHold = 4.0f;
constexpr float kVillageLimit = 60.0f;
constexpr float kPi = 3.1415927f;

constexpr std::string_view kPlayerName = "Ombrel";
constexpr std::string_view kRivalName = "Rival";
constexpr std::string_view kRivalGreeting = "Salut ! On construit une quervel ?";

// These names go unchanged into "/summon" commands, so they must be spelled as the server expects
// them.
constexpr std::string_view kBiomeMobs[] = {"crapaud", "herisson", "vautour"};
constexpr std::string_view kVillageMobs[] = {"villageois", "zombie"};
constexpr std::string_view kNewMobs[] = {"cerf", "sanglier", "blaireau", "oie", "epouvantail", "troll", "mandragore"};
constexpr std::string_view kPaleMobs[] = {"rodeur", "feu", "sentinelle", "meduse", "veilleur"};
constexpr std::string_view kAimMobs[] = {"zombie"};
constexpr std::string_view kReefMobs[] = {"anguille", "crabe", "gardien", "mere"};
constexpr std::string_view kFarmMobs[] = {"cochon", "vache", "mouton", "poule", "zombie", "araignee"};

float seconds_since(SteadyClock::time_point start) {
    return std::chrono::duration<float>(SteadyClock::now() - start).count();
}

std::string num(float v) { return float_text(v); }

// Yaw 0 looks along -Z with +X on the right. A yaw of π/2 looks along -X with -Z on the right.
Vec3f forward_of(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }
Vec3f right_of(float yaw) { return {std::cos(yaw), 0.0f, -std::sin(yaw)}; }

Vec3f add(Vec3f a, Vec3f b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3f scale(Vec3f a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

// Checks text from the environment, which can hold arbitrary bytes, before it goes into a chat
// message.
bool valid_utf8(std::string_view text) {
    return is_valid_utf8(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// How long a condition has held at every step without a break.
struct HeldFor {
    // Has a meaning just while `holding` is true.
    SteadyClock::time_point since{};
    bool holding = false;
    // Seconds held so far, 0 when the condition fails now.
    float update(bool ok) {
        // One failing step discards the time gathered so far; the count starts again from zero.
        if (!ok) {
            holding = false;
            return 0.0f;
        }
        // The clock starts at the first good step, so that call returns nearly 0 and a condition
        // that holds for a single step cannot pass a threshold.
        if (!holding) {
            holding = true;
            since = SteadyClock::now();
        }
        return seconds_since(since);
    }
};

// Everything one world scene holds; dropped in the order of the clean-up.
struct WorldScene {
    // References to the caller's objects, which have to outlive the scene.
    const SceneOptions& options;
    const SceneTarget& target;
    // Empty until the player is connected. The methods below dereference it without a check, so it
    // must be filled before any of them is called.
    std::optional<GameSession> session;
    std::optional<Connection> rival;
    // Makes rival_step send its teleport and greeting once, although it runs on every step of the
    // wait.
    bool rival_placed = false;

    void send(ClientMessage message) const { session->outgoing.send(std::move(message)); }
    void chat(const std::string& text) const { send_chat(session->outgoing, text); }

    // Called after step() in the loops, so the requested view wins over whatever the step left in
    // the session.
    void apply_look() {
        if (!options.look) return;
        session->yaw = (*options.look)[0];
        session->pitch = (*options.look)[1];
    }

    // One game step at 1/60 s with no input, its meshes handed to the renderer as a frame would.
    void step() {
        std::vector<MeshUpdate> updates;
        // Game time moves by 1/60 s per call however much real time has passed. With a 5 ms sleep
        // between steps, the world wait can therefore run up to about three times faster than real
        // time.
        update_game_session(*session, kStep, FrameInput{}, false, updates);
        session->sounds.clear();  // no audio in a scene
        // Updates are applied in the order given, so a removal and a later upload at the same
        // position end with the uploaded mesh.
        for (MeshUpdate& update : updates) {
            if (auto* remove = std::get_if<mesh_update::Remove>(&update)) {
                target.renderer->chunk_meshes.erase(remove->pos);
            } else {
                auto& upload = std::get<mesh_update::Upload>(update);
                upload_chunk_mesh(*target.renderer, upload.pos, std::move(upload.opaque), std::move(upload.water));
            }
        }
    }

    // Counts real seconds, not game steps: 1.5 s with 16 ms sleeps allows at most 94 steps.
    void wait(float seconds, bool with_look) {
        const auto start = SteadyClock::now();
        while (seconds_since(start) < seconds) {
            step();
            if (with_look) apply_look();
            std::this_thread::sleep_for(kStageSleep);
        }
    }

    void rival_step() {
        if (!rival) return;
        // Received messages are thrown away; reading them keeps the rival's queue from growing
        // during the wait.
        while (rival->incoming->try_receive()) {
        }
        // Until the player may move, its position is no basis for placing the rival.
        if (!session->movement_enabled) return;
        const Vec3f p = session->position;
        const float a = session->yaw;
        // 4.5 blocks ahead of the player, 1 lower, and 1.2 along the world's X axis whatever the
        // yaw. From (0, 80, 0) at yaw 0 this gives (1.2, 79, -4.5).
        const Vec3f spot{p[0] - 4.5f * std::sin(a) + 1.2f, p[1] - 1.0f, p[2] - 4.5f * std::cos(a)};
        if (!rival_placed) {
            rival_placed = true;
            rival->outgoing->send(client_msg::Chat{fmt::format("/tp {} {} {}", num(spot[0]), num(spot[1]), num(spot[2]))});
            rival->outgoing->send(client_msg::Chat{std::string(kRivalGreeting)});
        }
        // Half a turn from the player's yaw makes the rival face back, and 0.4 radians less shows
        // it slightly from the side. The move is sent on each step, so the rival follows if the
        // player is moved.
        rival->outgoing->send(client_msg::Move{spot[0], spot[1], spot[2], a + kPi - 0.4f, 0.0f, false});
    }

    // Running out of time is not an error: the counts go to stderr and the scene continues with
    // whatever has loaded.
    void wait_for_world(float limit_seconds) {
        const auto t0 = SteadyClock::now();
        const uint32_t needed = sections_needed(session->view_distance);
        HeldFor held;
        for (;;) {
            step();
            rival_step();
            // Flight, view and time of day are set again after each step, so that a step or a
            // server message cannot undo them for long.
            if (options.pos) session->flying = true;
            apply_look();
            if (options.time) session->time_of_day = *options.time;

            const uint32_t waiting = count_meshable_sections(session->world);
            // No waiting meshes is also true before the first section has arrived, which is why
            // the number of sections must be reached as well.
            const bool ok = session->movement_enabled && session->world.sections.size() >= needed && waiting == 0;
            // Sections arrive in bursts, so a single quiet step proves little; the state has to
            // last 0.6 s.
            if (held.update(ok) > kReadyHold) break;
            if (seconds_since(t0) > limit_seconds) {
                std::fputs(fmt::format("délai dépassé : {} chunks, {} maillages en attente\n",
                                       session->world.sections.size(), waiting)
                               .c_str(),
                           stderr);
                break;
            }
            std::this_thread::sleep_for(kWorldWaitSleep);
        }
        const Vec3f p = session->position;
        std::fputs(fmt::format("monde prêt en {:.1f} s : {} chunks, {} maillages, joueur en {:.1f} {:.1f} {:.1f}\n",
                               seconds_since(t0), session->world.sections.size(),
                               target.renderer->chunk_meshes.size(), p[0], p[1], p[2])
                       .c_str(),
                   stdout);
        // stdout may be buffered when it is not a terminal; flushing shows the line before the
        // stages run.
        std::fflush(stdout);
    }

    void village_stage() {
        // Taken before the command is sent, since the jump is recognised by the distance from
        // here.
        const Vec3f p0 = session->position;
        chat("/gamemode creatif");
        chat("/village");
        const auto start = SteadyClock::now();
        HeldFor held;
        while (seconds_since(start) < kVillageLimit) {
            step();
            session->flying = true;
            // With flight on and no speed, the player stays where the command put it while the
            // sections load.
            session->velocity = {0, 0, 0};
            apply_look();
            const Vec3f p = session->position;
            const float dx = p[0] - p0[0], dy = p[1] - p0[1], dz = p[2] - p0[2];
            // Arrived means more than 20 blocks from the start, with the sections around the
            // player loaded and nothing left to mesh. If the village lies nearer than that, the
            // loop runs to its 60 s limit and the stage goes on.
            const bool arrived = std::sqrt(dx * dx + dy * dy + dz * dz) > 20.0f &&
                                 position_sections_loaded(session->world, p) &&
                                 count_meshable_sections(session->world) == 0;
            if (held.update(arrived) > kVillageHold) break;
            std::this_thread::sleep_for(kStageSleep);
        }
        // In a village scene `pos` is an offset from the arrival point, not a place in the world:
        // {0, 10, 0} raises the view by 10 blocks. The "/tp" in run_world_scene is skipped for
        // this reason.
        if (options.pos) session->position = add(session->position, *options.pos);
        session->show_debug = false;
    }

    void mobs_stage() {
        chat("/gamemode creatif");
        const auto group = mob_group(options.page);
        const float n = static_cast<float>(group.size());
        const Vec3f f = forward_of(session->yaw), r = right_of(session->yaw);
        for (size_t i = 0; i < group.size(); ++i) {
            // Alternating distances make two staggered rows, so that neighbours hide less of each
            // other.
            const float d = i % 2 == 0 ? 5.0f : 7.0f;
            // Centres the row on the view. Six mobs get -2.5 to 2.5, which at 1.8 blocks apart is
            // 4.5 blocks to either side; a single mob gets 0.
            const float s = static_cast<float>(i) - (0.5f * n - 0.5f);
            const Vec3f spot = add(add(add(session->position, scale(f, d)), scale(r, 1.8f * s)), Vec3f{0, 1, 0});
            chat(fmt::format("/summon {} {} {} {}", group[i], num(spot[0]), num(spot[1]), num(spot[2])));
        }
        // Steps long enough for the summoned mobs to come back from the server, holding the view
        // on them.
        wait(1.5f, true);
        session->show_debug = false;
    }

    void inventory_stage(float width, float height) {
        chat("/gamemode creatif");
        struct Fill {
            uint8_t slot;
            Block item;
            uint8_t count;
        };
        static constexpr Fill kFills[] = {{0, Block::Dirt, 37},    {1, Block::Cobblestone, 64}, {2, Block::OakPlanks, 12},
                                          {3, Block::Brick, 64},   {4, Block::Glass, 5},        {5, Block::Torch, 16},
                                          {6, Block::Sand, 1},     {12, Block::OakLog, 20},     {17, Block::IronOre, 3},
                                          {22, Block::Sandstone, 64}};
        // Sent through the server rather than written locally, so the stacks exist there when the
        // throws below ask for them. Each throw takes no more than its slot was given, such as all
        // 64 bricks from slot 3.
        for (const Fill& fill : kFills) send(client_msg::SetSlot{fill.slot, ItemStack{fill.item, fill.count, 0, 0}});
        if (options.items) {
            struct Throw {
                uint8_t slot, count;
                float u, c;
            };
            static constexpr Throw kThrows[] = {{1, 1, 0.5f, 1}, {2, 12, 0.6f, 0}, {3, 64, 0.7f, -1}, {5, 1, 0.9f, -3},
                                                {0, 1, 0.4f, 2}};
            // Limits how far up the throws go when the camera looks upwards; a downward pitch is
            // kept.
            const float p = std::min(session->pitch, 0.2f), a = session->yaw;
            const Vec3f look{-std::sin(a) * std::cos(p), std::sin(p), -std::cos(a) * std::cos(p)};
            // Horizontal and to the right of the view: at yaw 0 it points along +X.
            const Vec3f side{-look[2], 0.0f, look[0]};
            for (const Throw& t : kThrows) {
                // The direction is brought to length 1 below, so `u` does not change the speed;
                // the ratio of side to forward sets the angle. With a level view, u = 0.5 and c =
                // 1 turn the throw about 27 degrees right, and u = 0.9 and c = -3 about 40 degrees
                // left.
                Vec3f dir = add(scale(look, t.u), scale(side, 0.25f * t.c));
                const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
                if (len > 0) dir = scale(dir, 1.0f / len);
                send(client_msg::DropItem{t.slot, t.count, dir[0], dir[1], dir[2]});
            }
        }
        // Gives the dropped items time to appear and come to rest before the panel may open.
        wait(2.5f, true);
        session->panel_open = options.inventory;
        // Placed as a fraction of the image, so the pointer falls on the same relative spot at any
        // size.
        session->mouse = {0.43f * width, 0.55f * height};
    }

    // Plans the placements first, from the player's starting position, and sends them afterwards.
    // Moving the player during the sending therefore does not shift the layout.
    void showcase_stage() {
        chat("/gamemode creatif");
        const Vec3f p = session->position;
        const Vec3f f = forward_of(session->yaw), r = right_of(session->yaw);
        struct Placement {
            Block block;
            BlockPos pos;
        };
        std::vector<Placement> placements;
        auto spot = [&](float ahead, float side) { return add(add(p, scale(f, ahead)), scale(r, side)); };
        // Searches from the player's height at that column, so each block follows the terrain;
        // `up` = 1 is the space directly on the ground.
        auto above_ground = [&](Vec3f at, int32_t up) {
            const BlockPos g = find_ground(Vec3f{at[0], p[1], at[2]}, session->world);
            return BlockPos{g.x, static_cast<int32_t>(int64_t{g.y} + up), g.z};
        };
        const Block stations[] = {Block::CraftingTable, Block::Furnace, Block::Chest, Block::Bed};
        for (int i = 0; i < 4; ++i)
            placements.push_back({stations[i], above_ground(spot(6, -1.5f + static_cast<float>(i)), 1)});
        // Twelve consecutive block numbers, 134 to 145, so renumbering the Block values changes
        // what is shown here. They stand from 5 blocks left to 4.9 blocks right.
        for (int i = 0; i < 12; ++i)
            placements.push_back({static_cast<Block>(134 + i), above_ground(spot(4, 0.9f * static_cast<float>(i) - 5), 1)});
        const Block wheat[] = {Block::Wheat0, Block::Wheat1, Block::Wheat2, Block::Wheat3, Block::Wheat3, Block::Wheat3};
        for (int i = 0; i < 6; ++i) {
            const Vec3f at = spot(9, static_cast<float>(i) - 2.5f);
            // Farmland is listed before its crop because the list is sent in order and the seeds
            // need something to be planted on.
            placements.push_back({Block::Farmland, above_ground(at, 1)});
            placements.push_back({wheat[i], above_ground(at, 2)});
        }
        placements.push_back({Block::Torch, above_ground(spot(5, -4), 1)});
        placements.push_back({Block::Torch, above_ground(spot(5, 4), 1)});

        // Aims at the middle of the column, two above the ground block's own coordinate; block
        // (10, 64, -3) gives "10.5 66 -2.5". The height is added in 64 bits so it cannot overflow.
        auto tp_above = [&](BlockPos g) {
            chat(fmt::format("/tp {} {} {}", num(static_cast<float>(g.x) + 0.5f), int64_t{g.y} + 2,
                             num(static_cast<float>(g.z) + 0.5f)));
        };
        const BlockPos g = find_ground(scene_offset_point(p, f, r), session->world);
        // The crops 9 blocks ahead are beyond the server's reach from there: they are placed from
        // 3 blocks ahead, and the player goes back before the picture.
        const BlockPos near_crops = find_ground(spot(3, 0), session->world);
        tp_above(g);
        bool at_crops = false;
        for (const Placement& placement : placements) {
            const bool is_wheat = placement.block == Block::Wheat0 || placement.block == Block::Wheat1 ||
                                  placement.block == Block::Wheat2 || placement.block == Block::Wheat3;
            // Teleports just when the kind of placement changes. The list has ordinary blocks,
            // then crops, then torches, so the player moves once to the crops and once back.
            if (const bool crop = is_wheat || placement.block == Block::Farmland; crop != at_crops) {
                tp_above(crop ? near_crops : g);
                at_crops = crop;
            }
            // Wheat cannot be held as a block, so every stage is planted as seeds and the later
            // stages are set afterwards.
            const Block item = is_wheat ? Block::Seeds : placement.block;
            // Slot 8 is refilled before each placement, which then names that slot; the pair must
            // be sent in this order.
            send(client_msg::SetSlot{8, ItemStack{item, 1, 0, 0}});
            send(client_msg::PlaceBlock{placement.pos, 8});
        }
        wait(1.5f, true);
        // The grown stages, once the server's own answer (the seeds' first stage) is in: set
        // earlier, that answer would take them back.
        for (const Placement& placement : placements)
            if (placement.block == Block::Wheat1 || placement.block == Block::Wheat2 || placement.block == Block::Wheat3)
                set_block(session->world, placement.pos, placement.block);
        // Lets the locally changed crops be meshed again before the frame is drawn.
        wait(0.3f, true);
        session->show_debug = false;
    }

    void panel_stage(const std::string& panel, float width, float height) {
        session->show_debug = false;
        // These stacks are written into the session alone and no message is sent, so the panel has
        // something to show without the server's part.
        Inventory& inv = session->inventory;
        inv[1] = ItemStack{Block::OakLog, 12, 0, 0};
        inv[2] = ItemStack{Block::OakPlanks, 9, 0, 0};
        inv[3] = ItemStack{Block::Stick, 6, 0, 0};
        inv[4] = ItemStack{Block::Cobblestone, 20, 0, 0};
        inv[5] = ItemStack{Block::Coal, 14, 0, 0};
        inv[6] = ItemStack{Block::IronIngot, 5, 0, 0};
        inv[7] = ItemStack{Block::WheatItem, 18, 0, 0};
        inv[8] = ItemStack{Block::StonePickaxe, 1, 70, 2};
        // Stands in for the contents a server would send on opening a container.
        auto fill_container = [&](std::vector<Slot> slots, uint8_t kind, float burn, float progress) {
            session->container_slots = std::move(slots);
            session->container_kind = kind;
            session->container_burn = burn;
            session->container_progress = progress;
        };
        if (panel == "four") {
            fill_container({ItemStack{Block::IronOre, 7, 0, 0}, ItemStack{Block::Coal, 3, 0, 0},
                            ItemStack{Block::IronIngot, 2, 0, 0}},
                           1, 0.6f, 0.45f);
            open_panel(*session, 3);
        } else if (panel == "coffre") {
            // 27 slots, empty except for the three filled below.
            std::vector<Slot> slots(27);
            slots[3] = ItemStack{Block::Bread, 12, 0, 0};
            slots[10] = ItemStack{Block::Emerald, 4, 0, 0};
            slots[20] = ItemStack{Block::IronAxe, 1, 0, 0};
            fill_container(std::move(slots), 0, 0.0f, 0.0f);
            open_panel(*session, 3);
        } else if (panel == "etabli") {
            open_panel(*session, 1);
        } else if (panel == "echanges") {
            open_panel(*session, 2);
        } else if (panel == "guide") {
            open_panel(*session, 4);
        } else if (panel == "quetes") {
            open_panel(*session, 5);
        } else if (panel == "runes") {
            open_panel(*session, 6);
        } else if (panel == "personnage") {
            open_panel(*session, 7);
        } else if (panel == "carte") {
            open_panel(*session, 8);
            for (int i = 0; i < 40; ++i) step();  // the map fills a few rows a frame
        } else {
            // A name that matches none of the cases opens panel 0.
            open_panel(*session, 0);
        }
        session->mouse = {0.42f * width, 0.32f * height};
    }

    // Does nothing when the variable is unset or not valid UTF-8; otherwise the text is passed on
    // as the command's argument.
    void experience_stage() {
        const char* xp = std::getenv("QUERVEL_SHOT_XP");
        if (!xp || !valid_utf8(xp)) return;
        chat(fmt::format("/xp {}", xp));
        wait(0.4f, false);
    }

    void weather_stage(const std::string& meteo) {
        chat(fmt::format("/meteo {}", meteo));
        wait(0.5f, false);
        // Set after the wait so that its steps cannot overwrite it, which gives full rain without
        // a slow build-up. One more step lets the session work from the new value.
        session->rain = 1.0f;
        step();
    }

    std::expected<void, std::string> final_frame(const std::string& shot_path) {
        const SceneOptions& o = options;
        GameSession& s = *session;
        // Overrides what the stages left: the debug text appears when none of these options is
        // given, so a scene with just a position or a time still has it.
        s.show_debug = !(o.vitrine || o.panel || o.village || o.mobs || o.items || o.inventory);
        if (!o.mobs) s.hotbar_slot = 3;
        const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
        UiBatch batch;
        // The variable counts as set even when its value is empty. The batch is still passed on,
        // with nothing in it.
        if (!std::getenv("QUERVEL_SHOT_NOHUD")) draw_hud(s, batch, w, h, 1.0f);
        const std::vector<ColorVertex> entities = build_entity_geometry(s);
        const std::vector<TerrainVertex> drops = build_item_drops(s);
        const std::vector<ColorVertex> streaks = build_weather_streaks(s);

        FrameInputs in;
        in.entity_vertices = entities;
        in.rain_vertices = streaks;
        in.item_vertices = drops;
        // Passed by address, so the batch has to live until render_frame returns.
        in.ui_batch = &batch;
        const Vec3f eye{s.position[0], s.position[1] + kEyeHeight, s.position[2]};
        in.camera = Vec3{eye[0], eye[1], eye[2]};
        in.yaw = s.yaw;
        in.pitch = s.pitch;
        in.fov_y = 1.2217305f;
        in.time_of_day = s.time_of_day;
        in.time = std::chrono::duration<float>(Clock::now() - s.started).count();
        in.view_distance = s.view_distance;
        in.rain_intensity = s.rain;
        in.outline_box = selection_box(s);
        // Decided by the block at the eye, not at the position: a player standing in shallow water
        // still gets the dry view.
        in.underwater = block_at(s.world, block_of(eye)) == Block::Water;

        // No value means 2, and larger values are cut to 2, the highest quality.
        target.renderer->quality = std::min<uint8_t>(o.qualite.value_or(2), 2);
        if (auto drawn = render_frame(*target.renderer, *target.view, target.width, target.height, in); !drawn)
            return std::unexpected(drawn.error());
        return capture_png(*target.renderer, *target.texture, target.width, target.height, shot_path);
    }
};

}  // namespace

// Counts the columns within `view_distance` on each axis and within a circle of radius one more,
// times 12 sections a column. For 3, a corner at 9 + 9 = 18 exceeds 16, so 49 - 4 = 45 columns
// give 540 sections. The cap at 1024 bounds the loops and keeps the result within 32 bits.
uint32_t sections_needed(uint32_t view_distance) {
    const int64_t r = std::min<uint32_t>(view_distance, 1024);
    uint32_t columns = 0;
    for (int64_t dx = -r; dx <= r; ++dx)
        for (int64_t dz = -r; dz <= r; ++dz)
            if (dx * dx + dz * dz <= (r + 1) * (r + 1)) ++columns;
    return 12 * columns;
}

// No page, or an unknown one, gives the farm group, so the result is never empty. The spans point
// to constants and stay valid.
std::span<const std::string_view> mob_group(const std::optional<std::string>& page) {
    if (page) {
        if (*page == "biomes") return kBiomeMobs;
        if (*page == "village") return kVillageMobs;
        if (*page == "nouveaux") return kNewMobs;
        if (*page == "pales") return kPaleMobs;
        if (*page == "visee") return kAimMobs;
        if (*page == "recif") return kReefMobs;
    }
    return kFarmMobs;
}

// Both directions are multiplied by 0, so finite vectors give back `origin`: the showcase's
// viewpoint is the player's own column.
Vec3f scene_offset_point(Vec3f origin, Vec3f forward, Vec3f right) {
    return {origin[0] + forward[0] * 0.0f + right[0] * 0.0f, origin[1] + forward[1] * 0.0f + right[1] * 0.0f,
            origin[2] + forward[2] * 0.0f + right[2] * 0.0f};
}

// Scans down from 8 blocks above and returns the first solid block, so a roof or branch within
// that reach counts as ground. From y = 70.5 it tests 78 down to -19; if nothing is solid it
// returns -20, a position that was not tested.
BlockPos find_ground(Vec3f position, const ClientWorld& world) {
    const int32_t x = saturating_cast<int32_t>(std::floor(position[0]));
    const int32_t z = saturating_cast<int32_t>(std::floor(position[2]));
    const int64_t start = saturating_cast<int32_t>(std::floor(position[1] + 8.0f));
    const int64_t lowest = int64_t{saturating_cast<int32_t>(std::trunc(position[1]))} - 90;
    for (int64_t y = start; y > lowest; --y) {
        const BlockPos pos{x, static_cast<int32_t>(y), z};
        if (is_solid(block_at(world, pos))) return pos;
    }
    // `lowest` can fall below the 32-bit range for a very low position, so it is clamped before it
    // is narrowed.
    return {x, static_cast<int32_t>(std::max<int64_t>(lowest, INT32_MIN)), z};
}

std::expected<void, std::string> run_world_scene(const SceneOptions& options, const SceneTarget& target,
                                                 const std::string& shot_path, float ready_limit_seconds) {
    const std::string scene_name = options.seed.value_or("quervel");
    const std::filesystem::path folder = scene_folder_path(scene_name);
    // Removal comes first because create_scene_folder refuses an existing folder. This also clears
    // what an earlier run with the same seed left after stopping early.
    if (auto removed = remove_scene_folder(folder); !removed) return removed;
    if (auto made = create_scene_folder(folder); !made) return made;

    auto solo = start_solo_server(scene_name, folder, false, 10);
    if (!solo) return std::unexpected(solo.error());
    // Declared before `scene`, so on an early return the connections are closed before the server
    // goes.
    ServerHandle server = std::move(solo->handle);
    const std::string address = server.local_addr().to_string();

    WorldScene scene{options, target, std::nullopt, std::nullopt};
    // The scene's players get the solo session's password: the solo server admits no one else.
    auto player = connect_to_server(address, kPlayerName, solo->password, "");
    if (!player) return std::unexpected(player.error());  // the server stops (and saves) as it goes
    scene.session.emplace(new_game_session(std::move(*player)));
    if (options.bot) {
        auto rival = connect_to_server(address, kRivalName, solo->password, "");
        if (!rival) return std::unexpected(rival.error());
        scene.rival.emplace(std::move(*rival));
    }

    // The game mode is asked for before the teleport and before the wait, so both commands are
    // handled while the world loads.
    if (options.pos || scene.rival) scene.chat("/gamemode creatif");
    if (options.pos && !options.village)
        scene.chat(fmt::format("/tp {} {} {}", num((*options.pos)[0]), num((*options.pos)[1]), num((*options.pos)[2])));

    scene.wait_for_world(ready_limit_seconds);
    const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
    // The village comes first because it moves the player, and the stages after it place things
    // around the position they find.
    if (options.village) scene.village_stage();
    if (options.mobs) scene.mobs_stage();
    if (options.items || options.inventory) scene.inventory_stage(w, h);
    if (options.vitrine) scene.showcase_stage();
    if (options.panel) scene.panel_stage(*options.panel, w, h);
    scene.experience_stage();
    if (options.meteo) scene.weather_stage(*options.meteo);
    // Kept instead of returned at once, so the clean-up below also runs when the picture failed.
    auto captured = scene.final_frame(shot_path);

    // Connections close before the server stops, and the folder goes last because the server saves
    // into it while stopping.
    scene.session.reset();
    scene.rival.reset();
    stop_server(std::move(server));
    (void)remove_scene_folder(folder);
    return captured;
}

}  // namespace quervel
