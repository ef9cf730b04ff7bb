// Every effect clip and the two ambience loops, synthesised from fixed recipes at the device's rate.
#pragma once
#include <array>
#include <vector>

#include "client/audio/clip.h"
#include "common/mob_kind.h"

namespace quervel {

inline constexpr size_t kMaterialClasses = 9;

struct SoundBank {
    std::array<std::vector<Clip>, kMaterialClasses> hits;    // 4 per material class
    std::array<std::vector<Clip>, kMaterialClasses> breaks;  // 2 per material class
    std::vector<Clip> swim_strokes;                          // 3
    std::vector<Clip> bird_songs;                            // 5
    std::array<std::vector<Clip>, kMobKinds> creature_calls;  // 3 per MobKind, in its order
    Clip pop, splash, click, knock, swish, thump, crunch, thunder, death_groan;
};

// The same rate always gives the same samples: the generators start from fixed states.
SoundBank build_sound_bank(float rate);
Clip build_wind_loop(float rate);  // 8 s
Clip build_rain_loop(float rate);  // 6 s

// The bank and both loops, as start-up needs them; the clips are made side by side on the pool.
struct SoundClips {
    SoundBank bank;
    Clip wind, rain;
};
SoundClips build_sound_clips(float rate);

// Scales to the given peak (NaN samples do not count towards it); all zeros stay zeros.
Clip normalize_clip(std::vector<float> samples, float peak);

// A filtered sawtooth gliding from f_start to f_end with vibrato and noise, appended to `samples`.
struct ToneShape {
    float duration = 0, f_start = 0, f_end = 0;
    float vibrato_hz = 0, vibrato_depth = 0;
    float cut_low = 0, cut_high = 0;
    float noise = 0, attack = 0;
};
void synth_tone(std::vector<float>& samples, float rate, AudioRng& generator, const ToneShape& tone);

// Short rising chirps at random places in the first 60 % of the list; two draws per chirp always.
void add_chirps(std::vector<float>& samples, float rate, AudioRng& generator, int count);

}  // namespace quervel
