// The shared movement rules: a box against solid blocks and one step of a walking, swimming or flying body.
#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "common/block.h"
#include "common/chunk.h"
#include "common/util/numeric.h"

namespace quervel {

using Vec3f = std::array<float, 3>;

// A non-owning view of a block query `Block (int32_t x, int32_t y, int32_t z)`: the server passes its
// section map, the client its own copy of the world. The callable must outlive the view.
class BlockLookup {
public:
    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, BlockLookup> &&
                 std::is_invocable_r_v<Block, const F&, int32_t, int32_t, int32_t>)
    BlockLookup(const F& f)  // NOLINT: implicit so that a lambda can be passed directly
        : context_(&f), call_([](const void* c, int32_t x, int32_t y, int32_t z) {
              return (*static_cast<const F*>(c))(x, y, z);
          }) {}
    Block operator()(int32_t x, int32_t y, int32_t z) const { return call_(context_, x, y, z); }

private:
    const void* context_;
    Block (*call_)(const void*, int32_t, int32_t, int32_t);
};

// The cell rules over a set of sections: a layer outside -3..8 is Air, a section that `find`
// (`const Chunk* (ChunkPos)`) does not have is `unloaded`, a stray byte is Air.
template <typename FindSection>
Block block_in_sections(const FindSection& find, int32_t x, int32_t y, int32_t z, Block unloaded = Block::Stone) {
    const ChunkPos cp{floor_div(x, kChunkSize), floor_div(y, kChunkSize), floor_div(z, kChunkSize)};
    if (cp.y < kMinChunkY || cp.y > kMaxChunkY) return Block::Air;
    const Chunk* section = find(cp);
    if (section == nullptr) return unloaded;
    return block_from_byte(to_byte(section->at(x & 15, y & 15, z & 15)));
}

// The moving box; pos is the centre of its bottom face.
struct Body {
    Vec3f pos{};
    Vec3f vel{};
    float half_width = 0.3f;
    float height = 1.8f;
    float speed = 1.0f;  // creatures' walking speed factor, 1 = 4.4 blocks per second
    bool on_ground = false;
    bool in_water = false;
    bool flying = false;
    bool blocked_sideways = false;
};

// What the mover wants during one step.
struct MoveInput {
    float yaw = 0.0f;
    float forward = 0.0f;
    float strafe = 0.0f;
    bool jump = false;
    float vertical = 0.0f;
    float walk_speed = 4.4f;
    float fly_speed = 11.0f;
    // A sneaking player's: a step on the ground never carries the box off an edge sideways.
    bool hold_edges = false;
};

inline constexpr float kSwimSpeedFactor = 0.5f;
inline constexpr float kGroundResponseRate = 14.0f;
inline constexpr float kAirResponseRate = 2.5f;
inline constexpr float kFlightResponseRate = 12.0f;
inline constexpr float kFlightClimbFactor = 0.8f;
inline constexpr float kGravity = 28.0f;
inline constexpr float kTerminalSpeed = -60.0f;
inline constexpr float kJumpSpeed = 8.6f;
inline constexpr float kWaterSink = 7.0f;
inline constexpr float kWaterDamping = 3.0f;
inline constexpr float kSwimUpFloor = 3.5f;
inline constexpr float kLedgeBoost = 6.2f;
inline constexpr float kWaterProbeHeight = 0.4f;
inline constexpr float kBoxEpsilon = 0.0001f;
inline constexpr float kCreepStep = 0.01f;
inline constexpr float kEdgeProbe = 0.05f;

// True when any cell the box overlaps is solid.
bool box_hits_solid(float half_width, float height, BlockLookup blocks, Vec3f pos);
// One integration step of dt seconds.
void step_body(Body& body, const MoveInput& input, float dt, BlockLookup blocks);
// Moves along one axis (0 x, 1 y, 2 z), creeping up to an obstacle.
void move_axis(Body& body, int axis, float d, BlockLookup blocks);

}  // namespace quervel
