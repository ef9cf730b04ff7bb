// The world tick's schedule, the village duty, and one event script giving one message stream.
#include "server/game/world_tick.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/worldgen/generate.h"
#include "common/worldgen/villages.h"
#include "server/game/combat.h"
#include "server/game/dropped_items.h"
#include "server/game/entity_math.h"
#include "server/game/projectiles.h"
#include "server/tests/child_process.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::add_player;
using testing::drain;

// Runs the world tick, the village duty and a scripted game on a server state kept in a temporary
// folder, then checks the state or the messages that come out. Tests pass their own instants
// instead of waiting, so five minutes of village time cost nothing. The village tests extend the
// basic fixture with a village found from the generator. The last test plays one script twice here
// and once in a child process, and wants the same bytes each time.
struct WorldTick : ::testing::Test {
    // Declared before the state, which takes its path: members are built in order and destroyed in
    // reverse, so the folder outlives the state.
    testing::TempDir dir;
    ServerState state = testing::test_state(dir.path, 4242);
    Instant t0 = Instant{} + 1000s;
};

// The weather timer serves as the probe, since it moves when the once-a-second duties run. At 50
// ms a tick, twenty ticks make one second, so 45 ticks catch runs at 0, 20 and 40.
TEST_F(WorldTick, TheSecondDutiesRunOnTheFirstTickThenEveryTwenty) {
    std::vector<int> seconds;
    for (int i = 0; i < 45; ++i) {
        const float before = state.weather_timer;
        tick_world(state, t0 + i * 50ms);
        if (state.weather_timer != before) seconds.push_back(i);
    }
    EXPECT_EQ(seconds, (std::vector<int>{0, 20, 40}));
}

TEST_F(WorldTick, WithNobodyOnlineCreaturesGoAndNothingSpawns) {
    spawn_mob(state, MobKind::Zombie, Vec3f{0, 70, 0});
    spawn_mob(state, MobKind::Pig, Vec3f{5, 70, 0});
    tick_world(state, t0);
    EXPECT_TRUE(state.mobs.empty());
    EXPECT_TRUE(state.villages.empty());
    EXPECT_EQ(state.weather_timer, 239);  // the weather still counts down
}

struct Villages : WorldTick {
    VillageLayout village = *nearest_village(state.world.generator, 0, 0, 4000);
    Vec3f centre{static_cast<float>(village.centre.x), static_cast<float>(village.centre.y),
                 static_cast<float>(village.centre.z)};
    // One player stands exactly on the village centre, so distance never stops the village from
    // being peopled.
    std::vector<PlayerSnapshot> players{PlayerSnapshot{1, centre, false, false}};

    // Houses spread beyond the centre's own section, so the sections up to three away on x and z
    // are filled with air as well.
    void load_village() {
        const ChunkPos c = chunk_pos_of(village.centre.x, village.centre.y, village.centre.z);
        testing::load_air(state, ChunkPos{c.x - 3, 0, c.z - 3}, ChunkPos{c.x + 3, 8, c.z + 3});
    }
    // Counts living mobs rather than the ids in the village record, which can still name villagers
    // that are gone.
    size_t villagers() const {
        return static_cast<size_t>(std::ranges::count_if(state.mobs, [](const auto& e) { return e.second.kind == MobKind::Villager; }));
    }
};

