/*
 * Checks how command line words become scene options, and what the client program prints, writes
 * and returns for options that do one job and end. The parsing tests call the parser directly and
 * look at the resulting fields. The program tests go through run_client and compare exit code,
 * standard output and standard error. Tests that touch files hold a DataHome for their whole
 * length and work from its path. The last test calls the settings functions in sequence, each step
 * relying on what the one before it saved.
 */
#include "client/shell/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "client/shell/client_main.h"
#include "client/shell/settings.h"
#include "client/tests/data_home.h"
#include "client/tests/run_client.h"
#include "common/recipes.h"

namespace quervel {
namespace {

using testing::DataHome;
using testing::run_client;

// Taking the vector by value lets a test write its words as a braced list. The list starts with
// the first option, with no program name in front.
SceneOptions parse(std::vector<std::string> args) { return parse_scene_options(args); }

TEST(SceneOptions, DefaultsAndFlags) {
    const SceneOptions none = parse({});
    EXPECT_EQ(none.width, 1280u);
    EXPECT_EQ(none.height, 720u);
    EXPECT_FALSE(none.solo || none.bot || none.menu || none.items || none.inventory || none.mobs || none.village ||
                 none.vitrine);
    EXPECT_FALSE(none.connect || none.name || none.shot || none.seed || none.time || none.pos || none.look ||
                 none.qualite);

    // The last three words match no flag given here. They must neither stop the parse nor undo the
    // flags before them.
    const SceneOptions all = parse({"--solo", "--bot", "--menu", "--items", "--inventory", "--mobs", "--village",
                                    "--vitrine", "stray", "-x", "--SOLO"});
    EXPECT_TRUE(all.solo && all.bot && all.menu && all.items && all.inventory && all.mobs && all.village &&
                all.vitrine);
}

TEST(SceneOptions, TextValuesAreTakenWholeAndTheLastWins) {
    // A text option takes the next word whatever it looks like, so "--solo" becomes the name and
    // is used up: the solo flag stays off. A repeated option keeps its last value, here b:2.
    const SceneOptions o = parse({"--name", "--solo", "--connect", "a:1", "--connect", "b:2", "--seed", "42", "--page",
                                  "new", "--panel", "four", "--meteo", "pluie", "--shot", "x.png"});
    EXPECT_EQ(o.name, "--solo");
    EXPECT_FALSE(o.solo);
    EXPECT_EQ(o.connect, "b:2");
    EXPECT_EQ(o.seed, "42");
    EXPECT_EQ(o.page, "new");
    EXPECT_EQ(o.panel, "four");
    EXPECT_EQ(o.meteo, "pluie");
    EXPECT_EQ(o.shot, "x.png");
    // Given last, with no value, an option becomes none again.
    EXPECT_FALSE(parse({"--seed", "1", "--seed"}).seed);
}

TEST(SceneOptions, NumberValues) {
    using Pos = std::optional<std::array<float, 3>>;
    struct PosCase { const char* value; Pos expected; };
    // The value is split at commas, parts that are not numbers are dropped, and exactly three must
    // remain. "1,abc,2,3" leaves 1, 2, 3 and passes. " 1,2,3" fails because the leading space
    // spoils the first part and only two are left.
    const PosCase pos_cases[] = {
        {"1,abc,2,3", std::array{1.0f, 2.0f, 3.0f}},
        {"1,2", std::nullopt},
        {"1,2,3,4", std::nullopt},
        {"0,10,0", std::array{0.0f, 10.0f, 0.0f}},
        {" 1,2,3", std::nullopt},
    };
    for (const auto& c : pos_cases) EXPECT_EQ(parse({"--pos", c.value}).pos, c.expected) << c.value;
    // A bad later value clears the good earlier one. The size option below does the opposite and
    // keeps what it had.
    EXPECT_FALSE(parse({"--pos", "1,2,3", "--pos", "x"}).pos);

    struct SizeCase { const char* value; uint32_t w, h; };
    // The value is split at the first x and each side is read alone, a bad side leaving its number
    // as it was. "800x600x2" gives width 800, but "600x2" is no number, so the height stays 720.
    // Without an x neither side changes.
    const SizeCase size_cases[] = {
        {"800x600", 800, 600}, {"abcx600", 1280, 600}, {"800", 1280, 720}, {"800x600x2", 800, 720}, {"+8x+6", 8, 6},
    };
    for (const auto& c : size_cases) {
        const SceneOptions o = parse({"--size", c.value});
        EXPECT_EQ(o.width, c.w) << c.value;
        EXPECT_EQ(o.height, c.h) << c.value;
    }
    // "30" has no x, so the 10 and 20 set by the first --size stay in place.
    const SceneOptions kept = parse({"--size", "10x20", "--size", "30"});
    EXPECT_EQ(kept.width, 10u);
    EXPECT_EQ(kept.height, 20u);

    // The angles are given in degrees and stored in radians: 90 becomes pi/2 = 1.5707964 and -30
    // becomes -pi/6 = -0.5235988. Both must be readable, or there is no look at all.
    const auto look = parse({"--look", "90,-30"}).look;
    ASSERT_TRUE(look);
    EXPECT_FLOAT_EQ((*look)[0], 1.5707964f);
    EXPECT_FLOAT_EQ((*look)[1], -0.5235988f);
    EXPECT_FALSE(parse({"--look", "90"}).look);
    EXPECT_FALSE(parse({"--look", "90,x"}).look);

    // A number too large gives none; it is not wrapped or brought down to the nearest allowed
    // value. A leading plus is accepted.
    EXPECT_FALSE(parse({"--qualite", "300"}).qualite);
    EXPECT_EQ(parse({"--qualite", "+2"}).qualite, 2);
    EXPECT_FALSE(parse({"--qualite", "1", "--qualite"}).qualite);
    EXPECT_EQ(parse({"--time", "0.25"}).time, 0.25f);
    EXPECT_FALSE(parse({"--time", "midi"}).time);
}

TEST(ClientProgram, OneShotOptionsInTheirOrder) {
    const std::string version = "quervel 0.1.0 (protocole 7)\n";
    struct Case { std::vector<std::string> args; std::string out; };
    // Precedence is fixed and does not follow the order of the words: --version first, then
    // --recettes, then --textures. The search for --version even finds it where the scene parser
    // would take it as the value of --name. When --recettes wins, the output is the recipe guide
    // alone.
    const Case cases[] = {
        {{"--version"}, version},
        {{"--recettes", "--version"}, version},
        {{"--name", "--version"}, version},
        {{"--textures", "nowhere", "--recettes"}, recipe_guide_markdown()},
        {{"--recettes"}, recipe_guide_markdown()},
    };
    for (const auto& c : cases) {
        const auto r = run_client(c.args);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST(ClientProgram, FailuresGiveTheirTextsAndExitCodes) {
    DataHome home;
    const auto file = home.home.path / "plain";
    // A plain file stands where the export needs a folder, so the export cannot succeed. The
    // failure must go to standard error with exit code 1, leaving standard output empty.
    std::ofstream(file) << "x";
    const auto textures = run_client({"--textures", file.string()});
    EXPECT_EQ(textures.exit_code, 1);
    EXPECT_TRUE(textures.err.starts_with("--textures : ")) << textures.err;
    EXPECT_EQ(textures.out, "");

    // A picture of size zero is refused before anything is rendered.
    const auto shot = run_client({"--shot", "x.png", "--solo", "--size", "0x0"});
    EXPECT_EQ(shot.exit_code, 1);
    EXPECT_TRUE(shot.err.starts_with("capture impossible : ")) << shot.err;
}

TEST(ClientProgram, TexturesWithoutAFolderAndWithAnOptionAsFolder) {
    DataHome home;
    const std::string cwd = home.home.path.string();
    // With no folder named, the export goes to "textures" under the working directory, which is
    // why the run is given the temporary path.
    EXPECT_EQ(run_client({"--textures"}, cwd).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(home.home.path / "textures" / "index.tsv"));
    // The word after --textures is the folder even if it is spelled like an option, so this
    // creates a folder called "--shot" and captures nothing.
    EXPECT_EQ(run_client({"--textures", "--shot"}, cwd).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(home.home.path / "--shot" / "Grass.png"));
}

TEST(ClientMain, NameReplacesTheSavedNameAndSaves) {
    DataHome home;
    const Settings first = load_start_settings(std::nullopt);
    EXPECT_EQ(first.name, "Joueur");
    // The second load must find the settings stored by the first: the name changes but the token
    // stays the same. Reading the settings again afterwards shows that the new name was written to
    // disk, not just returned.
    const Settings renamed = load_start_settings("Ombrel");
    EXPECT_EQ(renamed.name, "Ombrel");
    EXPECT_EQ(renamed.token, first.token);
    EXPECT_EQ(load_settings().name, "Ombrel");
    EXPECT_EQ(load_start_settings("").name, "");
}

}  // namespace
}  // namespace quervel
