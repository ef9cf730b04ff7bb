// The frame driver's audio steps: a game frame's sounds, ambience and music; a menu frame's.
#include <gtest/gtest.h>

#include "client/app/frame.h"
#include "client/app/sessions.h"
#include "client/audio/audio.h"
#include "client/tests/app_fixture.h"

namespace quervel {
namespace {

using testing::FakeGpu;
using testing::PlayingApp;

// The audio without a device, with pieces 0 and 1 already rendered.
Audio ready_audio() {
    Audio audio = silent_audio(1000.0f);
    audio.music->slots[0] = make_clip(std::vector<float>(100, 0.1f));
    audio.music->slots[1] = make_clip(std::vector<float>(100, 0.2f));
    return audio;
}

TEST(AppAudio, AGameFramePlaysItsSoundsAndChoosesItsMusic) {
    PlayingApp t;
    t.app.audio = ready_audio();
    GameSession& s = t.session();
    s.time_of_day = 0.9f;  // night
    s.sounds = {plain_sound(SoundKind::Click), sound_at(SoundKind::Break, {1000, 0, 0}, 3)};
    t.frame();
    EXPECT_TRUE(s.sounds.empty());
    const Mixer& m = t.app.audio->mixer->mixer;
    ASSERT_EQ(m.voices.size(), 1u);  // the far one is dropped
    EXPECT_EQ(m.voices[0].clip, t.app.audio->bank.click);
    EXPECT_EQ(t.app.audio->current_music, 1);
    EXPECT_EQ(*m.music, *t.app.audio->music->slots[1]);
    EXPECT_EQ(m.wind_target, 0.0f);  // the player does not move yet
}

TEST(AppAudio, MenuFramesPlayTheFirstPieceOverLightWindAndNoRain) {
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    app.gpu = std::make_unique<FakeGpu>();
    app.audio = ready_audio();
    app.audio->mixer->mixer.rain_target = 0.32f;  // a game that ended in a storm
    app_frame(app, Clock::now());
    const Mixer& m = app.audio->mixer->mixer;
    EXPECT_EQ(m.wind_target, 0.07f);
    EXPECT_EQ(m.rain_target, 0.0f);
    EXPECT_EQ(app.audio->current_music, 0);
}

TEST(AppAudio, SettingsSetTheVolumes) {
    App app = make_app(Settings{}, Settings{}, SceneOptions{}, Clock::now());
    app.audio = ready_audio();
    app.settings.volume = 40;
    app.settings.music = 0;
    apply_settings(app);
    EXPECT_FLOAT_EQ(app.audio->mixer->mixer.master, 0.4f);
    EXPECT_EQ(app.audio->mixer->mixer.music_volume, 0.0f);
}

TEST(AppAudio, WithoutAudioTheSoundsAreDropped) {
    PlayingApp t;
    t.session().sounds = {plain_sound(SoundKind::Click)};
    t.frame();
    EXPECT_TRUE(t.session().sounds.empty());
}

}  // namespace
}  // namespace quervel
