// Filling SceneOptions from the command line.
#include "client/shell/options.h"

#include <string_view>
#include <vector>

#include "common/util/numeric.h"

namespace quervel {

namespace {

// Turns the argument list into a SceneOptions record. Two tables pair option words with member
// pointers, so a plain flag or text option needs only a row, while numbers and composite values
// have their own branches. The walk consumes one word for a flag or an unknown word and two for an
// option with a value. Bad input is not reported; it leaves a field empty, defaulted or unchanged.
constexpr float kRadiansPerDegree = 0.017453292f;

using TextField = std::optional<std::string> SceneOptions::*;
using FlagField = bool SceneOptions::*;

struct TextOption {
    std::string_view option;
    TextField field;
};
constexpr TextOption kTextOptions[] = {
    {"--connect", &SceneOptions::connect}, {"--name", &SceneOptions::name},   {"--shot", &SceneOptions::shot},
    {"--seed", &SceneOptions::seed},       {"--page", &SceneOptions::page},   {"--panel", &SceneOptions::panel},
    {"--meteo", &SceneOptions::meteo},
};

struct FlagOption {
    std::string_view option;
    FlagField field;
};
constexpr FlagOption kFlagOptions[] = {
    {"--solo", &SceneOptions::solo},       {"--bot", &SceneOptions::bot},
    {"--menu", &SceneOptions::menu},       {"--items", &SceneOptions::items},
    {"--inventory", &SceneOptions::inventory}, {"--mobs", &SceneOptions::mobs},
    {"--village", &SceneOptions::village}, {"--vitrine", &SceneOptions::vitrine},
};

// "1,x,2,3" loses its second piece and yields (1, 2, 3), while "1,2" yields nothing.
std::optional<std::array<float, 3>> parse_pos(std::string_view value) {
    // Pieces that do not parse are dropped; exactly three numbers must remain.
    std::vector<float> numbers;
    for (;;) {
        const size_t comma = value.find(',');
        if (auto n = parse_number<float>(value.substr(0, comma))) numbers.push_back(*n);
        // The last piece has no comma after it. Without this exit, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    if (numbers.size() != 3) return std::nullopt;
    return std::array{numbers[0], numbers[1], numbers[2]};
}

// Splits at the first comma only, and both halves must parse. "90,-45" becomes about 1.571 and
// -0.785 radians.
std::optional<std::array<float, 2>> parse_look(std::string_view value) {
    const size_t comma = value.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto yaw = parse_number<float>(value.substr(0, comma));
    const auto pitch = parse_number<float>(value.substr(comma + 1));
    if (!yaw || !pitch) return std::nullopt;
    return std::array{*yaw * kRadiansPerDegree, *pitch * kRadiansPerDegree};
}

// Without an "x" the size stays as it was. With one, each side falls back on its own to the
// default, not to an earlier "--size": "800xabc" gives 800 by 720.
void apply_size(SceneOptions& o, std::string_view value) {
    const size_t x = value.find('x');
    if (x == std::string_view::npos) return;
    o.width = parse_number<uint32_t>(value.substr(0, x)).value_or(1280);
    o.height = parse_number<uint32_t>(value.substr(x + 1)).value_or(720);
}

}  // namespace

SceneOptions parse_scene_options(std::span<const std::string> args) {
    SceneOptions o;
    size_t i = 0;
    while (i < args.size()) {
        const std::string& arg = args[i];
        bool is_flag = false;
        for (const auto& f : kFlagOptions) {
            if (arg == f.option) {
                o.*f.field = true;
                is_flag = true;
            }
        }
        if (is_flag) {
            ++i;
            continue;
        }
        // Options with a value take the next argument, whatever it looks like.
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        bool takes_value = true;
        if (arg == "--time") {
            // A missing or malformed value clears the field, even if an earlier "--time" had set
            // it.
            o.time = value ? parse_number<float>(*value) : std::nullopt;
        } else if (arg == "--pos") {
            o.pos = value ? parse_pos(*value) : std::nullopt;
        } else if (arg == "--look") {
            o.look = value ? parse_look(*value) : std::nullopt;
        } else if (arg == "--size") {
            if (value) apply_size(o, *value);
        } else if (arg == "--qualite") {
            o.qualite = value ? parse_number<uint8_t>(*value) : std::nullopt;
        } else {
            takes_value = false;
            for (const auto& t : kTextOptions) {
                if (arg == t.option) {
                    o.*t.field = value ? std::optional<std::string>(*value) : std::nullopt;
                    takes_value = true;
                }
            }
        }
        // When the option is the last word, this steps one past args.size(), which the loop's "<"
        // test still ends on.
        i += takes_value ? 2 : 1;
    }
    return o;
}

std::filesystem::path default_textures_dir() { return "textures"; }

}  // namespace quervel
