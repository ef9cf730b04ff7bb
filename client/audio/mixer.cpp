// Mixing voices, ambience and music into device buffers, and the lock's few writers.
#include "client/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quervel {

namespace {

// Runs `change` under the lock unless the mixer is broken; a throw breaks it.
template <typename F>
bool with_mixer(SharedMixer& shared, F&& change) {
    std::lock_guard lock(shared.mutex);
    if (shared.broken) return false;
    try {
        return change(shared.mixer);
    } catch (...) {
        // Nothing here clears the flag again: from then on each writer returns false at the check
        // above, and fill_output delivers silence.
        shared.broken = true;
        return false;
    }
}

// Reads between two neighbouring samples: position 2.25 gives 0.75 of sample 2 plus 0.25 of sample
// 3. While the position is negative the first sample is held. When no right-hand neighbour
// remains, which is at once for a clip of zero or one sample, the step becomes 0, the mark by
// which mix_output removes the voice.
float voice_sample(Voice& v) {
    const size_t n = clip_length(v.clip);
    const size_t i = saturating_cast<size_t>(std::floor(v.position));  // negative reads as 0
    if (i + 1 < n) {
        const float f = std::max(v.position - static_cast<float>(i), 0.0f);
        const float s = (1.0f - f) * (*v.clip)[i] + f * (*v.clip)[i + 1];
        v.position += v.step;
        return s;
    }
    v.step = 0.0f;
    return 0.0f;
}

// An ambience loop gliding to its target; the right channel reads 1/`offset` of a loop ahead,
// so the two sides do not sound the same.
void add_loop(const Clip& clip, uint64_t& pos, float& gain, float target, size_t offset, float& left, float& right) {
    const size_t n = clip_length(clip);
    // An empty loop must leave here, before the modulo by its length.
    if (n == 0) return;
    const auto& s = *clip;
    const size_t p = pos % n;
    // Closes 1/20000 of the remaining gap per frame, so about 63% of a change is done after 20000
    // frames, roughly 0.4 s at 48 kHz.
    gain += (target - gain) * 0.00005f;
    left += s[p] * gain;
    // With n = 1000, an offset of 2 reads 500 samples ahead and an offset of 3 reads 333; the
    // modulo wraps past the end.
    right += s[(p + n / offset) % n] * gain;
    pos = (p + 1) % n;
}

// Copies bytes because the device buffer is a plain byte pointer with no promised alignment for T.
template <typename T>
void put_sample(uint8_t* out, T value) {
    std::memcpy(out, &value, sizeof value);
}

}  // namespace

std::shared_ptr<SharedMixer> make_mixer(Clip wind, Clip rain) {
    auto shared = std::make_shared<SharedMixer>();
    // add_voice refuses voices beyond this count, so its push_back never reallocates while the
    // audio callback waits for the lock.
    shared->mixer.voices.reserve(kMaxVoices);
    shared->mixer.wind = std::move(wind);
    shared->mixer.rain = std::move(rain);
    return shared;
}

float soft_clip(float x) {
    const float a = std::fabs(x);
    // Written as a negation so that NaN also returns unchanged.
    if (!(a >= 0.8f)) return x;
    // Joins the straight part at 0.8 without a jump and flattens towards 1: an input of 1.0 gives
    // about 0.952.
    return std::copysign(0.8f + 0.2f * std::tanh((a - 0.8f) / 0.2f), x);
}

// Overwrites `samples` with interleaved frames and advances every position and gain by one step
// per frame. The caller must hold the mixer's lock.
void mix_output(Mixer& m, std::span<float> samples, uint32_t channels) {
    // Zero channels would keep the loop below from ever advancing.
    channels = std::max<uint32_t>(channels, 1);
    for (size_t frame = 0; frame < samples.size(); frame += channels) {
        float left = 0.0f, right = 0.0f;
        for (Voice& v : m.voices) {
            const float s = voice_sample(v);
            left += s * v.gain_left;
            right += s * v.gain_right;
        }

        add_loop(m.wind, m.wind_pos, m.wind_gain, m.wind_target, 2, left, right);
        add_loop(m.rain, m.rain_pos, m.rain_gain, m.rain_target, 3, left, right);

        float music = 0.0f;
        if (m.fading) {
            // A fade from full gain lasts 50000 frames, just over a second at 48 kHz; one starting
            // at 0.5 takes half that. It also ends early if the old piece runs out.
            m.fading_gain -= 0.00002f;
            if (m.fading_gain <= 0.0f || m.fading_pos >= clip_length(*m.fading)) {
                m.fading.reset();
            } else {
                music += m.fading_gain * (**m.fading)[m.fading_pos];
                ++m.fading_pos;
            }
        }
        // The pause holds back only the current piece; a fading one is handled above and goes on.
        if (m.music_pause > 0) {
            --m.music_pause;
        } else if (m.music && clip_length(*m.music) > 0) {
            const size_t n = clip_length(*m.music);
            if (m.music_pos >= n) m.music_pos = 0;
            // Rises by the same step as the fade above falls, which makes the cross-fade. The gain
            // is kept when the piece wraps, so a repeat starts at the level already reached.
            m.music_gain = std::min(m.music_gain + 0.00002f, 1.0f);
            music += m.music_gain * (**m.music)[m.music_pos];
            if (++m.music_pos == n) {
                m.music_pos = 0;
                // Counted in output frames, so its length depends on the device rate: 20 s at 44.1
                // kHz, about 18.4 s at 48 kHz.
                m.music_pause = 882000;
            }
        }

        // The music volume scales the music alone, the master everything; clipping comes last so
        // that it sees the final level.
        left = soft_clip((left + music * m.music_volume) * m.master);
        right = soft_clip((right + music * m.music_volume) * m.master);

        // The last frame may be cut short when the buffer is not a multiple of the channel count;
        // `count` keeps the writes inside it.
        const size_t count = std::min<size_t>(channels, samples.size() - frame);
        float* out = samples.data() + frame;
        if (channels == 1) {
            out[0] = (left + right) / 2.0f;
            continue;
        }
        out[0] = left;
        if (count > 1) out[1] = right;
        for (size_t c = 2; c < count; ++c) out[c] = (left + right) / 2.0f;
    }
    // Ended voices stay silent until the buffer is done and are removed here, so the list does not
    // change while the loop above walks it. The negated test also drops a NaN step.
    std::erase_if(m.voices, [](const Voice& v) { return !(v.step > 0.0f); });
}

