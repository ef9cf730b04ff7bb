// The audio on SDL's dummy and disk drivers: starting, capturing real mixed output, failing to open.
#include "client/audio/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "client/tests/files.h"
#include "common/tests/eventually.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// No test of this program plays on a real sound card: unless a test names a driver, SDL is
// pointed at one that does not exist and the game runs silent.
const bool kNoSoundCard = (::setenv("SDL_AUDIODRIVER", "aucun", 1), true);

struct AudioDriver {
    explicit AudioDriver(const char* name) { ::setenv("SDL_AUDIODRIVER", name, 1); }
    ~AudioDriver() {
        ::setenv("SDL_AUDIODRIVER", "aucun", 1);
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::unsetenv("SDL_DISKAUDIODELAY");
    }
};

using testing::eventually;

size_t rendered_pieces(MusicStore& store) {
    std::lock_guard lock(store.mutex);
    return static_cast<size_t>(
        std::count_if(store.slots.begin(), store.slots.end(), [](const auto& s) { return s.has_value(); }));
}

TEST(AudioDevice, DiskDriverCapturesAClickVoice) {
    ASSERT_TRUE(kNoSoundCard);
    testing::TempDir dir;
    const auto file = dir.path / "sortie.raw";
    AudioDriver driver("disk");
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "2", 1);

    auto audio = start_audio();
    ASSERT_TRUE(audio);
    ASSERT_EQ(audio->output->format, SampleFormat::F32);
    ASSERT_EQ(audio->output->channels, 2u);
    EXPECT_GT(audio->rate, 0.0f);
    // The device runs the short buffer asked, not SDL's own 4,096 frames.
    EXPECT_EQ(audio->device->shape().buffer_frames, output_buffer_frames(static_cast<uint32_t>(audio->rate), 0));
    EXPECT_LE(audio->device->shape().buffer_frames, 1024u);
    ASSERT_TRUE(add_voice(*audio->mixer, Voice{audio->bank.click, 0.0f, 1.0f, 0.5f, 0.25f}));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(audio->mixer->mutex);
        return audio->mixer->mixer.voices.empty();
    }));
    const size_t click = audio->bank.click->size();
    // The music thread may still be rendering: asked to stop, it finishes at most the piece in
    // hand (at its last bar) and starts no other, however slowly it runs.
    const std::shared_ptr<MusicStore> music = audio->music;
    audio->music_thread.request_stop();
    const size_t rendered_at_stop = rendered_pieces(*music);
    audio.reset();
    EXPECT_LE(rendered_pieces(*music), rendered_at_stop + 1);

    const std::string bytes = testing::read_all(file);
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    ASSERT_GT(samples.size(), click * 2);
    float left = 0, right = 0;
    size_t sounding = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_TRUE(std::isfinite(samples[i]) && std::fabs(samples[i]) <= 1.0f) << i;
        if (samples[i] != 0.0f) ++sounding;
        float& peak = i % 2 ? right : left;
        peak = std::max(peak, std::fabs(samples[i]));
    }
    // The click's peak 0.7 at its gains and the master volume 0.8.
    EXPECT_NEAR(left, 0.7f * 0.5f * 0.8f, 0.01f);
    EXPECT_NEAR(right, 0.7f * 0.25f * 0.8f, 0.01f);
    EXPECT_GT(sounding, click);
    EXPECT_LE(sounding, click * 2);
}

TEST(AudioDevice, BufferIsAtMostTwentyOneMillisecondsAndAPowerOfTwo) {
    struct Case {
        uint32_t rate, device_frames;
        uint16_t expected;
    };
    const Case cases[] = {
        {48000, 0, 1024},     {44100, 0, 1024},  {96000, 0, 2048}, {22050, 0, 512},
        {32000, 0, 512},      {48000, 256, 256}, {48000, 300, 512}, {48000, 4096, 1024},
        {48000, 1, 128},      {8000, 0, 128},    {0, 0, 128},       {4000000000u, 0, 8192},
        {48000, 65535, 1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output_buffer_frames(c.rate, c.device_frames), c.expected) << c.rate << " " << c.device_frames;
}

TEST(AudioDevice, DummyDriverRunsAndTheMusicArrives) {
    AudioDriver driver("dummy");
    auto audio = start_audio();
    ASSERT_TRUE(audio);
    ASSERT_TRUE(eventually(
        [&] {
            select_music(*audio, 0);
            return audio->current_music == 0;
        },
        60s));
    std::lock_guard lock(audio->mixer->mutex);
    EXPECT_TRUE(audio->mixer->mixer.music);
}

TEST(AudioDevice, NoOutputMeansNoAudio) {
    auto refused = start_audio([](OutputCallback, void*) -> std::expected<std::unique_ptr<OutputDevice>, std::string> {
        return std::unexpected(std::string("aucune carte son"));
    });
    EXPECT_FALSE(refused);
    EXPECT_FALSE(start_audio());  // the driver that does not exist
}

TEST(AudioDevice, RemovedDeviceIsReported) {
    AudioDriver driver("dummy");
    auto audio = start_audio();
    ASSERT_TRUE(audio);
    ::testing::internal::CaptureStderr();
    audio_device_removed(*audio, audio->device->id() + 1);
    audio_device_removed(*audio, audio->device->id());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "son : le périphérique de sortie a disparu\n");
}

}  // namespace
}  // namespace quervel
