// The chat commands: seven free words for everyone, the rest for administrators, one notice per answer.
#include "server/game/chat_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/util/numeric.h"
#include "common/util/words.h"
#include "common/worldgen/generate.h"
#include "common/worldgen/structures.h"
#include "common/worldgen/terrain.h"
#include "common/worldgen/villages.h"
#include "server/game/creatures.h"
#include "server/game/levels.h"
#include "server/game/player_messages.h"
#include "server/game/realms.h"
#include "server/game/world_folder.h"

namespace quervel {

namespace {

// Turns a slash command into a change of the world or of the player, and into one line of French
// text sent back. run_chat_command splits the text, looks its first word up in kCommands, settles
// the right to run it, then lets a short-lived CommandRun do the work. The table's needs_argument
// flag is checked before that, and several handlers rely on it when they slice the word list.
// Changes shared by everyone, such as time, weather and removed creatures, are broadcast; a game
// mode goes to its own player. Creature names pass through normalise_name, so accents and capitals
// do not matter.
constexpr std::string_view kRefusal =
    "Commande réservée aux administrateurs. Commandes libres : /who, /seed, /niveau, /aide";
constexpr std::string_view kCommandList =
    "Commandes : /gamemode, /time jour|midi|soir|nuit, /tp x y z, /spawn, /who, /seed, /niveau, /xp, /village, "
    "/lieu, /meteo, /terrespales, /recif, /summon, /kill mobs";
// The templates go through fmt::runtime, so the compiler does not check them: placeholders and
// arguments must be kept in step by hand, since a placeholder without an argument throws when the
// command runs.
constexpr std::string_view kWho = "Connectés ({}) : {}";
constexpr std::string_view kSeed = "Graine : {}";
constexpr std::string_view kLevel = "Niveau {} : {} / {} XP, {} coeurs, dégâts +{}";
constexpr std::string_view kMode = "Mode {}";
constexpr std::string_view kGameModeUsage = "Usage : /gamemode creatif|survie";
constexpr std::string_view kTimeChanged = "Heure modifiée";
constexpr std::string_view kTeleported = "Téléporté en {} {} {}";
constexpr std::string_view kTpUsage = "Usage : /tp x y z";
constexpr std::string_view kBackToSpawn = "Retour au point de départ";
constexpr std::string_view kXpGranted = "{} XP accordés";
constexpr std::string_view kXpUsage = "Usage : /xp nombre";
constexpr std::string_view kVillage = "Village de {} maisons, en {} {} {}";
// The 4000 in this text repeats kVillageSearch; change both together.
constexpr std::string_view kNoVillage = "Aucun village à moins de 4000 blocs";
constexpr std::string_view kPlace = "{} en {} {} {}";
constexpr std::string_view kNoPlace = "Aucun lieu à proximité";
constexpr std::string_view kWeatherChanged = "Le temps change";
constexpr std::string_view kWeatherUsage = "Usage : /meteo clair|pluie|orage";
constexpr std::string_view kPaleLands = "Les Terres Pâles";
constexpr std::string_view kSunkenReef = "Le Récif englouti";
constexpr std::string_view kSummonUsage = "Usage : /summon {}";
constexpr std::string_view kSummoned = "{} invoqué";
constexpr std::string_view kKilled = "{} créatures retirées";

// Applied before the experience is handed on: a typed 50000000 reaches check_level_up as 10000000.
constexpr uint32_t kMaxXpGrant = 10'000'000;
constexpr int32_t kVillageSearch = 4000;
constexpr int32_t kPlaceSearchCells = 8;
constexpr float kSummonAhead = 3.0f;

enum class Command {
    Who, Seed, Level, Help, GameMode, Time, Tp, Spawn, Xp, Village, Place, Weather, PaleLands, SunkenReef, Summon, Kill
};

// One spelling of a command. Aliases are separate rows with the same Command, so their flags have
// to agree or the spellings would behave differently.
struct CommandWord {
    std::string_view word;
    Command command;
    bool free;           // for every player, not only administrators
    bool needs_argument;
};

// Words are compared byte for byte, so a capital letter makes a word unknown. A row whose handler
// reads past the first word needs needs_argument set, because that flag is what guarantees a
// second word.
constexpr CommandWord kCommands[] = {
    {"who", Command::Who, true, false},           {"list", Command::Who, true, false},
    {"seed", Command::Seed, true, false},         {"niveau", Command::Level, true, false},
    {"level", Command::Level, true, false},       {"aide", Command::Help, true, false},
    {"help", Command::Help, true, false},         {"gamemode", Command::GameMode, false, true},
    {"gm", Command::GameMode, false, true},       {"time", Command::Time, false, true},
    {"tp", Command::Tp, false, true},             {"spawn", Command::Spawn, false, false},
    {"xp", Command::Xp, false, true},             {"village", Command::Village, false, false},
    {"lieu", Command::Place, false, false},       {"site", Command::Place, false, false},
    {"meteo", Command::Weather, false, true},     {"weather", Command::Weather, false, true},
    {"terrespales", Command::PaleLands, false, false}, {"realm", Command::PaleLands, false, false},
    {"recif", Command::SunkenReef, false, false}, {"sunken", Command::SunkenReef, false, false},
    {"summon", Command::Summon, false, true},     {"invoquer", Command::Summon, false, true},
    {"kill", Command::Kill, false, true},         {"tuer", Command::Kill, false, true},
};

// The result points into the static table, so it stays valid for the whole run; null means the
// word is in no row.
const CommandWord* find_command(std::string_view word) {
    for (const CommandWord& c : kCommands)
        if (c.word == word) return &c;
    return nullptr;
}

// Exact matches only, with the accented and the plain French spelling listed separately because
// nothing is normalised here.
std::optional<GameMode> mode_word(std::string_view w) {
    for (std::string_view s : {"0", "s", "survie", "survival"})
        if (w == s) return GameMode::Survival;
    for (std::string_view c : {"1", "c", "creatif", "créatif", "creative"})
        if (w == c) return GameMode::Creative;
    return std::nullopt;
}

// Times are fractions of a day, with noon at 0.5.
std::optional<float> time_word(std::string_view w) {
    if (w == "jour" || w == "day") return 0.3f;
    if (w == "midi" || w == "noon") return 0.5f;
    if (w == "soir" || w == "evening") return 0.73f;
    if (w == "nuit" || w == "night") return 0.92f;
    return std::nullopt;
}

// The numbers are stored in state.weather and sent to clients as they are, so the order clear,
// rain, storm is shared with the receivers.
std::optional<uint8_t> weather_word(std::string_view w) {
    if (w == "clair" || w == "clear") return 0;
    if (w == "pluie" || w == "rain") return 1;
    if (w == "orage" || w == "storm") return 2;
    return std::nullopt;
}

std::string_view place_kind_name(PlaceKind kind) {
    switch (kind) {
        case PlaceKind::Camp: return "Camp";
        case PlaceKind::Mine: return "Mine";
        default: return "Tower";
    }
}

// Keeps the floor of every coordinate a 32-bit cell, whatever was typed.
float clamp_to_cells(float v) { return std::clamp(v, kLowestCoord, kHighestCoord); }

// Integer block coordinates from 64-bit sums, saturated into 32 bits.
int32_t saturate_cell(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The separator goes before each name except the first, so one name stands alone and an empty list
// gives an empty string.
std::string join_names(const std::vector<std::string>& names, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += separator;
        out += names[i];
    }
    return out;
}

// One command's work for one player, who is known to exist.
class CommandRun {
public:
    // Holds references and a view of the caller's word list, so an instance must not outlive them;
    // run_chat_command uses it within a single expression.
    CommandRun(ServerState& state, Player& p, std::span<const std::string_view> words)
        : state_(state), p_(p), words_(words) {}

