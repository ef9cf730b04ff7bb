// The sound bank's recipes. The order of the draws is part of each recipe: changing it changes
// every clip made after it.
#include "client/audio/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quervel {

namespace {

// y += (x - y)·(1 - exp(-2π·f/rate)), from y = 0.
struct LowPass {
    float y = 0.0f;
    static float coefficient(float hz, float rate) { return 1.0f - std::exp(-kTwoPi * hz / rate); }
    float step(float x, float hz, float rate) {
        y += (x - y) * coefficient(hz, rate);
        return y;
    }
};

float white(AudioRng& gen) { return 2.0f * gen.next() - 1.0f; }

struct Partial {
    float hz, decay, amplitude;
};

struct Material {
    float duration, attack, decay, grit, band_low, band_high;
    std::vector<Partial> partials;
};

const std::array<Material, kMaterialClasses>& materials() {
    static const std::array<Material, kMaterialClasses> table{{
        {0.14f, 0.004f, 0.045f, 0.5f, 400, 3000, {}},
        {0.12f, 0.003f, 0.04f, 0.3f, 120, 1400, {{110, 0.03f, 0.25f}}},
        {0.16f, 0.003f, 0.05f, 1.0f, 600, 5000, {}},
        {0.10f, 0.001f, 0.025f, 0.2f, 700, 3500, {{1100, 0.03f, 0.22f}, {1750, 0.02f, 0.12f}}},
        {0.14f, 0.001f, 0.03f, 0.0f, 100, 1500, {{190, 0.06f, 0.6f}, {410, 0.04f, 0.3f}}},
        {0.16f, 0.02f, 0.05f, 0.6f, 1800, 6000, {}},
        {0.16f, 0.015f, 0.05f, 0.8f, 500, 2200, {}},
        {0.30f, 0.001f, 0.02f, 0.1f, 2500, 8000, {{2400, 0.12f, 0.4f}, {3700, 0.09f, 0.3f}, {5100, 0.07f, 0.2f}}},
        {0.20f, 0.03f, 0.07f, 0.7f, 2500, 7000, {}},
    }};
    return table;
}

// Band-passed grit with decaying partials, added from `offset` for `count` samples; it stops at
// the end of the list and draws nothing for samples that do not fit.
void add_impact(std::vector<float>& out, size_t offset, size_t count, float rate, AudioRng& gen, const Material& m,
                float pitch, float gain, float stretch) {
    if (offset >= out.size()) return;
    count = std::min(count, out.size() - offset);
    LowPass lp1, lp2;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float env = t < m.attack ? t / m.attack : std::exp(-(t - m.attack) / (m.decay * stretch));
        float w = white(gen);
        if (m.grit > 0.0f) {
            const float r = gen.next();
            w *= m.grit * (r < 0.06f ? 3.0f : 0.35f) + (1.0f - m.grit);
        }
        const float a = lp1.step(w, m.band_high, rate);
        const float b = lp2.step(a, m.band_low, rate);
        float x = a - b;
        for (const Partial& p : m.partials)
            x += p.amplitude * std::exp(-t / (p.decay * stretch)) * std::sin(kTwoPi * p.hz * pitch * t);
        out[offset + i] += env * x * gain;
    }
}

