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

std::optional<std::pair<Vec3, Vec3>> selection_box(const GameSession&) { return std::nullopt; }
std::vector<ColorVertex> build_entity_geometry(const GameSession&) { return {}; }
std::vector<TerrainVertex> build_item_drops(const GameSession&) { return {}; }
std::vector<ColorVertex> build_weather_streaks(const GameSession&) { return {}; }

}  // namespace quervel