// 0.5 gives 16384 and -1.0 gives -32768; 1.0 would be 32768, which saturates to 32767.
int16_t sample_s16(float x) { return saturating_cast<int16_t>(x * 32768.0f); }
// Flipping the top bit shifts the signed range to unsigned: -32768 becomes 0, 0 becomes 32768 and
// 32767 becomes 65535.
uint16_t sample_u16(float x) { return static_cast<uint16_t>(static_cast<uint16_t>(sample_s16(x)) ^ 0x8000u); }
int32_t sample_s32(float x) { return saturating_cast<int32_t>(x * 2147483648.0f); }

size_t sample_bytes(SampleFormat format) {
    switch (format) {
    case SampleFormat::S16:
    case SampleFormat::U16:
        return 2;
    case SampleFormat::F32:
    case SampleFormat::S32:
        break;
    }
    return 4;
}

void fill_output(OutputState& state, uint8_t* bytes, size_t length) noexcept {
    const size_t width = sample_bytes(state.format);
    const size_t total = length / width;
    const uint32_t channels = std::max<uint32_t>(state.channels, 1);
    // Whole frames per piece, so a frame never straddles two mixes.
    const size_t room = state.scratch.capacity() / channels * channels;
    // True while the scratch buffer has no room for even one frame; the loop below could then make
    // no progress.
    if (room == 0) {
        std::memset(bytes, 0, length);
        return;
    }
    // With room for 4096 samples, a request for 10000 is mixed as 4096, 4096 and 1808.
    for (size_t done = 0; done < total;) {
        const size_t n = std::min(room, total - done);
        state.scratch.resize(n);  // within capacity: no allocation
        // resize keeps old samples, so this clearing is what gives silence when there is no mixer
        // or it is broken.
        std::fill(state.scratch.begin(), state.scratch.end(), 0.0f);
        if (state.mixer) {
            // Held for the mixing of one piece and released before the conversion, so writers wait
            // no longer than that.
            std::lock_guard lock(state.mixer->mutex);
            if (!state.mixer->broken) {
                try {
                    mix_output(state.mixer->mixer, state.scratch, channels);
                } catch (...) {
                    state.mixer->broken = true;
                    // The throw may have left the piece half mixed, so it is silenced whole.
                    std::fill(state.scratch.begin(), state.scratch.end(), 0.0f);
                }
            }
        }
        uint8_t* out = bytes + done * width;
        for (size_t i = 0; i < n; ++i, out += width) {
            const float x = state.scratch[i];
            switch (state.format) {
            case SampleFormat::F32:
                put_sample(out, x);
                break;
            case SampleFormat::S16:
                put_sample(out, sample_s16(x));
                break;
            case SampleFormat::U16:
                put_sample(out, sample_u16(x));
                break;
            case SampleFormat::S32:
                put_sample(out, sample_s32(x));
                break;
            }
        }
        done += n;
    }
    // A trailing part of a sample, which a device never asks for.
    std::memset(bytes + total * width, 0, length - total * width);
}

// False means the voice was dropped, either because kMaxVoices are already playing or because the
// mixer is broken.
bool add_voice(SharedMixer& shared, Voice voice) {
    return with_mixer(shared, [&](Mixer& m) {
        if (m.voices.size() >= kMaxVoices) return false;
        m.voices.push_back(std::move(voice));
        return true;
    });
}

// Sets the wind loop's target only; add_loop glides the audible gain towards it.
void set_mixer_gain(SharedMixer& shared, float value) {
    with_mixer(shared, [&](Mixer& m) { return m.wind_target = value, true; });
}

void set_rain_target(SharedMixer& shared, float value) {
    with_mixer(shared, [&](Mixer& m) { return m.rain_target = value, true; });
}

// Both change under one lock, so no piece is mixed with one new value and one old. They apply at
// once, without a glide.
void set_mixer_volumes(SharedMixer& shared, float master, float music) {
    with_mixer(shared, [&](Mixer& m) {
        m.master = master;
        m.music_volume = music;
        return true;
    });
}

// The outgoing piece keeps its position and gain, so it fades from exactly where it was. A fade
// still running is replaced and stops at once. Clearing the pause lets the new piece start with
// the next mixed frame.
void switch_music(SharedMixer& shared, Clip piece) {
    with_mixer(shared, [&](Mixer& m) {
        m.fading = std::move(m.music);
        m.fading_pos = m.music_pos;
        m.fading_gain = m.music_gain;
        m.music = std::move(piece);
        m.music_pos = 0;
        m.music_gain = 0.0f;
        m.music_pause = 0;
        return true;
    });
}

}  // namespace quervel
