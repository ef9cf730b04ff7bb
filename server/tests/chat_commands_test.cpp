// The chat commands: rights, every answer, and the helpers that read names and numbers.
#include "server/game/chat_commands.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "common/worldgen/terrain.h"
#include "common/worldgen/villages.h"
#include "server/game/creatures.h"
#include "server/game/levels.h"
#include "server/game/realms.h"
#include "server/tests/play_fixture.h"

namespace quervel {
namespace {

namespace sm = server_msg;
using testing::drain;
using testing::notices;
using testing::only;

const std::string kList =
    "Commandes : /gamemode, /time jour|midi|soir|nuit, /tp x y z, /spawn, /who, /seed, /niveau, /xp, /village, "
    "/lieu, /meteo, /terrespales, /recif, /summon, /kill mobs";
const std::string kRefusal = "Commande réservée aux administrateurs. Commandes libres : /who, /seed, /niveau, /aide";

struct Commands : testing::PlayWorld {
    ChannelPtr<ServerMessage> admin = join(1, "Ana");
    ChannelPtr<ServerMessage> guest = join(2, "Bob", {3.5f, 64, 3.5f});
    // The joins above run first, as member initialisers, so player 1 exists by the time it gets
    // its rights. Player 2 stays without them and serves as the refused or listening side.
    Commands() { player(1).admin = true; }

