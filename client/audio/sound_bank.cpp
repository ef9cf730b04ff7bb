// The sound bank's recipes. The order of the draws is part of each recipe: changing it changes
// every clip made after it.
#include "client/audio/sound_bank.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <span>

#include <oneapi/tbb/parallel_for.h>

namespace quervel {

namespace {

// y += (x - y)·(1 - exp(-2π·f/rate)), from y = 0.
struct LowPass {
    float y = 0.0f;
    // Turns a cutoff in Hz into the share of the gap to the input that one sample closes. At
    // 48,000 Hz a cutoff of 2,800 Hz gives 1 - exp(-0.367), about 0.31, so the output moves 31% of
    // the way each sample.
    static float coefficient(float hz, float rate) { return 1.0f - std::exp(-kTwoPi * hz / rate); }
    // Works the exponential out again on each sample, which the sweeping cutoffs of the splash and
    // the swish need. Calls must come in sample order, since `y` carries the history.
    float step(float x, float hz, float rate) {
        y += (x - y) * coefficient(hz, rate);
        return y;
    }
};

// The same at a cutoff that never changes, its coefficient worked out once.
struct FixedLowPass {
    FixedLowPass(float hz, float rate) : k(LowPass::coefficient(hz, rate)) {}
    float y = 0.0f;
    float k;
    float step(float x) {
        y += (x - y) * k;
        return y;
    }
};

// Takes exactly one draw. The skip functions count on that, so a second draw here would shift
// every later clip of the bank.
float white(AudioRng& gen) { return 2.0f * gen.next() - 1.0f; }

struct Partial {
    float hz, decay, amplitude;
};

// Times are in seconds and the band edges in Hz. `grit` blends plain noise (0) with crackling
// noise (1), and also decides whether a sample costs one draw or two.
struct Material {
    float duration, attack, decay, grit, band_low, band_high;
    std::vector<Partial> partials;
};

// One row per material class, indexed by class number. The table is a function static, so
// references to its rows stay valid for the jobs that capture them and run later on other threads.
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
size_t impact_samples(size_t length, size_t offset, size_t count) {
    // The test on `offset` comes first because `length - offset` is unsigned and would wrap to a
    // huge count. With length 100, offset 90 and count 20, 10 samples fit.
    return offset >= length ? 0 : std::min(count, length - offset);
}

// One draw a sample, two with grit.
uint64_t impact_draws(size_t length, size_t offset, size_t count, const Material& m) {
    // Must mirror the draws in `add_impact`, including the same `grit > 0` test and the same cut
    // at the end of the list.
    return impact_samples(length, offset, count) * (m.grit > 0.0f ? 2 : 1);
}

// What every layer of one material at one stretch shares, sample by sample from the layer's
// start: the envelope and each partial's fade. Worked out once for the clips that share them.
struct ImpactShape {
    std::vector<float> envelope;
    std::vector<std::vector<float>> fades;  // one list per partial
};

// Pitch is left out because it differs from clip to clip, while everything here depends just on
// material, rate and stretch. `stretch` lengthens the decays but not the attack.
ImpactShape impact_shape(size_t count, float rate, const Material& m, float stretch) {
    ImpactShape shape;
    shape.envelope.resize(count);
    const float decay = m.decay * stretch;
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        // Rises in a straight line to 1 at `attack`, then decays from exp(0) = 1, so the two
        // halves meet without a step. With an attack of 0.004 s, the value at 0.002 s is 0.5.
        shape.envelope[i] = t < m.attack ? t / m.attack : std::exp(-(t - m.attack) / decay);
    }
    for (const Partial& p : m.partials) {
        std::vector<float>& fade = shape.fades.emplace_back(count);
        const float partial_decay = p.decay * stretch;
        for (size_t i = 0; i < count; ++i) fade[i] = std::exp(-(static_cast<float>(i) / rate) / partial_decay);
    }
    return shape;
}

// The shape holds at least `count` samples.
void add_impact(std::vector<float>& out, size_t offset, size_t count, float rate, AudioRng& gen, const Material& m,
                const ImpactShape& shape, float pitch, float gain) {
    // Cut to what fits before any draw, so the loop stays inside `out` and takes the number of
    // draws that `impact_draws` predicts.
    count = impact_samples(out.size(), offset, count);
    FixedLowPass lp1(m.band_high, rate), lp2(m.band_low, rate);
    std::vector<float> omegas;
    for (const Partial& p : m.partials) omegas.push_back(kTwoPi * p.hz * pitch);
    for (size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        float w = white(gen);
        if (m.grit > 0.0f) {
            // The second draw follows the noise draw and is taken just for gritty materials. A
            // draw below 0.06 makes a loud grain: at grit 0.5 the noise is scaled by 3·0.5 + 0.5 =
            // 2, otherwise by 0.35·0.5 + 0.5 = 0.675.
            const float r = gen.next();
            w *= m.grit * (r < 0.06f ? 3.0f : 0.35f) + (1.0f - m.grit);
        }
        const float a = lp1.step(w);
        const float b = lp2.step(a);
        // `a` has lost what lies above `band_high` and `b` is the part of `a` below `band_low`, so
        // the difference is the band between them.
        float x = a - b;
        for (size_t k = 0; k < omegas.size(); ++k)
            x += m.partials[k].amplitude * shape.fades[k][i] * std::sin(omegas[k] * t);
        // Adds rather than assigns, so the overlapping layers of a break sum up in one list.
        out[offset + i] += shape.envelope[i] * x * gain;
    }
}

// trunc(seconds·rate) samples, each made from its index and its time.
template <typename F>
std::vector<float> samples_over(float seconds, float rate, F&& sample) {
    std::vector<float> s(trunc_count(seconds * rate));
    // Calls `sample` once per index, in rising order. The recipes rely on it: their lambdas keep a
    // phase, a filter state or the generator between calls.
    for (size_t i = 0; i < s.size(); ++i) s[i] = sample(i, static_cast<float>(i) / rate);
    return s;
}

// The added samples are zeros, so a gap is silence and takes no draw itself.
void append_gap(std::vector<float>& out, float seconds, float rate) { out.resize(out.size() + trunc_count(seconds * rate)); }

// One sample more than the sound needs: `hit_clip` fills all but the last, which stays 0. At 48
// kHz a 0.14 s material gives 6,721 samples, 6,720 of them filled.
size_t hit_length(float rate, const Material& m) { return trunc_count(rate * m.duration) + 1; }

Clip hit_clip(float rate, AudioRng& gen, const Material& m, const ImpactShape& shape) {
    // The pitch is drawn before the noise, and `skip_hit` counts it as its leading 1. A draw of
    // 0.5 gives pitch 1.
    const float pitch = 0.92f + 0.16f * gen.next();
    std::vector<float> s(hit_length(rate, m));
    add_impact(s, 0, s.size() - 1, rate, gen, m, shape, pitch, 1.0f);
    return normalize_clip(std::move(s), 0.9f);
}

// A material's hits one after the other, sharing their shape.
void hit_clips(std::span<Clip> out, float rate, AudioRng& gen, const Material& m) {
    const ImpactShape shape = impact_shape(hit_length(rate, m) - 1, rate, m, 1.0f);
    for (Clip& clip : out) clip = hit_clip(rate, gen, m, shape);
}

void skip_hit(float rate, AudioRng& gen, const Material& m) {
    const size_t length = hit_length(rate, m);
    // One draw for the pitch plus those of the noise. A gritty 0.14 s material at 48 kHz takes 1 +
    // 2·6,720 = 13,441 draws.
    gen.skip(1 + impact_draws(length, 0, length - 1, m));
}

constexpr int kBreakLayers = 4;
// Leaves room for the last layer. For a 0.3 s material the list lasts 1.0 s, and a layer of 0.66 s
// starting at the latest offset for a draw of 1, 0.27 s, ends at 0.93 s.
size_t break_length(float rate, const Material& m) { return trunc_count(rate * (2.5f * m.duration + 0.25f)); }
size_t break_layer_length(float rate, const Material& m) { return trunc_count(2.2f * m.duration * rate); }
// Layer `k` starts k steps of 0.05 to 0.09 s in, for `r` from 0 to 1. Layer 0 starts at 0 whatever
// the draw, yet the draw is still taken.
size_t break_layer_offset(float rate, float r, int k) {
    return trunc_count((0.05f + 0.04f * r) * static_cast<float>(k) * rate);
}

Clip break_clip(float rate, AudioRng& gen, const Material& m, const ImpactShape& shape) {
    std::vector<float> s(break_length(rate, m));
    for (int k = 0; k < kBreakLayers; ++k) {
        // Each layer draws its offset, then its pitch, then its noise. `skip_break` follows the
        // same order. The gains fall from 1 through 0.82 and 0.64 to 0.46.
        const float r1 = gen.next();
        const float r2 = gen.next();
        const float pitch = 0.92f + 0.16f * r2;
        add_impact(s, break_layer_offset(rate, r1, k), break_layer_length(rate, m), rate, gen, m, shape, pitch,
                   1.0f - 0.18f * static_cast<float>(k));
    }
    return normalize_clip(std::move(s), 0.9f);
}

void break_clips(std::span<Clip> out, float rate, AudioRng& gen, const Material& m) {
    // The stretch of 2.2 goes with the 2.2 in `break_layer_length`: the decays grow by the same
    // factor as the layer. The length passed here must cover the count that `break_clip` passes to
    // `add_impact`.
    const ImpactShape shape = impact_shape(break_layer_length(rate, m), rate, m, 2.2f);
    for (Clip& clip : out) clip = break_clip(rate, gen, m, shape);
}

void skip_break(float rate, AudioRng& gen, const Material& m) {
    for (int k = 0; k < kBreakLayers; ++k) {
        // This draw is really made instead of skipped, because its value sets the offset, and the
        // offset decides how many samples fit and so how many draws the noise takes.
        const float r1 = gen.next();
        gen.next();
        gen.skip(impact_draws(break_length(rate, m), break_layer_offset(rate, r1, k), break_layer_length(rate, m), m));
    }
}

Clip pop_clip(float rate) {
    float phase = 0.0f;
    return normalize_clip(samples_over(0.11f, rate, [&](size_t, float t) {
        // The phase is summed step by step because the frequency moves, from 520 Hz to 1,420 Hz
        // over the first 0.09 s. Computing sin(2π·f·t) with a moving f would give the wrong pitch.
        phase += kTwoPi * (520.0f + 900.0f * std::min(t / 0.09f, 1.0f)) / rate;
        return (std::sin(phase) + 0.3f * std::sin(2.0f * phase)) * std::exp(-t / 0.035f) * std::min(t / 0.004f, 1.0f);
    }), 0.9f);
}

// The draws of a recipe that draws once a sample for `seconds`.
void skip_samples(float seconds, float rate, AudioRng& gen) { gen.skip(trunc_count(seconds * rate)); }
// `add_chirps` takes two draws per chirp, the start and the frequency, even for a chirp that has
// no room left.
void skip_chirps(AudioRng& gen, int count) { gen.skip(2 * static_cast<uint64_t>(count)); }

constexpr float kSplashSeconds = 0.8f;
constexpr int kSplashChirps = 5;

Clip splash_clip(float rate, AudioRng& gen) {
    LowPass lp;
    std::vector<float> s = samples_over(kSplashSeconds, rate, [&](size_t, float t) {
        // The cutoff slides from 2,800 Hz down to 600 Hz at 0.6 s and stays there, so the noise
        // grows duller as it dies away.
        const float y = lp.step(white(gen), 2800.0f - 2200.0f * std::min(t / 0.6f, 1.0f), rate);
        return 1.6f * std::min(t / 0.01f, 1.0f) * std::exp(-t / 0.2f) * y;
    });
    // The chirps draw after all the noise, which is the order in which the plan skips them.
    add_chirps(s, rate, gen, kSplashChirps);
    return normalize_clip(std::move(s), 0.9f);
}

constexpr float kSwimSeconds = 0.4f;
constexpr int kSwimChirps = 2;

Clip swim_clip(float rate, AudioRng& gen) {
    FixedLowPass lp(1100.0f, rate);
    std::vector<float> s = samples_over(kSwimSeconds, rate, [&](size_t, float t) {
        return std::min(t / 0.06f, 1.0f) * std::exp(-t / 0.11f) * lp.step(white(gen));
    });
    add_chirps(s, rate, gen, kSwimChirps);
    return normalize_clip(std::move(s), 0.8f);
}

// Shared by `bird_clip` and `skip_bird`, so both reach the same count from the same draw. A draw
// of 0.5 gives 5 syllables.
size_t bird_syllables(float r) { return trunc_count(4.0f * r) + 3; }

Clip bird_clip(float rate, AudioRng& gen) {
    std::vector<float> s;
    const size_t syllables = bird_syllables(gen.next());
    const float base = 2600.0f + 1600.0f * gen.next();
    for (size_t k = 0; k < syllables; ++k) {
        const size_t length = trunc_count((0.06f + 0.07f * gen.next()) * rate);
        const float a = 0.85f + 0.3f * gen.next();
        const float b = 0.7f + 0.6f * gen.next();
        const float f1 = a * base, f2 = b * f1;
        float phase = 0.0f;
        for (size_t i = 0; i < length; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(length);
            // Slides from `f1` to `f2` with a wobble of up to 120 Hz. The wobble runs on `u`, not
            // on time, so each syllable holds about 9.5 swings whatever its length.
            phase += kTwoPi * (f1 + (f2 - f1) * u + 120.0f * std::sin(60.0f * u)) / rate;
            // Rounding can take sin(πu) a hair below 0 near the end, where the power has no value.
            s.push_back(std::sin(phase) * std::pow(std::max(std::sin(kPi * u), 0.0f), 0.7f));
        }
        append_gap(s, 0.03f + 0.06f * gen.next(), rate);
    }
    return normalize_clip(std::move(s), 0.8f);
}

// The base frequency, then each syllable's length, pitches and gap.
void skip_bird(AudioRng& gen) {
    // The first draw is made for real because it sets how many follow. Then comes one for the base
    // frequency, and four per syllable.
    const size_t syllables = bird_syllables(gen.next());
    gen.next();
    gen.skip(4 * syllables);
}

Clip click_clip(float rate) {
    return normalize_clip(samples_over(0.025f, rate, [](size_t, float t) {
        return std::sin(kTwoPi * 1300.0f * t) * std::exp(-t / 0.006f);
    }), 0.7f);
}

void append_call(std::vector<float>& s, float rate, AudioRng& gen, float pitch, float duration, float f1, float f2) {
    // The mean of the two pitched frequencies. The values 3m and 7m below therefore move with the
    // pitch, unlike those of the tones that go through `pitched`. A call from 520 to 340 Hz at
    // pitch 1 has m = 430, giving 1,290 and 3,010.
    const float m = (f1 + f2) * pitch / 2.0f;
    synth_tone(s, rate, gen, {duration, f1 * pitch, f2 * pitch, 5.0f, 0.03f, 3.0f * m, 7.0f * m, 0.25f, 0.08f});
}

// Noise above 2800 Hz, loud for one block in three.
constexpr float kSpiderSeconds = 0.5f;

void append_spider_chatter(std::vector<float>& s, float rate, AudioRng& gen) {
    const size_t n = trunc_count(kSpiderSeconds * rate);
    // Below 40 Hz the block would be empty; one sample keeps the gate defined.
    const size_t block = std::max<size_t>(trunc_count(rate) / 40, 1);
    FixedLowPass lp(2800.0f, rate);
    for (size_t i = 0; i < n; ++i) {
        const float e = std::sin(kPi * static_cast<float>(i) / static_cast<float>(n));
        // Blocks 0, 3, 6 and so on are loud, the two between them quieter. At 48 kHz a block is
        // 1,200 samples, or 25 ms.
        const float gate = (i / block) % 3 == 0 ? 1.6f : 0.6f;
        const float w = white(gen);
        const float y = lp.step(w);
        // Subtracting the low-passed noise from the noise itself leaves the part above the cutoff.
        s.push_back(e * (w - y) * gate);
    }
}

// The creatures' tones at pitch 1; a clip scales both frequencies by its pitch factor.
constexpr ToneShape kPigGrunt{0.13f, 150, 120, 0, 0, 500, 1100, 0.5f, 0.01f};
constexpr ToneShape kCowMoo{1.1f, 108, 92, 5.0f, 0.02f, 350, 950, 0.15f, 0.12f};
constexpr ToneShape kSheepBleat{0.6f, 300, 270, 7.5f, 0.05f, 900, 1900, 0.1f, 0.03f};
constexpr ToneShape kChickenCluck{0.06f, 620, 780, 0, 0, 1500, 2600, 0.3f, 0.005f};
constexpr ToneShape kZombieMoan{1.0f, 72, 58, 5.5f, 0.08f, 300, 700, 0.6f, 0.15f};
constexpr ToneShape kVillagerHum{0.22f, 170, 150, 0, 0, 500, 800, 0.08f, 0.02f};
constexpr ToneShape kVillagerRise{0.28f, 150, 200, 0, 0, 500, 900, 0.08f, 0.02f};
constexpr int kChickenClucks = 3;

// Takes the tone by value, so the shared constants stay as they are. Only the two frequencies
// scale; the duration does not, which lets `skip_creature` ignore the pitch.
ToneShape pitched(ToneShape tone, float p) {
    tone.f_start *= p;
    tone.f_end *= p;
    return tone;
}

struct CallRecipe {
    float duration, f1, f2;
};

// The other kinds are one call each, Deer to Tidemother.
constexpr std::array<CallRecipe, kMobKinds - 7> kCalls{{
    {0.45f, 520, 340}, {0.4f, 120, 95},   {0.25f, 260, 200}, {0.3f, 610, 480},  {0.8f, 95, 130},
    {1.2f, 55, 42},    {0.35f, 880, 1250}, {0.7f, 160, 70},  {0.5f, 1400, 1900}, {0.9f, 70, 66},
    {1.0f, 980, 760},  {1.8f, 38, 30},    {0.35f, 85, 130},  {0.14f, 1150, 900}, {0.5f, 420, 300},
    {0.45f, 300, 520}, {0.12f, 1700, 1500}, {0.9f, 80, 120}, {2.0f, 34, 52},
}};

const CallRecipe* call_of(MobKind kind) {
    // The subtraction is unsigned: a kind before Deer wraps to a huge index and fails the bounds
    // test, so one comparison covers both ends.
    const size_t index = static_cast<size_t>(kind) - static_cast<size_t>(MobKind::Deer);
    return index < kCalls.size() ? &kCalls[index] : nullptr;
}

Clip creature_clip(float rate, AudioRng& gen, MobKind kind) {
    // Drawn before the switch for every kind, even the spider, which makes no use of it.
    // `skip_creature` adds it as one draw for all.
    const float p = 0.92f + 0.16f * gen.next();
    std::vector<float> s;
    switch (kind) {
    case MobKind::Pig:
        synth_tone(s, rate, gen, pitched(kPigGrunt, p));
        append_gap(s, 0.06f, rate);
        synth_tone(s, rate, gen, pitched(kPigGrunt, p));
        break;
    case MobKind::Cow:
        synth_tone(s, rate, gen, pitched(kCowMoo, p));
        break;
    case MobKind::Sheep:
        synth_tone(s, rate, gen, pitched(kSheepBleat, p));
        break;
    case MobKind::Chicken:
        for (int k = 0; k < kChickenClucks; ++k) {
            synth_tone(s, rate, gen, pitched(kChickenCluck, p));
            // The gap's draw comes after each cluck, the last one included, hence the `+ 1` per
            // cluck in `skip_creature`.
            append_gap(s, 0.05f + 0.05f * gen.next(), rate);
        }
        break;
    case MobKind::Zombie:
        synth_tone(s, rate, gen, pitched(kZombieMoan, p));
        break;
    case MobKind::Spider:
        append_spider_chatter(s, rate, gen);
        break;
    case MobKind::Villager:
        synth_tone(s, rate, gen, pitched(kVillagerHum, p));
        append_gap(s, 0.04f, rate);
        synth_tone(s, rate, gen, pitched(kVillagerRise, p));
        break;
    default:
        // A kind without a recipe leaves the list empty and takes no draw beyond the pitch, which
        // `skip_creature` matches by leaving `draws` at 0.
        if (const CallRecipe* call = call_of(kind)) append_call(s, rate, gen, p, call->duration, call->f1, call->f2);
        break;
    }
    return normalize_clip(std::move(s), 0.85f);
}

// The pitch factor, then one draw a tone's sample, and one for each gap between clucks.
void skip_creature(float rate, AudioRng& gen, MobKind kind) {
    // Truncates the same product as `synth_tone`, so both agree to the sample. A differently
    // rounded length would start every later clip from the wrong state.
    auto tone = [&](const ToneShape& t) { return static_cast<uint64_t>(trunc_count(rate * t.duration)); };
    uint64_t draws = 0;
    switch (kind) {
    case MobKind::Pig: draws = 2 * tone(kPigGrunt); break;
    case MobKind::Cow: draws = tone(kCowMoo); break;
    case MobKind::Sheep: draws = tone(kSheepBleat); break;
    case MobKind::Chicken: draws = kChickenClucks * (tone(kChickenCluck) + 1); break;
    case MobKind::Zombie: draws = tone(kZombieMoan); break;
    case MobKind::Spider: draws = trunc_count(kSpiderSeconds * rate); break;
    case MobKind::Villager: draws = tone(kVillagerHum) + tone(kVillagerRise); break;
    default:
        if (const CallRecipe* call = call_of(kind)) draws = trunc_count(rate * call->duration);
        break;
    }
    gen.skip(1 + draws);
}

constexpr float kKnockSeconds = 0.22f, kSwishSeconds = 0.2f, kThumpSeconds = 0.12f;

Clip knock_clip(float rate, AudioRng& gen) {
    FixedLowPass lp(1300.0f, rate);
    float phase = 0.0f;
    return normalize_clip(samples_over(kKnockSeconds, rate, [&](size_t, float t) {
        phase += (250.0f - 300.0f * t) / rate;
        // Keeps the phase, counted in cycles, within 0 to 1, so 2·phase - 1 is a sawtooth. This
        // works because the frequency stays positive, falling from 250 Hz to 184 Hz at the end.
        phase -= static_cast<float>(trunc_count(phase));
        const float y = lp.step((2.0f * phase - 1.0f) + 0.2f * white(gen));
        return std::min(t / 0.01f, 1.0f) * std::exp(-t / 0.08f) * y;
    }), 0.9f);
}

Clip swish_clip(float rate, AudioRng& gen) {
    const auto n = static_cast<float>(trunc_count(kSwishSeconds * rate));
    LowPass lp1;
    FixedLowPass lp2(400.0f, rate);
    return normalize_clip(samples_over(kSwishSeconds, rate, [&](size_t i, float) {
        const float e = std::sin(kPi * (static_cast<float>(i) / n));
        // The cutoff follows the loudness: 700 Hz at the edges and 3,300 Hz in the middle, where
        // `e` is 1. The fixed 400 Hz filter then takes out the low end.
        const float a = lp1.step(white(gen), 700.0f + 2600.0f * e, rate);
        return (a - lp2.step(a)) * e;
    }), 0.8f);
}

Clip thump_clip(float rate, AudioRng& gen) {
    FixedLowPass lp(1500.0f, rate);
    return normalize_clip(samples_over(kThumpSeconds, rate, [&](size_t, float t) {
        const float y = lp.step(white(gen));
        return std::min(t / 0.002f, 1.0f) *
               (std::sin(kTwoPi * 110.0f * t) * std::exp(-t / 0.05f) + 1.5f * y * std::exp(-t / 0.015f));
    }), 0.9f);
}

// Its duration of 0.16 s is written out again in `crunch_clip` and `skip_crunch`, so all of them
// must change together. Its grit makes each sample cost two draws.
const Material kBite{0.16f, 0.003f, 0.05f, 1.0f, 600, 5000, {}};
constexpr float kCrunchSeconds = 0.55f;
// Start times in seconds. Each bite lasts 0.16 s, so none overlaps the next, and the last ends at
// 0.50 s, inside the 0.55 s clip.
constexpr std::array<float, 3> kCrunchBites{0.0f, 0.17f, 0.34f};

Clip crunch_clip(float rate, AudioRng& gen) {
    std::vector<float> s(trunc_count(kCrunchSeconds * rate));
    const ImpactShape shape = impact_shape(trunc_count(0.16f * rate), rate, kBite, 1.0f);
    for (float at : kCrunchBites) {
        gen.next();  // a pitch that this recipe does not use, drawn all the same
        add_impact(s, trunc_count(at * rate), trunc_count(0.16f * rate), rate, gen, kBite, shape, 1.0f, 1.0f);
    }
    return normalize_clip(std::move(s), 0.8f);
}

void skip_crunch(float rate, AudioRng& gen) {
    for (float at : kCrunchBites)
        gen.skip(1 + impact_draws(trunc_count(kCrunchSeconds * rate), trunc_count(at * rate),
                                  trunc_count(0.16f * rate), kBite));
}

Clip thunder_clip(float rate) {
    // A generator of its own, so this clip takes nothing from the bank's sequence and needs no
    // skip.
    AudioRng gen{0x7d0711aa33cc55eeull};
    FixedLowPass lp(180.0f, rate);
    return normalize_clip(samples_over(3.5f, rate, [&](size_t, float t) {
        const float y = lp.step(white(gen));
        return std::min(30.0f * t, 1.0f) *
               (0.6f + 0.4f * std::sin(kTwoPi * 2.3f * t) * std::sin(kTwoPi * 0.7f * t)) * std::exp(-1.1f * t) * y;
    }), 0.9f);
}

Clip death_groan_clip(float rate) {
    AudioRng gen{0xdead0dead0dead1ull};
    std::vector<float> s;
    // The two tones and the closing thud share one generator, so changing the length of a tone
    // also changes the noise of what follows it.
    synth_tone(s, rate, gen, {0.55f, 118, 74, 11.0f, 0.14f, 420, 880, 0.55f, 0.03f});
    synth_tone(s, rate, gen, {0.75f, 74, 34, 17.0f, 0.22f, 300, 620, 0.8f, 0.02f});
    append_gap(s, 0.05f, rate);
    const size_t n = trunc_count(0.32f * rate);
    FixedLowPass lp(150.0f, rate);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float y = lp.step(white(gen));
        s.push_back(0.9f * (std::sin(kTwoPi * 62.0f * t) * std::exp(-16.0f * t) + 2.5f * y * std::exp(-11.0f * t)));
    }
    return normalize_clip(std::move(s), 0.95f);
}

