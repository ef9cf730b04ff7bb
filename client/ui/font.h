// The 5 x 7 bitmap font with French accents: one line of UTF-8 text into the interface batch.
#pragma once
#include <string_view>

#include "client/ui/ui_batch.h"

namespace quervel {

// Top-left at (x, y); each font pixel is `scale` pixels square. Ill-formed UTF-8 draws ?.
void draw_text(UiBatch& batch, float x, float y, float scale, std::string_view text, Rgba colour);

// Centred on centre_x, over a shadow one font pixel right and down.
void draw_text_centered(UiBatch& batch, float centre_x, float y, float scale, std::string_view text, Rgba colour);

// Width in pixels: 6 font pixels per character, 8 for the sign U+00A9.
float text_width(std::string_view text, float scale);

}  // namespace quervel
