// The automation mode: scene folders, the scene's numbers, and the real "--shot" runs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "client/game/client_world.h"
#include "client/gpu/context.h"
#include "client/scene/scene_folder.h"
#include "client/scene/scene_menu.h"
#include "client/scene/scene_world.h"
#include "client/tests/data_home.h"
#include "client/tests/files.h"
#include "client/tests/png_file.h"
#include "client/tests/run_client.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using testing::DataHome;
using testing::read_all;
using testing::read_png;
using testing::run_client;
using testing::TempDir;
using testing::write_all;

// A TMPDIR of the test's own, so scene folders land where nothing else lives.
struct TempHome {
    TempDir dir;
    // Stays empty when TMPDIR was unset, so that the destructor can tell unset from set to an
    // empty text.
    std::optional<std::string> previous;
    TempHome() {
        // Copied into a string, since the setenv below may invalidate the pointer getenv gave.
        if (const char* v = ::getenv("TMPDIR")) previous = v;
        fs::create_directories(dir.path / "tmp");
        ::setenv("TMPDIR", (dir.path / "tmp").c_str(), 1);
    }
    // The environment belongs to the whole process, so a value left behind would reach later tests
    // and the programs they start.
    ~TempHome() {
        if (previous) ::setenv("TMPDIR", previous->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    fs::path tmp() const { return dir.path / "tmp"; }
};

// Slashes and dots become dashes one for one: the nine characters after x in x/../../.. give nine
// dashes, and .. gives two after the prefix's own. Letters, digits, the underscore and the
// accented Î pass unchanged.
TEST(SceneFolder, NamesStayInsideTheTemporaryFolder) {
    TempHome home;
    struct Case {
        std::string seed, name;
    };
    for (const Case& c : {Case{"42", "quervel-shot-42"}, Case{"quervel", "quervel-shot-quervel"},
                          Case{"x/../../..", "quervel-shot-x---------"}, Case{"..", "quervel-shot---"},
                          Case{"Île_2", "quervel-shot-Île_2"}}) {
        const fs::path folder = scene_folder_path(c.seed);
        EXPECT_EQ(folder.parent_path(), home.tmp()) << c.seed;
        EXPECT_EQ(folder.filename().string(), c.name) << c.seed;
    }
}

TEST(SceneFolder, RemovalChecksTheParentAndThePrefixAndNeverFollowsALink) {
    TempHome home;
    const fs::path outside = home.dir.path / "outside";
    write_all(outside / "sentinel", "gardé");

    // Not in the temporary folder, or not a scene folder: refused, nothing removed.
    for (const fs::path& bad : {outside, home.tmp() / "autre", home.dir.path / "quervel-shot-x"}) {
        // `outside` fails on both counts, `autre` has the right parent but no prefix, and the last
        // has the prefix under the wrong parent. Each one really exists, so a refusal cannot be
        // mistaken for nothing to remove.
        fs::create_directories(bad);
        EXPECT_FALSE(remove_scene_folder(bad).has_value()) << bad;
        EXPECT_TRUE(fs::exists(bad)) << bad;
        EXPECT_FALSE(create_scene_folder(bad).has_value()) << bad;
    }

    // A planted link goes, its target stays.
    const fs::path link = scene_folder_path("lien");
    fs::create_directory_symlink(outside, link);
    EXPECT_FALSE(create_scene_folder(link).has_value());  // something is already there
    ASSERT_TRUE(remove_scene_folder(link).has_value());
    // symlink_status looks at the link itself; plain fs::exists would follow it and report on the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(read_all(outside / "sentinel"), "gardé");

    // Nothing there is no error; a made folder is the owner's alone.
    EXPECT_TRUE(remove_scene_folder(link).has_value());
    ASSERT_TRUE(create_scene_folder(link).has_value());
    struct stat st {};
    // lstat does not follow links, so S_ISDIR shows that a real directory took the link's place.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    write_all(link / "chunks" / "a", "x");
    EXPECT_TRUE(remove_scene_folder(link).has_value());
    EXPECT_FALSE(fs::exists(link));
}

TEST(SceneNumbers, SectionsGroupsAndEntries) {
    // The totals are 12 times 373, 249 and 1, which are the counts of whole-number points nearer
    // than 11, 9 and 1 to the centre: the distance plus one, with 12 sections in a column.
    EXPECT_EQ(sections_needed(10), 4476u);
    EXPECT_EQ(sections_needed(8), 2988u);
    EXPECT_EQ(sections_needed(0), 12u);

    EXPECT_EQ(mob_group(std::nullopt).size(), 6u);
    EXPECT_EQ(mob_group(std::string("inconnu")).front(), "cochon");
    ASSERT_EQ(mob_group(std::string("visee")).size(), 1u);
    EXPECT_EQ(mob_group(std::string("visee")).front(), "zombie");
    EXPECT_EQ(mob_group(std::string("nouveaux")).size(), 7u);
    EXPECT_EQ(mob_group(std::string("recif")).back(), "mere");

    const WorldEntry castle = demo_world_entry("Château", true, 5);
    EXPECT_EQ(castle.name, "Château");
    EXPECT_TRUE(castle.creative);
    // The last argument, 5, sets both the seed, 6 times 1234567 or 7407402, and the age in hours.
    EXPECT_EQ(castle.seed, 5u * 1234567 + 1234567);
    EXPECT_EQ(castle.folder.filename().string(), "Château");
    EXPECT_EQ(castle.folder.parent_path().filename().string(), "worlds");
    // The clock is read again here, a little after the entry was made, hence a range instead of an
    // exact age.
    const auto age = std::chrono::system_clock::now() - castle.last_played;
    EXPECT_GE(age, std::chrono::hours(5));
    EXPECT_LT(age, std::chrono::hours(5) + std::chrono::minutes(1));

    const Vec3f p{1.5f, 2.0f, -3.0f};
    EXPECT_EQ(scene_offset_point(p, {1, 0, 0}, {0, 0, 1}), p);
}

TEST(SceneNumbers, GroundIsTheHighestSolidBlockWithinReach) {
    ClientWorld world;
    auto chunk = std::make_shared<DecodedChunk>();
    for (int x = 0; x < 16; ++x)
        for (int z = 0; z < 16; ++z) chunk->chunk.blocks[chunk_index(x, 3, z)] = Block::Stone;
    chunk->chunk.blocks[chunk_index(2, 4, 2)] = Block::Water;
    // Blocks are written straight into the array, so the count is given by hand: 16 x 16 stone
    // plus one water.
    chunk->non_air = 257;
    world.sections[ChunkPos{0, 0, 0}] = chunk;

    EXPECT_EQ(find_ground({2.5f, 10.0f, 2.5f}, world), (BlockPos{2, 3, 2}));  // water is passed
    EXPECT_EQ(find_ground({2.5f, -5.0f, 2.5f}, world), (BlockPos{2, 3, 2}));  // from y + 8 down
    // The search begins at -6 + 8 = 2, under the stone at 3. With nothing solid found, the answer
    // is y - 90: -96 here, and 10 - 90 = -80 on the next line.
    EXPECT_EQ(find_ground({2.5f, -6.0f, 2.5f}, world), (BlockPos{2, -96, 2}));  // starts below the ground
    EXPECT_EQ(find_ground({20.5f, 10.0f, 2.5f}, world), (BlockPos{20, -80, 2}));  // an absent section is empty
    // A plain C++ cast of a float beyond the int range is undefined, so 3e9 and minus infinity
    // must be clamped to the int32 limits first.
    const BlockPos far = find_ground({3e9f, 1e30f, -1.0f / 0.0f}, world);  // saturates, never wraps
    EXPECT_EQ(far.x, INT32_MAX);
    EXPECT_EQ(far.z, INT32_MIN);
}

// The real program, with a data folder and a temporary folder of the test's own.
struct SceneRun : ::testing::Test {
    DataHome data;
    TempHome tmp;
    fs::path out(const std::string& name) const { return tmp.dir.path / name; }
};

TEST_F(SceneRun, MenuPagesAreDrawnAtTheirSizeTheSameEachTimeAndWriteNothing) {
    // The empty name stands for a run without --page.
    for (const std::string page : {"", "mondes", "new", "delete", "options"}) {
        std::vector<std::string> args{"--menu", "--size", "320x200"};
        if (!page.empty()) args.insert(args.end(), {"--page", page});
        std::vector<std::string> first = args, second = args;
        first.insert(first.begin(), {"--shot", out("a.png").string()});
        second.insert(second.begin(), {"--shot", out("b.png").string()});
        const auto r1 = run_client(first), r2 = run_client(second);
        ASSERT_EQ(r1.exit_code, 0) << page << r1.err;
        ASSERT_EQ(r2.exit_code, 0) << page << r2.err;
        const auto png = read_png(out("a.png"));
        EXPECT_EQ(png.width, 320u) << page;
        EXPECT_EQ(png.height, 200u) << page;
        // Comparing the whole files catches a picture that depends on the clock or on chance.
        EXPECT_EQ(read_all(out("a.png")), read_all(out("b.png"))) << page;
    }
    EXPECT_FALSE(fs::exists(data.data())) << "a menu scene writes nothing to the data folder";
}

TEST_F(SceneRun, SizeAndPathFailuresEndWithExitCodeOne) {
    struct Case {
        std::vector<std::string> args;
    };
    const std::string missing = (tmp.dir.path / "absent" / "x.png").string();
    // The four cases fail for different reasons: a zero width, a width of 100000, a folder that
    // does not exist, and /dev/full, which opens normally but fails each write for lack of space.
    for (const Case& c : {Case{{"--shot", out("z.png").string(), "--menu", "--size", "0x200"}},
                          Case{{"--shot", out("z.png").string(), "--menu", "--size", "100000x10"}},
                          Case{{"--shot", missing, "--menu", "--size", "64x64"}},
                          Case{{"--shot", "/dev/full", "--menu", "--size", "64x64"}}}) {
        const auto r = run_client(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args[1] << " " << c.args.back() << r.err;
        EXPECT_NE(r.err.find("capture impossible : "), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(out("z.png")));
}

TEST_F(SceneRun, WorldSceneWaitsForTheWorldThenCapturesAndCleansUp) {
    // No --size is given, so the 1280 by 720 checked below is the default.
    const auto r = run_client({"--shot", out("monde.png").string(), "--seed", "42"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("[serveur] monde « " + (tmp.tmp() / "quervel-shot-42").string() + " », graine 42"),
              std::string::npos)
        << r.out;
    // Later searches start from this position, so they also prove order: the server's stop line
    // must come after the ready line.
    const size_t ready = r.out.find("monde prêt en ");
    ASSERT_NE(ready, std::string::npos) << r.out;
    const size_t chunks = r.out.find(" s : ", ready);
    ASSERT_NE(chunks, std::string::npos);
    // The separator is five characters long, so + 5 lands on the number, and stoul stops at the
    // first non-digit. 4476 is sections_needed(10).
    EXPECT_GE(std::stoul(r.out.substr(chunks + 5)), 4476u) << r.out;
    EXPECT_NE(r.out.find("[serveur] arrêt", ready), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(tmp.tmp() / "quervel-shot-42"));

    const auto png = read_png(out("monde.png"));
    ASSERT_EQ(png.width, 1280u);
    ASSERT_EQ(png.height, 720u);
    // The top rows hold sky or leaves, the picture is not one colour.
    size_t differing = 0;
    // Four bytes a pixel, starting from the second; red and green are compared with the first
    // pixel.
    for (size_t i = 4; i < png.pixels.size(); i += 4)
        if (png.pixels[i] != png.pixels[0] || png.pixels[i + 1] != png.pixels[1]) ++differing;
    // size / 8 is half the pixels: 460800 of 921600.
    EXPECT_GT(differing, png.pixels.size() / 8);
}

TEST_F(SceneRun, ASeedWithSlashesNeverReachesOutsideTheTemporaryFolder) {
    // The folder the seed text would name if it were used as a path.
    write_all(tmp.dir.path / "sentinel", "gardé");
    // Used as a path, the seed would pass through this folder and climb two levels, to the folder
    // that holds the first sentinel.
    write_all(tmp.tmp() / "quervel-shot-x" / "sentinel", "gardé");
    const auto r = run_client({"--shot", out("x.png").string(), "--seed", "x/../..", "--size", "64x64"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("quervel-shot-x-----"), std::string::npos) << r.out;
    EXPECT_EQ(read_all(tmp.dir.path / "sentinel"), "gardé");
    EXPECT_EQ(read_all(tmp.tmp() / "quervel-shot-x" / "sentinel"), "gardé");
    EXPECT_EQ(read_png(out("x.png")).width, 64u);
}

TEST(SceneWorld, AWorldThatIsNotReadyInTimeIsCapturedAllTheSame) {
    TempHome tmp;
    DataHome data;
    auto device = gpu::create_headless_device();
    if (!device) GTEST_SKIP() << device.error();
    Renderer renderer = create_renderer(*device, device->queue(), gpu::TextureFormat::Rgba8UnormSrgb);
    gpu::Texture texture = device->create_texture({.label = "capture",
                                                   .width = 96,
                                                   .height = 64,
                                                   .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                                   .usage = gpu::TextureUsage::RenderAttachment |
                                                            gpu::TextureUsage::CopySrc});
    gpu::TextureView view = device->default_view(texture);
    SceneOptions options;
    options.width = 96;
    options.height = 64;
    options.seed = "7";
    const fs::path shot = tmp.dir.path / "court.png";
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // The last argument is the time allowed; at 0 it has run out before the world can be ready,
    // yet the call still succeeds and writes the picture.
    const auto done = run_world_scene(options, SceneTarget{&renderer, &texture, &view, 96, 64}, shot.string(), 0.0f);
    // Both captures end before the first ASSERT, which leaves the test at once on failure and
    // would keep the streams redirected.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done.has_value()) << done.error();
    EXPECT_NE(err.find("délai dépassé : "), std::string::npos) << err;
    EXPECT_NE(err.find(" maillages en attente\n"), std::string::npos) << err;
    EXPECT_NE(out.find("monde prêt en "), std::string::npos) << out;
    EXPECT_EQ(read_png(shot).width, 96u);
    EXPECT_FALSE(fs::exists(tmp.tmp() / "quervel-shot-7"));
}

}  // namespace
}  // namespace quervel