    // The one notice that answers the command.
    std::string answer(uint32_t id, std::string_view text) {
        // Exactly one notice must be waiting afterwards, so a test that calls run_chat_command
        // directly has to drain the inbox before using this helper again. Other message types do
        // not count. With no notice the helper returns an empty string, so the caller's comparison
        // fails without back() being called on an empty vector.
        run_chat_command(state, id, text);
        const auto lines = notices(drain(id == 1 ? admin : guest));
        EXPECT_EQ(lines.size(), 1u) << text;
        return lines.empty() ? "" : lines.back();
    }
};

TEST_F(Commands, RightsFreeWordsAndTheCommandList) {
    struct Case {
        uint32_t who;
        std::string text, answer;
    };
    // For tp, a missing argument gives the list and a wrong count of numbers gives the usage line:
    // tp alone answers with the list, tp 1 2 and tp 1 2 3 4 with the usage. Extra words after
    // level are ignored. A player without rights is refused even for an empty command.
    const Case cases[] = {
        {2, "tp 1 2 3", kRefusal},
        {2, "", kRefusal},
        {2, "gm c", kRefusal},
        {2, "TIME jour", kRefusal},
        {2, "seed", "Graine : 7"},
        {2, "niveau", "Niveau 0 : 0 / 25 XP, 10 coeurs, dégâts +0"},
        {2, "level extra words", "Niveau 0 : 0 / 25 XP, 10 coeurs, dégâts +0"},
        {2, "aide", kList},
        {2, "help", kList},
        {1, "", kList},
        {1, "   ", kList},
        {1, "inconnu", kList},
        {1, "Seed", kList},  // words are compared byte for byte
        {1, "time", kList},
        {1, "gamemode", kList},
        {1, "tp", kList},
        {1, "xp", kList},
        {1, "meteo", kList},
        {1, "summon", kList},
        {1, "kill", kList},
        {1, "tuer tout", kList},
        {1, "gamemode peut-être", "Usage : /gamemode creatif|survie"},
        {1, "xp beaucoup", "Usage : /xp nombre"},
        {1, "xp -5", "Usage : /xp nombre"},
        {1, "meteo neige", "Usage : /meteo clair|pluie|orage"},
        {1, "tp 1 2", "Usage : /tp x y z"},
        {1, "tp 1 2 3 4", "Usage : /tp x y z"},
    };
    for (const Case& c : cases) EXPECT_EQ(answer(c.who, c.text), c.answer) << c.text;
    EXPECT_EQ(player(1).pos, (EntityPos{0.5f, 64, 0.5f}));  // no usage line moved anyone
    for (std::string_view free : {"who", "list"}) {
        const std::string line = answer(2, free);
        EXPECT_TRUE(line == "Connectés (2) : Ana, Bob" || line == "Connectés (2) : Bob, Ana") << line;
    }
}

TEST_F(Commands, TeleportsReadOnlyFiniteNumbersAndStayInsideTheCells) {
    struct Case {
        std::string text;
        EntityPos to;
        std::string answer;
    };
    // Words that are not finite numbers are skipped, so 10 abc 20 30 still has three usable ones.
    // Huge values are held to what a 32-bit block coordinate can take: the lower end is exactly
    // -2^31, while the upper is 2147483520, the largest float below 2^31, because floats there are
    // 128 apart and 2147483647 would round up out of range.
    const Case cases[] = {
        {"tp 10 abc 20 30", {10, 20, 30}, "Téléporté en 10 20 30"},
        {"tp inf nan 1.5 -2 +3", {1.5f, -2, 3}, "Téléporté en 1.5 -2 3"},
        {"tp 1e30 -1e30 64", {2147483520.0f, -2147483648.0f, 64}, "Téléporté en 2147483520 -2147483648 64"},
        {"terrespales", kPaleLandsArrival, "Les Terres Pâles"},
        {"realm", kPaleLandsArrival, "Les Terres Pâles"},
        {"recif", kSunkenReefArrival, "Le Récif englouti"},
        {"sunken now", kSunkenReefArrival, "Le Récif englouti"},
    };
    for (const Case& c : cases) {
        run_chat_command(state, 1, c.text);
        const auto got = drain(admin);
        ASSERT_EQ(got.size(), 2u) << c.text;
        EXPECT_EQ(got[0], ServerMessage(sm::SetPosition{c.to.x, c.to.y, c.to.z})) << c.text;
        EXPECT_EQ(got[1], ServerMessage(sm::Chat{"", c.answer}));
        EXPECT_EQ(player(1).pos, c.to);
        EXPECT_EQ(player(1).fall_start_y, c.to.y);
    }
    EXPECT_EQ(answer(1, "spawn"), "Retour au point de départ");
    EXPECT_EQ(player(1).pos, respawn_point(state, std::nullopt));
}

TEST_F(Commands, ModesTimeWeatherAndExperience) {
    for (std::string_view text : {"gamemode creative", "gm c", "gm 1", "gamemode créatif"}) {
        // Each spelling starts from survival, so a word that is not understood cannot pass on the
        // mode left by the one before.
        player(1).mode = GameMode::Survival;
        run_chat_command(state, 1, text);
        EXPECT_EQ(player(1).mode, GameMode::Creative);
        EXPECT_EQ(drain(admin), (std::vector<ServerMessage>{sm::SetGameMode{GameMode::Creative},
                                                            sm::Chat{"", "Mode créatif"}}))
            << text;
    }
    EXPECT_EQ(answer(1, "gm survival"), "Mode survie");
    EXPECT_EQ(player(1).mode, GameMode::Survival);

    struct TimeCase {
        std::string word;
        float time;
    };
    // French and English words are both taken. A word that is not known, here demain, falls to the
    // night value 0.92 and not to a usage line.
    for (const TimeCase& c : {TimeCase{"jour", 0.3f}, TimeCase{"noon", 0.5f}, TimeCase{"soir", 0.73f},
                              TimeCase{"night", 0.92f}, TimeCase{"demain", 0.92f}}) {
        EXPECT_EQ(answer(1, "time " + c.word), "Heure modifiée");
        EXPECT_EQ(state.time_of_day, c.time) << c.word;
        EXPECT_EQ(only<sm::SetTime>(drain(guest)), std::vector{sm::SetTime{c.time}});
    }

    // The old spell has nearly run out. The command has to start a new one of 240, or the chosen
    // weather would end after a few updates.
    state.weather_timer = 3;
    EXPECT_EQ(answer(1, "weather storm"), "Le temps change");
    EXPECT_EQ(state.weather, 2);
    EXPECT_EQ(state.weather_timer, 240.0f);
    EXPECT_EQ(only<sm::SetWeather>(drain(guest)), std::vector{sm::SetWeather{2}});
    EXPECT_EQ(answer(1, "meteo clair"), "Le temps change");
    EXPECT_EQ(state.weather, 0);

    // Capped at ten million, answered as typed, whatever the mode.
    player(1).mode = GameMode::Creative;
    run_chat_command(state, 1, "xp 20000000");
    const auto got = drain(admin);
    EXPECT_EQ(player(1).level, 50);
    EXPECT_EQ(notices(got).back(), "20000000 XP accordés");
    EXPECT_EQ(answer(1, "xp +30"), "30 XP accordés");
}

TEST_F(Commands, SummonFindsKindsByTheirNamesAndKillRemovesThemAll) {
    struct Case {
        std::string text;
        MobKind kind;
        std::string answer;
    };
    // Names match without regard to case or accents, and the start of a name is enough: rod finds
    // Rôdeur pâle. When several kinds fit, one comes first, so c gives Cochon and not Cerf or
    // Crabe. English names work too, but the answer uses the French one.
    const Case cases[] = {
        {"summon rod", MobKind::Stalker, "Rôdeur pâle invoqué"},
        {"summon EPOUVANTAIL", MobKind::Scarecrow, "Épouvantail invoqué"},
        {"invoquer troll", MobKind::Troll, "Troll invoqué"},
        {"summon coralguard", MobKind::CoralGuard, "Gardien de corail invoqué"},
        {"summon mère", MobKind::Tidemother, "Mère des Marées invoqué"},
        {"summon c", MobKind::Pig, "Cochon invoqué"},
    };
    player(1).yaw = 0;
    for (const Case& c : cases) {
        state.mobs.clear();
        EXPECT_EQ(answer(1, c.text), c.answer);
        ASSERT_EQ(state.mobs.size(), 1u) << c.text;
        const Mob& mob = state.mobs.begin()->second;
        EXPECT_EQ(mob.kind, c.kind) << c.text;
        // At yaw 0 the player looks towards negative z: 0.5 - 3 = -2.5. The mob appears half a
        // block above the player's own y, at 64 + 0.5.
        EXPECT_EQ(mob.body.pos, (Vec3f{0.5f, 64.5f, -2.5f}));  // three blocks ahead
    }
    // Three numbers after the name set the place; the x is skipped because it is no number. The
    // pig from the last case is still there, so the goose is looked for by kind and position.
    EXPECT_EQ(answer(1, "summon oie 5 x 6 7"), "Oie invoqué");
    bool placed = false;
    for (const auto& [id, mob] : state.mobs) placed |= mob.kind == MobKind::Goose && mob.body.pos == Vec3f{5, 6, 7};
    EXPECT_TRUE(placed);

    EXPECT_EQ(answer(1, "summon licorne"),
              "Usage : /summon Cochon|Vache|Mouton|Poule|Zombie|Araignée|Villageois|Cerf|Sanglier|Blaireau|Oie|"
              "Épouvantail|Troll|Mandragore|Rôdeur pâle|Feu follet|Sentinelle|Méduse céleste|Veilleur Pâle|"
              "Crapaud géant|Hérisson|Vautour|Anguille|Crabe|Gardien de corail|Mère des Marées");

    const size_t count = state.mobs.size();
    drain(guest);
    EXPECT_EQ(answer(1, "kill mobs"), fmt::format("{} créatures retirées", count));
    EXPECT_TRUE(state.mobs.empty());
    const auto removed = only<sm::MobRemoved>(drain(guest));
    EXPECT_EQ(removed.size(), count);
    for (const auto& r : removed) EXPECT_FALSE(r.died);
    EXPECT_EQ(answer(1, "tuer creatures"), "0 créatures retirées");
}

TEST_F(Commands, VillagesAndPlacesAnswerWithWhereTheyTookThePlayer) {
    // Seed 7, from five starting points: the answer names the village's house count, (cx + 4, h + 1, cz)
    // and the player stands at (cx + 4.5, h + 1.5, cz + 0.5); a place is named with its kind and
    // (px, py, pz), and the player stands at (px + 0.5, py + 6, pz + 7.5).
    struct Case {
        EntityPos start;
        std::string village;
        EntityPos at_village;
        std::string place;
        EntityPos at_place;
    };
    // In the first case the village centre is (197, -165) and the ground four blocks east of it
    // has height 48: the answer gives 197 + 4, 48 + 1 and -165, and the player arrives half a
    // block further on each axis. The place at 83 36 27 puts the player six up and 7.5 along z, at
    // y 42 and z 34.5.
    const Case cases[] = {
        {{0.5f, 64, 0.5f}, "Village de 5 maisons, en 201 49 -165", {201.5f, 49.5f, -164.5f},
         "Tower en 83 36 27", {83.5f, 42, 34.5f}},
        {{1000.5f, 64, -700.5f}, "Village de 7 maisons, en 1092 43 -495", {1092.5f, 43.5f, -494.5f},
         "Camp en 1005 43 -565", {1005.5f, 49, -557.5f}},
        {{-2500.5f, 64, 3000.5f}, "Village de 5 maisons, en -2669 48 2437", {-2668.5f, 48.5f, 2437.5f},
         "Camp en -2176 35 2815", {-2175.5f, 41, 2822.5f}},
        {{-800.5f, 64, -900.5f}, "Village de 5 maisons, en -1485 38 -759", {-1484.5f, 38.5f, -758.5f},
         "Mine en -822 35 -694", {-821.5f, 41, -686.5f}},
    };
    for (const Case& c : cases) {
        player(1).pos = c.start;
        EXPECT_EQ(answer(1, "village"), c.village);
        EXPECT_EQ(player(1).pos, c.at_village) << c.village;
        // The village command has moved the player, and the nearest place depends on where the
        // player stands, so the start is restored first.
        player(1).pos = c.start;
        EXPECT_EQ(answer(1, "lieu"), c.place);
        EXPECT_EQ(player(1).pos, c.at_place) << c.place;

        // The numbers are the generator's own: the nearest village, its houses and the ground beside it.
        const auto v = nearest_village(state.world.generator, static_cast<int32_t>(c.start.x),
                                       static_cast<int32_t>(c.start.z), 4000);
        ASSERT_TRUE(v);
        const int32_t h = terrain_column(state.world.generator, v->centre.x + 4, v->centre.z).height;
        // The table itself is compared with the generator here, not the answer, so a failure shows
        // that the generated world no longer matches the table and not that the command is wrong.
        EXPECT_EQ(c.village, fmt::format("Village de {} maisons, en {} {} {}", v->houses.size(), v->centre.x + 4,
                                         h + 1, v->centre.z));
    }
    player(1).pos = {2e9f, 64, 0.5f};  // at the edge of the cells nothing overflows
    answer(1, "village");
    answer(1, "site");
}

TEST(CommandHelpers, NamesAndNumbers) {
    EXPECT_EQ(normalise_name("Rôdeur Pâle"), "rodeur pale");
    EXPECT_EQ(normalise_name("ÉPOUVANTAIL"), "epouvantail");
    EXPECT_EQ(normalise_name("Fête"), "fete");
    // The word sentinel is the start of the French Sentinelle, while SKYJELLY fits no French name
    // and is found by the English one.
    EXPECT_EQ(find_mob_kind("sentinel"), MobKind::Sentinel);  // the French name comes first
    EXPECT_EQ(find_mob_kind("SKYJELLY"), MobKind::SkyJelly);
    EXPECT_EQ(find_mob_kind("herisson"), MobKind::Hedgehog);
    EXPECT_FALSE(find_mob_kind("dragon"));

    // Besides x, inf and nan, two more words are skipped: 1e39, which is beyond the float range of
    // about 3.4e38, and 0x10, which is rejected whole instead of giving 0 or 16. A leading plus is
    // allowed.
    const std::vector<std::string_view> words{"x", "1", "-2.5", "inf", "nan", "1e39", "+4", "0x10", "7"};
    EXPECT_EQ(collect_numbers(words), (std::vector<float>{1, -2.5f, 4, 7}));
    EXPECT_EQ(next_int(words), 1);
    // The first word that is wholly a 32-bit integer is taken: 2.5 has a fraction and 99999999999
    // is too large, so +12 is the answer and 3 is never reached.
    const std::vector<std::string_view> ints{"a", "2.5", "99999999999", "+12", "3"};
    EXPECT_EQ(next_int(ints), 12);
    EXPECT_FALSE(next_int(std::vector<std::string_view>{"a", "b"}));

    std::unordered_map<uint32_t, Mob> mobs{{4, Mob{}}, {9, Mob{}}};
    auto ids = creature_ids(mobs);
    // The map is unordered, so its ids come in no fixed order and are sorted before comparing.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<uint32_t>{4, 9}));
}

}  // namespace
}  // namespace quervel
