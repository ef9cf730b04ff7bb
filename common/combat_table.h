// What a held item adds to a blow and what an armour takes off one.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "common/item_stack.h"

namespace quervel {

// Melee damage of the held item; any other item, and an empty hand (none), deal 1.
constexpr uint8_t weapon_damage(std::optional<Block> held) {
    if (!held) return 1;
    switch (*held) {
        case Block::Sword: return 7;
        case Block::StoneSword: return 5;
        case Block::WoodSword: return 4;
        case Block::GoldSword: return 8;
        case Block::AstralSword: return 11;
        case Block::TideSword: return 14;
        case Block::StonePickaxe: return 2;
        case Block::IronPickaxe: return 3;
        case Block::AstralPickaxe: return 4;
        case Block::TidePickaxe: return 5;
        case Block::WoodAxe: return 3;
        case Block::StoneAxe: return 4;
        case Block::IronAxe: return 5;
        case Block::AstralAxe: return 8;
        case Block::TideAxe: return 10;
        case Block::IronShovel: return 2;
        case Block::AstralShovel: return 3;
        default: return 1;
    }
}

// Percent of a creature's blow that an armour takes off; 0 for anything that is not armour.
constexpr uint8_t armour_percent(Block item) {
    switch (item) {
        case Block::LeatherArmor: return 20;
        case Block::IronArmor: return 40;
        case Block::AstralArmor: return 60;
        case Block::TideArmor: return 75;
        default: return 0;
    }
}

// The best armour anywhere in the slots (none is special); none without any.
constexpr std::optional<Block> best_armour(std::span<const Slot> slots) {
    std::optional<Block> best;
    for (const Slot& s : slots) {
        if (!s || armour_percent(s->item) == 0) continue;
        if (!best || armour_percent(s->item) > armour_percent(*best)) best = s->item;
    }
    return best;
}

constexpr uint8_t armour_percent(std::span<const Slot> slots) {
    const std::optional<Block> best = best_armour(slots);
    return best ? armour_percent(*best) : 0;
}

}  // namespace quervel
