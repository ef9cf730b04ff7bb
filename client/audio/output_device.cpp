// SDL2's audio output: the only file that knows it.
#include "client/audio/output_device.h"

#include <SDL.h>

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

std::string sdl_error() {
    const char* e = SDL_GetError();
    return e && *e ? e : "erreur inconnue";
}

}  // namespace

std::expected<std::unique_ptr<OutputDevice>, std::string> OutputDevice::open_default(OutputCallback callback,
                                                                                     void* user) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(sdl_error());

    // The device's own configuration where SDL knows it; else 48 kHz stereo float, and SDL
    // may change the rate and the channels to what the card has.
    SDL_AudioSpec want{};
    SDL_AudioSpec preferred{};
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
    want.samples = 0;  // SDL's own choice of buffer length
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