// The first W samples, with the X generated past them faded into the start so the wrap is seamless.
Clip close_loop(std::vector<float> s, size_t whole, size_t extra) {
    // At i = 0 the sample is entirely s[whole], the natural successor of s[whole - 1], so playback
    // runs on smoothly from the end to the start. Needs `whole + extra` samples and `extra` no
    // larger than `whole`; with `extra` at 0 nothing is blended.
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
    // Brings the loudest sample to `peak`: a largest value of 0.45 with peak 0.9 doubles
    // everything. The floor avoids a division by zero, so a silent clip stays silent and an empty
    // one passes through.
    const float scale = peak / std::max(largest, 0.000001f);
    for (float& x : samples) x *= scale;
    return make_clip(std::move(samples));
}

void synth_tone(std::vector<float>& samples, float rate, AudioRng& gen, const ToneShape& tone) {
    const size_t n = trunc_count(rate * tone.duration);
    samples.reserve(samples.size() + n);
    float phase = 0.0f, y = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        // Drawn even when `tone.noise` is 0, so the number of draws depends just on duration and
        // rate.
        const float r = gen.next();
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float t = u * tone.duration;
        const float freq = tone.f_start + (tone.f_end - tone.f_start) * u;
        // Without vibrato the factor is exactly 1 (the sine is finite), so it is not worked out.
        const float vibrato =
            tone.vibrato_depth == 0.0f ? 1.0f : 1.0f + tone.vibrato_depth * std::sin(kTwoPi * tone.vibrato_hz * t);
        phase += vibrato * freq / rate;
        // Drops the whole cycles, which keeps the float small and precise and makes 2·phase - 1 a
        // sawtooth.
        phase -= static_cast<float>(trunc_count(phase));
        const float cutoff = tone.cut_low + (tone.cut_high - tone.cut_low) * std::sin(kPi * u);
        // Here `k` is the share of the old value that is kept, the reverse of
        // `LowPass::coefficient`; the next line therefore uses 1 - k.
        const float k = std::exp(-kTwoPi * cutoff / rate);
        y += (2.0f * phase - 1.0f + (2.0f * r - 1.0f) * tone.noise - y) * (1.0f - k);
        // `u` stays below 1, so the power has a positive base. `attack` must be above 0, since the
        // first sample divides t = 0 by it.
        samples.push_back(std::pow(1.0f - u, 0.6f) * std::min(t / tone.attack, 1.0f) * y);
    }
}

