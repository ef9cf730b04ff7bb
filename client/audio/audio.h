// The client's audio handle: the device, the bank, the mixer and the music thread.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "client/audio/mixer.h"
#include "client/audio/output_device.h"
#include "client/audio/sound_bank.h"
#include "client/music/music.h"

namespace quervel {

// Members go in reverse order: the device closes first, so no callback runs past it, and the
// music thread is stopped and joined last (it holds its own handle to the store).
struct Audio {
    std::jthread music_thread;
    std::shared_ptr<MusicStore> music;
    SoundBank bank;
    std::shared_ptr<SharedMixer> mixer;
    uint64_t rng = 0x2545f4914f6cdd1dull;  // variant choice and pitch jitter
    uint8_t current_music = 255;           // none handed to the mixer yet
    float rate = 48000.0f;
    std::unique_ptr<OutputState> output;   // the callback's state, outliving the device
    std::unique_ptr<OutputDevice> device;
};

using OutputOpener =
    std::function<std::expected<std::unique_ptr<OutputDevice>, std::string>(OutputCallback callback, void* user)>;

// Opens the default output paused, builds the bank, the loops and the mixer at its real rate,
// starts it and the music thread. None when there is no usable output: the game runs silent.
std::optional<Audio> start_audio();
std::optional<Audio> start_audio(const OutputOpener& open);

// An audio handle with no device, for mixing by hand: the bank, the loops and the mixer at `rate`.
Audio silent_audio(float rate);

// Cross-fades to piece 0 to 5 once it is rendered; an index out of range does nothing, and a
// piece not rendered yet is asked for again by the next call.
void select_music(Audio& audio, int piece);

// The window saw an output device go away; ours gets its line on standard error.
void audio_device_removed(const Audio& audio, uint32_t device_id);

}  // namespace quervel
