// Creating creatures, counting them, spawn spots, the sky test and spawning around players.
#include "server/game/creatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "common/worldgen/terrain.h"
#include "server/game/entity_math.h"
#include "server/tests/state_fixture.h"
#include "server/tests/world_fixture.h"

namespace quervel {
namespace {

using testing::add_player;
using testing::drain;
using testing::only;

// A flat grass plain with its top at y = 65, loaded from y 32 to 95 over x and z -48..63.
struct Spawning : testing::StateTest {

    Spawning() {
        testing::load_air(state, ChunkPos{-3, 2, -3}, ChunkPos{3, 5, 3});
        testing::put_floor(state, -48, 63, -48, 63, 64, Block::Grass);
    }
    // Builds a snapshot by hand, so spawning can be tried for a player that state.players does not
    // hold.
    PlayerSnapshot at(uint32_t id, Vec3f pos, bool dead = false) { return PlayerSnapshot{id, pos, false, dead}; }
};

TEST_F(Spawning, NewCreaturesTakeTheirKindsNumbersAndReplaceAWrappedId) {
    auto ana = add_player(state, 1, "Ana");
    // The last id before the counter wraps. The next creature must get 1, leaving out 0.
    state.next_mob_id = UINT32_MAX;
    const uint32_t last = spawn_mob(state, MobKind::Troll, Vec3f{1, 65, 2});
    EXPECT_EQ(last, UINT32_MAX);
    const Mob& m = state.mobs.at(last);
    EXPECT_EQ(m.health, 60);
    EXPECT_EQ(m.body.half_width, 0.65f);
    EXPECT_EQ(m.body.height, 2.7f);
    EXPECT_EQ(m.body.speed, 0.45f);
    EXPECT_EQ(m.boss_blast_timer, 6.0f);
    // The heading to wander along starts out equal to the yaw, so a new creature does not begin by
    // turning.
    EXPECT_EQ(m.wander_yaw, m.yaw);
    EXPECT_EQ(only<server_msg::MobSpawned>(drain(ana)),
              (std::vector{server_msg::MobSpawned{last, MobKind::Troll, 1, 65, 2, m.yaw}}));

    spawn_mob(state, MobKind::Pig, Vec3f{0, 65, 0});  // this one is 1
    EXPECT_EQ(spawn_mob(state, MobKind::Cow, Vec3f{0, 65, 0}), 2u);
    // Winds the counter back onto the pig's id. The sheep takes its place in the map, which leaves
    // the troll, the cow and the sheep: three creatures.
    state.next_mob_id = 1;
    EXPECT_EQ(spawn_mob(state, MobKind::Sheep, Vec3f{5, 65, 5}), 1u);
    EXPECT_EQ(state.mobs.at(1).kind, MobKind::Sheep);
    EXPECT_EQ(state.mobs.size(), 3u);
}

TEST_F(Spawning, CountsAreStrictlyWithin64AndSplitByTemper) {
    spawn_mob(state, MobKind::Zombie, Vec3f{63.9f, 0, 0});
    spawn_mob(state, MobKind::Zombie, Vec3f{64, 0, 0});
    spawn_mob(state, MobKind::Watcher, Vec3f{0, 10, 0});  // bosses count as hostile
    spawn_mob(state, MobKind::Boar, Vec3f{0, 0, 5});
    spawn_mob(state, MobKind::Pig, Vec3f{0, -30, 0});
    // The zombie at 63.9 and the Watcher count, the zombie at exactly 64 does not. The other two
    // are the boar, peaceful by kind although it can turn angry, and the pig.
    EXPECT_EQ(count_mobs_near(state.mobs, Vec3f{0, 0, 0}, true), 2u);
    EXPECT_EQ(count_mobs_near(state.mobs, Vec3f{0, 0, 0}, false), 2u);
}

TEST_F(Spawning, SpotsNeedLoadedGroundWithRoomAbove) {
    uint64_t rng = 12345;
    // At distance 0 the spot is the centre itself, so each case can test one chosen column. The
    // cases use different columns and do not disturb one another.
    auto spot = [&](Vec3f centre, bool sky) { return find_mob_spawn_spot(state.world, centre, 0, rng, sky); };
    EXPECT_EQ(spot({4.5f, 70, 4.5f}, true), (Vec3f{4.5f, 65, 4.5f}));
    EXPECT_NE(rng, 12345u);  // the angle is drawn even at distance 0

    testing::put_block(state, BlockPos{6, 64, 6}, Block::OakLeaves);
    EXPECT_FALSE(spot({6.5f, 70, 6.5f}, false));  // leaves are no ground, even for monsters
    testing::put_block(state, BlockPos{7, 64, 7}, Block::Stone);
    // Asking for sky also asks for grass: animals refuse bare stone, while the same stone will do
    // for a monster.
    EXPECT_FALSE(spot({7.5f, 70, 7.5f}, true));
    EXPECT_EQ(spot({7.5f, 70, 7.5f}, false), (Vec3f{7.5f, 65, 7.5f}));
    // The roof is above y = 86, where the scan from 70 begins, so the ground below is still found
    // and only the sky test can refuse it.
    testing::put_block(state, BlockPos{8, 90, 8}, Block::Stone);  // a roof: no sky for animals
    EXPECT_FALSE(spot({8.5f, 70, 8.5f}, true));
    EXPECT_TRUE(spot({8.5f, 70, 8.5f}, false));
    testing::put_block(state, BlockPos{9, 90, 9}, Block::Glass);  // glass lets the sky through
    EXPECT_TRUE(spot({9.5f, 70, 9.5f}, true));
    // The ground at 64 needs cells 65 and 66 free, and water in the upper one is enough to refuse
    // it.
    testing::put_block(state, BlockPos{10, 66, 10}, Block::Water);
    EXPECT_FALSE(spot({10.5f, 70, 10.5f}, false));
    // The scan goes downwards and takes the higher of two grounds: the block at 66 wins over the
    // grass at 64, giving y = 67.
    testing::put_block(state, BlockPos{11, 66, 11}, Block::Stone);  // ground at 66 with room above
    EXPECT_EQ(spot({11.5f, 70, 11.5f}, false), (Vec3f{11.5f, 67, 11.5f}));
    testing::put_block(state, BlockPos{12, 86, 12}, Block::Stone);  // the scan starts in stone at 86
    // Cell 87 is free but 88 is not, and a creature needs two free cells.
    testing::put_block(state, BlockPos{12, 88, 12}, Block::Stone);  // and finds one free cell above it
    EXPECT_FALSE(spot({12.5f, 70, 12.5f}, false));

    // An unloaded section anywhere in the scan fails the search instead of being skipped.
    state.world.chunks.erase(ChunkPos{0, 5, 0});
    EXPECT_FALSE(spot({4.5f, 70, 4.5f}, false));
    EXPECT_FALSE(spot({4.5f, 130, 4.5f}, false));  // the scan starts above the world
    EXPECT_FALSE(spot({200, 70, 200}, false));
    // A NaN coordinate has to come back as no spot and not reach a conversion to a cell number.
    EXPECT_FALSE(spot({std::nanf(""), 70, 0}, false));
}

TEST_F(Spawning, SkyIsOpenThroughLeavesAndOutsideTheWorld) {
    EXPECT_TRUE(sees_sky(state.world, BlockPos{0, 64, 0}));
    testing::put_block(state, BlockPos{0, 80, 0}, Block::OakLeaves);
    EXPECT_TRUE(sees_sky(state.world, BlockPos{0, 64, 0}));
    // From y = 64 this stone is 40 cells up and is not seen; from y = 65 it is 39 up and closes
    // the sky.
    testing::put_block(state, BlockPos{0, 104, 0}, Block::Stone);  // 40 cells up: out of reach
    EXPECT_TRUE(sees_sky(state.world, BlockPos{0, 64, 0}));
    EXPECT_FALSE(sees_sky(state.world, BlockPos{0, 65, 0}));
    // There is no cell number above INT32_MAX, so looking up from here must answer without
    // overflowing.
    EXPECT_TRUE(sees_sky(state.world, BlockPos{0, INT32_MAX, 0}));
}

TEST_F(Spawning, TheCapAndDeadPlayersSpawnNothing) {
    const std::vector<PlayerSnapshot> dead{at(1, {8, 65, 8}, true)};
    const uint64_t rng = state.rng;
    spawn_around_players(state, dead);
    EXPECT_TRUE(state.mobs.empty());
    // An unchanged generator shows that the dead player was passed over before any draw was made.
    EXPECT_EQ(state.rng, rng);

    // The pigs are 1000 blocks from the player and still stop the spawning, so the cap of 120
    // counts the whole world and not the surroundings.
    for (int i = 0; i < 120; ++i) spawn_mob(state, MobKind::Pig, Vec3f{1000, 0, 0});
    const uint64_t before = state.rng;
    spawn_around_players(state, std::vector{at(1, {8, 65, 8})});
    EXPECT_EQ(state.mobs.size(), 120u);
    EXPECT_EQ(state.rng, before);
}

TEST_F(Spawning, AnimalsComeInSmallGroupsAwayFromPlayers) {
    state.time_of_day = 0.5f;  // by day under open sky: no monster
    size_t total = 0;
    // Many calls bring nothing, as the draws decide, so 30 rounds are added up and the total is
    // held to a loose lower bound.
    for (int round = 0; round < 30; ++round) {
        state.mobs.clear();
        spawn_around_players(state, std::vector{at(1, {8, 65, 8})});
        std::vector<Vec3f> spots;
        for (const auto& [id, m] : state.mobs) {
            EXPECT_FALSE(is_hostile(m.kind));
            EXPECT_GT(distance_sq(m.body.pos, Vec3f{8, 65, 8}), 14.0f * 14.0f);
            // Creatures are put 0.2 above the ground top of 65, not level with it.
            EXPECT_FLOAT_EQ(m.body.pos[1], 65.2f);
            spots.push_back(m.body.pos);
        }
        EXPECT_LE(spots.size(), 3u);
        total += spots.size();
    }
    EXPECT_GT(total, 10u);
}

// The monster's spot and draws, found by replaying the spawning rule's first draws on a copy.
struct MonsterSpot {
    // The generator state before the draws. Putting it back into state.rng makes the next spawning
    // round repeat them.
    uint64_t rng;
    Vec3f spot;
};
// Works on a copy of the generator and must keep the draw order of spawn_around_players: first the
// 0.6 chance, then a distance from 16 to 34, then the angle drawn inside find_mob_spawn_spot. A
// draw added to the rule ahead of these would make this predict the wrong spot.
std::optional<MonsterSpot> next_monster_spot(const ServerState& state, Vec3f player) {
    uint64_t r = state.rng;
    if (!(next_random(r) < 0.6f)) return std::nullopt;
    const float distance = 16.0f + 18.0f * next_random(r);
    const auto spot = find_mob_spawn_spot(state.world, player, distance, r, false);
    if (!spot) return std::nullopt;
    // Returns state.rng and not the advanced r, so that the caller can replay from the start.
    return MonsterSpot{state.rng, *spot};
}

TEST_F(Spawning, MonstersNeedNightOrCoverAndNoLightNear) {
    const Vec3f player{8, 65, 8};
    // Ten animals near the player: no animal draw, the first draw is the monster's.
    for (int i = 0; i < 10; ++i) spawn_mob(state, MobKind::Pig, Vec3f{-20, 65, -20});
    std::optional<MonsterSpot> found;
    // Tries seeds until one passes the chance and also lands on usable ground.
    for (uint64_t seed = 1; !found; ++seed) {
        state.rng = seed;
        found = next_monster_spot(state, player);
    }
    const BlockPos cell{cell_of(found->spot[0]), cell_of(found->spot[1]), cell_of(found->spot[2])};
    struct Case {
        float time;
        std::optional<BlockPos> light;
        Block light_kind;
        bool spawns;
    };
    // Light reaches 7 cells along each axis, as a box and not a sphere: the torch at (7, 7, 7) is
    // about 12 blocks away and still blocks the monster, while moving it to 8 on x lets the
    // monster come.
    const Case cases[] = {
        {0.9f, std::nullopt, Block::Torch, true},
        {0.5f, std::nullopt, Block::Torch, false},  // day under open sky
        {0.9f, BlockPos{cell.x + 7, cell.y + 7, cell.z + 7}, Block::Torch, false},
        {0.9f, BlockPos{cell.x - 7, cell.y - 1, cell.z + 3}, Block::Lantern, false},
        {0.9f, BlockPos{cell.x + 8, cell.y + 7, cell.z + 7}, Block::Torch, true},
    };
    for (const Case& c : cases) {
        // Rewinding the generator gives each case the same spot, so only the hour and the light
        // differ.
        state.rng = found->rng;
        // Removes the monsters and keeps the ten pigs. Without them an animal draw would come
        // first and shift the monster's numbers.
        std::erase_if(state.mobs, [](const auto& e) { return is_hostile(e.second.kind); });
        state.time_of_day = c.time;
        if (c.light) testing::put_block(state, *c.light, c.light_kind);
        spawn_around_players(state, std::vector{at(1, player)});
        const bool spawned = std::ranges::any_of(state.mobs, [](const auto& e) { return is_hostile(e.second.kind); });
        EXPECT_EQ(spawned, c.spawns) << c.time;
        // Takes the light away again, or it would keep the later cases lit.
        if (c.light) testing::put_block(state, *c.light, Block::Air);
    }

    // Any player, dead or in Creative, at 14 blocks or nearer keeps the monster away.
    for (float gap : {0.0f, 14.0f, 14.1f}) {
        state.rng = found->rng;
        state.time_of_day = 0.9f;
        std::erase_if(state.mobs, [](const auto& e) { return is_hostile(e.second.kind); });
        // The second player is dead as well as in Creative, yet still counts for the distance.
        // Exactly 14 blocks is too near, 14.1 is far enough.
        const std::vector players{at(1, player), PlayerSnapshot{2, vec_add(found->spot, Vec3f{gap, 0, 0}), true, true}};
        spawn_around_players(state, players);
        const bool spawned = std::ranges::any_of(state.mobs, [](const auto& e) { return is_hostile(e.second.kind); });
        EXPECT_EQ(spawned, gap > 14.0f) << gap;
    }
}

// Which kinds the world spawns where: by realm, biome, cover and time of day, each kind as often as its
// draws make it, in groups of 1 to 3 laid out beside the first. Every row is a grass plain somewhere in
// seed 7's world, spawned on a few thousand times; a group or monster counts in its row only when the
// column it stands on has the row's biome.
TEST(SpawnTable, KindsByRealmBiomeCoverAndTime) {
    using enum MobKind;
    using Shares = std::map<MobKind, double>;
    const Shares farm{{Pig, 0.125},  {Cow, 0.125},  {Sheep, 0.125},  {Chicken, 0.125},
                      {Deer, 0.125}, {Boar, 0.125}, {Badger, 0.125}, {Goose, 0.125}};
    // Shrinks the whole farm list to the part of the draws that a biome leaves to it.
    auto farm_scaled = [&](double share) {
        Shares out;
        for (auto [kind, p] : farm) out[kind] = p * share;
        return out;
    };
    // With 0.4 left for the farm list each of its kinds has 0.05. The goose is one of them, so its
    // own 0.6 is added on top and makes 0.65.
    Shares swamp_animals = farm_scaled(0.4);
    swamp_animals[Goose] += 0.6;
    Shares autumn_animals = farm_scaled(0.6);
    // The hedgehog is not a farm kind, so its 0.4 simply joins the eight at 0.075 each.
    autumn_animals[Hedgehog] = 0.4;
    const Shares open_night{{Zombie, 0.4}, {Spider, 0.2}, {Scarecrow, 0.25}, {Mandrake, 0.15}};

    struct Row {
        const char* where;
        int32_t x, z;
        std::optional<Biome> biome;  // none: any column counts
        bool roofed;
        float time;
        Shares animals, monsters;  // empty: none may come
    };
    const Row rows[] = {
        {"plains by day", -1200, -6000, Biome::Plains, false, 0.5f, farm, {}},
        {"autumn forest by day", -5700, -5900, Biome::AutumnForest, false, 0.5f, autumn_animals, {}},
        {"badlands by day", -2900, -5900, Biome::Badlands, false, 0.5f, {{Vulture, 1.0}}, {}},
        {"swamp by day", 12350, -19200, Biome::Swamp, false, 0.5f, swamp_animals, {}},
        {"plains by night", -1200, -6000, Biome::Plains, false, 0.9f, farm, open_night},
        {"swamp by night", 12350, -19200, Biome::Swamp, false, 0.9f, swamp_animals,
         {{Toad, 0.6}, {Scarecrow, 0.25}, {Mandrake, 0.15}}},
        {"under a roof by day", -1200, -6000, std::nullopt, true, 0.5f, {},
         {{Zombie, 0.45}, {Spider, 0.35}, {Troll, 0.2}}},
        {"pale lands by day", 31000, 0, std::nullopt, false, 0.5f, {{SkyJelly, 1.0}},
         {{Wisp, 0.45}, {Stalker, 0.35}, {Sentinel, 0.2}}},
        {"sunken reef by day", -31000, 0, std::nullopt, false, 0.5f, {{Crab, 1.0}}, {{Eel, 0.6}, {CoralGuard, 0.4}}},
    };
    constexpr int kRounds = 4000;
    for (const Row& row : rows) {
        // A new folder and state for each row, so that no blocks, creatures or generator state
        // carry over from the one before.
        testing::TempDir dir;
        ServerState state = testing::test_state(dir.path, 7);
        state.time_of_day = row.time;
        const ChunkPos c = chunk_pos_of(row.x, 64, row.z);
        // Four chunks on each side cover at least 64 cells from the player, enough to hold the
        // floor of 60 each way. The biome comes from the generator, so this artificial plain does
        // not change it.
        testing::load_air(state, ChunkPos{c.x - 4, 2, c.z - 4}, ChunkPos{c.x + 4, 5, c.z + 4});
        testing::put_floor(state, row.x - 60, row.x + 60, row.z - 60, row.z + 60, 64, Block::Grass);
        if (row.roofed)  // above where the spot search starts
            testing::put_floor(state, row.x - 60, row.x + 60, row.z - 60, row.z + 60, 85, Block::Stone);
        const Vec3f player{static_cast<float>(row.x) + 0.5f, 65, static_cast<float>(row.z) + 0.5f};
        const std::vector players{PlayerSnapshot{1, player, false, false}};

        std::map<MobKind, int> animals, monsters;
        std::set<size_t> group_sizes;
        int animal_total = 0, monster_total = 0;
        for (int round = 0; round < kRounds; ++round) {
            state.mobs.clear();
            spawn_around_players(state, players);
            std::vector<const Mob*> group;
            for (const auto& [id, m] : state.mobs) {
                // A creature can land across a biome border, where other kinds are right, so its
                // own column is checked and not the player's.
                const bool counts = !row.biome || terrain_column(state.world.generator, cell_of(m.body.pos[0]),
                                                                 cell_of(m.body.pos[2])).biome == *row.biome;
                if (is_hostile(m.kind)) {
                    if (counts) ++monsters[m.kind], ++monster_total;
                } else {
                    // Animals are gathered first and judged as a group by the first one, because
                    // the others are only laid out beside it.
                    group.push_back(&m);
                }
            }
            if (group.empty()) continue;
            // Ids rise in the order of spawning, so sorting by them puts the first animal in front
            // whatever order the map gives.
            std::ranges::sort(group, {}, &Mob::id);
            const Vec3f first = group.front()->body.pos;
            const bool counts = !row.biome || terrain_column(state.world.generator, cell_of(first[0]),
                                                             cell_of(first[2])).biome == *row.biome;
            if (!counts) continue;
            ++animals[group.front()->kind];
            ++animal_total;
            group_sizes.insert(group.size());
            for (size_t i = 0; i < group.size(); ++i) {
                EXPECT_EQ(group[i]->kind, group.front()->kind) << row.where;
                const float step = static_cast<float>(i);
                // The places beside the first are (0, 0), (0.7, 0.7) and (1.4, 0): x grows with
                // each animal and z alternates.
                EXPECT_FLOAT_EQ(group[i]->body.pos[0], first[0] + 0.7f * step) << row.where;
                EXPECT_FLOAT_EQ(group[i]->body.pos[1], first[1]) << row.where;
                EXPECT_FLOAT_EQ(group[i]->body.pos[2], first[2] + 0.7f * static_cast<float>(i % 2)) << row.where;
            }
        }
        // Compares the counted kinds with the wanted shares in both directions: no unexpected kind
        // may appear, and each wanted one must come about as often as stated. A failed ASSERT
        // leaves only this lambda, so the other rows are still checked.
        auto expect_shares = [&](const char* what, const std::map<MobKind, int>& seen, int total, const Shares& want) {
            if (want.empty()) {
                EXPECT_EQ(total, 0) << row.where << ": no " << what << " may come";
                return;
            }
            // With 1000 samples a share of one half has a standard error of about 0.016, so the
            // tolerance of 0.035 below is a little over two of them. Far fewer samples would make
            // the comparison meaningless.
            ASSERT_GT(total, 1000) << row.where << ": too few " << what << " to judge";
            for (const auto& [kind, n] : seen)
                EXPECT_TRUE(want.contains(kind)) << row.where << ": " << mob_enum_name(kind) << " among the " << what;
            for (const auto& [kind, p] : want) {
                const auto it = seen.find(kind);
                // A kind that never came counts as 0 and is compared all the same, so its absence
                // fails the test instead of going unnoticed.
                const double share = it == seen.end() ? 0.0 : double(it->second) / total;
                EXPECT_NEAR(share, p, 0.035) << row.where << ": " << mob_enum_name(kind) << " among the " << what;
            }
        };
        expect_shares("animals", animals, animal_total, row.animals);
        expect_shares("monsters", monsters, monster_total, row.monsters);
        if (!row.animals.empty()) {
            // Comparing the sets exactly asks for both: sizes 1, 2 and 3 all occur, and no other
            // size does.
            EXPECT_EQ(group_sizes, (std::set<size_t>{1, 2, 3})) << row.where;
        }
    }
}

TEST_F(Spawning, NamesInKindOrder) {
    const auto names = summon_name_list();
    // Must hold before the entries are read, since front(), back() and index 11 need a list that
    // long. The three names then pin the order at both ends and in the middle.
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names.front(), "Cochon");
    EXPECT_EQ(names[11], "Épouvantail");
    EXPECT_EQ(names.back(), "Mère des Marées");
}

}  // namespace
}  // namespace quervel
