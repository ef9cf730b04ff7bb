// quervel-wav: writes one clip, loop or piece of music to a WAV file, so a person can listen to it.
#include <fmt/core.h>

#include <cstdio>
#include <string_view>

#include "client/audio/wav_file.h"
#include "common/util/numeric.h"

// Writes one named sound to a WAV file, or lists the names. Arguments are checked before any sound
// is made, and each stage returns early on failure: status 2 for bad arguments, 1 when the clip or
// the file fails. Messages for failures go to stderr, the closing summary to stdout.
int main(int argc, char** argv) {
    using namespace quervel;
    if (argc == 2 && std::string_view(argv[1]) == "--liste") {
        for (const std::string& name : clip_names()) fmt::print("{}\n", name);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        fmt::print(stderr, "usage : quervel-wav <son> <fichier.wav> [fréquence en Hz]\n"
                           "        quervel-wav --liste\n");
        return 2;
    }
    uint32_t rate = 48000;
    if (argc == 4) {
        const auto parsed = parse_number<uint32_t>(argv[3]);
        if (!parsed || *parsed < 1000 || *parsed > 384000) {
            fmt::print(stderr, "fréquence invalide : {} (de 1000 à 384000 Hz)\n", argv[3]);
            return 2;
        }
        rate = *parsed;
    }
    // The clip is made for this rate and must be written with the same one; otherwise its pitch
    // and length would change.
    const auto clip = named_clip(argv[1], static_cast<float>(rate));
    if (!clip) {
        fmt::print(stderr, "{} (quervel-wav --liste les donne tous)\n", clip.error());
        return 1;
    }
    if (auto written = write_wav(argv[2], *clip, rate); !written) {
        fmt::print(stderr, "{}\n", written.error());
        return 1;
    }
    fmt::print("{} : {} échantillons à {} Hz, {:.2f} s\n", argv[2], (*clip)->size(), rate,
               static_cast<double>((*clip)->size()) / rate);
    return 0;
}
