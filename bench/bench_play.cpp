// The player's own frame: one movement step walking, falling and flying, and one frame of input,
// picking and actions, over generated surface sections.
#include <benchmark/benchmark.h>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/input/input_phase.h"
#include "client/game/play/actions.h"
#include "client/game/play/movement.h"
#include "client/game/play/picking.h"
#include "client/platform/keys.h"
#include "client/tests/game_fixtures.h"
#include "common/worldgen/generate.h"

namespace quervel {
namespace {

// A welcomed session standing at the spawn point of seed 42, with the 5 x 5 columns around it.
struct SurfaceGame {
    testing::LinkedSession link;
    GameSession& s = link.session;
    SurfaceGame() {
        const WorldGen gen = worldgen_new(42);
        const SpawnPoint spawn = find_spawn_point(gen);
        const ChunkPos centre = chunk_pos_of(static_cast<int32_t>(spawn.x), 0, static_cast<int32_t>(spawn.z));
        for (int32_t dx = -2; dx <= 2; ++dx)
            for (int32_t dz = -2; dz <= 2; ++dz)
                for (int32_t y = kMinChunkY; y <= kMaxChunkY; ++y) {
                    const ChunkPos p{centre.x + dx, y, centre.z + dz};
                    s.world.sections[p] = std::make_shared<DecodedChunk>(generate_chunk(gen, p));
                }
        s.welcomed = true;
        s.position = s.spawn_point = {spawn.x, spawn.y, spawn.z};
        FrameInput settle;
        for (int i = 0; i < 240; ++i) move_player(s, settle, 1.0f / 60, true);  // down onto the ground
    }
    // Queued moves and sounds go, as the writer thread and the frame driver take them.
    void drain() {
        s.sounds.clear();
        while (link.sent->try_receive()) {
        }
    }
};

enum class Gait { Walking, Falling, Flying };

void run_steps(benchmark::State& state, Gait gait) {
    SurfaceGame game;
    GameSession& s = game.s;
    FrameInput in;
    in.keys_held.set(key::W);
    if (gait == Gait::Flying) {
        in.keys_held.set(key::ControlLeft);
        s.flying = true;
        s.position[1] += 20;
    }
    const Vec3f home = s.position;
    int64_t n = 0;
    for (auto _ : state) {
        s.yaw += 0.004f;  // a circle of about 9 blocks when walking, inside the loaded columns
        if (gait == Gait::Falling && s.velocity[1] > -50.0f) {
            s.position = {home[0], 140.0f, home[2]};
            s.velocity = {0, -60.0f, 0};
            s.on_ground = false;
        }
        move_player(s, in, 1.0f / 120, true);  // one step
        benchmark::DoNotOptimize(s.position);
        if (++n % 1024 == 0) game.drain();
    }
    state.counters["speed"] = std::hypot(s.velocity[0], s.velocity[1], s.velocity[2]);
}

void BM_move_player_walking(benchmark::State& state) { run_steps(state, Gait::Walking); }
void BM_move_player_falling(benchmark::State& state) { run_steps(state, Gait::Falling); }
void BM_move_player_flying(benchmark::State& state) { run_steps(state, Gait::Flying); }
BENCHMARK(BM_move_player_walking);
BENCHMARK(BM_move_player_falling);
BENCHMARK(BM_move_player_flying);

void BM_pick_target_surface(benchmark::State& state) {
    SurfaceGame game;
    game.s.pitch = -0.4f;
    for (auto _ : state) {
        game.s.yaw += 0.01f;
        const Aim aim = pick_target(game.s);
        benchmark::DoNotOptimize(aim);
    }
}
BENCHMARK(BM_pick_target_surface);

// A frame of the input phase, movement, picking and actions: walking in a circle with the mouse
// turning and the left button digging whatever is aimed.
void BM_play_frame_walk_and_dig(benchmark::State& state) {
    SurfaceGame game;
    GameSession& s = game.s;
    s.pitch = -0.5f;
    FrameInput in;
    in.keys_held.set(key::W);
    in.mouse_motion = {2.0, 0.0};
    in.left_held = true;
    int64_t n = 0;
    for (auto _ : state) {
        input_phase(s, in, 1.0f / 60, true);
        if (move_player(s, in, 1.0f / 60, true)) {
            const Aim aim = pick_target(s);
            update_actions(s, in, 1.0f / 60, aim, true);
        }
        if (++n % 256 == 0) game.drain();
    }
}
BENCHMARK(BM_play_frame_walk_and_dig);

}  // namespace
}  // namespace quervel