// trunc(seconds·rate) samples, each made from its index and its time.
template <typename F>
std::vector<float> samples_over(float seconds, float rate, F&& sample) {
    std::vector<float> s(trunc_count(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = sample(i, static_cast<float>(i) / rate);
    return s;
}

void append_gap(std::vector<float>& out, float seconds, float rate) { out.resize(out.size() + trunc_count(seconds * rate)); }

Clip hit_clip(float rate, AudioRng& gen, const Material& m) {
    const float pitch = 0.92f + 0.16f * gen.next();
    std::vector<float> s(trunc_count(rate * m.duration) + 1);
    add_impact(s, 0, s.size() - 1, rate, gen, m, pitch, 1.0f, 1.0f);
    return normalize_clip(std::move(s), 0.9f);
}

Clip break_clip(float rate, AudioRng& gen, const Material& m) {
    std::vector<float> s(trunc_count(rate * (2.5f * m.duration + 0.25f)));
    for (int k = 0; k < 4; ++k) {
        const float r1 = gen.next();
        const float r2 = gen.next();
        const float pitch = 0.92f + 0.16f * r2;
        const size_t offset = trunc_count((0.05f + 0.04f * r1) * static_cast<float>(k) * rate);
        add_impact(s, offset, trunc_count(2.2f * m.duration * rate), rate, gen, m, pitch,
                   1.0f - 0.18f * static_cast<float>(k), 2.2f);
    }
    return normalize_clip(std::move(s), 0.9f);
}

Clip pop_clip(float rate) {
    float phase = 0.0f;
    return normalize_clip(samples_over(0.11f, rate, [&](size_t, float t) {
        phase += kTwoPi * (520.0f + 900.0f * std::min(t / 0.09f, 1.0f)) / rate;
        return (std::sin(phase) + 0.3f * std::sin(2.0f * phase)) * std::exp(-t / 0.035f) * std::min(t / 0.004f, 1.0f);
    }), 0.9f);
}

Clip splash_clip(float rate, AudioRng& gen) {
    LowPass lp;
    std::vector<float> s = samples_over(0.8f, rate, [&](size_t, float t) {
        const float y = lp.step(white(gen), 2800.0f - 2200.0f * std::min(t / 0.6f, 1.0f), rate);
        return 1.6f * std::min(t / 0.01f, 1.0f) * std::exp(-t / 0.2f) * y;
    });
    add_chirps(s, rate, gen, 5);
    return normalize_clip(std::move(s), 0.9f);
}

Clip swim_clip(float rate, AudioRng& gen) {
    LowPass lp;
    std::vector<float> s = samples_over(0.4f, rate, [&](size_t, float t) {
        return std::min(t / 0.06f, 1.0f) * std::exp(-t / 0.11f) * lp.step(white(gen), 1100.0f, rate);
    });
    add_chirps(s, rate, gen, 2);
    return normalize_clip(std::move(s), 0.8f);
}

Clip bird_clip(float rate, AudioRng& gen) {
    std::vector<float> s;
    const size_t syllables = trunc_count(4.0f * gen.next()) + 3;
    const float base = 2600.0f + 1600.0f * gen.next();
    for (size_t k = 0; k < syllables; ++k) {
        const size_t length = trunc_count((0.06f + 0.07f * gen.next()) * rate);
        const float a = 0.85f + 0.3f * gen.next();
        const float b = 0.7f + 0.6f * gen.next();
        const float f1 = a * base, f2 = b * f1;
        float phase = 0.0f;
        for (size_t i = 0; i < length; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(length);
            phase += kTwoPi * (f1 + (f2 - f1) * u + 120.0f * std::sin(60.0f * u)) / rate;
            // Rounding can take sin(πu) a hair below 0 near the end, where the power has no value.
            s.push_back(std::sin(phase) * std::pow(std::max(std::sin(kPi * u), 0.0f), 0.7f));
        }
        append_gap(s, 0.03f + 0.06f * gen.next(), rate);
    }
    return normalize_clip(std::move(s), 0.8f);
}

Clip click_clip(float rate) {
    return normalize_clip(samples_over(0.025f, rate, [](size_t, float t) {
        return std::sin(kTwoPi * 1300.0f * t) * std::exp(-t / 0.006f);
    }), 0.7f);
}

void append_call(std::vector<float>& s, float rate, AudioRng& gen, float pitch, float duration, float f1, float f2) {
    const float m = (f1 + f2) * pitch / 2.0f;
    synth_tone(s, rate, gen, {duration, f1 * pitch, f2 * pitch, 5.0f, 0.03f, 3.0f * m, 7.0f * m, 0.25f, 0.08f});
}

// Noise above 2800 Hz, loud for one block in three.
void append_spider_chatter(std::vector<float>& s, float rate, AudioRng& gen) {
    const size_t n = trunc_count(0.5f * rate);
    // Below 40 Hz the block would be empty; one sample keeps the gate defined.
    const size_t block = std::max<size_t>(trunc_count(rate) / 40, 1);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        const float e = std::sin(kPi * static_cast<float>(i) / static_cast<float>(n));
        const float gate = (i / block) % 3 == 0 ? 1.6f : 0.6f;
        const float w = white(gen);
        const float y = lp.step(w, 2800.0f, rate);
        s.push_back(e * (w - y) * gate);
    }
}

struct CallRecipe {
    float duration, f1, f2;
};

Clip creature_clip(float rate, AudioRng& gen, MobKind kind) {
    const float p = 0.92f + 0.16f * gen.next();
    std::vector<float> s;
    switch (kind) {
    case MobKind::Pig:
        synth_tone(s, rate, gen, {0.13f, 150 * p, 120 * p, 0, 0, 500, 1100, 0.5f, 0.01f});
        append_gap(s, 0.06f, rate);
        synth_tone(s, rate, gen, {0.13f, 150 * p, 120 * p, 0, 0, 500, 1100, 0.5f, 0.01f});
        break;
    case MobKind::Cow:
        synth_tone(s, rate, gen, {1.1f, 108 * p, 92 * p, 5.0f, 0.02f, 350, 950, 0.15f, 0.12f});
        break;
    case MobKind::Sheep:
        synth_tone(s, rate, gen, {0.6f, 300 * p, 270 * p, 7.5f, 0.05f, 900, 1900, 0.1f, 0.03f});
        break;
    case MobKind::Chicken:
        for (int k = 0; k < 3; ++k) {
            synth_tone(s, rate, gen, {0.06f, 620 * p, 780 * p, 0, 0, 1500, 2600, 0.3f, 0.005f});
            append_gap(s, 0.05f + 0.05f * gen.next(), rate);
        }
        break;
    case MobKind::Zombie:
        synth_tone(s, rate, gen, {1.0f, 72 * p, 58 * p, 5.5f, 0.08f, 300, 700, 0.6f, 0.15f});
        break;
    case MobKind::Spider:
        append_spider_chatter(s, rate, gen);
        break;
    case MobKind::Villager:
        synth_tone(s, rate, gen, {0.22f, 170 * p, 150 * p, 0, 0, 500, 800, 0.08f, 0.02f});
        append_gap(s, 0.04f, rate);
        synth_tone(s, rate, gen, {0.28f, 150 * p, 200 * p, 0, 0, 500, 900, 0.08f, 0.02f});
        break;
    default: {
        // The other kinds are one call each, Deer to Tidemother.
        static constexpr std::array<CallRecipe, kMobKinds - 7> calls{{
            {0.45f, 520, 340}, {0.4f, 120, 95},   {0.25f, 260, 200}, {0.3f, 610, 480},  {0.8f, 95, 130},
            {1.2f, 55, 42},    {0.35f, 880, 1250}, {0.7f, 160, 70},  {0.5f, 1400, 1900}, {0.9f, 70, 66},
            {1.0f, 980, 760},  {1.8f, 38, 30},    {0.35f, 85, 130},  {0.14f, 1150, 900}, {0.5f, 420, 300},
            {0.45f, 300, 520}, {0.12f, 1700, 1500}, {0.9f, 80, 120}, {2.0f, 34, 52},
        }};
        const size_t index = static_cast<size_t>(kind) - static_cast<size_t>(MobKind::Deer);
        if (index < calls.size()) append_call(s, rate, gen, p, calls[index].duration, calls[index].f1, calls[index].f2);
        break;
    }
    }
    return normalize_clip(std::move(s), 0.85f);
}

Clip knock_clip(float rate, AudioRng& gen) {
    LowPass lp;
    float phase = 0.0f;
    return normalize_clip(samples_over(0.22f, rate, [&](size_t, float t) {
        phase += (250.0f - 300.0f * t) / rate;
        phase -= static_cast<float>(trunc_count(phase));
        const float y = lp.step((2.0f * phase - 1.0f) + 0.2f * white(gen), 1300.0f, rate);
        return std::min(t / 0.01f, 1.0f) * std::exp(-t / 0.08f) * y;
    }), 0.9f);
}

Clip swish_clip(float rate, AudioRng& gen) {
    const auto n = static_cast<float>(trunc_count(0.2f * rate));
    LowPass lp1, lp2;
    return normalize_clip(samples_over(0.2f, rate, [&](size_t i, float) {
        const float e = std::sin(kPi * (static_cast<float>(i) / n));
        const float a = lp1.step(white(gen), 700.0f + 2600.0f * e, rate);
        return (a - lp2.step(a, 400.0f, rate)) * e;
    }), 0.8f);
}

Clip thump_clip(float rate, AudioRng& gen) {
    LowPass lp;
    return normalize_clip(samples_over(0.12f, rate, [&](size_t, float t) {
        const float y = lp.step(white(gen), 1500.0f, rate);
        return std::min(t / 0.002f, 1.0f) *
               (std::sin(kTwoPi * 110.0f * t) * std::exp(-t / 0.05f) + 1.5f * y * std::exp(-t / 0.015f));
    }), 0.9f);
}

Clip crunch_clip(float rate, AudioRng& gen) {
    const Material bite{0.16f, 0.003f, 0.05f, 1.0f, 600, 5000, {}};
    std::vector<float> s(trunc_count(0.55f * rate));
    for (float at : {0.0f, 0.17f, 0.34f}) {
        gen.next();  // a pitch that this recipe does not use, drawn all the same
        add_impact(s, trunc_count(at * rate), trunc_count(0.16f * rate), rate, gen, bite, 1.0f, 1.0f, 1.0f);
    }
    return normalize_clip(std::move(s), 0.8f);
}

Clip thunder_clip(float rate) {
    AudioRng gen{0x7d0711aa33cc55eeull};
    LowPass lp;
    return normalize_clip(samples_over(3.5f, rate, [&](size_t, float t) {
        const float y = lp.step(white(gen), 180.0f, rate);
        return std::min(30.0f * t, 1.0f) *
               (0.6f + 0.4f * std::sin(kTwoPi * 2.3f * t) * std::sin(kTwoPi * 0.7f * t)) * std::exp(-1.1f * t) * y;
    }), 0.9f);
}

Clip death_groan_clip(float rate) {
    AudioRng gen{0xdead0dead0dead1ull};
    std::vector<float> s;
    synth_tone(s, rate, gen, {0.55f, 118, 74, 11.0f, 0.14f, 420, 880, 0.55f, 0.03f});
    synth_tone(s, rate, gen, {0.75f, 74, 34, 17.0f, 0.22f, 300, 620, 0.8f, 0.02f});
    append_gap(s, 0.05f, rate);
    const size_t n = trunc_count(0.32f * rate);
    LowPass lp;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float y = lp.step(white(gen), 150.0f, rate);
        s.push_back(0.9f * (std::sin(kTwoPi * 62.0f * t) * std::exp(-16.0f * t) + 2.5f * y * std::exp(-11.0f * t)));
    }
    return normalize_clip(std::move(s), 0.95f);
}

