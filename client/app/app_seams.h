// Stand-ins for what the frame calls but is not written yet: audio and the heads-up display.
// Each does the least that keeps a frame running.
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "client/render/math.h"
#include "client/render/vertex.h"
#include "client/ui/ui_batch.h"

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

// Nothing is drawn over the world yet.
void draw_hud(GameSession& session, UiBatch& batch, float width, float height, float scale);

}  // namespace quervel
