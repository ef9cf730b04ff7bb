// Rendering the pieces: a three-note pad over four chords, a sparse melody with two echoes, and
// for the boss fight a pulsing bass; then the choice of piece for a game frame.
#include "client/music/music.h"

#include <algorithm>
#include <cmath>

#include "client/audio/sound_events.h"

namespace quervel {

namespace {

// Turns a table of six pieces into finished audio, and picks the index that suits the game at a
// given moment. render_piece adds pad, melody and bass sample by sample into one eight-bar buffer,
// then fades its ends and levels it. render_music does this for each index in turn and stores the
// clips under the store's mutex. Table position, store slot and the number choose_music returns
// are the same index, so they must stay in step.
struct Piece {
    float bar_seconds;
    float base_hz;
    // Five semitone offsets within one octave, counted from base_hz.
    std::array<int, 5> scale;
    // Scale degrees rather than semitones; each serves two of the eight bars.
    std::array<int, 4> roots;
    int melody_slots;
    float pad_gain;
    float brightness;
    float bass;
};

constexpr std::array<Piece, kMusicPieces> kPieces{{
    {7.0f, 196.0f, {0, 2, 4, 7, 9}, {0, 3, 4, 2}, 7, 0.34f, 1.0f, 0.0f},
    {9.0f, 146.8f, {0, 2, 3, 7, 8}, {0, 4, 2, 3}, 4, 0.40f, 0.6f, 0.0f},
    {11.0f, 87.3f, {0, 1, 5, 7, 10}, {0, 1, 0, 3}, 2, 0.50f, 0.3f, 0.0f},
    {9.0f, 174.6f, {0, 2, 6, 7, 11}, {0, 2, 4, 1}, 5, 0.42f, 1.3f, 0.0f},
    {10.0f, 130.8f, {0, 3, 5, 7, 10}, {0, 3, 1, 4}, 3, 0.48f, 0.45f, 0.0f},
    {3.5f, 110.0f, {0, 1, 3, 6, 7}, {0, 1, 3, 1}, 9, 0.30f, 0.9f, 0.5f},
}};

// Degrees past the fifth carry on an octave up: with the first scale, degree 7 gives scale[2] + 12
// = 16 semitones. A negative degree would index before the array.
int semitones(const Piece& piece, int degree) { return piece.scale[degree % 5] + 12 * (degree / 5); }
float pitch_hz(const Piece& piece, int semis) {
    return piece.base_hz * std::pow(2.0f, static_cast<float>(semis) / 12.0f);
}

void add_pad(std::vector<float>& out, size_t start, size_t length, float rate, const Piece& piece, float hz,
             float vibrato) {
    const float omega = kTwoPi * hz;
    const float level = piece.pad_gain * 0.16f;
    // The last bar's pad is longer than what is left of the buffer, so it is cut there.
    const size_t end = std::min(length, out.size() > start ? out.size() - start : 0);
    for (size_t i = 0; i < end; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float voice = std::sin((1.0f + 0.0015f * std::sin(kTwoPi * vibrato * t)) * omega * t) +
                            std::sin(1.003f * omega * t) + 0.25f * piece.brightness * std::sin(2.0f * omega * t);
        const float w = std::sin(kPi * static_cast<float>(i) / static_cast<float>(length));
        out[start + i] += w * w * voice * level;
    }
}

void add_note(std::vector<float>& out, size_t at, float rate, const Piece& piece, float hz, float amplitude) {
    const float omega = kTwoPi * hz;
    const size_t n = trunc_count(2.2f * rate);
    const size_t echoes[3] = {at, at + trunc_count(0.42f * rate), at + trunc_count(0.84f * rate)};
    const float gains[3] = {amplitude, 0.32f * amplitude, 0.12f * amplitude};
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float tone = std::sin(omega * t) + 0.3f * piece.brightness * std::sin(2.0f * omega * t) +
                           0.1f * piece.brightness * std::sin(3.0f * omega * t);
        // A 2.5 ms attack avoids a click; by 2.2 s the decay is down to about 0.003, so stopping
        // there goes unheard.
        const float v = tone * std::min(400.0f * t, 1.0f) * std::exp(-2.6f * t);
        // Each copy checks the end by itself, since a late note may fit while its echoes run over.
        for (int e = 0; e < 3; ++e)
            if (echoes[e] + i < out.size()) out[echoes[e] + i] += v * gains[e];
    }
}

void add_bass(std::vector<float>& out, size_t at, float rate, const Piece& piece, float hz) {
    const float omega = kTwoPi * hz;
    const size_t n = trunc_count(0.5f * rate);
    for (size_t i = 0; i < n && at + i < out.size(); ++i) {
        const float t = static_cast<float>(i) / rate;
        out[at + i] += std::exp(-7.0f * t) * std::sin(omega * t) * piece.bass * 0.5f;
    }
}

}  // namespace

