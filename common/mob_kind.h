// Creature kinds, generated place kinds and game modes.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace quervel {

enum class MobKind : uint8_t {
    Pig = 0, Cow, Sheep, Chicken, Zombie, Spider, Villager, Deer, Boar, Badger,
    Goose, Scarecrow, Troll, Mandrake, Stalker, Wisp, Sentinel, SkyJelly, Watcher, Toad,
    Hedgehog, Vulture, Eel, Crab, CoralGuard, Tidemother,
};
inline constexpr int kMobKinds = 26;

enum class PlaceKind : uint8_t { Tower = 0, Camp = 1, Mine = 2 };

enum class GameMode : uint8_t { Survival = 0, Creative = 1 };

}  // namespace quervel
