// What a player can eat, and which creatures eat from a player's hand.
#pragma once
#include <cstdint>

#include "common/block.h"
#include "common/mob_kind.h"

namespace quervel {

// Health restored in half-hearts; 0 for anything that is not food.
constexpr uint8_t food_value(Block item) {
    switch (item) {
        case Block::Meat: return 4;
        case Block::CookedMeat: return 10;
        case Block::Bread: return 7;
        case Block::Apple: return 3;
        case Block::Egg: return 2;
        case Block::Stew: return 12;
        case Block::Cake: return 16;
        case Block::ApplePie: return 14;
        case Block::Cookie: return 3;
        case Block::MushroomSoup: return 8;
        case Block::FriedEgg: return 6;
        default: return 0;
    }
}

constexpr bool is_food(Block item) { return food_value(item) > 0; }

// The farm animals that breed once fed.
constexpr bool is_feedable(MobKind kind) {
    switch (kind) {
        case MobKind::Pig:
        case MobKind::Cow:
        case MobKind::Sheep:
        case MobKind::Chicken:
        case MobKind::Deer:
        case MobKind::Boar:
        case MobKind::Badger:
        case MobKind::Goose: return true;
        default: return false;
    }
}

// What they are fed with.
constexpr bool is_feed_item(Block item) { return item == Block::Seeds || item == Block::WheatItem; }

}  // namespace quervel
