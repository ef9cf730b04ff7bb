// The interface draw list of one frame and its quad primitives.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "client/render/vertex.h"

namespace quervel {

// A point in surface pixels (origin top-left, y down) or a texture coordinate.
struct UiPoint {
    float x = 0, y = 0;
};

// RGBA, components 0 to 1, taken as linear values.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

inline constexpr Rgba kWhite{1, 1, 1, 1};
inline constexpr int32_t kFlatLayer = -1;

// Where one drawn text stands: from the left of its first glyph drawn with lit pixels to the
// right of the last one's ink, from its highest lit row (an accent's) to its lowest (a
// descender's). Blank texts have none.
struct TextBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float scale = 0;
    std::string text;
};

struct UiBatch {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    // Text emits no glyph that ends at or left of text_left, and none from one starting at or past
    // text_right on: a server's text of any length then costs only what fits in the window.
    float text_left = -std::numeric_limits<float>::infinity();
    float text_right = std::numeric_limits<float>::infinity();
    // When set, every text drawn also records its box here (for tests that check what overlaps).
    std::vector<TextBox>* text_log = nullptr;
};

// Texts drawn while it lives also stop at `right` (a box's edge), if that is nearer.
class TextClip {
public:
    TextClip(UiBatch& batch, float right) : batch_(batch), saved_(batch.text_right) {
        if (right < batch.text_right) batch.text_right = right;
    }
    ~TextClip() { batch_.text_right = saved_; }
    TextClip(const TextClip&) = delete;
    TextClip& operator=(const TextClip&) = delete;

private:
    UiBatch& batch_;
    float saved_;
};

// Corners in order around the quad (for rectangles: top-left, top-right, bottom-right, bottom-left).
void push_quad(UiBatch& batch, const std::array<UiPoint, 4>& positions, const std::array<UiPoint, 4>& uvs, int32_t layer,
               Rgba colour);

// A flat rectangle from (x0, y0) to (x1, y1).
void push_flat_rect(UiBatch& batch, float x0, float y0, float x1, float y1, Rgba colour);

// Four flat bars along the inside of the rectangle: top, bottom, left, right.
void draw_outline(UiBatch& batch, float x, float y, float width, float height, float thickness, Rgba colour);

}  // namespace quervel
