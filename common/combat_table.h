// What a held item adds to a blow and what an armour takes off one.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "common/item_stack.h"

namespace quervel {

namespace combat_table_detail {
using enum Block;
inline constexpr std::array<uint8_t, 256> kWeaponDamage = [] {
    std::array<uint8_t, 256> t{};
    t.fill(1);
    const std::pair<Block, uint8_t> rows[] = {
        {Sword, 7},        {StoneSword, 5},   {WoodSword, 4},     {GoldSword, 8},    {AstralSword, 11},
        {TideSword, 14},   {StonePickaxe, 2}, {IronPickaxe, 3},   {AstralPickaxe, 4}, {TidePickaxe, 5},
        {WoodAxe, 3},      {StoneAxe, 4},     {IronAxe, 5},       {AstralAxe, 8},    {TideAxe, 10},
        {IronShovel, 2},   {AstralShovel, 3},
    };
    for (auto [item, damage] : rows) t[static_cast<uint8_t>(item)] = damage;
    return t;
}();
inline constexpr std::array<uint8_t, 256> kArmourPercent = [] {
    std::array<uint8_t, 256> t{};
    t[static_cast<uint8_t>(LeatherArmor)] = 20;
    t[static_cast<uint8_t>(IronArmor)] = 40;
    t[static_cast<uint8_t>(AstralArmor)] = 60;
    t[static_cast<uint8_t>(TideArmor)] = 75;
    return t;
}();
}  // namespace combat_table_detail

// Melee damage of the held item; any other item, and an empty hand (none), deal 1.
constexpr uint8_t weapon_damage(std::optional<Block> held) {
    return held ? combat_table_detail::kWeaponDamage[static_cast<uint8_t>(*held)] : 1;
}

// Percent of a creature's blow that an armour takes off; 0 for anything that is not armour.
constexpr uint8_t armour_percent(Block item) { return combat_table_detail::kArmourPercent[static_cast<uint8_t>(item)]; }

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
