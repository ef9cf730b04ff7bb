// The numbers of each creature kind: health, box, speed, temper, sight, blows, shots and range.
#pragma once
#include <array>
#include <cstdint>

#include "common/mob_kind.h"

namespace quervel {

enum class MobTemper : uint8_t { Passive, Neutral, Hostile, Boss };

struct MobKindInfo {
    uint8_t health = 0;  // also the kind's maximum
    float half_width = 0, height = 0;
    float speed = 0;  // walking speed factor
    MobTemper temper = MobTemper::Passive;
    float sight = 0;  // hostile kinds; others see 20 while angry
    uint8_t melee = 0;
    float ranged_interval = 0;  // 0: no shots
    uint8_t ranged_damage = 0;
    float despawn_distance = 0;
    float fly_speed = 0;  // 0: walks
    bool burns_by_day = false;
};

inline constexpr float kAngrySight = 20.0f;

namespace mob_table_detail {
using enum MobTemper;
constexpr MobKindInfo walker(uint8_t hp, float w, float h, float speed, MobTemper t, float sight, uint8_t melee,
                             float despawn, bool burns = false) {
    return {hp, w, h, speed, t, sight, melee, 0, 0, despawn, 0, burns};
}
constexpr MobKindInfo with_shots(MobKindInfo k, float interval, uint8_t damage) {
    k.ranged_interval = interval;
    k.ranged_damage = damage;
    return k;
}
constexpr MobKindInfo flying(MobKindInfo k, float v) {
    k.fly_speed = v;
    return k;
}
}  // namespace mob_table_detail

inline constexpr std::array<MobKindInfo, kMobKinds> kMobKindTable = [] {
    using namespace mob_table_detail;
    return std::array<MobKindInfo, kMobKinds>{{
        walker(10, 0.45f, 0.9f, 0.4f, Passive, 0, 0, 128),           // Pig
        walker(10, 0.45f, 1.4f, 0.4f, Passive, 0, 0, 128),           // Cow
        walker(8, 0.45f, 1.3f, 0.4f, Passive, 0, 0, 128),            // Sheep
        walker(4, 0.2f, 0.7f, 0.45f, Passive, 0, 0, 128),            // Chicken
        walker(20, 0.3f, 1.9f, 0.62f, Hostile, 20, 3, 72, true),     // Zombie
        walker(16, 0.7f, 0.9f, 0.85f, Hostile, 16, 2, 72, true),     // Spider
        walker(20, 0.3f, 1.9f, 0.4f, Passive, 0, 0, 128),            // Villager
        walker(12, 0.4f, 1.6f, 0.6f, Passive, 0, 0, 128),            // Deer
        walker(16, 0.45f, 0.95f, 0.65f, Neutral, 0, 3, 128),         // Boar
        walker(8, 0.35f, 0.55f, 0.4f, Neutral, 0, 2, 128),           // Badger
        walker(4, 0.25f, 0.85f, 0.45f, Passive, 0, 0, 128),          // Goose
        walker(20, 0.3f, 2.0f, 0.62f, Hostile, 20, 3, 72, true),     // Scarecrow
        walker(60, 0.65f, 2.7f, 0.45f, Hostile, 20, 7, 72, true),    // Troll
        walker(10, 0.25f, 0.8f, 0.85f, Hostile, 20, 2, 72),          // Mandrake
        with_shots(walker(28, 0.3f, 2.1f, 0.95f, Hostile, 28, 5, 72), 3.2f, 4),   // Stalker
        flying(walker(8, 0.25f, 0.5f, 0.8f, Hostile, 20, 3, 72), 3.44f),          // Wisp
        with_shots(walker(45, 0.5f, 2.3f, 0.45f, Hostile, 20, 7, 72), 4.0f, 6),   // Sentinel
        flying(walker(12, 0.5f, 1.2f, 0.2f, Passive, 0, 0, 128), 0.86f),          // SkyJelly
        flying(with_shots(walker(250, 1.3f, 4.4f, 0.5f, Boss, 48, 9, 72), 3.0f, 6), 2.15f),  // Watcher
        walker(18, 0.5f, 0.9f, 0.55f, Hostile, 20, 4, 72),           // Toad
        walker(4, 0.22f, 0.35f, 0.25f, Passive, 0, 0, 128),          // Hedgehog
        flying(walker(8, 0.45f, 0.6f, 0.7f, Passive, 0, 0, 128), 3.01f),          // Vulture
        flying(walker(14, 0.3f, 0.45f, 1.0f, Hostile, 24, 5, 72), 4.3f),          // Eel
        walker(14, 0.45f, 0.5f, 0.4f, Neutral, 0, 4, 128),           // Crab
        with_shots(walker(50, 0.45f, 2.2f, 0.45f, Hostile, 20, 8, 72), 3.5f, 5),  // CoralGuard
        flying(with_shots(walker(255, 1.6f, 3.2f, 0.7f, Boss, 48, 11, 72), 2.4f, 7), 3.01f),  // Tidemother
    }};
}();

// A byte of 26 or more is not a kind; it answers as a Pig rather than read past the table.
constexpr const MobKindInfo& mob_info(MobKind kind) {
    const auto n = static_cast<uint8_t>(kind);
    return kMobKindTable[n < kMobKinds ? n : 0];
}

constexpr bool is_boss(MobKind kind) { return mob_info(kind).temper == MobTemper::Boss; }
// Bosses count as hostile everywhere.
constexpr bool is_hostile(MobKind kind) {
    const MobTemper t = mob_info(kind).temper;
    return t == MobTemper::Hostile || t == MobTemper::Boss;
}
constexpr bool is_flying(MobKind kind) { return mob_info(kind).fly_speed > 0; }

}  // namespace quervel
