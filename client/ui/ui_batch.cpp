// Quads into the interface batch.
#include "client/ui/ui_batch.h"

namespace quervel {

// Appends rectangles to the frame's draw list as four vertices and two triangles each, in call
// order. Flat rectangles and outlines all pass through push_quad, which reads the vertex count
// before adding its corners, so the six indices point at its own four vertices whatever the batch
// already holds.
void push_quad(UiBatch& batch, const std::array<UiPoint, 4>& positions, const std::array<UiPoint, 4>& uvs, int32_t layer,
               Rgba colour) {
    const uint32_t b = static_cast<uint32_t>(batch.vertices.size());
    for (int k = 0; k < 4; ++k)
        batch.vertices.push_back(
            {{positions[k].x, positions[k].y}, {uvs[k].x, uvs[k].y}, layer, {colour.r, colour.g, colour.b, colour.a}});
    batch.indices.insert(batch.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void push_flat_rect(UiBatch& batch, float x0, float y0, float x1, float y1, Rgba colour) {
    // The empty uvs become four zero points; kFlatLayer takes the place of a texture layer.
    push_quad(batch, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, {}, kFlatLayer, colour);
}

void draw_outline(UiBatch& batch, float x, float y, float width, float height, float thickness, Rgba colour) {
    const float t = thickness;
    push_flat_rect(batch, x, y, x + width, y + t, colour);
    push_flat_rect(batch, x, y + height - t, x + width, y + height, colour);
    // The side bars start and end one thickness inside the top and bottom bars, so a translucent
    // colour is not blended twice at the corners.
    push_flat_rect(batch, x, y + t, x + t, y + height - t, colour);
    push_flat_rect(batch, x + width - t, y + t, x + width, y + height - t, colour);
}

}  // namespace quervel
