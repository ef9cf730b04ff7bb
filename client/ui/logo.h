// The title logo: the game's name in brick block letters.
#pragma once
#include "client/ui/ui_batch.h"

namespace quervel {

// Centred on centre_x with its letters' top at top_y; returns the height used, 7 cell + depth.
float draw_logo(UiBatch& batch, float centre_x, float top_y, float cell);

}  // namespace quervel
