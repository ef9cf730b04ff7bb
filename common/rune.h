// The four runes a tool can bear: their items and what each does.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/block.h"

namespace quervel {

inline constexpr uint8_t kRuneCount = 4;

constexpr bool is_rune(uint8_t rune) { return rune >= 1 && rune <= kRuneCount; }

// The rune item of rune 1..4 (RuneSharp to RuneLife); none for any other number.
constexpr std::optional<Block> rune_item(uint8_t rune) {
    if (!is_rune(rune)) return std::nullopt;
    return static_cast<Block>(to_byte(Block::RuneSharp) + rune - 1);
}

// What rune 1..4 does, as tooltips and the engraving notice say it; empty for any other number.
constexpr std::string_view rune_effect_text(uint8_t rune) {
    constexpr std::array<std::string_view, kRuneCount> kTexts{
        "Frappe 50 % plus fort", "Casse 50 % plus vite", "S'use deux fois moins vite",
        "Rend de la vie à chaque coup"};
    return is_rune(rune) ? kTexts[rune - 1] : std::string_view{};
}

}  // namespace quervel
