// The small plants: no outline when aimed, drawn as pictures when dropped, seen and rained through.
#pragma once
#include "common/block.h"

namespace quervel {

constexpr bool is_small_plant(Block b) {
    switch (b) {
        case Block::TallGrass: case Block::RedFlower: case Block::YellowFlower: case Block::Wheat0: case Block::Wheat1:
        case Block::Wheat2: case Block::Wheat3: case Block::Mushroom: case Block::PaleGrass: case Block::Reeds:
        case Block::Kelp:
            return true;
        default:
            return false;
    }
}

}  // namespace quervel