TEST_F(Villages, AVillageIsPeopledOnceAndAgainOnlyAfterFiveMinutesEmpty) {
    load_village();
    populate_villages(state, players, t0);
    const size_t expected = std::min<size_t>(village.houses.size(), 6);
    // Stops the test here if the village has no house, because the lines below index the first
    // house and the first villager.
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(villagers(), expected);
    const VillageRecord& record = state.villages.at(village.centre);
    EXPECT_EQ(record.villagers.size(), expected);
    for (uint32_t id : record.villagers) EXPECT_EQ(state.mobs.at(id).home, centre);
    // The first villager stands near the middle of the first house. Width and depth are halved as
    // integers: x_min 10 and width 5 give 10 + 2 + 0.5 = 12.5, and z gets a further 0.7.
    const VillageHouse& h = village.houses[0];
    EXPECT_EQ(state.mobs.at(record.villagers[0]).body.pos,
              (Vec3f{static_cast<float>(h.x_min + h.width / 2) + 0.5f, static_cast<float>(h.floor_y) + 1.05f,
                     static_cast<float>(h.z_min + h.depth / 2) + 0.5f + 0.7f}));

    // A second player near the same village, and the same player later: nothing new while any live.
    players.push_back(PlayerSnapshot{2, centre, true, true});
    populate_villages(state, players, t0 + 400s);
    EXPECT_EQ(villagers(), expected);
    state.mobs.erase(record.villagers[0]);
    // Losing one villager brings no replacement, even after the five minutes, as long as another
    // is alive.
    populate_villages(state, players, t0 + 500s);
    EXPECT_EQ(villagers(), expected - 1);

    state.mobs.clear();
    populate_villages(state, players, t0 + 299s);
    EXPECT_EQ(villagers(), 0u);
    populate_villages(state, players, t0 - 1s);  // a clock that ran backwards tells nothing
    EXPECT_EQ(villagers(), 0u);
    // The wait counts from the peopling at t0. The calls at 400 s and 500 s did not restart it,
    // and neither did the mobs being cleared after them, so 300 s is enough where 299 s was not.
    populate_villages(state, players, t0 + 300s);
    EXPECT_EQ(villagers(), expected);
}

// With the centre's section alone loaded, houses elsewhere get nobody, yet the record is made and
// starts the wait. Loading the rest does not shorten it: the full number appears at 300 s, not at
// 299 s.
TEST_F(Villages, HousesInUnloadedSectionsLeaveAnEmptyRecordThatWaits) {
    testing::load_air(state, chunk_pos_of(village.centre.x, village.centre.y, village.centre.z));
    populate_villages(state, players, t0);
    const size_t first = villagers();
    EXPECT_EQ(state.villages.at(village.centre).villagers.size(), first);
    state.mobs.clear();
    load_village();
    populate_villages(state, players, t0 + 299s);
    EXPECT_EQ(villagers(), 0u);
    populate_villages(state, players, t0 + 300s);
    EXPECT_EQ(villagers(), std::min<size_t>(village.houses.size(), 6));

    // Without the centre's section nothing happens at all.
    state.villages.clear();
    state.world.chunks.clear();
    populate_villages(state, players, t0 + 1000s);
    EXPECT_TRUE(state.villages.empty());
}

// A short game at night: two players, the spawning around them, a blow, a shot and some drops.
// Every message both players receive, encoded as on the wire, and how many of each kind.
struct Stream {
    std::string bytes;
    // Indexed by the message's place in the variant, so the array grows with the list of message
    // types.
    std::array<int, std::variant_size_v<ServerMessage>> kinds{};
};

