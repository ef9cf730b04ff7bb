// The sounds that play raises during a frame, for the audio to turn into voices.
#pragma once
#include <cstdint>

#include "common/physics.h"

namespace quervel {

enum class SoundKind : uint8_t {
    Footstep = 0,
    Dig = 1,
    Break = 2,
    Place = 3,
    Land = 4,
    Pop = 5,
    Splash = 6,
    Swim = 7,
    Bird = 8,
    Click = 9,
    CreatureCall = 10,
    CreatureHurt = 11,
    Knock = 12,
    Swish = 13,
    Thump = 14,
    Crunch = 15,
    Thunder = 16,
    Shoot = 17,
    DeathGroan = 18,
};

inline constexpr uint32_t kSoundPositional = 1;

struct SoundEvent {
    SoundKind kind = SoundKind::Footstep;
    uint8_t sub = 0;  // a material class or a MobKind, for the kinds that pick by it
    uint32_t flags = 0;
    Vec3f position{};  // read only when positional

    friend bool operator==(const SoundEvent&, const SoundEvent&) = default;
};

constexpr SoundEvent plain_sound(SoundKind kind, uint8_t sub = 0) { return {kind, sub, 0, {}}; }
constexpr SoundEvent sound_at(SoundKind kind, Vec3f position, uint8_t sub = 0) {
    return {kind, sub, kSoundPositional, position};
}

}  // namespace quervel
