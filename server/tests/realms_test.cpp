// Realm gates with their keys and ways home, and boss altars with their offerings.
#include "server/game/realms.h"

#include <gtest/gtest.h>

#include "common/inventory.h"
#include "server/game/creatures.h"
#include "server/game/levels.h"
#include "server/tests/play_fixture.h"

namespace quervel {
namespace {

namespace cm = client_msg;
namespace sm = server_msg;
using testing::drain;
using testing::notices;
using testing::only;
using testing::put_block;

// Ana and Bob start near the origin, beside the blocks each test puts down. Every action goes
// through the client's UseBlock message, and the tests read the resulting positions, inventories,
// creatures and notices.
struct Realms : testing::AnaAndBob {
    Realms() : AnaAndBob({3.5f, 64, 3.5f}) {}
};

TEST_F(Realms, AGateTakesTheKeyFromTheLastSlotThatHoldsOne) {
    const BlockPos menhir{2, 64, 0};
    put_block(state, menhir, Block::Menhir);
    // Two slots hold the key. The single shard in slot 20 is taken and its slot becomes empty,
    // while the 2 shards in slot 3 stay.
    give(1, 3, Block::MoonShard, 2);
    give(1, 20, Block::MoonShard, 1);
    act(1, cm::UseBlock{menhir, 0});
    Player& p = player(1);
    EXPECT_EQ(p.inventory[3]->count, 2);
    EXPECT_FALSE(p.inventory[20]);
    EXPECT_EQ(p.pos, kPaleLandsArrival);
    // The fall height restarts at the arrival's y of 65, so the jump between realms is not
    // measured as a fall.
    EXPECT_EQ(p.fall_start_y, 65);
    // The overworld gate is remembered here; the way back below is worked out from this position.
    EXPECT_EQ(p.realm_return, menhir);
    const auto got = drain(ana);
    ASSERT_EQ(got.size(), 3u);
    // The order is fixed: the inventory without the key, the new position, then the notice.
    EXPECT_TRUE(std::holds_alternative<sm::Inventory>(got[0]));
    EXPECT_EQ(got[1], ServerMessage(sm::SetPosition{32003.5f, 65, 230.5f}));
    EXPECT_EQ(notices(got), std::vector<std::string>{
                                "Les Terres Pâles s'ouvrent. Suivez le chemin dallé jusqu'à l'autel, au nord."});

    // Any gate inside the realm leads back beside the overworld gate, without a key.
    const BlockPos inside{32003, 64, 232};
    put_block(state, inside, Block::Menhir);
    p.pos = {32003.5f, 65, 230.5f};
    act(1, cm::UseBlock{inside, 0});
    // Two blocks along +x from the centre of the gate at x 2: 2.5 + 2 = 4.5, with z at the middle
    // of its block.
    EXPECT_EQ(p.pos, (EntityPos{4.5f, 64, 0.5f}));
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Le monde des vivants vous reprend."});
    // Going home does not clear the remembered gate, which the next return needs.
    EXPECT_EQ(p.realm_return, menhir);

    // Once the overworld gate is gone, home is the respawn point.
    put_block(state, menhir, Block::Air);
    // Ana went home above, so she is put back in the realm within reach of the inner gate.
    p.pos = {32003.5f, 65, 230.5f};
    act(1, cm::UseBlock{inside, 0});
    EXPECT_EQ(p.pos, respawn_point(state, p.bed));
}

TEST_F(Realms, KeysAndCreative) {
    const BlockPos tide{2, 64, 0};
    put_block(state, tide, Block::TideStone);
    // Even nine shards do not open a tide stone. The only message is the refusal, so none of them
    // was taken.
    give(1, 0, Block::MoonShard, 9);  // the wrong key
    act(1, cm::UseBlock{tide, 0});
    EXPECT_EQ(drain(ana), std::vector{ServerMessage(
                              sm::Chat{"", "La pierre reste froide : il lui faut un lingot astral."})});
    EXPECT_FALSE(player(1).realm_return);

    player(1).mode = GameMode::Creative;
    // A creative player passes without the key, and since nothing is taken no inventory is sent.
    act(1, cm::UseBlock{tide, 0});
    EXPECT_EQ(player(1).pos, kSunkenReefArrival);
    const auto got = drain(ana);
    EXPECT_TRUE(only<sm::Inventory>(got).empty());
    EXPECT_EQ(notices(got),
              std::vector<std::string>{"Les flots se referment sur vous. La conque repose au nord du récif."});

    // Bob plays in survival with no key at all, which shows the refusal of both kinds of gate.
    player(2).pos = {1.5f, 64, 0.5f};
    act(2, cm::UseBlock{{2, 64, 0}, 0});
    EXPECT_EQ(notices(drain(bob)), std::vector<std::string>{"La pierre reste froide : il lui faut un lingot astral."});
    put_block(state, {2, 64, 1}, Block::Menhir);
    act(2, cm::UseBlock{{2, 64, 1}, 0});
    EXPECT_EQ(notices(drain(bob)), std::vector<std::string>{"Le menhir reste muet : il lui faut un Éclat de lune."});
}

TEST_F(Realms, AltarsWakeOneBossAtATime) {
    const BlockPos conch{2, 64, 0};
    put_block(state, conch, Block::Conch);
    // One pearl short of the three required: the altar refuses and spawns nothing.
    give(1, 0, Block::Pearl, 2);
    act(1, cm::UseBlock{conch, 0});
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Il faut déposer 3 Perles dans la conque."});
    EXPECT_TRUE(state.mobs.empty());

    give(1, 1, Block::Pearl, 5);
    drain(bob);
    act(1, cm::UseBlock{conch, 0});
    // Offerings are counted over all slots but taken from the last one first: of 2 + 5 pearls,
    // slot 1 goes from 5 to 2 and slot 0 is untouched.
    EXPECT_EQ(player(1).inventory[0]->count, 2);
    EXPECT_EQ(player(1).inventory[1]->count, 2);
    ASSERT_EQ(state.mobs.size(), 1u);
    const Mob& boss = state.mobs.begin()->second;
    EXPECT_EQ(boss.kind, MobKind::Tidemother);
    // The boss appears at the middle of the conch's column, one block higher and at z -10, clear
    // of the player who woke it.
    EXPECT_EQ(boss.body.pos, (Vec3f{2.5f, 65, -10}));
    const auto to_bob = drain(bob);
    EXPECT_EQ(only<sm::MobSpawned>(to_bob).size(), 1u);
    EXPECT_EQ(notices(to_bob), std::vector<std::string>{"Ana a réveillé : Mère des Marées !"});
    EXPECT_EQ(only<sm::Inventory>(drain(ana)).size(), 1u);

    // The remaining 2 + 2 pearls would pay for another boss, so it is the living one that causes
    // the refusal. Nothing may be taken in that case.
    act(1, cm::UseBlock{conch, 0});
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Mère des Marées est déjà éveillé !"});
    EXPECT_EQ(player(1).inventory[1]->count, 2);

    const BlockPos altar{-2, 64, 0};
    put_block(state, altar, Block::Altar);
    // The Watcher stands far from the altar and still blocks it, so distance does not matter. The
    // Tidemother is alive as well, yet the notice names the Watcher: this altar asks after its own
    // boss.
    spawn_mob(state, MobKind::Watcher, Vec3f{100, 64, 100});
    give(1, 5, Block::MoonShard, 3);
    drain(ana);
    act(1, cm::UseBlock{altar, 0});
    EXPECT_EQ(notices(drain(ana)), std::vector<std::string>{"Veilleur Pâle est déjà éveillé !"});
    EXPECT_EQ(player(1).inventory[5]->count, 3);

    // Creative wakes without offerings.
    state.mobs.clear();
    player(2).mode = GameMode::Creative;
    player(2).inventory = inventory_new();
    act(2, cm::UseBlock{altar, 0});
    EXPECT_EQ(state.mobs.size(), 1u);
    EXPECT_TRUE(only<sm::Inventory>(drain(bob)).empty());
    player(2).mode = GameMode::Survival;
    // With the boss gone, the missing offerings are the only reason left to refuse.
    state.mobs.clear();
    act(2, cm::UseBlock{altar, 0});
    EXPECT_EQ(notices(drain(bob)), std::vector<std::string>{
                                       "Il faut déposer 3 Éclats de lune sur l'autel pour réveiller le Veilleur."});
}

// Both borders belong to the realms: 30500 and -30500 are already inside, and anything closer to
// zero is the overworld.
TEST(RealmRules, XTellsTheRealms) {
    EXPECT_EQ(realm_at(30500.0), Realm::PaleLands);
    EXPECT_EQ(realm_at(30499.9f), Realm::Overworld);
    EXPECT_EQ(realm_at(-30500.0), Realm::SunkenReef);
    EXPECT_EQ(realm_at(-30499.5), Realm::Overworld);
}

}  // namespace
}  // namespace quervel
