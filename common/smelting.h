// What the furnace turns each kind into.
#pragma once
#include <optional>

#include "common/block.h"

namespace quervel {

// The product of smelting one item of `input`; none when it does not smelt.
std::optional<Block> smelt_product(Block input);

}  // namespace quervel