// Seed, instants, positions and actions are all fixed, and each call has its own folder, so
// nothing saved by one run can reach the next.
Stream scripted_stream() {
    testing::TempDir dir;
    ServerState state = testing::test_state(dir.path, 4242);
    auto ana = add_player(state, 1, "Ana");
    auto bob = add_player(state, 2, "Bob");
    const SpawnPoint spawn = find_spawn_point(state.world.generator);
    state.players.at(1).pos = {spawn.x, spawn.y, spawn.z};
    state.players.at(2).pos = {spawn.x + 3, spawn.y, spawn.z + 1};
    state.players.at(1).inventory[0] = ItemStack{Block::Bow, 1, 0, 0};
    state.players.at(1).inventory[1] = ItemStack{Block::Arrow, 20, 0, 0};
    state.time_of_day = 0.85f;
    std::vector<ChunkPos> around;
    const ChunkPos c = chunk_pos_of(cell_of(spawn.x), cell_of(spawn.y), cell_of(spawn.z));
    // Loads 7 by 7 columns through every layer beforehand, because reading a block never loads its
    // section.
    for (int32_t y = kMinChunkY; y <= kMaxChunkY; ++y)
        for (int32_t z = c.z - 3; z <= c.z + 3; ++z)
            for (int32_t x = c.x - 3; x <= c.x + 3; ++x) around.push_back(ChunkPos{x, y, z});
    load_missing_chunks(state.world, around);

    const uint32_t cow = spawn_mob(state, MobKind::Cow, Vec3f{spawn.x + 1, spawn.y, spawn.z});
    const Instant t0 = Instant{} + 1000s;
    WireBuffer out;
    Stream stream;
    for (int tick = 0; tick < 400; ++tick) {
        const Instant now = t0 + tick * 50ms;
        // Blows fall on ticks 10, 50 and so on to 370, ten in all and two seconds apart. Shots
        // come on ticks 30 to 390, seven in all, well within the twenty arrows.
        if (tick % 40 == 10) attack_mob(state, 1, cow, 0, now);
        if (tick % 60 == 30) shoot_arrow(state, 1, 0, Vec3f{0.3f, 0.2f, -1}, 0.8f, now);
        if (tick % 25 == 0)
            drop_block_items(state, Block::Wheat3, BlockPos{cell_of(spawn.x) + 2, cell_of(spawn.y) + 1, cell_of(spawn.z)}, now);
        // Items move before the world tick and projectiles after it. This order sets the order of
        // the messages, and so the bytes compared.
        if (!state.items.empty()) step_dropped_items(state, now);
        tick_world(state, now);
        if (!state.projectiles.empty()) step_projectiles(state, now);
        // Both channels are emptied every tick, Ana's first, which fixes how the two players'
        // messages interleave in the stream.
        for (auto* ch : {&ana, &bob})
            for (const ServerMessage& m : drain(*ch)) {
                encode_server_message(m, out);
                ++stream.kinds[m.index()];
            }
    }
    stream.bytes.assign(out.begin(), out.end());
    return stream;
}

TEST(Determinism, OneScriptGivesOneStreamHereAndInAFreshProcess) {
    // The child process runs this same test with the variable set. It writes its stream and
    // returns here, before the part that would start another child.
    if (const char* path = std::getenv("QUERVEL_STREAM_OUT")) {
        std::ofstream(path, std::ios::binary) << scripted_stream().bytes;
        return;
    }
    const Stream run = scripted_stream();
    const std::string& first = run.bytes;
    // The script reaches every rule it is meant to exercise.
    for (size_t kind : {ServerMessage(server_msg::MobSpawned{}).index(), ServerMessage(server_msg::MobMoved{}).index(),
                        ServerMessage(server_msg::MobHurt{}).index(), ServerMessage(server_msg::ItemMoved{}).index(),
                        ServerMessage(server_msg::ProjectileRemoved{}).index()})
        EXPECT_GT(run.kinds[kind], 0) << kind;
    // A second run in this process shows up state left over from the first. Comparing inside
    // EXPECT_TRUE keeps a mismatch from printing both streams in full.
    EXPECT_TRUE(scripted_stream().bytes == first);

    testing::TempDir dir;
    char self[4096] = {};
    // readlink adds no terminating zero, so the buffer starts zeroed and its last byte is held
    // back.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const auto file = dir.path / "stream.bin";
    testing::ChildProcess child(self, {"--gtest_filter=Determinism.*"},
                                {"QUERVEL_STREAM_OUT=" + file.string()}, dir.path);
    ASSERT_EQ(child.wait_exit(), 0) << child.out();
    std::ifstream in(file, std::ios::binary);
    std::stringstream fresh;
    fresh << in.rdbuf();
    EXPECT_TRUE(fresh.str() == first) << fresh.str().size() << " bytes against " << first.size();
}

}  // namespace
}  // namespace quervel
