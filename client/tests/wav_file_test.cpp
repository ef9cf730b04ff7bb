// The listening tool's clips by name and its WAV files.
#include "client/audio/wav_file.h"

#include <gtest/gtest.h>

#include "client/audio/sound_bank.h"
#include "client/tests/files.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

// Looks clips up by name and writes one clip to disk. The lookup must return the same samples as
// the matching slot of a bank built at the same rate, and must refuse malformed or out-of-range
// names. The writer gets four chosen samples, and the file is read back whole to check header and
// data byte by byte.
TEST(WavFile, EveryListedNameIsAClipAndOthersAreRefused) {
    const float rate = 1000.0f;
    const SoundBank bank = build_sound_bank(rate);
    for (const std::string& name : clip_names()) {
        if (name.starts_with("music/")) continue;  // rendered in the music tests
        const auto clip = named_clip(name, rate);
        ASSERT_TRUE(clip) << name;
        EXPECT_TRUE(*clip) << name;
    }
    EXPECT_EQ(*named_clip("creature_calls/Tidemother/2", rate)->get(), *bank.creature_calls[25][2]);
    EXPECT_EQ(*named_clip("hits/8/3", rate)->get(), *bank.hits[8][3]);
    for (const char* bad : {"", "hits", "hits/9/0", "hits/0/4", "hits/0/0/0", "breaks/-1/0", "creature_calls/Dragon/0",
                            "music/6", "music/", "pop/0", "wind/1", "bird_songs/5", "music/+1x"})
        EXPECT_FALSE(named_clip(bad, rate)) << bad;
}

TEST(WavFile, WritesSixteenBitMono) {
    testing::TempDir dir;
    const auto path = dir.path / "essai.wav";
    ASSERT_TRUE(write_wav(path, make_clip({0.0f, 0.5f, -1.0f, 2.0f}), 22050));
    const std::string bytes = testing::read_all(path);
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    // Header numbers are little-endian, so the loop starts from the highest byte: 22050 is stored
    // as 22 56 00 00 and read back as 0x5622.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    EXPECT_EQ(u32(4), 44u);
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u32(40), 8u);
    const std::string samples = bytes.substr(44);
    // 0.5 becomes 0x4000, -1 becomes 0x8000 and 2 is clamped to 0x7fff, low byte first. The
    // explicit length keeps the zero bytes, which would otherwise end the string at once.
    EXPECT_EQ(samples, std::string("\x00\x00\x00\x40\x00\x80\xff\x7f", 8));
    EXPECT_FALSE(write_wav(dir.path / "absent" / "x.wav", make_clip({0.0f}), 22050));
}

}  // namespace
}  // namespace quervel
