// Inventory pictures: block and item icons, and a slot's whole content.
#pragma once
#include "client/ui/ui_batch.h"
#include "common/item_stack.h"

namespace quervel {

// An isometric cube of the kind's tiles, or one flat tile for kinds with a flat icon.
void draw_block_icon(UiBatch& batch, float centre_x, float centre_y, float size, Block kind);

// The icon at 0.6 x size, the count from 2 up, the rune mark and, for worn tools, the wear bar.
void draw_item_stack(UiBatch& batch, float centre_x, float centre_y, float size, const ItemStack& stack, float ui_scale);

}  // namespace quervel
