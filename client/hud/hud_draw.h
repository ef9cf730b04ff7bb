// Small drawing pieces that the heads-up display and the panels share.
#pragma once
#include <string_view>

#include "client/ui/font.h"
#include "client/ui/ui_batch.h"

namespace quervel {

// The text twice: first one font pixel right and down in black at 0.55 of its alpha, then itself.
inline void shadowed_text(UiBatch& batch, float x, float y, float scale, std::string_view text, Rgba colour) {
    draw_text(batch, x + scale, y + scale, scale, text, {0, 0, 0, 0.55f * colour.a});
    draw_text(batch, x, y, scale, text, colour);
}

}  // namespace quervel
