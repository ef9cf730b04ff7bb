// The mixer: voices, channel layouts, the soft clip, music fades and pauses, volumes, the data
// callback's conversions and a broken lock.
#include "client/audio/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "client/audio/audio.h"

namespace quervel {
namespace {

// A mixer with nothing but what a test puts in, at unit master volume.
Mixer bare_mixer() {
    Mixer m;
    // With both volumes at 1, expected outputs are just sample times gain.
    m.master = 1.0f;
    m.music_volume = 1.0f;
    return m;
}

std::vector<float> mix(Mixer& m, size_t frames, uint32_t channels = 2) {
    // The filler lies far outside the output range, so a sample that mix_output failed to
    // overwrite stands out.
    std::vector<float> out(frames * channels, -9.0f);
    mix_output(m, out, channels);
    return out;
}

Voice voice_on(std::vector<float> samples, float left = 1.0f, float right = 1.0f) {
    // The clip starts at position 0 and advances one sample per frame.
    return Voice{make_clip(std::move(samples)), 0.0f, 1.0f, left, right};
}

TEST(Mixer, OneSampleClipNeverSounds) {
    Mixer m = bare_mixer();
    m.voices.push_back(voice_on({0.5f}));
    // A voice interpolates between a sample and the next one, so the last sample only serves as an
    // end point. A clip of n samples at step 1 sounds for n - 1 frames, which is none here.
    EXPECT_EQ(mix(m, 4), std::vector<float>(8, 0.0f));
    EXPECT_TRUE(m.voices.empty());
}

TEST(Mixer, VoiceEndingMidBufferIsRemovedAfterTheBuffer) {
    Mixer m = bare_mixer();
    // Two frames sound, 0.1 and 0.2 on the left with half of that on the right; the rest of the
    // buffer is silence.
    m.voices.push_back(voice_on({0.1f, 0.2f, 0.3f}, 1.0f, 0.5f));
    Mixer half = bare_mixer();
    half.voices.push_back(voice_on({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}));
    half.voices.back().step = 0.5f;  // halfway reads interpolate

    const std::vector<float> out = mix(m, 4);
    const std::vector<float> want{0.1f, 0.05f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    EXPECT_TRUE(m.voices.empty());

    // Positions 0 and 0.5 read 0.1 and (0.1 + 0.2) / 2 = 0.15, which leaves the voice at position
    // 1. Equal gains make the mono average the sample itself.
    const std::vector<float> slow = mix(half, 2, 1);
    EXPECT_FLOAT_EQ(slow[0], 0.1f);
    EXPECT_FLOAT_EQ(slow[1], 0.15f);
    ASSERT_EQ(half.voices.size(), 1u);  // still playing
    EXPECT_FLOAT_EQ(half.voices[0].position, 1.0f);
}

TEST(Mixer, ChannelLayouts) {
    struct Case {
        uint32_t channels;
        std::vector<float> frame;
    };
    // Left 0.4, right 0.2.
    const Case cases[] = {
        {1, {0.3f}},
        {2, {0.4f, 0.2f}},
        {6, {0.4f, 0.2f, 0.3f, 0.3f, 0.3f, 0.3f}},
    };
    for (const Case& c : cases) {
        Mixer m = bare_mixer();
        m.voices.push_back(voice_on({0.5f, 0.5f, 0.5f}, 0.8f, 0.4f));
        const std::vector<float> out = mix(m, 1, c.channels);
        ASSERT_EQ(out.size(), c.frame.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.frame[i]) << c.channels << " " << i;
    }
    // A last run shorter than a frame gets the first channels of it.
    Mixer m = bare_mixer();
    m.voices.push_back(voice_on({0.5f, 0.5f, 0.5f}, 0.8f, 0.4f));
    // Seven samples are one full frame of six plus one, so the last is the left channel of the
    // second frame.
    std::vector<float> out(7, -9.0f);
    mix_output(m, out, 6);
    EXPECT_FLOAT_EQ(out[6], 0.4f);
}

TEST(Mixer, SoftClip) {
    EXPECT_EQ(soft_clip(0.79f), 0.79f);
    EXPECT_EQ(soft_clip(-0.5f), -0.5f);
    // Up to 0.8 the signal passes unchanged; beyond it the excess is bent as 0.8 + 0.2 * tanh((x -
    // 0.8) / 0.2), mirrored for negative input. For 1.0 the argument is 1, and for -2.0 it is 6,
    // which is almost at the limit.
    EXPECT_NEAR(soft_clip(1.0f), 0.8f + 0.2f * std::tanh(1.0f), 1e-6f);
    EXPECT_NEAR(soft_clip(1.0f), 0.9523f, 1e-4f);
    EXPECT_NEAR(soft_clip(-2.0f), -0.9999975f, 1e-6f);
    EXPECT_LE(soft_clip(1e30f), 1.0f);
    EXPECT_EQ(soft_clip(-INFINITY), -1.0f);
    // NaN passes through here; the integer sample conversions are what turn it into silence.
    EXPECT_TRUE(std::isnan(soft_clip(NAN)));
}

TEST(Mixer, MusicPausesAfterEachPlayThenRestartsAtFullLevel) {
    Mixer m = bare_mixer();
    m.music = make_clip({0.5f, 0.25f, 0.125f});
    const std::vector<float> first = mix(m, 3, 1);
    // The gain rises by 0.00002 before the sample is scaled, so even the first frame is not quite
    // silent.
    EXPECT_FLOAT_EQ(first[0], 0.5f * 0.00002f);  // fading in
    // Unlike a voice, music plays its last sample too: three frames use up the clip, rewind it and
    // set the full pause.
    EXPECT_EQ(m.music_pos, 0u);
    EXPECT_EQ(m.music_pause, 882000u);

    // Exactly the length of the pause, so the next frame mixed is the first sample of the new
    // play.
    const std::vector<float> pause = mix(m, 882000, 1);
    EXPECT_TRUE(std::all_of(pause.begin(), pause.end(), [](float x) { return x == 0.0f; }));
    // The fade-in is not repeated: the level carries on from where it was.
    const float level = m.music_gain;
    const std::vector<float> again = mix(m, 1, 1);
    EXPECT_FLOAT_EQ(again[0], 0.5f * (level + 0.00002f));

    m.music_gain = 1.0f;
    // The previous mix moved on to the second sample, so rewind. The result of exactly 0.5 shows
    // that the gain stops at 1 instead of rising another step.
    m.music_pos = 0;
    EXPECT_FLOAT_EQ(mix(m, 1, 1)[0], 0.5f);
}

TEST(Mixer, MasterAndMusicVolumes) {
    struct Case {
        float master, music;
        bool voice_heard, music_heard;
    };
    for (const Case& c : {Case{0.0f, 1.0f, false, false}, Case{1.0f, 0.0f, true, false}, Case{1.0f, 1.0f, true, true}}) {
        Mixer voice_only = bare_mixer(), music_only = bare_mixer();
        voice_only.master = music_only.master = c.master;
        voice_only.music_volume = music_only.music_volume = c.music;
        voice_only.voices.push_back(voice_on(std::vector<float>(100, 0.5f)));
        // Wind shares this mixer with the voice, so the case with master at 0 also proves that
        // ambience obeys the master volume.
        voice_only.wind = make_clip(std::vector<float>(10, 0.5f));
        voice_only.wind_gain = voice_only.wind_target = 1.0f;
        music_only.music = make_clip(std::vector<float>(100, 0.5f));
        // Starting at full gain keeps the fade-in out of the comparison.
        music_only.music_gain = 1.0f;
        auto heard = [](const std::vector<float>& v) {
            return std::any_of(v.begin(), v.end(), [](float x) { return x != 0.0f; });
        };
        EXPECT_EQ(heard(mix(voice_only, 10)), c.voice_heard) << c.master << " " << c.music;
        EXPECT_EQ(heard(mix(music_only, 10)), c.music_heard) << c.master << " " << c.music;
    }
}

TEST(Mixer, AmbienceGlidesAndLoops) {
    Mixer m = bare_mixer();
    m.wind = make_clip({0.1f, 0.2f, 0.3f, 0.4f});
    m.rain = make_clip({0.0f, 0.0f, 0.0f});
    m.wind_gain = 1.0f;
    m.wind_target = 1.0f;
    const std::vector<float> out = mix(m, 5);
    // Right reads half a loop ahead; after the last sample the read index wraps.
    const std::vector<float> want{0.1f, 0.3f, 0.2f, 0.4f, 0.3f, 0.1f, 0.4f, 0.2f, 0.1f, 0.3f};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    EXPECT_EQ(m.wind_pos, 1u);
    // Rain has zero gain yet still advances, and 5 frames over 3 samples leave index 2.
    EXPECT_EQ(m.rain_pos, 2u);

    m.wind_gain = 0.0f;
    m.wind_target = 0.5f;
    mix(m, 1);
    // One frame covers 0.00005 of the gap to the target, so the approach slows as it gets closer,
    // unlike the fixed step of the music fade.
    EXPECT_FLOAT_EQ(m.wind_gain, 0.5f * 0.00005f);
}

// A mixer with pieces in its store, and no device.
struct MusicFixture {
    Audio audio = silent_audio(100.0f);
    std::vector<Clip> pieces;
    MusicFixture() {
        for (int i = 0; i < 3; ++i) {
            // Long enough that no piece reaches its end within the frames these tests mix, which
            // would bring in the pause.
            pieces.push_back(make_clip(std::vector<float>(200000, 0.1f * (i + 1))));
            audio.music->slots[i] = pieces.back();
        }
        audio.mixer->mixer.master = 1.0f;
    }
    Mixer& mixer() { return audio.mixer->mixer; }
};

TEST(Mixer, SelectMusicFadesOnlyTheLastPiece) {
    MusicFixture f;
    select_music(f.audio, 0);
    EXPECT_EQ(f.audio.current_music, 0);
    EXPECT_EQ(*f.mixer().music, f.pieces[0]);
    mix(f.mixer(), 30000);
    const float level = f.mixer().music_gain;
    // 30000 frames at 0.00002 each give 0.6; the tolerance absorbs the rounding of that many
    // additions.
    EXPECT_NEAR(level, 0.6f, 1e-3f);

    select_music(f.audio, 1);
    EXPECT_EQ(*f.mixer().fading, f.pieces[0]);
    // The outgoing piece keeps its level and read position, so the switch makes no jump in the
    // sound.
    EXPECT_EQ(f.mixer().fading_gain, level);
    EXPECT_EQ(f.mixer().fading_pos, 30000u);
    mix(f.mixer(), 1000);
    // There is a single fading slot. Piece 1 needs it, so piece 0 is released although it is still
    // well above silence.
    select_music(f.audio, 2);  // within the fade: piece 0 goes at once
    EXPECT_EQ(*f.mixer().fading, f.pieces[1]);
    EXPECT_EQ(*f.mixer().music, f.pieces[2]);
    EXPECT_EQ(f.mixer().music_gain, 0.0f);
    EXPECT_EQ(f.pieces[0].use_count(), 2);  // the fixture and the store

    // The fading piece goes once its level reaches 0: 1000 frames of fade-in had it at 0.02.
    mix(f.mixer(), 1001);
    // The one frame beyond 1000 leaves room for rounding in the repeated steps.
    EXPECT_FALSE(f.mixer().fading);
}

TEST(Mixer, SelectMusicIgnoresTheCurrentPieceMissingPiecesAndBadIndices) {
    MusicFixture f;
    select_music(f.audio, 0);
    // Swapping the stored clip tells a skipped call from a restart: a restart would pick up piece
    // 1.
    f.audio.music->slots[0] = f.pieces[1];
    select_music(f.audio, 0);  // already current, even though the store changed
    EXPECT_EQ(*f.mixer().music, f.pieces[0]);
    for (int bad : {-1, 6, 255, 1000}) {
        select_music(f.audio, bad);
        EXPECT_EQ(f.audio.current_music, 0);
    }
    select_music(f.audio, 4);  // not rendered yet: asked again later
    // The index must stay at 0 when the slot is empty, otherwise a later request for 4 would count
    // as already current and be ignored.
    EXPECT_EQ(f.audio.current_music, 0);
    EXPECT_EQ(*f.mixer().music, f.pieces[0]);
    f.audio.music->slots[4] = f.pieces[2];
    select_music(f.audio, 4);
    EXPECT_EQ(f.audio.current_music, 4);
    // Slot 1 does hold a piece, so the refusal below can only come from the broken store.
    f.audio.music->broken = true;
    select_music(f.audio, 1);
    EXPECT_EQ(f.audio.current_music, 4);
}

TEST(Mixer, SampleConversions) {
    struct Case {
        float x;
        int16_t s16;
        uint16_t u16;
        int32_t s32;
    };
    // Signed forms scale by 32768 or 2147483648 and clamp, as 1.0 would land one past the maximum.
    // The unsigned form adds 32768 after truncation: -1e-5 gives 0 and then 32768, where
    // truncating the shifted value would give 32767. The lowest 32-bit value is written as a
    // subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {0.0f, 0, 32768, 0},
        {0.5f, 16384, 49152, 1073741824},
        {-0.5f, -16384, 16384, -1073741824},
        {1.0f, 32767, 65535, 2147483647},
        {-1.0f, -32768, 0, -2147483647 - 1},
        {3.0f, 32767, 65535, 2147483647},
        {-3.0f, -32768, 0, -2147483647 - 1},
        {1e-5f, 0, 32768, 21474},  // truncated towards zero
        {-1e-5f, 0, 32768, -21474},
        {INFINITY, 32767, 65535, 2147483647},
        {NAN, 0, 32768, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sample_s16(c.x), c.s16) << c.x;
        EXPECT_EQ(sample_u16(c.x), c.u16) << c.x;
        EXPECT_EQ(sample_s32(c.x), c.s32) << c.x;
    }
}

// The callback's state over a mixer that plays one long voice.
OutputState output_over(std::shared_ptr<SharedMixer> mixer, SampleFormat format, size_t room) {
    OutputState state;
    state.mixer = std::move(mixer);
    state.format = format;
    // The reserved capacity sets how many samples fill_output mixes at a time.
    state.scratch.reserve(room);
    return state;
}

std::shared_ptr<SharedMixer> ramp_mixer() {
    auto shared = make_mixer(nullptr, nullptr);
    shared->mixer.master = 1.0f;
    std::vector<float> ramp(1000);
    // Rises steadily from -0.5, so a frame dropped or repeated where two pieces meet changes the
    // values that follow.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1000.0f - 0.5f;
    add_voice(*shared, voice_on(std::move(ramp), 1.0f, 0.5f));
    return shared;
}

TEST(Mixer, CallbackWritesTheDeviceFormInPieces) {
    // 64 samples of room mixing 300: the pieces join up exactly as one mix would.
    OutputState small = output_over(ramp_mixer(), SampleFormat::F32, 64);
    std::vector<float> whole(300);
    // The length is in bytes. 300 samples with room for 64 take four full pieces and one of 44.
    fill_output(small, reinterpret_cast<uint8_t*>(whole.data()), whole.size() * 4);
    // A fresh mixer at the same starting position, because mixing moves the voice on.
    Mixer reference = ramp_mixer()->mixer;
    EXPECT_EQ(whole, mix(reference, 150));
    // Unchanged capacity means the callback did not allocate.
    EXPECT_EQ(small.scratch.capacity(), 64u);

    OutputState s16 = output_over(ramp_mixer(), SampleFormat::S16, 64);
    std::vector<int16_t> shorts(100);
    fill_output(s16, reinterpret_cast<uint8_t*>(shorts.data()), shorts.size() * 2);
    // Each format gets its own ramp mixer, so sample i matches sample i of the float output.
    for (size_t i = 0; i < shorts.size(); ++i) EXPECT_EQ(shorts[i], sample_s16(whole[i])) << i;

    OutputState u16 = output_over(ramp_mixer(), SampleFormat::U16, 64);
    std::vector<uint16_t> unsigned_shorts(10);
    fill_output(u16, reinterpret_cast<uint8_t*>(unsigned_shorts.data()), 20);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(unsigned_shorts[i], sample_u16(whole[i])) << i;

    OutputState s32 = output_over(ramp_mixer(), SampleFormat::S32, 64);
    std::vector<int32_t> ints(10);
    fill_output(s32, reinterpret_cast<uint8_t*>(ints.data()), 40);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(ints[i], sample_s32(whole[i])) << i;
}

TEST(Mixer, BrokenOrMissingMixerIsSilent) {
    auto shared = ramp_mixer();
    shared->broken = true;
    OutputState state = output_over(shared, SampleFormat::S16, 64);
    std::vector<int16_t> out(50, 7);
    // The filler of 7 must be overwritten with zeros: a broken mixer still has to fill the whole
    // device buffer.
    fill_output(state, reinterpret_cast<uint8_t*>(out.data()), 100);
    EXPECT_EQ(out, std::vector<int16_t>(50, 0));
    // Changes are dropped and a voice to add is let go.
    const Clip clip = make_clip({1.0f, 1.0f});
    EXPECT_FALSE(add_voice(*shared, Voice{clip, 0, 1, 1, 1}));
    // A count of 1 means the refused voice and its reference to the clip are both gone.
    EXPECT_EQ(clip.use_count(), 1);
    set_mixer_gain(*shared, 0.5f);
    EXPECT_EQ(shared->mixer.wind_target, 0.0f);

    // No mixer and no scratch room: silence has to be written without relying on either.
    OutputState nothing = output_over(nullptr, SampleFormat::F32, 0);
    std::vector<float> floats(8, 1.0f);
    fill_output(nothing, reinterpret_cast<uint8_t*>(floats.data()), 32);
    EXPECT_EQ(floats, std::vector<float>(8, 0.0f));
}

TEST(Mixer, FortyNinthVoiceIsRefused) {
    auto shared = make_mixer(nullptr, nullptr);
    const Clip clip = make_clip({1.0f, 1.0f});
    // All voices share one clip, since the limit counts voices and not clips. Nothing is mixed in
    // between, so none ends and frees a place.
    for (size_t i = 0; i < kMaxVoices; ++i) EXPECT_TRUE(add_voice(*shared, Voice{clip, 0, 1, 1, 1}));
    EXPECT_FALSE(add_voice(*shared, Voice{clip, 0, 1, 1, 1}));
    EXPECT_EQ(shared->mixer.voices.size(), kMaxVoices);
    EXPECT_EQ(shared->mixer.voices.capacity(), kMaxVoices);  // no growth under the lock
}

}  // namespace
}  // namespace quervel
