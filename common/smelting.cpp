// The smelting table: input kind to product.
#include "common/smelting.h"

namespace quervel {

// Pairs each smeltable kind with one product and answers none for the rest. Inputs with the same
// product share a return, as OakLog and PineLog do for Coal. all_recipes lists every pair found
// here.
std::optional<Block> smelt_product(Block input) {
    switch (input) {
        case Block::Cobblestone: return Block::Stone;
        case Block::Sand: return Block::Glass;
        case Block::OakLog:
        case Block::PineLog: return Block::Coal;
        case Block::IronOre: return Block::IronIngot;
        case Block::GoldOre: return Block::GoldIngot;
        case Block::Clay:
        case Block::Mud: return Block::Brick;
        case Block::Meat: return Block::CookedMeat;
        case Block::AstralOre: return Block::AstralIngot;
        case Block::Egg: return Block::FriedEgg;
        case Block::Pearl: return Block::TideIngot;
        default: return std::nullopt;
    }
}

}  // namespace quervel
