// Clips by name and their WAV files; only the developer's listening tool uses this.
#include "client/audio/wav_file.h"

#include <fmt/core.h>

#include <fstream>

#include "client/audio/mixer.h"
#include "client/audio/sound_bank.h"
#include "client/music/music.h"
#include "common/mob_kind.h"

namespace quervel {

namespace {

// Maps slash-separated names to synthesised clips and stores a clip as a WAV file. clip_names
// lists the names, and named_clip splits one, checks its indices against the real sizes and
// synthesises the clip at the requested rate. The rate is not kept with the clip, so write_wav
// must be given the same one or the file plays at another speed. Failures come back as messages in
// the expected's error.
std::optional<size_t> index_in(std::string_view text, size_t count) {
    auto n = parse_number<size_t>(text);
    if (!n || *n >= count) return std::nullopt;
    return n;
}

}  // namespace

// The variant counts are written out here, while named_clip checks against the lists themselves,
// so a change in the bank's counts has to be repeated in these loops.
std::vector<std::string> clip_names() {
    std::vector<std::string> names;
    for (size_t m = 0; m < kMaterialClasses; ++m) {
        for (int k = 0; k < 4; ++k) names.push_back(fmt::format("hits/{}/{}", m, k));
        for (int k = 0; k < 2; ++k) names.push_back(fmt::format("breaks/{}/{}", m, k));
    }
    for (int k = 0; k < 3; ++k) names.push_back(fmt::format("swim_strokes/{}", k));
    for (int k = 0; k < 5; ++k) names.push_back(fmt::format("bird_songs/{}", k));
    for (int kind = 0; kind < kMobKinds; ++kind)
        for (int k = 0; k < 3; ++k)
            names.push_back(fmt::format("creature_calls/{}/{}", mob_enum_name(static_cast<MobKind>(kind)), k));
    for (const char* single : {"pop", "splash", "click", "knock", "swish", "thump", "crunch", "thunder",
                               "death_groan", "wind", "rain"})
        names.emplace_back(single);
    for (size_t piece = 0; piece < kMusicPieces; ++piece) names.push_back(fmt::format("music/{}", piece));
    return names;
}

std::expected<Clip, std::string> named_clip(std::string_view name, float rate) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t slash = name.find('/', start);
        // On the last part slash is npos, and substr cuts the oversized length at the end of the
        // name. A trailing slash yields an empty last part, so "pop/" has two parts and matches
        // nothing.
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    const auto unknown = std::unexpected(fmt::format("son inconnu : {}", name));
    const std::string_view head = parts[0];

    // Loops and music are answered before the bank is built, which spares synthesising all the
    // effects for them.
    if (head == "wind" && parts.size() == 1) return build_wind_loop(rate);
    if (head == "rain" && parts.size() == 1) return build_rain_loop(rate);
    if (head == "music" && parts.size() == 2) {
        const auto piece = index_in(parts[1], kMusicPieces);
        if (!piece) return unknown;
        return *render_piece(*piece, rate);
    }

    // Must live until the return: the pointers in singles and list refer to its members.
    const SoundBank bank = build_sound_bank(rate);
    const std::pair<std::string_view, const Clip*> singles[] = {
        {"pop", &bank.pop},     {"splash", &bank.splash}, {"click", &bank.click},     {"knock", &bank.knock},
        {"swish", &bank.swish}, {"thump", &bank.thump},   {"crunch", &bank.crunch},   {"thunder", &bank.thunder},
        {"death_groan", &bank.death_groan},
    };
    for (const auto& [single, clip] : singles)
        if (head == single && parts.size() == 1) return *clip;

    const std::vector<Clip>* list = nullptr;
    // Which part holds the variant: 1 in "bird_songs/4", 2 in "hits/3/0".
    size_t variant_part = 1;
    if ((head == "swim_strokes" || head == "bird_songs") && parts.size() == 2) {
        list = head == "swim_strokes" ? &bank.swim_strokes : &bank.bird_songs;
    } else if ((head == "hits" || head == "breaks") && parts.size() == 3) {
        const auto material = index_in(parts[1], kMaterialClasses);
        if (!material) return unknown;
        list = head == "hits" ? &bank.hits[*material] : &bank.breaks[*material];
        variant_part = 2;
    } else if (head == "creature_calls" && parts.size() == 3) {
        // A creature is looked up by its name, not a number; with no match list stays null and the
        // name is unknown.
        for (int kind = 0; kind < kMobKinds; ++kind)
            if (mob_enum_name(static_cast<MobKind>(kind)) == parts[1]) list = &bank.creature_calls[kind];
        variant_part = 2;
    }
    if (!list) return unknown;
    const auto variant = index_in(parts[variant_part], list->size());
    if (!variant) return unknown;
    return (*list)[*variant];
}

std::expected<void, std::string> write_wav(const std::filesystem::path& path, const Clip& clip, uint32_t rate) {
    const size_t count = clip_length(clip);
    // The RIFF size field has 32 bits and must hold 36 plus two bytes per sample, so 2147483629
    // samples is the most that fits. Tested before the narrowing cast below.
    if (count > (0xffffffffu - 36) / 2) return std::unexpected(std::string("son trop long pour un fichier WAV"));
    const auto data_bytes = static_cast<uint32_t>(count * 2);
    std::string out;
    out.reserve(44 + data_bytes);
    // Least significant byte first whatever the host's order: 44100 is written as 44 AC 00 00 in
    // hex.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // Counts the bytes after this field: 100 samples give 236, in a file of 244 bytes.
    u32(36 + data_bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // integer PCM
    u16(1);  // mono
    u32(rate);
    // Bytes per second, then bytes per sample frame and bits per sample; all three follow from
    // 16-bit mono and must change together.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(data_bytes);
    // The cast keeps the two's complement bits, so -2 is stored as FFFE.
    for (size_t i = 0; i < count; ++i) u16(static_cast<uint16_t>(sample_s16((*clip)[i])));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Flushing here brings out a failed buffered write, which the destructor would swallow.
    if (!file || !file.write(out.data(), static_cast<std::streamsize>(out.size())) || !file.flush())
        return std::unexpected(fmt::format("écriture impossible : {}", path.string()));
    return {};
}

}  // namespace quervel