    std::string run(Command command) {
        switch (command) {
            case Command::Who: return who();
            case Command::Seed: return fmt::format(fmt::runtime(kSeed), state_.world.generator.seed);
            case Command::Level:
                // Health counts half hearts, hence the division by 2. The damage bonus is the same
                // level / 5 that attack_mob adds, so level 12 shows +2.
                return fmt::format(fmt::runtime(kLevel), p_.level, p_.xp, level_need(p_.level),
                                   max_health(p_.level) / 2, p_.level / 5);
            case Command::Help: return std::string(kCommandList);
            case Command::GameMode: return game_mode();
            case Command::Time: return time();
            case Command::Tp: return tp();
            case Command::Spawn: {
                // The generator is the only input, so nothing stored on the player decides the
                // destination.
                const SpawnPoint s = find_spawn_point(state_.world.generator);
                teleport_player(p_, EntityPos{s.x, s.y, s.z});
                return std::string(kBackToSpawn);
            }
            case Command::Xp: return xp();
            case Command::Village: return village();
            case Command::Place: return place();
            case Command::Weather: return weather();
            case Command::PaleLands: teleport_player(p_, kPaleLandsArrival); return std::string(kPaleLands);
            case Command::SunkenReef: teleport_player(p_, kSunkenReefArrival); return std::string(kSunkenReef);
            case Command::Summon: return summon();
            case Command::Kill: return kill();
        }
        // The switch has no default, which lets a compiler warn about an enumerator without a
        // case; this line answers for a value outside the enumeration.
        return std::string(kCommandList);
    }

private:
    // Empty when no word follows the command, so callers can compare it without checking the size.
    std::string_view argument() const { return words_.size() > 1 ? words_[1] : std::string_view{}; }

