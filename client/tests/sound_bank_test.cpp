// The sound bank: generators, clip lengths and peaks, determinism, and recipes against a reference.
#include "client/audio/sound_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace quervel {
namespace {

// std::max keeps p when x is NaN, since the comparison is false. A NaN therefore does not show in
// the peak, and all_finite has to be checked beside it.
float peak_of(const Clip& clip) {
    float p = 0;
    for (float x : *clip) p = std::max(p, std::fabs(x));
    return p;
}

bool all_finite(const Clip& clip) {
    for (float x : *clip)
        if (!std::isfinite(x)) return false;
    return true;
}

TEST(SoundBank, GeneratorsFirstDraws) {
    AudioRng bank{0x9e3779b97f4a7c15ull};
    // A draw is a 24-bit integer times 2^-24. It lies in [0, 1) and fits a float exactly, so
    // equality is a fair test; the first is about 0.8598.
    for (uint32_t expected : {14424951u, 6615278u, 8062926u}) EXPECT_EQ(bank.next(), expected * 0x1p-24f);
}

// A skip lands where that many draws land, across the table's powers of two and past them.
TEST(SoundBank, SkippingDrawsMatchesDrawing) {
    // 0 must change nothing, 63 sets all six low bits, 64 is a single power of two, and 123457
    // mixes several.
    for (uint64_t draws : {0ull, 1ull, 2ull, 3ull, 63ull, 64ull, 1000ull, 123457ull, 1ull << 20}) {
        AudioRng drawn{0x9e3779b97f4a7c15ull}, skipped = drawn;
        for (uint64_t i = 0; i < draws; ++i) drawn.next();
        skipped.skip(draws);
        // Comparing the state, not one value, shows that all later draws agree too.
        EXPECT_EQ(skipped.state, drawn.state) << draws;
    }
}

// Expected sample counts at one rate, with one entry per material class for hits and breaks. A
// click of 0.025 s is 200 samples at 8000 and 1200 at 48000. Hits hold one sample more than their
// duration: 0.14 × 8000 + 1 = 1121.
struct Lengths {
    float rate;
    std::array<size_t, kMaterialClasses> hits, breaks;
    size_t pop, splash, swim, click, knock, swish, thump, crunch, thunder, groan, cow, pig, tidemother, wind, rain;
};

// Worked out in single precision, where 48000 × 0.41 is a hair under 19680 (breaks of class 2, 5, 6).
const Lengths kLengths[] = {
    {8000.0f,
     {1121, 961, 1281, 801, 1121, 1281, 1281, 2401, 1601},
     {4800, 4399, 5200, 4000, 4800, 5200, 5200, 8000, 6000},
     880, 6400, 3200, 200, 1760, 1600, 960, 4400, 28000, 13360, 8800, 2560, 16000, 64000, 48000},
    {48000.0f,
     {6721, 5761, 7681, 4801, 6721, 7681, 7681, 14401, 9601},
     {28800, 26399, 31199, 24000, 28800, 31199, 31199, 48000, 36000},
     5280, 38400, 19200, 1200, 10560, 9600, 5760, 26400, 168000, 80160, 52800, 15360, 96000, 384000, 288000},
};

TEST(SoundBank, LengthsAndPeaksOfEveryClip) {
    for (const Lengths& c : kLengths) {
        SCOPED_TRACE(c.rate);
        const SoundBank bank = build_sound_bank(c.rate);
        // A length of 0 means that the length is not fixed and only the samples and the peak are
        // checked. A null clip ends the check before it is read.
        auto check = [](const Clip& clip, size_t length, float peak) {
            ASSERT_TRUE(clip);
            if (length) {
                EXPECT_EQ(clip->size(), length);
            }
            EXPECT_TRUE(all_finite(clip));
            EXPECT_NEAR(peak_of(clip), peak, 1e-5f);
        };
        for (size_t m = 0; m < kMaterialClasses; ++m) {
            SCOPED_TRACE(m);
            ASSERT_EQ(bank.hits[m].size(), 4u);
            ASSERT_EQ(bank.breaks[m].size(), 2u);
            for (const Clip& hit : bank.hits[m]) {
                check(hit, c.hits[m], 0.9f);
                EXPECT_EQ(hit->back(), 0.0f);  // the last sample is left out of the layer
            }
            for (const Clip& b : bank.breaks[m]) check(b, c.breaks[m], 0.9f);
        }
        check(bank.pop, c.pop, 0.9f);
        check(bank.splash, c.splash, 0.9f);
        ASSERT_EQ(bank.swim_strokes.size(), 3u);
        for (const Clip& s : bank.swim_strokes) check(s, c.swim, 0.8f);
        ASSERT_EQ(bank.bird_songs.size(), 5u);
        for (const Clip& s : bank.bird_songs) {
            check(s, 0, 0.8f);
            // 3 to 6 syllables of 0.06 to 0.13 s, each with a gap of 0.03 to 0.09 s.
            EXPECT_GE(s->size(), static_cast<size_t>(0.27f * c.rate) - 3);
            EXPECT_LE(s->size(), static_cast<size_t>(1.32f * c.rate) + 6);
        }
        check(bank.click, c.click, 0.7f);
        for (int kind = 0; kind < kMobKinds; ++kind) {
            SCOPED_TRACE(kind);
            ASSERT_EQ(bank.creature_calls[kind].size(), 3u);
            // Lengths differ from one creature to another, so the loop checks only samples and
            // peak; three kinds have theirs pinned below.
            for (const Clip& s : bank.creature_calls[kind]) check(s, 0, 0.85f);
        }
        for (const Clip& s : bank.creature_calls[static_cast<size_t>(MobKind::Cow)]) EXPECT_EQ(s->size(), c.cow);
        for (const Clip& s : bank.creature_calls[static_cast<size_t>(MobKind::Pig)]) EXPECT_EQ(s->size(), c.pig);
        for (const Clip& s : bank.creature_calls[static_cast<size_t>(MobKind::Tidemother)])
            EXPECT_EQ(s->size(), c.tidemother);
        check(bank.knock, c.knock, 0.9f);
        check(bank.swish, c.swish, 0.8f);
        check(bank.thump, c.thump, 0.9f);
        check(bank.crunch, c.crunch, 0.8f);
        check(bank.thunder, c.thunder, 0.9f);
        check(bank.death_groan, c.groan, 0.95f);
        // The two loops are built apart from the bank. Wind lasts 8 s and rain 6 s, 64000 and
        // 48000 samples at a rate of 8000.
        check(build_wind_loop(c.rate), c.wind, 0.5f);
        check(build_rain_loop(c.rate), c.rain, 0.5f);
    }
}

TEST(SoundBank, TwoBuildsAreBitIdentical) {
    const SoundBank a = build_sound_bank(22050.0f), b = build_sound_bank(22050.0f);
    // Dereferencing compares the samples; comparing the clips themselves would only tell whether
    // they are the same object.
    auto same = [](const Clip& x, const Clip& y) { return *x == *y; };
    for (size_t m = 0; m < kMaterialClasses; ++m)
        for (size_t k = 0; k < 4; ++k) EXPECT_TRUE(same(a.hits[m][k], b.hits[m][k]));
    for (int kind = 0; kind < kMobKinds; ++kind)
        for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(same(a.creature_calls[kind][k], b.creature_calls[kind][k]));
    EXPECT_TRUE(same(a.thunder, b.thunder));
    EXPECT_TRUE(same(a.death_groan, b.death_groan));
    EXPECT_TRUE(same(build_wind_loop(22050.0f), build_wind_loop(22050.0f)));
    // Different variants really differ.
    EXPECT_FALSE(same(a.hits[3][0], a.hits[3][1]));
}

TEST(SoundBank, VeryLowRatesDivideByNothing) {
    // At these rates short pieces shrink to no samples at all: 0.04 s at 20 is 0.8, cut to 0.
    // Dividing by such a length, or by a rate of 0, would show up as an infinity or a NaN in the
    // clips.
    for (float rate : {0.0f, 1.0f, 20.0f, 39.0f}) {
        SCOPED_TRACE(rate);
        const SoundBank bank = build_sound_bank(rate);
        for (const auto& list : bank.creature_calls)
            for (const Clip& c : list) EXPECT_TRUE(all_finite(c));
        EXPECT_TRUE(all_finite(bank.splash));
        EXPECT_TRUE(all_finite(build_wind_loop(rate)));
    }
}

TEST(SoundBank, ChirpsDrawTwiceEachEvenWhenTooShortToSound) {
    std::vector<float> samples(10, 0.0f);
    AudioRng gen{42}, twin{42};
    add_chirps(samples, 20.0f, gen, 5);  // trunc(0.04 × 20) = 0 samples a chirp
    // Five chirps with two draws each make ten. Skipping the draws of a silent chirp would shift
    // every later sound that shares the generator.
    for (int i = 0; i < 10; ++i) twin.next();
    EXPECT_EQ(gen.state, twin.state);
    EXPECT_EQ(samples, std::vector<float>(10, 0.0f));
}

TEST(SoundBank, NormalizeIgnoresNanAndKeepsZeros) {
    // Silence has a peak of 0, so there is nothing to scale by and the samples come back
    // unchanged.
    EXPECT_EQ(*normalize_clip({0.0f, 0.0f, 0.0f}, 0.9f), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    // The largest value is 0.5, which gives a gain of 0.9 / 0.5 = 1.8 and turns -0.25 into -0.45.
    // The NaN between them must not upset the search for the peak.
    const Clip c = normalize_clip({0.5f, std::nanf(""), -0.25f}, 0.9f);
    EXPECT_FLOAT_EQ((*c)[0], 0.9f);
    EXPECT_FLOAT_EQ((*c)[2], -0.45f);
    EXPECT_TRUE(normalize_clip({}, 0.5f)->empty());
}

// The recipes as written, in double precision, against the single-precision bank.
TEST(SoundBank, SimpleRecipesMatchADoubleReference) {
    const double rate = 48000.0, pi = std::numbers::pi;
    const SoundBank bank = build_sound_bank(48000.0f);

    // The reference is scaled to the clip's peak first, as the bank normalizes its own clips. The
    // largest difference over all samples then has to stay under the tolerance.
    auto compare = [](const Clip& got, std::vector<double> want, double peak, double tolerance) {
        double largest = 0;
        for (double x : want) largest = std::max(largest, std::fabs(x));
        ASSERT_EQ(got->size(), want.size());
        double worst = 0;
        for (size_t i = 0; i < want.size(); ++i)
            worst = std::max(worst, std::fabs((*got)[i] - want[i] * peak / largest));
        EXPECT_LT(worst, tolerance);
    };

    std::vector<double> click(1200);
    for (size_t i = 0; i < click.size(); ++i) {
        const double t = i / rate;
        // A 1300 Hz sine that fades with a time constant of 6 ms.
        click[i] = std::sin(2 * pi * 1300 * t) * std::exp(-t / 0.006);
    }
    compare(bank.click, click, 0.7, 1e-4);

    std::vector<double> pop(5280);
    double phase = 0;
    for (size_t i = 0; i < pop.size(); ++i) {
        const double t = i / rate;
        // The pitch rises from 520 to 1420 Hz over the first 0.09 s and then holds. Because it
        // changes, the phase is summed step by step, and it advances before the sample is taken.
        phase += 2 * pi * (520 + 900 * std::min(t / 0.09, 1.0)) / rate;
        pop[i] = (std::sin(phase) + 0.3 * std::sin(2 * phase)) * std::exp(-t / 0.035) * std::min(t / 0.004, 1.0);
    }
    compare(bank.pop, pop, 0.9, 3e-3);  // a single-precision phase drifts a little over 5280 steps

    // The tone helper with the same draws: a Sheep-like call.
    AudioRng gen{7}, ref{7};
    std::vector<float> tone;
    // In order: 0.6 s long, pitch from 300 to 270 Hz, vibrato of 7.5 Hz and depth 0.05, filter
    // cutoff from 900 up to 1900 Hz, noise 0.1, and an attack of 0.03 s. The length gives 0.6 ×
    // 48000 = 28800 samples.
    synth_tone(tone, 48000.0f, gen, {0.6f, 300, 270, 7.5f, 0.05f, 900, 1900, 0.1f, 0.03f});
    std::vector<double> want(28800);
    double ph = 0, y = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        // One draw per sample, which becomes the noise added to the sawtooth.
        const double r = ref.next();
        const double u = double(i) / want.size(), t = u * 0.6;
        const double freq = 300 + (270 - 300) * u;
        ph += (1 + 0.05 * std::sin(2 * pi * 7.5 * t)) * freq / rate;
        // Keeps only the fraction, so the phase stays in [0, 1) and 2 × ph - 1 is a sawtooth from
        // -1 to 1.
        ph -= std::trunc(ph);
        // The cutoff of this one-pole low-pass starts at 900 Hz, reaches 1900 halfway and comes
        // back; y carries the filter's memory from sample to sample.
        const double k = std::exp(-2 * pi * (900 + 1000 * std::sin(pi * u)) / rate);
        y += (2 * ph - 1 + (2 * r - 1) * 0.1 - y) * (1 - k);
        want[i] = std::pow(1 - u, 0.6) * std::min(t / 0.03, 1.0) * y;
    }
    ASSERT_EQ(tone.size(), want.size());
    double worst = 0;
    // The helper's output is compared as it is, because synth_tone does not normalize.
    for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::fabs(tone[i] - want[i]));
    EXPECT_LT(worst, 2e-3);
}


