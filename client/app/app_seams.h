// Stand-ins for what the frame calls but is not written yet: audio.
// Each does the least that keeps a frame running.
#pragma once
#include <optional>

namespace quervel {

struct GameSession;

// The audio output: never opened yet, so the game runs silent.
struct Audio {};
std::optional<Audio> start_audio();

// Sounds, ambience and music: nothing to do without a mixer.
void play_sound_events(Audio& audio, GameSession& session);
void update_ambience(Audio& audio, const GameSession& session, bool paused);
void set_wind_gain(Audio& audio, float level);
void select_music(Audio& audio, int piece);
void set_mixer_volumes(Audio& audio, float master, float music);

}  // namespace quervel