    std::string who() const {
        std::vector<std::string> names;
        for (const auto& [id, other] : state_.players) names.push_back(other.name);
        return fmt::format(fmt::runtime(kWho), names.size(), join_names(names, ", "));
    }

    std::string game_mode() {
        const auto mode = mode_word(argument());
        if (!mode) return std::string(kGameModeUsage);
        p_.mode = *mode;
        // The server's copy changes first, then this client is told; the other players receive
        // nothing here.
        p_.sender.send(server_msg::SetGameMode{*mode});
        return fmt::format(fmt::runtime(kMode), *mode == GameMode::Creative ? "créatif" : "survie");
    }

    std::string time() {
        if (auto t = time_word(argument())) state_.time_of_day = *t;
        // There is one clock for the whole world, so every player gets the new time, not just the
        // one who typed it.
        broadcast(state_.players, server_msg::SetTime{state_.time_of_day});
        return std::string(kTimeChanged);
    }

    std::string tp() {
        // subspan(1) drops the command word. Words that are not numbers are skipped, so "tp 10 abc
        // 64 -20" still yields three coordinates, while "tp 10 64" falls to the usage text.
        const std::vector<float> n = collect_numbers(words_.subspan(1));
        if (n.size() != 3) return std::string(kTpUsage);
        const EntityPos to{clamp_to_cells(n[0]), clamp_to_cells(n[1]), clamp_to_cells(n[2])};
        teleport_player(p_, to);
        // Shows the clamped coordinates, which can differ from the typed ones at the edge of the
        // world.
        return fmt::format(fmt::runtime(kTeleported), float_text(to.x), float_text(to.y), float_text(to.z));
    }

    std::string xp() {
        const auto n = parse_number<uint32_t>(argument());
        if (!n) return std::string(kXpUsage);
        // The same entry point that kills use, so granted experience raises levels by the same
        // rules.
        check_level_up(state_, p_.id, std::min(*n, kMaxXpGrant));
        return fmt::format(fmt::runtime(kXpGranted), *n);
    }

