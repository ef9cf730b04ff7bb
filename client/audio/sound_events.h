// The game's sound events turned into voices, and the wind and rain levels from where the player is.
#pragma once
#include "client/audio/audio.h"
#include "client/game/game_session.h"

namespace quervel {

// Plays and empties the session's queued events, in order, heard from the player's eye.
void play_sound_events(Audio& audio, GameSession& session);

// One event heard from `listener` facing `yaw`. False when it is not played: beyond 40 blocks,
// no clip for it (an unknown kind, a sub out of its list), or no free voice.
bool play_sound_event(Audio& audio, const SoundEvent& event, Vec3f listener, float yaw);

// The wind and rain targets: silent while paused or before the player moves, damped under a roof
// or in water, the wind growing with height.
void update_ambience(Audio& audio, const GameSession& session, bool paused);

// Whether one of the 47 cells above the eye cell is an opaque cube; unloaded cells are open sky.
bool has_roof(const ClientWorld& world, BlockPos eye_cell);

}  // namespace quervel
