// The audio's costs: the bank built before the first frame, one device buffer's mix, and each
// piece's render against its length.
#include <benchmark/benchmark.h>

#include "client/audio/mixer.h"
#include "client/audio/sound_bank.h"
#include "client/music/music.h"

namespace {

using namespace quervel;

// The bank and both loops, as start-up builds them.
void build_all(benchmark::State& state, float rate) {
    for (auto _ : state) {
        SoundClips clips = build_sound_clips(rate);
        benchmark::DoNotOptimize(clips.bank.thunder->data());
        benchmark::DoNotOptimize(clips.rain->data());
    }
}
void BM_build_sound_bank_44100(benchmark::State& state) { build_all(state, 44100.0f); }
void BM_build_sound_bank_48000(benchmark::State& state) { build_all(state, 48000.0f); }
BENCHMARK(BM_build_sound_bank_44100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_sound_bank_48000)->Unit(benchmark::kMillisecond);

// A 1024-frame stereo buffer at 48 kHz with wind, rain, a piece playing and another fading.
void BM_mix_output(benchmark::State& state) {
    const float rate = 48000.0f;
    auto shared = make_mixer(build_wind_loop(rate), build_rain_loop(rate));
    Mixer& m = shared->mixer;
    m.wind_gain = m.wind_target = 0.2f;
    m.rain_gain = m.rain_target = 0.1f;
    const Clip long_clip = make_clip(std::vector<float>(96000, 0.25f));
    m.music = long_clip;
    m.fading = long_clip;
    m.fading_gain = 1e9f;  // never done fading
    for (int64_t i = 0; i < state.range(0); ++i)
        m.voices.push_back(Voice{long_clip, static_cast<float>(i * 100), 1.0f + 0.01f * i, 0.3f, 0.2f});
    std::vector<float> buffer(2048);
    for (auto _ : state) {
        mix_output(m, buffer, 2);
        benchmark::DoNotOptimize(buffer.data());
        for (Voice& v : m.voices)
            if (v.position > 90000.0f) v.position = 0.0f;
        if (m.fading_pos > 90000) m.fading_pos = 0;
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_mix_output)->Arg(0)->Arg(8)->Arg(48)->Unit(benchmark::kMicrosecond);

// Real time per piece: "audio_seconds" is its length, against the time measured.
void BM_render_music(benchmark::State& state) {
    const size_t piece = static_cast<size_t>(state.range(0));
    size_t samples = 0;
    for (auto _ : state) {
        auto clip = render_piece(piece, 48000.0f);
        samples = (*clip)->size();
        benchmark::DoNotOptimize((*clip)->data());
    }
    state.counters["audio_seconds"] = static_cast<double>(samples) / 48000.0;
}
BENCHMARK(BM_render_music)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