    std::string village() {
        const WorldGen& gen = state_.world.generator;
        const auto v = nearest_village(gen, saturating_cast<int32_t>(p_.pos.x), saturating_cast<int32_t>(p_.pos.z),
                                       kVillageSearch);
        if (!v) return std::string(kNoVillage);
        // Widened to 64 bits so that adding 4 to a centre near the 32-bit limit cannot overflow.
        const int64_t cx = v->centre.x, cz = v->centre.z;
        // The height is read in the column where the player will stand, 4 blocks east of the
        // centre, not at the centre itself. A centre x of 2147483645 would sum to 2147483649 and
        // is saturated to 2147483647.
        const int64_t h = terrain_column(gen, saturate_cell(cx + 4), v->centre.z).height;
        // The half blocks place the player mid-cell and a little above the ground: centre 100, 200
        // with height 64 gives 104.5, 65.5, 200.5, and the answer names the cell 104 65 200.
        teleport_player(p_, EntityPos{static_cast<float>(cx + 4.5), static_cast<float>(h + 1.5),
                                      static_cast<float>(cz + 0.5)});
        return fmt::format(fmt::runtime(kVillage), v->houses.size(), cx + 4, h + 1, cz);
    }

    std::string place() {
        const auto site = nearest_place(state_.world.generator, saturating_cast<int32_t>(p_.pos.x),
                                        saturating_cast<int32_t>(p_.pos.z), kPlaceSearchCells);
        if (!site) return std::string(kNoPlace);
        // Arrives above and beside the site rather than in it, while the answer gives the site's
        // own cell: for 40 70 200 the player lands at 40.5, 76, 207.5.
        teleport_player(p_, EntityPos{static_cast<float>(site->x + 0.5), static_cast<float>(site->y + 6.0),
                                      static_cast<float>(site->z + 7.5)});
        return fmt::format(fmt::runtime(kPlace), place_kind_name(site->kind), site->x, site->y, site->z);
    }

    std::string weather() {
        const auto w = weather_word(argument());
        if (!w) return std::string(kWeatherUsage);
        state_.weather = *w;
        // Restarts the spell along with the change, so the new weather does not inherit what was
        // left of the old countdown.
        state_.weather_timer = kWeatherSpell;
        broadcast(state_.players, server_msg::SetWeather{*w});
        return std::string(kWeatherChanged);
    }

    std::string summon() {
        const auto kind = find_mob_kind(argument());
        // The usage text is built from summon_name_list, so the names offered do not have to be
        // repeated in this file.
        if (!kind) return fmt::format(fmt::runtime(kSummonUsage), join_names(summon_name_list(), "|"));
        // Skips the command and the creature's name. With exactly two words the span is empty,
        // which is valid; with fewer it would be undefined, and needs_argument rules that out.
        const std::vector<float> n = collect_numbers(words_.subspan(2));
        // Any count other than three falls back to a point 3 blocks ahead. Yaw 0 looks towards
        // negative z: a player at 10, 64, 10 gets the creature at 10, 64.5, 7.
        const Vec3f at = n.size() == 3 ? Vec3f{n[0], n[1], n[2]}
                                       : Vec3f{p_.pos.x - kSummonAhead * std::sin(p_.yaw), p_.pos.y + 0.5f,
                                               p_.pos.z - kSummonAhead * std::cos(p_.yaw)};
        spawn_mob(state_, *kind, at);
        return fmt::format(fmt::runtime(kSummoned), mob_display_name(*kind));
    }

    std::string kill() {
        const std::string_view what = argument();
        if (what != "mobs" && what != "creatures") return std::string(kCommandList);
        // The ids are copied first because erasing from the map while iterating over it would
        // invalidate the loop's iterator.
        const std::vector<uint32_t> ids = creature_ids(state_.mobs);
        for (uint32_t id : ids) {
            state_.mobs.erase(id);
            // False marks a removal that is not a death. Nothing goes through mob_killed, so there
            // are no drops, experience or quest credit.
            broadcast(state_.players, server_msg::MobRemoved{id, false});
        }
        return fmt::format(fmt::runtime(kKilled), ids.size());
    }

