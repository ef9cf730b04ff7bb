// The stand-ins of app_seams.h; each is replaced by its own module when that is written.
#include "client/app/app_seams.h"

#include "client/game/game_session.h"

namespace quervel {

void draw_hud(GameSession&, UiBatch&, float, float, float) {}

}  // namespace quervel