std::optional<Clip> render_piece(size_t index, float rate, std::stop_token stop) {
    if (index >= kMusicPieces) return std::nullopt;
    const Piece& piece = kPieces[index];
    // Seeding by index makes a piece come out the same each time; adding, dropping or reordering a
    // draw below changes the melody after it.
    MusicRng gen{music_seed(index)};
    const size_t bar = trunc_count(piece.bar_seconds * rate);
    const size_t total = trunc_count(piece.bar_seconds * 8.0f * rate);
    std::vector<float> s(total);

    for (size_t k = 0; k < 8; ++k) {
        if (stop.stop_requested()) return std::nullopt;
        const int root = piece.roots[k % 4];
        const size_t start = k * bar;
        static constexpr float kVibrato[3] = {0.1f, 0.13f, 0.16f};
        // Voices sit on every second scale degree, an octave down. Each lasts a third of a bar
        // longer than the bar, to overlap the next chord.
        for (int v = 0; v < 3; ++v)
            add_pad(s, start, bar + bar / 3, rate, piece, pitch_hz(piece, semitones(piece, root + 2 * v) - 12),
                    kVibrato[v]);
        for (int slot = 0; slot < piece.melody_slots; ++slot) {
            if (gen.next() < 0.25f) continue;  // a rest
            const size_t at = trunc_count(gen.next() * static_cast<float>(bar));
            const int step = static_cast<int>(trunc_count(6.0f * gen.next()));
            const int octave = static_cast<int>(trunc_count(2.0f * gen.next()));
            const float amplitude = 0.1f + 0.1f * gen.next();
            const int degree = root + step;
            add_note(s, start + at, rate, piece, pitch_hz(piece, semitones(piece, degree) + 12 * octave), amplitude);
        }
        if (piece.bass > 0.0f)
            for (size_t j = 0; j < 4; ++j)
                add_bass(s, start + j * (bar / 4), rate, piece, pitch_hz(piece, semitones(piece, root) - 24));
    }

    const size_t fade = trunc_count(3.0f * rate);
    // Capped at half the length so that the two fades never overlap in a short buffer.
    for (size_t i = 0; i < std::min(fade, total / 2); ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(fade);
        s[i] *= v;
        s[total - 1 - i] *= v;
    }
    float largest = 0.0f;
    for (float x : s) largest = std::max(largest, std::fabs(x));
    // Brings the peak to 0.6 whatever the mix; the floor keeps a silent buffer from dividing by
    // zero.
    const float scale = 0.6f / std::max(largest, 0.0001f);
    for (float& x : s) x *= scale;
    return make_clip(std::move(s));
}

void render_music(MusicStore& store, float rate, std::stop_token stop) {
    for (size_t piece = 0; piece < kMusicPieces; ++piece) {
        auto clip = render_piece(piece, rate, stop);
        if (!clip) return;
        // Locked only to store the clip: the slow rendering stays outside, so other users of the
        // store are not held up.
        std::lock_guard lock(store.mutex);
        if (!store.broken) store.slots[piece] = std::move(*clip);
    }
}

uint8_t choose_music(const GameSession& session, Instant now) {
    const BossBar& boss = session.boss;
    if (boss.updated && boss.health != 0) {
        // A stamp later than now counts as zero seconds old, so the fight still counts as on.
        const float since = now > *boss.updated ? std::chrono::duration<float>(now - *boss.updated).count() : 0.0f;
        if (since < 3.0f) return 5;
    }
    const Vec3f& p = session.position;
    if (p[0] >= 30500.0f) return 3;
    if (p[0] <= -30500.0f) return 4;
    const float eye_y = p[1] + kEyeHeight;
    if (eye_y < 28.0f && has_roof(session.world, block_of({p[0], eye_y, p[2]}))) return 2;
    // Night wraps past zero: 0.9 and 0.1 are night, 0.5 is day.
    if (session.time_of_day > 0.78f || session.time_of_day < 0.22f) return 1;
    return 0;
}

}  // namespace quervel
