// The stand-ins of app_seams.h; each is replaced by its own module when that is written.
#include "client/app/app_seams.h"

#include "client/game/game_session.h"

namespace quervel {

std::optional<Audio> start_audio() { return std::nullopt; }

void play_sound_events(Audio&, GameSession& session) { session.sounds.clear(); }
void update_ambience(Audio&, const GameSession&, bool) {}
void set_wind_gain(Audio&, float) {}
void select_music(Audio&, int) {}
void set_mixer_volumes(Audio&, float, float) {}

}  // namespace quervel