void add_chirps(std::vector<float>& samples, float rate, AudioRng& gen, int count) {
    const size_t m = trunc_count(0.04f * rate);
    const size_t length = samples.size();
    for (int c = 0; c < count; ++c) {
        // Starts within about the first 60% of the list. The cap at `length` keeps the subtraction
        // below from wrapping; a chirp near the end is cut short.
        const size_t start = std::min(trunc_count(gen.next() * 0.6f * static_cast<float>(length)), length);
        const float f = 500.0f + 900.0f * gen.next();
        float phase = 0.0f;
        const size_t n = std::min(m, length - start);
        for (size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / rate;
            // The frequency climbs by 12 times its base per second, reaching 1.48·f at the chirp's
            // end of 0.04 s.
            phase += kTwoPi * f * (1.0f + 12.0f * t) / rate;
            samples[start + i] += 0.25f * std::exp(-t / 0.012f) * std::sin(phase);
        }
    }
}

namespace {

// One clip of the bank: where it goes, its recipe, and the bank generator's state at its start.
struct BankJob {
    std::function<void(AudioRng&)> make;  // makes its clips and puts them in place
    AudioRng start;
    // Written by the one task that runs this job, and read after all tasks are done.
    uint64_t end = 0;  // the state it left, to check the plan against
};

// The bank's clips in their order of draws. Each clip's draws are skipped here, so every clip
// knows its starting state and all can be made side by side, sample for sample as in order.
class BankPlan {
public:
    explicit BankPlan(AudioRng gen) : gen_(gen) {}
    // A job that makes clips in place from the generator, whose draws `skip` takes.
    template <typename Make, typename Skip>
    void add_job(Make make, Skip skip) {
        // The state is copied into the job before `skip` advances it. Swapping the two lines would
        // start each clip at its successor's state.
        jobs_.push_back({make, gen_});
        skip(gen_);
    }
    template <typename Make, typename Skip>
    void add(Clip& out, Make make, Skip skip) {
        // Holds a reference to the target clip until `make_all`, so the clip must not move in
        // between. A vector has to reach its final size before its elements are added.
        add_job([&out, make](AudioRng& g) { out = make(g); }, skip);
    }
    void add(Clip& out, std::function<Clip()> make) {
        // For clips that leave the plan's generator alone: the skip does nothing, and the next job
        // starts from the same state.
        add(out, [make](AudioRng&) { return make(); }, [](AudioRng&) {});
    }
    // Jobs may run in any order and on any thread. Each one works on its own copy of the generator
    // and writes to its own clips and its own `end`, so no lock is needed.
    void make_all() {
        tbb::parallel_for(size_t{0}, jobs_.size(), [&](size_t i) {
            AudioRng gen = jobs_[i].start;
            jobs_[i].make(gen);
            jobs_[i].end = gen.state;
        });
        // Each job must end where the next one starts, which fails as soon as a recipe and its
        // skip disagree on the draws. With NDEBUG defined these checks vanish, and a mismatch
        // would pass unnoticed.
        for (size_t i = 0; i + 1 < jobs_.size(); ++i) assert(jobs_[i].end == jobs_[i + 1].start.state);
        assert(jobs_.empty() || jobs_.back().end == gen_.state);
    }

private:
    AudioRng gen_;
    std::vector<BankJob> jobs_;
};

constexpr uint64_t kBankSeed = 0x9e3779b97f4a7c15ull;

// Every clip of the bank, in the bank generator's order; the pointers into `bank` stay valid.
void plan_bank(BankPlan& plan, SoundBank& bank, float rate) {
    // The longest clips, on generators of their own, go first.
    plan.add(bank.thunder, [rate] { return thunder_clip(rate); });
    plan.add(bank.death_groan, [rate] { return death_groan_clip(rate); });
    for (size_t c = 0; c < kMaterialClasses; ++c) {
        const Material& m = materials()[c];
        // Sized before the spans are taken, because a later resize could move the clips away from
        // under the jobs.
        bank.hits[c].resize(4);
        bank.breaks[c].resize(2);
        std::span<Clip> hits(bank.hits[c]), breaks(bank.breaks[c]);
        // The hits of a material form one job, so they share one `ImpactShape`; the skip still
        // steps over them one by one.
        plan.add_job([rate, &m, hits](AudioRng& g) { hit_clips(hits, rate, g, m); },
                     [rate, &m, hits](AudioRng& g) {
                         for (size_t k = 0; k < hits.size(); ++k) skip_hit(rate, g, m);
                     });
        plan.add_job([rate, &m, breaks](AudioRng& g) { break_clips(breaks, rate, g, m); },
                     [rate, &m, breaks](AudioRng& g) {
                         for (size_t k = 0; k < breaks.size(); ++k) skip_break(rate, g, m);
                     });
    }
    plan.add(bank.pop, [rate] { return pop_clip(rate); });
    plan.add(bank.splash, [rate](AudioRng& g) { return splash_clip(rate, g); },
             [rate](AudioRng& g) {
                 skip_samples(kSplashSeconds, rate, g);
                 skip_chirps(g, kSplashChirps);
             });
    bank.swim_strokes.resize(3);
    for (Clip& clip : bank.swim_strokes)
        plan.add(clip, [rate](AudioRng& g) { return swim_clip(rate, g); },
                 [rate](AudioRng& g) {
                     skip_samples(kSwimSeconds, rate, g);
                     skip_chirps(g, kSwimChirps);
                 });
    bank.bird_songs.resize(5);
    for (Clip& clip : bank.bird_songs) plan.add(clip, [rate](AudioRng& g) { return bird_clip(rate, g); }, skip_bird);
    plan.add(bank.click, [rate] { return click_clip(rate); });
    // Goes through the kinds by enum value, so reordering or inserting kinds changes the starting
    // state of the clips after them.
    for (int kind = 0; kind < kMobKinds; ++kind) {
        const auto mob = static_cast<MobKind>(kind);
        bank.creature_calls[kind].resize(3);
        for (Clip& clip : bank.creature_calls[kind])
            plan.add(clip, [rate, mob](AudioRng& g) { return creature_clip(rate, g, mob); },
                     [rate, mob](AudioRng& g) { skip_creature(rate, g, mob); });
    }
    plan.add(bank.knock, [rate](AudioRng& g) { return knock_clip(rate, g); },
             [rate](AudioRng& g) { skip_samples(kKnockSeconds, rate, g); });
    plan.add(bank.swish, [rate](AudioRng& g) { return swish_clip(rate, g); },
             [rate](AudioRng& g) { skip_samples(kSwishSeconds, rate, g); });
    plan.add(bank.thump, [rate](AudioRng& g) { return thump_clip(rate, g); },
             [rate](AudioRng& g) { skip_samples(kThumpSeconds, rate, g); });
    plan.add(bank.crunch, [rate](AudioRng& g) { return crunch_clip(rate, g); },
             [rate](AudioRng& g) { skip_crunch(rate, g); });
}

}  // namespace

