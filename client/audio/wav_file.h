// Any clip of the bank, loop or piece of music by name, and a WAV file of it, for listening.
#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "client/audio/clip.h"

namespace quervel {

// "hits/3/0", "breaks/4/1", "swim_strokes/2", "bird_songs/4", "creature_calls/Zombie/2", "pop",
// "splash", "click", "knock", "swish", "thump", "crunch", "thunder", "death_groan", "wind",
// "rain", "music/0" to "music/5".
std::vector<std::string> clip_names();
std::expected<Clip, std::string> named_clip(std::string_view name, float rate);

// 16-bit mono PCM at `rate`.
std::expected<void, std::string> write_wav(const std::filesystem::path& path, const Clip& clip, uint32_t rate);

}  // namespace quervel
