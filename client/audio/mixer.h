// The mixer that every sound goes through, and the data callback's work over a device buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "client/audio/clip.h"

namespace quervel {

inline constexpr size_t kMaxVoices = 48;

struct Voice {
    Clip clip;
    float position = 0;  // fractional read index
    float step = 0;      // pitch factor; 0 once finished
    float gain_left = 0, gain_right = 0;
};

struct Mixer {
    std::vector<Voice> voices;
    Clip wind;
    uint64_t wind_pos = 0;
    float wind_gain = 0, wind_target = 0;
    Clip rain;
    uint64_t rain_pos = 0;
    float rain_gain = 0, rain_target = 0;
    std::optional<Clip> music;
    uint64_t music_pos = 0;
    float music_gain = 0;
    uint64_t music_pause = 0;  // output frames of silence before the piece plays again
    std::optional<Clip> fading;
    uint64_t fading_pos = 0;
    float fading_gain = 0;
    float master = 0.8f;
    float music_volume = 0.5f;
};

// The mixer behind its lock, shared by the audio handle and the device's callback. A holder that
// failed under the lock marks it broken: from then on it gives silence and ignores changes.
struct SharedMixer {
    std::mutex mutex;
    bool broken = false;
    Mixer mixer;
};

// Room for every voice is made here, so adding one never allocates under the lock.
std::shared_ptr<SharedMixer> make_mixer(Clip wind, Clip rain);

// Fills the interleaved samples frame by frame, then drops the voices that finished.
void mix_output(Mixer& mixer, std::span<float> samples, uint32_t channels);

// Above 0.8 in magnitude the level bends towards 1 and never reaches it; NaN stays NaN.
float soft_clip(float x);

// The device's sample forms, each from one mixed float. The integer forms saturate, NaN gives 0.
int16_t sample_s16(float x);
uint16_t sample_u16(float x);
int32_t sample_s32(float x);

enum class SampleFormat : uint8_t { F32, S16, U16, S32 };
size_t sample_bytes(SampleFormat format);

// What the device's callback holds: scratch room for one buffer, the mixer and the stream's shape.
struct OutputState {
    std::vector<float> scratch;
    std::shared_ptr<SharedMixer> mixer;
    uint32_t channels = 2;
    SampleFormat format = SampleFormat::F32;
};

// The body of the data callback: mixes into the scratch list (whose room was made beforehand; a
// larger buffer is mixed in pieces rather than grown) and writes the device's form. It never
// throws: a failure marks the mixer broken, and a broken or missing mixer gives silence.
void fill_output(OutputState& state, uint8_t* bytes, size_t length) noexcept;

// The main thread's few writes under the lock; each does nothing on a broken mixer.
// A 49th voice is refused and released.
bool add_voice(SharedMixer& shared, Voice voice);
void set_mixer_gain(SharedMixer& shared, float value);  // the wind's target level
void set_rain_target(SharedMixer& shared, float value);
void set_mixer_volumes(SharedMixer& shared, float master, float music);
// The current piece starts fading and `piece` starts from silence; a piece already fading is let go.
void switch_music(SharedMixer& shared, Clip piece);

}  // namespace quervel