// The first W samples, with the X generated past them faded into the start so the wrap is seamless.
Clip close_loop(std::vector<float> s, size_t whole, size_t extra) {
    for (size_t i = 0; i < extra; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(extra);
        s[i] = v * s[i] + (1.0f - v) * s[whole + i];
    }
    s.resize(whole);
    return normalize_clip(std::move(s), 0.5f);
}

}  // namespace

Clip normalize_clip(std::vector<float> samples, float peak) {
    float largest = 0.0f;
    for (float x : samples)
        if (std::fabs(x) > largest) largest = std::fabs(x);  // false for NaN
    const float scale = peak / std::max(largest, 0.000001f);
    for (float& x : samples) x *= scale;
    return make_clip(std::move(samples));
}

void synth_tone(std::vector<float>& samples, float rate, AudioRng& gen, const ToneShape& tone) {
    const size_t n = trunc_count(rate * tone.duration);
    samples.reserve(samples.size() + n);
    float phase = 0.0f, y = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float r = gen.next();
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float t = u * tone.duration;
        const float freq = tone.f_start + (tone.f_end - tone.f_start) * u;
        phase += (1.0f + tone.vibrato_depth * std::sin(kTwoPi * tone.vibrato_hz * t)) * freq / rate;
        phase -= static_cast<float>(trunc_count(phase));
        const float cutoff = tone.cut_low + (tone.cut_high - tone.cut_low) * std::sin(kPi * u);
        const float k = std::exp(-kTwoPi * cutoff / rate);
        y += (2.0f * phase - 1.0f + (2.0f * r - 1.0f) * tone.noise - y) * (1.0f - k);
        samples.push_back(std::pow(1.0f - u, 0.6f) * std::min(t / tone.attack, 1.0f) * y);
    }
}

