// The 5 x 7 bitmap font with French accents: one line of UTF-8 text into the interface batch.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "client/ui/ui_batch.h"

namespace quervel {

// Top-left at (x, y); each font pixel is `scale` pixels square. Ill-formed UTF-8 draws ?.
void draw_text(UiBatch& batch, float x, float y, float scale, std::string_view text, Rgba colour);

// Centred on centre_x, over a shadow one font pixel right and down.
void draw_text_centered(UiBatch& batch, float centre_x, float y, float scale, std::string_view text, Rgba colour);

// Width in pixels: 6 font pixels per character, 8 for the sign U+00A9.
float text_width(std::string_view text, float scale);

// The text broken into rows whose ink fits in `width` at that scale: at spaces (which the break
// drops), and inside a word only when the word alone is wider than a row. No other character is
// lost. Stops after `most_rows` rows, so a huge text costs only what is shown.
std::vector<std::string_view> wrap_text(std::string_view text, float scale, float width,
                                        size_t most_rows = SIZE_MAX);

}  // namespace quervel
