// Sample buffers shared between the bank, the music store and the mixer, and the audio's generator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/util/numeric.h"

namespace quervel {

// Mono f32 samples at the device's rate, never changed once made; holders share one buffer.
using Clip = std::shared_ptr<const std::vector<float>>;

inline size_t clip_length(const Clip& clip) { return clip ? clip->size() : 0; }
inline Clip make_clip(std::vector<float> samples) {
    return std::make_shared<const std::vector<float>>(std::move(samples));
}

// The xorshift64 generator of every sound: each draw is the new state's top 24 bits, in [0, 1).
struct AudioRng {
    uint64_t state = 0;
    float next() {
        state = xorshift64(state);
        return static_cast<float>(state >> 40) * 0x1p-24f;
    }
    // As many draws as `draws` would take, without their values.
    void skip(uint64_t draws) { state = xorshift64_jump(state, draws); }
};

// A float count as the recipes use it: truncated, negative or NaN gives 0.
inline size_t trunc_count(float x) { return saturating_cast<size_t>(x); }

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

}  // namespace quervel
