// Block icons and item stacks drawn from the tile pictures.
#include "client/ui/icons.h"

#include <algorithm>
#include <string>

#include "client/ui/font.h"

namespace quervel {
namespace {

// Pushes item pictures into the batch as textured quads, either one flat square or the three
// visible faces of a cube. draw_item_stack starts with that icon, then adds count, rune mark and
// wear bar, relying on later pushes covering earlier ones. Each quad lists its corners in the
// order of these texture corners.
constexpr std::array<UiPoint, 4> kTileUv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

int32_t tile_layer(Block kind, uint8_t face) { return static_cast<int32_t>(block_tile(kind, face)); }

// Item kinds get a larger flat picture than flat blocks such as plants.
bool large_flat_icon(Block kind) {
    // Ranges of kind byte values, both ends included; the last is open, so a new flat kind from
    // 146 up is drawn large without a change here.
    const int k = to_byte(kind);
    return (k >= 25 && k <= 26) || (k >= 39 && k <= 60) || (k >= 82 && k <= 102) || (k >= 122 && k <= 133) || k >= 146;
}

}  // namespace

void draw_block_icon(UiBatch& batch, float centre_x, float centre_y, float size, Block kind) {
    float h = size / 2.0f;
    const float q = size / 4.0f;
    const float cx = centre_x, cy = centre_y;
    if (icon_is_flat(kind)) {
        // The enlarged picture overruns `size`: at size 40, h goes from 20 to 24 and the square is
        // 48 wide.
        if (large_flat_icon(kind)) h *= 1.2f;
        push_quad(batch, {{{cx - h, cy - h}, {cx + h, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}}}, kTileUv, tile_layer(kind, 2),
                  kWhite);
        return;
    }
    // The top face is a diamond half as high as it is wide. The two side faces share its lower
    // edges and are tinted darker, the right one most, to suggest light.
    push_quad(batch, {{{cx, cy - h}, {cx + h, cy - q}, {cx, cy}, {cx - h, cy - q}}}, kTileUv, tile_layer(kind, 2), kWhite);
    push_quad(batch, {{{cx - h, cy - q}, {cx, cy}, {cx, cy + h}, {cx - h, cy + q}}}, kTileUv, tile_layer(kind, 4),
              {0.78f, 0.78f, 0.8f, 1});
    push_quad(batch, {{{cx, cy}, {cx + h, cy - q}, {cx + h, cy + q}, {cx, cy + h}}}, kTileUv, tile_layer(kind, 0),
              {0.6f, 0.6f, 0.64f, 1});
}

void draw_item_stack(UiBatch& batch, float centre_x, float centre_y, float size, const ItemStack& stack, float ui_scale) {
    const float s = size, u = ui_scale;
    draw_block_icon(batch, centre_x, centre_y, 0.6f * s, stack.item);
    if (stack.count >= 2) {
        const std::string digits = std::to_string(stack.count);
        const float t = 2.0f * u;
        // Right-aligned by the 6 font pixel advance of a digit: for s = 40, u = 1 and count 64, x
        // is centre_x + 17.6 - 24.
        const float x = centre_x + 0.44f * s - static_cast<float>(6 * digits.size()) * t;
        const float y = centre_y + 0.42f * s - 6.0f * t;
        draw_text(batch, x + t, y + t, t, digits, {0, 0, 0, 0.55f});
        draw_text(batch, x, y, t, digits, kWhite);
    }
    if (stack_rune(stack) != 0) {
        const float x = centre_x - 0.42f * s, y = centre_y - 0.42f * s;
        push_flat_rect(batch, x, y, x + 5.0f * u, y + 5.0f * u, {0.75f, 0.45f, 1.0f, 1});
    }
    const std::optional<ToolInfo> tool = tool_info(stack.item);
    // Testing the durability first also keeps the division below from dividing by zero.
    if (tool && tool->durability != 0 && stack.wear != 0) {
        // A stack may carry more wear than its durability: the bar stays within its frame.
        const float r = std::clamp(1.0f - static_cast<float>(stack.wear) / static_cast<float>(tool->durability), 0.0f, 1.0f);
        const float left = centre_x - 0.35f * s, top = centre_y + 0.36f * s, height = std::max(2.0f * u, 2.0f);
        push_flat_rect(batch, left, top, left + 0.7f * s, top + height, {0, 0, 0, 0.8f});
        // Shrinks from the right and turns from green to red: wear 25 of 100 gives r = 0.75, a bar
        // 0.525 x s long.
        push_flat_rect(batch, left, top, left + 0.7f * s * r, top + height, {1.0f - r, r, 0.1f, 1});
    }
}

}  // namespace quervel
