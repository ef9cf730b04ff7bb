// The in-game overlay of one frame: loading screen, hotbar, health, minimap, chat, panels, death
// screen and debug lines, drawn anew every frame from the session.
#pragma once
#include "client/game/game_session.h"
#include "client/ui/ui_batch.h"

namespace quervel {

// Stores the window size and the interface scale into the session first (also with the overlay
// hidden), then draws; on the death screen it also stores the respawn button for the next click.
void draw_hud(GameSession& session, UiBatch& batch, float width, float height, float scale);
// The same at a given instant, which the small animations and the chat's fade are timed against.
void draw_hud_at(GameSession& session, UiBatch& batch, float width, float height, float scale, Instant now);

}  // namespace quervel