// Every sample of every clip and both loops, pinned bit for bit: speed work on the bank must not
// change one, nor the order in which the clips receive their draws.
uint64_t bank_digest(const SoundClips& clips) {
    // This is 64-bit FNV-1a. Each clip adds its length before its samples, so a sample that moved
    // from one clip to the next would still change the digest. The order of the clips below is
    // part of the pinned values and must stay.
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&](const Clip& clip) {
        const uint64_t n = clip->size();
        unsigned char bytes[sizeof n];
        std::memcpy(bytes, &n, sizeof n);
        for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
        // Hashing raw bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers
        // but differ here.
        const auto* p = reinterpret_cast<const unsigned char*>(clip->data());
        for (size_t i = 0; i < n * sizeof(float); ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    };
    const SoundBank& bank = clips.bank;
    for (const auto& lists : {bank.hits, bank.breaks})
        for (const auto& list : lists)
            for (const Clip& c : list) add(c);
    for (const Clip& c : bank.swim_strokes) add(c);
    for (const Clip& c : bank.bird_songs) add(c);
    for (const auto& list : bank.creature_calls)
        for (const Clip& c : list) add(c);
    for (const Clip* c : {&bank.pop, &bank.splash, &bank.click, &bank.knock, &bank.swish, &bank.thump, &bank.crunch,
                          &bank.thunder, &bank.death_groan})
        add(*c);
    add(clips.wind);
    add(clips.rain);
    return h;
}

TEST(SoundBank, EveryClipIsPinnedBitForBit) {
    struct Case {
        float rate;
        uint64_t digest;
    };
    // One digest per rate, from full quality down to 39, where many pieces are too short to sound.
    // A change that is meant to alter the sound needs new values here.
    const Case cases[] = {
        {48000.0f, 12279230915959364804ull},
        {44100.0f, 1963890957346927020ull},
        {22050.0f, 16161784707780888386ull},
        {8000.0f, 991231785825034289ull},
        {39.0f, 4941457475733377615ull},
    };
    for (const Case& c : cases) {
        // Each piece on its own, and all made side by side as start-up makes them.
        EXPECT_EQ(bank_digest({build_sound_bank(c.rate), build_wind_loop(c.rate), build_rain_loop(c.rate)}), c.digest)
            << c.rate;
        // Must equal the digest of the pieces built one by one, so the work may be shared out only
        // in ways that give each clip the same draws.
        EXPECT_EQ(bank_digest(build_sound_clips(c.rate)), c.digest) << c.rate;
    }
}

}  // namespace
}  // namespace quervel
