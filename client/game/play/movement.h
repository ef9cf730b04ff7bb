// The player's own movement: the shared movement rules in fixed steps against the client's copy
// of the world, with the sounds of walking, landing and swimming, and the position sent on.
#pragma once
#include <cstdint>

#include "common/physics.h"

namespace quervel {

struct GameSession;
struct FrameInput;
struct ClientWorld;

inline constexpr float kPhysicsStep = 1.0f / 120.0f;
inline constexpr float kMaxFrameStep = 0.25f;  // at most 30 steps a frame
inline constexpr float kMoveInterval = 0.05f;
inline constexpr float kVoidHeight = -80.0f;

// -1, 0 or 1: a positive key held counts 1, a negative one -1; nothing when not enabled.
float key_axis(bool enabled, const FrameInput& input, uint8_t positive1, uint8_t negative1, uint8_t positive2,
               uint8_t negative2);
// The world as the player's collisions see it: a section that has not arrived is empty.
Block player_block_at(const ClientWorld& world, int32_t x, int32_t y, int32_t z);
// Whether a box at the feet position overlaps a solid block of the client's copy.
bool player_box_blocked(const ClientWorld& world, Vec3f position, float half_width = 0.3f, float height = 1.8f);
// Movement starts once the player is welcomed and the sections around it have arrived, and then
// stays on. Returns whether it is on.
bool open_movement_gate(GameSession& session);
// The movement phase of a frame. Returns whether movement is on (the player is welcomed and the
// sections around it have arrived), which is when picking and actions run.
bool move_player(GameSession& session, const FrameInput& input, float dt, bool input_active);

}  // namespace quervel