SoundBank build_sound_bank(float rate) {
    SoundBank bank;
    // The same seed as in `build_sound_clips`, so both give the same bank at the same rate.
    BankPlan plan(AudioRng{kBankSeed});
    plan_bank(plan, bank, rate);
    plan.make_all();
    return bank;
}

SoundClips build_sound_clips(float rate) {
    SoundClips clips;
    BankPlan plan(AudioRng{kBankSeed});
    // The loops are the longest of all.
    plan.add(clips.wind, [rate] { return build_wind_loop(rate); });
    // The loops use generators of their own and leave the plan's untouched, so adding them ahead
    // of the bank does not alter it.
    plan.add(clips.rain, [rate] { return build_rain_loop(rate); });
    plan_bank(plan, clips.bank, rate);
    plan.make_all();
    return clips;
}

Clip build_wind_loop(float rate) {
    // The extra 0.8 s is the tail that `close_loop` blends into the start. The 8 s length also
    // suits the swell below, whose two sines complete exactly one and three cycles in it.
    const size_t whole = trunc_count(8.0f * rate), extra = trunc_count(0.8f * rate);
    AudioRng gen{0xdeadbeef12345678ull};
    std::vector<float> s(whole + extra);
    float b = 0.0f;
    FixedLowPass lp(380.0f, rate);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        // A running sum of small noise steps, which favours low frequencies. The factor 0.998
        // pulls it back towards 0, so it cannot drift away over the loop.
        b = (b + 0.02f * white(gen)) * 0.998f;
        const float y = lp.step(b);
        s[i] = (0.6f + 0.25f * std::sin(kPi / 4.0f * t) + 0.15f * std::sin(3.0f * kPi / 4.0f * t + 1.0f)) * y;
    }
    return close_loop(std::move(s), whole, extra);
}

Clip build_rain_loop(float rate) {
    const size_t whole = trunc_count(6.0f * rate), extra = trunc_count(0.5f * rate);
    AudioRng gen{0xaaaa555513579bdfull};
    std::vector<float> s(whole + extra);
    FixedLowPass lp1(5200.0f, rate), lp2(900.0f, rate);
    for (float& x : s) {
        const float a = lp1.step(white(gen));
        // Keeps roughly the band from 900 to 5,200 Hz. There is no swell here, so the level stays
        // even and the blend alone hides the wrap.
        x = a - lp2.step(a);
    }
    return close_loop(std::move(s), whole, extra);
}

}  // namespace quervel
