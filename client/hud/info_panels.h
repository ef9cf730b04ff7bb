// The three panels that only inform: the character sheet, the quest journal and the map.
#pragma once
#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/ui/ui_batch.h"

namespace quervel {

void draw_character_sheet(const GameSession& session, UiBatch& batch, float width, float height, float scale);
// In the frame that the layout centres for the journal.
void draw_quest_journal(const GameSession& session, UiBatch& batch, const InventoryLayout& layout, float width,
                        float scale);
void draw_map_panel(const GameSession& session, UiBatch& batch, float width, float height, float scale);

}  // namespace quervel
