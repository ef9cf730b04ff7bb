// Movement keys into the shared step, then ground and water sounds, the void and the Move message.
#include "client/game/play/movement.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "client/input/frame_input.h"
#include "client/game/game_session.h"
#include "client/game/play/actions.h"
#include "client/platform/keys.h"

namespace quervel {

namespace {

// Moves the player for one frame: held keys become one MoveInput, which drives as many fixed
// physics steps as the frame time has filled, and the outcome is turned into sounds and a Move
// message. The state lives in GameSession; a Body is filled from it before a step and copied back
// after. The sounds compare this frame with the last, so they run once, after the steps and before
// the void check can move the player elsewhere.
constexpr float kWalkSpeed = 4.4f, kSprintSpeed = 5.8f, kSneakSpeed = 1.4f;
constexpr float kFlySpeed = 11.0f, kFlySprintSpeed = 24.0f;
constexpr float kFootstepDistance = 1.85f;
constexpr float kLandingHeight = 1.1f;
constexpr float kSplashSpeed = -2.0f;
constexpr float kSwimSoundSeconds = 0.85f;
constexpr float kSwimMotion = 0.0005f;
// A probe at the feet themselves would read the wrong cell: feet at 64.0 floor to cell 64, above
// the ground, while 63.95 gives cell 63.
constexpr float kGroundProbe = 0.05f;

struct Keys {
    float forward = 0, strafe = 0;
    bool up = false, down = false, sprint = false;
};

// While dead, typing, in a panel or without input, zeroed Keys still go to the steps, so physics
// does not pause.
Keys read_keys(const GameSession& s, const FrameInput& input, bool input_active) {
    const bool can_move = !s.death_text && !s.chat_line && input_active && !s.panel_open;
    Keys k;
    k.forward = key_axis(can_move, input, key::W, key::S, key::ArrowUp, key::ArrowDown);
    k.strafe = key_axis(can_move, input, key::D, key::A, key::ArrowRight, key::ArrowLeft);
    if (can_move) {
        // A tap quicker than a frame is released before the frame sees it; it still jumps.
        k.up = key_held(input, key::Space) || key_pressed(input, key::Space);
        k.down = key_held(input, key::ShiftLeft) || key_held(input, key::ShiftRight);
        k.sprint = key_held(input, key::ControlLeft) || key_held(input, key::R);
    }
    return k;
}

// With down and sprint both held the walk speed is the sneaking 1.4, yet the fly speed is still
// 24.
MoveInput move_input(const GameSession& s, const Keys& k) {
    MoveInput in;
    in.yaw = s.yaw;
    in.forward = k.forward;
    in.strafe = k.strafe;
    in.jump = k.up;
    in.vertical = static_cast<float>(k.up) - static_cast<float>(k.down);
    in.walk_speed = k.down ? kSneakSpeed : k.sprint ? kSprintSpeed : kWalkSpeed;
    in.fly_speed = k.sprint ? kFlySprintSpeed : kFlySpeed;
    in.hold_edges = k.down;
    return in;
}

// The box size goes in but is not copied back; the rest of the state must be, or the next step
// starts from old values.
void step_once(GameSession& s, const MoveInput& in) {
    Body body;
    body.pos = s.position;
    // Within the bound of a push, so that creeping up to an obstacle stays a few dozen tests.
    for (int i = 0; i < 3; ++i) body.vel[i] = std::clamp(s.velocity[i], -kMaxPlayerSpeed, kMaxPlayerSpeed);
    body.half_width = s.half_width;
    body.height = s.height;
    body.on_ground = s.on_ground;
    body.in_water = s.in_water;
    body.flying = s.flying;
    body.blocked_sideways = s.against_wall;
    const ClientWorld& world = s.world;
    auto blocks = [&world](int32_t x, int32_t y, int32_t z) { return player_block_at(world, x, y, z); };
    step_body(body, in, kPhysicsStep, blocks);
    s.position = body.pos;
    s.velocity = body.vel;
    s.on_ground = body.on_ground;
    s.in_water = body.in_water;
    s.flying = body.flying;
    s.against_wall = body.blocked_sideways;
}

void ground_and_water_sounds(GameSession& s, float walked, float dt) {
    const Vec3f p = s.position;
    // Looked up under the centre of the feet, so a player held up by a block's edge over an air
    // cell adds no footstep distance.
    const Block ground = block_at(s.world, block_of({p[0], p[1] - kGroundProbe, p[2]}));
    if (s.on_ground && !s.flying && is_solid(ground)) {
        s.walked += walked;
        if (s.walked > kFootstepDistance) {
            s.sounds.push_back(plain_sound(SoundKind::Footstep, block_material(ground)));
            s.walked = 0;
        }
        // Must come before peak_y is reset below. A peak of 70 and feet at 68.5 is a fall of 1.5,
        // so it sounds; a drop of one block does not.
        if (!s.was_on_ground && s.peak_y - p[1] > kLandingHeight) {
            s.sounds.push_back(plain_sound(SoundKind::Land, block_material(ground)));
            s.walked = 0;
        }
    }
    if (s.on_ground || s.in_water || s.flying)
        s.peak_y = p[1];
    else
        s.peak_y = std::max(s.peak_y, p[1]);
    if (s.in_water) {
        if (s.velocity[1] < kSplashSpeed && !s.was_in_water) s.sounds.push_back(plain_sound(SoundKind::Splash));
        // The distance is horizontal, so sinking straight down makes no swim sound.
        if (walked > kSwimMotion) {
            s.swim_timer += dt;
            if (s.swim_timer > kSwimSoundSeconds) {
                s.sounds.push_back(plain_sound(SoundKind::Swim));
                s.swim_timer = 0;
            }
        }
    }
    // Last, since the landing and splash tests need the values of the frame before.
    s.was_on_ground = s.on_ground;
    s.was_in_water = s.in_water;
}

void return_from_the_void(GameSession& s) {
    s.position = s.spawn_point;
    s.velocity = {};
    s.half_width = 0.3f;
    s.height = 1.8f;
    s.on_ground = s.in_water = s.flying = s.against_wall = false;
}

// At most 20 sends a second. A skipped position is not queued; the next send carries the newest
// one, changed or not.
void send_position(GameSession& s) {
    const Instant now = Clock::now();
    if (now - s.last_move_sent < std::chrono::duration<float>(kMoveInterval)) return;
    s.last_move_sent = now;
    s.outgoing.send(client_msg::Move{s.position[0], s.position[1], s.position[2], s.yaw, s.pitch, s.flying});
}

}  // namespace

bool open_movement_gate(GameSession& s) {
    if (!s.movement_enabled && s.welcomed && position_sections_loaded(s.world, s.position)) s.movement_enabled = true;
    return s.movement_enabled;
}

// Two keys of one side count once: W with ArrowUp is 1, W with ArrowDown cancels to 0.
float key_axis(bool enabled, const FrameInput& input, uint8_t positive1, uint8_t negative1, uint8_t positive2,
               uint8_t negative2) {
    if (!enabled) return 0.0f;
    const bool plus = key_held(input, positive1) || key_held(input, positive2);
    const bool minus = key_held(input, negative1) || key_held(input, negative2);
    return static_cast<float>(plus) - static_cast<float>(minus);
}

Block player_block_at(const ClientWorld& world, int32_t x, int32_t y, int32_t z) {
    auto find = [&world](ChunkPos p) -> const Chunk* {
        auto it = world.sections.find(p);
        return it == world.sections.end() ? nullptr : &it->second->chunk;
    };
    return block_in_sections(find, x, y, z, Block::Air);
}

bool player_box_blocked(const ClientWorld& world, Vec3f position, float half_width, float height) {
    auto blocks = [&world](int32_t x, int32_t y, int32_t z) { return player_block_at(world, x, y, z); };
    return box_hits_solid(half_width, height, blocks, position);
}

bool move_player(GameSession& session, const FrameInput& input, float dt, bool input_active) {
    if (!open_movement_gate(session)) return false;
    const MoveInput in = move_input(session, read_keys(session, input, input_active));

    // A frame time that is not a number adds nothing, rather than stopping the steps for good.
    session.step_accumulator += dt > 0.0f ? std::min(dt, kMaxFrameStep) : 0.0f;
    // Checked once, at the frame's start. The loop drains the accumulator even when frozen, so no
    // burst of steps follows when the sections arrive.
    const bool loaded = position_sections_loaded(session.world, session.position);
    const float x0 = session.position[0], z0 = session.position[2];
    // The rest, under one step, waits for the next frame: 0.02 s runs two steps and leaves about
    // 0.0033 s.
    while (session.step_accumulator >= kPhysicsStep) {
        session.step_accumulator -= kPhysicsStep;
        if (loaded) step_once(session, in);  // else frozen, velocity kept, until the sections arrive
    }
    // Net distance over the frame's steps, taken before a return from the void could pass for a
    // long walk.
    const float walked = std::hypot(session.position[0] - x0, session.position[2] - z0);
    ground_and_water_sounds(session, walked, dt);
    if (session.position[1] < kVoidHeight) return_from_the_void(session);
    send_position(session);
    return true;
}

}  // namespace quervel