void add_chirps(std::vector<float>& samples, float rate, AudioRng& gen, int count) {
    const size_t m = trunc_count(0.04f * rate);
    const size_t length = samples.size();
    for (int c = 0; c < count; ++c) {
        const size_t start = std::min(trunc_count(gen.next() * 0.6f * static_cast<float>(length)), length);
        const float f = 500.0f + 900.0f * gen.next();
        float phase = 0.0f;
        const size_t n = std::min(m, length - start);
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / rate;
            phase += kTwoPi * f * (1.0f + 12.0f * t) / rate;
            samples[start + i] += 0.25f * std::exp(-t / 0.012f) * std::sin(phase);
        }
    }
}

SoundBank build_sound_bank(float rate) {
    SoundBank bank;
    AudioRng gen{0x9e3779b97f4a7c15ull};
    for (size_t c = 0; c < kMaterialClasses; ++c) {
        const Material& m = materials()[c];
        for (int k = 0; k < 4; ++k) bank.hits[c].push_back(hit_clip(rate, gen, m));
        for (int k = 0; k < 2; ++k) bank.breaks[c].push_back(break_clip(rate, gen, m));
    }
    bank.pop = pop_clip(rate);
    bank.splash = splash_clip(rate, gen);
    for (int k = 0; k < 3; ++k) bank.swim_strokes.push_back(swim_clip(rate, gen));
    for (int k = 0; k < 5; ++k) bank.bird_songs.push_back(bird_clip(rate, gen));
    bank.click = click_clip(rate);
    for (int kind = 0; kind < kMobKinds; ++kind)
        for (int k = 0; k < 3; ++k)
            bank.creature_calls[kind].push_back(creature_clip(rate, gen, static_cast<MobKind>(kind)));
    bank.knock = knock_clip(rate, gen);
    bank.swish = swish_clip(rate, gen);
    bank.thump = thump_clip(rate, gen);
    bank.crunch = crunch_clip(rate, gen);
    bank.thunder = thunder_clip(rate);
    bank.death_groan = death_groan_clip(rate);
    return bank;
}

Clip build_wind_loop(float rate) {
    const size_t whole = trunc_count(8.0f * rate), extra = trunc_count(0.8f * rate);
    AudioRng gen{0xdeadbeef12345678ull};
    std::vector<float> s(whole + extra);
    float b = 0.0f;
    LowPass lp;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        b = (b + 0.02f * white(gen)) * 0.998f;
        const float y = lp.step(b, 380.0f, rate);
        s[i] = (0.6f + 0.25f * std::sin(kPi / 4.0f * t) + 0.15f * std::sin(3.0f * kPi / 4.0f * t + 1.0f)) * y;
    }
    return close_loop(std::move(s), whole, extra);
}

Clip build_rain_loop(float rate) {
    const size_t whole = trunc_count(6.0f * rate), extra = trunc_count(0.5f * rate);
    AudioRng gen{0xaaaa555513579bdfull};
    std::vector<float> s(whole + extra);
    LowPass lp1, lp2;
    for (float& x : s) {
        const float a = lp1.step(white(gen), 5200.0f, rate);
        x = a - lp2.step(a, 900.0f, rate);
    }
    return close_loop(std::move(s), whole, extra);
}

}  // namespace quervel
