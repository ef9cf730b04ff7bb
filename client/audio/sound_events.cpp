// The table of sound kinds: which clip, at what pitch and volume, and where it is heard from.
#include "client/audio/sound_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "common/block.h"

namespace quervel {

namespace {

// Turns the session's queued sound events into mixer voices and sets the wind and rain levels. An
// event's kind picks a row of kKinds, whose source clips_for resolves to a list of clips or a
// single one; play_sound_event then draws the variant and pitch, works out the two ear gains and
// hands over a voice. The ambience takes a separate path through has_roof and draws nothing.
// Variant and pitch share the one random state in Audio, so the order of events and draws decides
// what is heard.
enum class Source : uint8_t {
    Hits, Breaks, Swim, Birds, Creature,
    Pop, Splash, Click, Knock, Swish, Thump, Crunch, Thunder, DeathGroan,
};

struct KindSound {
    Source source;
    float pitch;
    float volume;
};

// Indexed by the numeric value of the event's kind, so a row inserted in the middle shifts the
// sound of every later kind.
constexpr std::array<KindSound, 19> kKinds{{
    {Source::Hits, 1.0f, 0.22f},     {Source::Hits, 1.15f, 0.3f},    {Source::Breaks, 1.0f, 0.55f},
    {Source::Hits, 0.82f, 0.5f},     {Source::Hits, 0.7f, 0.45f},    {Source::Pop, 1.0f, 0.32f},
    {Source::Splash, 1.0f, 0.45f},   {Source::Swim, 1.0f, 0.22f},    {Source::Birds, 1.0f, 0.16f},
    {Source::Click, 1.0f, 0.25f},    {Source::Creature, 1.0f, 0.4f}, {Source::Creature, 1.3f, 0.55f},
    {Source::Knock, 1.0f, 0.5f},     {Source::Swish, 1.0f, 0.22f},   {Source::Thump, 1.0f, 0.5f},
    {Source::Crunch, 1.0f, 0.4f},    {Source::Thunder, 1.0f, 0.8f},  {Source::Swish, 1.6f, 0.4f},
    {Source::DeathGroan, 1.0f, 0.85f},
}};

// The span only views the bank's list. An index past the end gives an empty span, which
// play_sound_event reports as not played.
template <size_t N>
std::span<const Clip> sub_list(const std::array<std::vector<Clip>, N>& lists, uint8_t sub) {
    if (sub >= N) return {};
    return lists[sub];
}

// The list a clip is drawn from, or the single clip.
struct Choice {
    // Both members point into the bank, which must outlive them. A non-null single wins over the
    // list.
    std::span<const Clip> list;
    const Clip* single = nullptr;
};

// Only Hits, Breaks and Creature read sub; the other sources ignore it.
Choice clips_for(const SoundBank& bank, Source source, uint8_t sub) {
    switch (source) {
    case Source::Hits: return {sub_list(bank.hits, sub)};
    case Source::Breaks: return {sub_list(bank.breaks, sub)};
    case Source::Creature: return {sub_list(bank.creature_calls, sub)};
    case Source::Swim: return {bank.swim_strokes};
    case Source::Birds: return {bank.bird_songs};
    case Source::Pop: return {{}, &bank.pop};
    case Source::Splash: return {{}, &bank.splash};
    case Source::Click: return {{}, &bank.click};
    case Source::Knock: return {{}, &bank.knock};
    case Source::Swish: return {{}, &bank.swish};
    case Source::Thump: return {{}, &bank.thump};
    case Source::Crunch: return {{}, &bank.crunch};
    case Source::Thunder: return {{}, &bank.thunder};
    case Source::DeathGroan: return {{}, &bank.death_groan};
    }
    return {};
}

float draw(Audio& audio) {
    // The advanced state is written back below; without that, successive draws would repeat the
    // same number.
    AudioRng gen{audio.rng};
    const float r = gen.next();
    audio.rng = gen.state;
    return r;
}

Vec3f eye_of(const GameSession& session) {
    return {session.position[0], session.position[1] + kEyeHeight, session.position[2]};
}

}  // namespace

bool play_sound_event(Audio& audio, const SoundEvent& event, Vec3f listener, float yaw) {
    const auto kind = static_cast<size_t>(event.kind);
    if (kind >= kKinds.size() || !audio.mixer) return false;
    const KindSound& sound = kKinds[kind];
    const Choice choice = clips_for(audio.bank, sound.source, event.sub);

    Clip clip;
    if (choice.single) {
        clip = *choice.single;
    } else {
        if (choice.list.empty()) return false;  // nothing to pick from: no draws either
        const size_t count = choice.list.size();
        // If the product reaches count, min holds the index at the last clip: with 4 clips, 4
        // becomes 3. The empty check above keeps count - 1 from wrapping.
        const size_t index = std::min(count - 1, trunc_count(static_cast<float>(count) * draw(audio)));
        clip = choice.list[index];
    }
    // A draw of 0.5 keeps the table's pitch and 0 lowers it by 6 %. This comes before the distance
    // test, so an event out of range still advances the random state.
    const float step = sound.pitch * (0.94f + 0.12f * draw(audio));

    float left = sound.volume, right = sound.volume;
    if (event.flags & kSoundPositional) {
        const float dx = event.position[0] - listener[0];
        const float dy = event.position[1] - listener[1];
        const float dz = event.position[2] - listener[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(d <= 40.0f)) return false;  // too far (or a position that is no place at all)
        // The first factor brings the gain to zero exactly at the cutoff, so there is no jump
        // there. At 10 blocks it is 0.75 * 1/3, a quarter of the volume.
        const float g = (1.0f - d / 40.0f) * (1.0f / (1.0f + d / 5.0f)) * sound.volume;
        // The sideways share of the direction, -1 to 1, becomes an angle from 0 to pi/2. At yaw 0
        // a source along +x gives pi/2, all on the right; one straight above gives pi/4, equal on
        // both sides. Very near sources are centred too, which avoids dividing by zero.
        const float angle =
            d > 0.01f ? (1.0f + (dx * std::cos(yaw) - dz * std::sin(yaw)) / d) * kPi / 4.0f : kPi / 4.0f;
        left = std::cos(angle) * g * 1.3f;
        right = std::sin(angle) * g * 1.3f;
    }
    return add_voice(*audio.mixer, Voice{std::move(clip), 0.0f, step, left, right});
}

void play_sound_events(Audio& audio, GameSession& session) {
    const Vec3f listener = eye_of(session);
    for (const SoundEvent& event : session.sounds) play_sound_event(audio, event, listener, session.yaw);
    // Events that could not be played are dropped as well, not retried on the next call.
    session.sounds.clear();
}

bool has_roof(const ClientWorld& world, BlockPos eye_cell) {
    for (int32_t up = 1; up <= 47; ++up) {
        // block_of can saturate y at the largest 32-bit value, where a plain addition would
        // overflow.
        const BlockPos cell{eye_cell.x, wrap_add(eye_cell.y, up), eye_cell.z};
        if (render_shape(block_at(world, cell)) == 1) return true;
    }
    return false;
}

void update_ambience(Audio& audio, const GameSession& session, bool paused) {
    if (!audio.mixer) return;
    const bool quiet = paused || !session.movement_enabled;
    const Vec3f eye = eye_of(session);
    const BlockPos cell = block_of(eye);
    const bool roof = !quiet && has_roof(session.world, cell);

    float wind = 0.0f;
    if (!quiet) {
        // In the open, height 70 gives 0.12 + 0.3 * 0.5 = 0.27; the level stays at 0.12 up to 40
        // and at 0.42 from 100 on.
        if (block_at(session.world, cell) == Block::Water || roof)
            wind = 0.03f;
        else
            wind = 0.12f + 0.3f * std::clamp((eye[1] - 40.0f) / 60.0f, 0.0f, 1.0f);
    }
    set_mixer_gain(*audio.mixer, wind);

    float rain = 0.0f;
    if (!quiet && session.rain >= 0.02f) rain = session.rain * (roof ? 0.08f : 0.32f);
    set_rain_target(*audio.mixer, rain);
}

}  // namespace quervel
