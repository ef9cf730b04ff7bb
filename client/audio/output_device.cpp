// SDL2's audio output: the only file that knows it.
#include "client/audio/output_device.h"

#include <SDL.h>

#include <algorithm>
#include <numbers>
#include <optional>

namespace quervel {

namespace {

std::optional<SampleFormat> format_of(SDL_AudioFormat f) {
    switch (f) {
    case AUDIO_F32SYS:
        return SampleFormat::F32;
    case AUDIO_S16SYS:
        return SampleFormat::S16;
    case AUDIO_U16SYS:
        return SampleFormat::U16;
    case AUDIO_S32SYS:
        return SampleFormat::S32;
    default:
        return std::nullopt;
    }
}

uint32_t power_of_two_at_least(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < 0x8000) p *= 2;
    return p;
}

std::string sdl_error() {
    const char* e = SDL_GetError();
    return e && *e ? e : "erreur inconnue";
}

}  // namespace

uint16_t output_buffer_frames(uint32_t rate, uint32_t device_frames) {
    constexpr uint32_t kLongest = 1024, kLongestRate = 48000, kShortest = 128;
    // The power of two nearest (by ratio) to 21.3 ms at this rate: 1,024 frames at 44.1 and 48 kHz.
    const double ideal = static_cast<double>(std::clamp<uint32_t>(rate, 8000, 384000)) * kLongest / kLongestRate;
    uint32_t longest = kShortest;
    while (static_cast<double>(longest) * std::numbers::sqrt2 < ideal) longest *= 2;
    if (device_frames == 0) return static_cast<uint16_t>(longest);
    return static_cast<uint16_t>(std::clamp(power_of_two_at_least(device_frames), kShortest, longest));
}

std::expected<std::unique_ptr<OutputDevice>, std::string> OutputDevice::open_default(OutputCallback callback,
                                                                                     void* user) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(sdl_error());

    // The device's own configuration where SDL knows it; else 48 kHz stereo float, and SDL
    // may change the rate and the channels to what the card has.
    SDL_AudioSpec want{};
    SDL_AudioSpec preferred{};  // `samples` stays 0 where the platform names no buffer length
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0 && preferred.freq > 0 && preferred.channels > 0) {
        want.freq = preferred.freq;
        want.channels = preferred.channels;
        want.format = format_of(preferred.format) ? preferred.format : AUDIO_F32SYS;
    } else {
        want.freq = 48000;
        want.channels = 2;
        want.format = AUDIO_F32SYS;
    }
    SDL_free(name);
    // Not 0: SDL's own choice is 46 ms rounded up, 4,096 frames at 48 kHz.
    want.samples = output_buffer_frames(static_cast<uint32_t>(want.freq), preferred.samples);
    want.callback = callback;
    want.userdata = user;

    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id == 0) {
        std::string why = sdl_error();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::unexpected(std::move(why));
    }
    const auto format = format_of(have.format);
    if (!format || have.freq <= 0 || have.channels == 0) {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::unexpected(std::string("format de sortie non pris en charge"));
    }
    const OutputShape shape{static_cast<uint32_t>(have.freq), have.channels, *format, have.samples};
    return std::unique_ptr<OutputDevice>(new OutputDevice(id, shape));
}

OutputDevice::~OutputDevice() {
    SDL_CloseAudioDevice(id_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void OutputDevice::start() { SDL_PauseAudioDevice(id_, 0); }

}  // namespace quervel
