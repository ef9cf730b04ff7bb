// Box collision and movement steps, in single precision so that server and client agree.
#include "common/physics.h"

#include <algorithm>
#include <cmath>

namespace quervel {
namespace {

// Tests a box against the solid cells of the world and moves a body through them. step_body reads
// the water cells, eases the velocity towards the wished one, applies gravity or the water forces,
// then hands one displacement per axis to move_axis, which asks box_hits_solid about each place it
// tries. The contact flags in Body carry over between steps: the jump and ledge rules read what
// the previous step left, before the flags are cleared and set again.
int32_t cell_of(float v) { return saturating_cast<int32_t>(std::floor(v)); }

// The share of the remaining speed gap to close in dt seconds: at rate 14 and dt 0.05 it is 1 -
// e^-0.7, about 0.50. The exponential makes two half steps close as much as one whole step.
float response(float rate, float dt) { return 1.0f - std::exp(-rate * dt); }

}  // namespace

bool box_hits_solid(float half_width, float height, BlockLookup blocks, Vec3f pos) {
    // 64-bit counters: a saturated range may end at the 32-bit maximum.
    const int64_t x0 = cell_of(pos[0] - half_width + kBoxEpsilon), x1 = cell_of(pos[0] + half_width - kBoxEpsilon);
    // The epsilon pulls each face inwards, so a box that merely touches a block does not overlap
    // it: at y 64 with height 1.8 the layers are 64 and 65.
    const int64_t y0 = cell_of(pos[1] + kBoxEpsilon), y1 = cell_of(pos[1] + height - kBoxEpsilon);
    const int64_t z0 = cell_of(pos[2] - half_width + kBoxEpsilon), z1 = cell_of(pos[2] + half_width - kBoxEpsilon);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t z = z0; z <= z1; ++z)
            for (int64_t x = x0; x <= x1; ++x)
                if (is_solid(blocks(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z))))
                    return true;
    return false;
}

void move_axis(Body& body, int axis, float d, BlockLookup blocks) {
    const float old = body.pos[axis];
    // A non-finite move counts as blocked, so a position never becomes infinite or NaN.
    if (std::isfinite(d)) {
        body.pos[axis] = old + d;
        if (!box_hits_solid(body.half_width, body.height, blocks, body.pos)) return;
        const float step = d < 0.0f ? -kCreepStep : kCreepStep;
        float accepted = 0.0f;
        // Each offset is a multiple of the step, not a running sum, so rounding does not build up.
        // With a floor 0.034 below and d = -0.25, -0.03 is accepted, -0.04 collides, and the body
        // stays at -0.03.
        for (int64_t k = 1;; ++k) {
            const float offset = static_cast<float>(k) * step;
            if (std::fabs(offset) > std::fabs(d)) break;
            body.pos[axis] = old + offset;
            if (box_hits_solid(body.half_width, body.height, blocks, body.pos)) break;
            accepted = offset;
        }
        body.pos[axis] = old + accepted;
    } else {
        body.pos[axis] = old;
    }
    body.vel[axis] = 0.0f;
    if (axis != 1) {
        body.blocked_sideways = true;
    } else if (d < 0.0f) {
        body.on_ground = true;
        body.flying = false;
    }
}

void step_body(Body& body, const MoveInput& input, float dt, BlockLookup blocks) {
    const int32_t cx = cell_of(body.pos[0]), cz = cell_of(body.pos[2]);
    body.in_water = blocks(cx, cell_of(body.pos[1] + kWaterProbeHeight), cz) == Block::Water;
    const bool feet_in_water = body.in_water || blocks(cx, cell_of(body.pos[1]), cz) == Block::Water;

    float wish_x = input.strafe * std::cos(input.yaw) - input.forward * std::sin(input.yaw);
    float wish_z = -input.strafe * std::sin(input.yaw) - input.forward * std::cos(input.yaw);
    const float wish_len2 = wish_x * wish_x + wish_z * wish_z;
    // Only a wish longer than 1 is shortened: forward 1 with strafe 1 becomes about 0.71 each,
    // while a partial push keeps its lower speed.
    if (wish_len2 > 1.0f) {
        const float len = std::sqrt(wish_len2);
        wish_x /= len;
        wish_z /= len;
    }

    Vec3f& v = body.vel;
    if (body.flying) {
        const float k = response(kFlightResponseRate, dt);
        v[0] += (wish_x * input.fly_speed - v[0]) * k;
        v[2] += (wish_z * input.fly_speed - v[2]) * k;
        v[1] += (input.vertical * kFlightClimbFactor * input.fly_speed - v[1]) * k;
    } else {
        const float k = response(body.in_water || body.on_ground ? kGroundResponseRate : kAirResponseRate, dt);
        const float target = body.in_water ? input.walk_speed * kSwimSpeedFactor : input.walk_speed;
        v[0] += (wish_x * target - v[0]) * k;
        v[2] += (wish_z * target - v[2]) * k;
        if (body.in_water) {
            v[1] = (v[1] - kWaterSink * dt) * (1.0f - kWaterDamping * dt);
            if (input.jump) v[1] = std::max(v[1], kSwimUpFloor);
        } else {
            v[1] = std::max(v[1] - kGravity * dt, kTerminalSpeed);
            if (input.jump && body.on_ground) v[1] = kJumpSpeed;
        }
        if (input.jump && feet_in_water && body.blocked_sideways) v[1] = std::max(v[1], kLedgeBoost);
    }

    const bool started_on_ground = body.on_ground;
    body.on_ground = false;
    body.blocked_sideways = false;
    for (int axis : {1, 0, 2}) {
        float d = v[axis] * dt;
        if (d == 0.0f) continue;
        if (axis != 1 && input.hold_edges && started_on_ground && !body.flying) {
            Vec3f probe = body.pos;
            probe[axis] += d;
            // The creep can leave a gap of up to one 0.01 step above the floor, and a probe 0.05
            // down reaches across it.
            probe[1] -= kEdgeProbe;
            if (!box_hits_solid(body.half_width, body.height, blocks, probe)) d = 0.0f;
        }
        move_axis(body, axis, d, blocks);
    }
}

}  // namespace quervel
