// The open in-game panel over a darkened window, and the small text box beside the pointer.
#pragma once
#include <span>
#include <string_view>

#include "client/game/game_session.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/ui/ui_batch.h"

namespace quervel {

// The interface scale, the pointer's x, the window's width and the pointer's y.
struct TooltipContext {
    float u = 1, mx = 0, width = 0, my = 0;
};

// One or two lines above and to the right of the pointer, kept inside the window sideways only.
// No lines draw nothing.
void draw_tooltip(const TooltipContext& context, UiBatch& batch, std::span<const std::string_view> lines);

// The layout's help rows, each centred on the window.
void draw_help(UiBatch& batch, const InventoryLayout& layout, float width, float u);

// Whichever panel the session has open, as its layout places it, with the carried stack and the
// tooltip of the entry under the pointer. Only reads the session.
void draw_open_panel(const GameSession& session, UiBatch& batch, float width, float height, float scale);

}  // namespace quervel