    ServerState& state_;
    Player& p_;
    std::span<const std::string_view> words_;
};

// Touches A to Z alone and ignores the locale, so the bytes of a UTF-8 accented letter pass
// through unchanged.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal is given no end for b and would read past it
    // if b were shorter.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// The accented side is a string, not a char, because such a letter takes two bytes in UTF-8.
struct Unaccent {
    std::string_view accented;
    char plain;
};

// Lower-case forms suffice, since normalise_name lowers the whole text before it looks here. A
// creature name with another accent needs a row of its own to be found without it.
constexpr Unaccent kUnaccents[] = {{"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ô", 'o'}, {"â", 'a'}};

}  // namespace

void run_chat_command(ServerState& state, uint32_t client_id, std::string_view text) {
    Player* p = find_player(state, client_id);
    if (p == nullptr) return;
    const std::vector<std::string_view> words = ascii_words(text);
    const CommandWord* command = words.empty() ? nullptr : find_command(words[0]);
    std::string answer;
    // Without administrator rights, unknown words and empty lines are refused just like reserved
    // commands. The test precedes the argument check, so a bare "tp" gives such a player the
    // refusal and an administrator the command list.
    if (!(command != nullptr && command->free) && !p->admin) {
        answer = kRefusal;
    } else if (command == nullptr || (command->needs_argument && words.size() < 2)) {
        answer = kCommandList;
    } else {
        answer = CommandRun(state, *p, words).run(command->command);
    }
    // The command may have changed the world, but never the players map: p still stands.
    send_notice(*p, std::move(answer));
}

std::optional<MobKind> find_mob_kind(std::string_view name) {
    const std::string wanted = normalise_name(name);
    // Relies on the enumerators running from 0 to kMobKinds - 1 without gaps. Where several names
    // share a prefix, the lowest value wins.
    for (int n = 0; n < kMobKinds; ++n) {
        const auto kind = static_cast<MobKind>(n);
        if (normalise_name(mob_display_name(kind)).starts_with(wanted)) return kind;
        if (equal_ignoring_ascii_case(mob_enum_name(kind), name)) return kind;
    }
    return std::nullopt;
}

std::string normalise_name(std::string_view text) {
    const std::string lower = lower_case_name(text);
    std::string out;
    out.reserve(lower.size());
    // Each pass consumes either a whole accented letter or one byte, so the loop ends and the
    // result is no longer than the lowered text. "Forêt" becomes "foret"; other multi-byte letters
    // are copied byte by byte and stay intact.
    for (std::string_view rest = lower; !rest.empty();) {
        const auto hit = std::ranges::find_if(kUnaccents, [&](const Unaccent& u) { return rest.starts_with(u.accented); });
        if (hit != std::end(kUnaccents)) {
            out.push_back(hit->plain);
            rest.remove_prefix(hit->accented.size());
        } else {
            out.push_back(rest.front());
            rest.remove_prefix(1);
        }
    }
    return out;
}

std::vector<float> collect_numbers(std::span<const std::string_view> words) {
    std::vector<float> numbers;
    for (std::string_view w : words) {
        if (auto v = parse_number<float>(w)) numbers.push_back(*v);  // never an infinity or NaN
    }
    return numbers;
}

std::optional<int32_t> next_int(std::span<const std::string_view> words) {
    for (std::string_view w : words) {
        // Returns at the first success, so later numbers are not looked at.
        if (auto v = parse_number<int32_t>(w)) return v;
    }
    return std::nullopt;
}

// A snapshot of the keys, which lets the caller erase creatures while walking the list.
std::vector<uint32_t> creature_ids(const std::unordered_map<uint32_t, Mob>& mobs) {
    std::vector<uint32_t> ids;
    ids.reserve(mobs.size());
    for (const auto& [id, mob] : mobs) ids.push_back(id);
    return ids;
}

}  // namespace quervel
