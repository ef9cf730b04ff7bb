// Starting the audio at the device's rate, and switching music pieces.
#include "client/audio/audio.h"

#include <fmt/core.h>

#include <cstdio>
#include <system_error>

namespace quervel {

namespace {

void data_callback(void* user, uint8_t* bytes, int length) {
    fill_output(*static_cast<OutputState*>(user), bytes, length > 0 ? static_cast<size_t>(length) : 0);
}

void report(std::string_view what) {
    fmt::print(stderr, "son : {}\n", what);
    std::fflush(stderr);
}

}  // namespace

Audio silent_audio(float rate) {
    Audio audio;
    audio.rate = rate;
    SoundClips clips = build_sound_clips(rate);
    audio.bank = std::move(clips.bank);
    audio.mixer = make_mixer(std::move(clips.wind), std::move(clips.rain));
    audio.music = std::make_shared<MusicStore>();
    return audio;
}

std::optional<Audio> start_audio() { return start_audio(OutputDevice::open_default); }

std::optional<Audio> start_audio(const OutputOpener& open) {
    auto output = std::make_unique<OutputState>();
    auto device = open(data_callback, output.get());
    if (!device || !*device) return std::nullopt;
    const OutputShape shape = (*device)->shape();

    // Paused until here, so nothing plays before the bank and the mixer exist.
    Audio audio = silent_audio(static_cast<float>(shape.rate));
    output->channels = shape.channels;
    output->format = shape.format;
    // Room for a buffer twice the size the device named, so the callback never allocates.
    output->scratch.reserve(std::max<size_t>(size_t{shape.buffer_frames} * shape.channels * 2, 4096));
    output->mixer = audio.mixer;
    audio.output = std::move(output);
    audio.device = std::move(*device);
    audio.device->start();

    try {
        audio.music_thread = std::jthread(
            [store = audio.music, rate = audio.rate](std::stop_token stop) { render_music(*store, rate, stop); });
    } catch (const std::system_error& e) {
        // Effects and ambience go on without music.
        report(e.what());
    }
    return audio;
}

void select_music(Audio& audio, int piece) {
    if (piece < 0 || piece >= static_cast<int>(kMusicPieces)) return;
    if (static_cast<uint8_t>(piece) == audio.current_music || !audio.music || !audio.mixer) return;
    std::optional<Clip> clip;
    {
        std::lock_guard lock(audio.music->mutex);
        if (!audio.music->broken) clip = audio.music->slots[static_cast<size_t>(piece)];
    }
    if (!clip) return;  // not rendered yet: a later frame asks again
    audio.current_music = static_cast<uint8_t>(piece);
    switch_music(*audio.mixer, std::move(*clip));
}

void audio_device_removed(const Audio& audio, uint32_t device_id) {
    if (audio.device && audio.device->id() == device_id) report("le périphérique de sortie a disparu");
}

}  // namespace quervel
