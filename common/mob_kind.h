// Creature kinds, generated place kinds and game modes, with their texts and the ancient chest's loot.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/item_stack.h"

namespace quervel {

enum class MobKind : uint8_t {
    Pig = 0, Cow, Sheep, Chicken, Zombie, Spider, Villager, Deer, Boar, Badger,
    Goose, Scarecrow, Troll, Mandrake, Stalker, Wisp, Sentinel, SkyJelly, Watcher, Toad,
    Hedgehog, Vulture, Eel, Crab, CoralGuard, Tidemother,
};
inline constexpr int kMobKinds = 26;

enum class PlaceKind : uint8_t { Tower = 0, Camp = 1, Mine = 2 };

enum class GameMode : uint8_t { Survival = 0, Creative = 1 };

// A byte of 26 or more is not a kind; these answer as for Pig rather than read past a table.
std::string_view mob_enum_name(MobKind kind);
std::string_view mob_display_name(MobKind kind);
// "un" or "une", the indefinite article that goes before the display name.
std::string_view mob_article(MobKind kind);
// "a été tué par une Araignée": what follows the victim's name.
std::string death_message(MobKind kind);

// "survie" or "creatif", as options, commands and world files write it.
std::string_view game_mode_text(GameMode mode);

// The contents of an ancient chest, the same list for the same seed.
std::vector<ItemStack> roll_loot(uint64_t seed);

// The maximum health in half-hearts at a level.
uint8_t max_health(uint8_t level);

}  // namespace quervel
