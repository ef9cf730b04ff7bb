/*
 * Feeds server messages into a LinkedSession and checks what apply_server_messages does with them.
 * The effects show in the GameSession: plain fields, the maps of players, mobs, items and
 * projectiles, the world's sections with their dirty and urgent sets, and the queued sounds. Tests
 * either call receive(), which queues one message and applies it at once, or fill and close the
 * queue themselves to see the limit per call and the loss of the connection. Replies go out on a
 * second queue, which sent() empties.
 */
#include "client/game/server_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "client/game/game_session.h"
#include "client/game/meshing.h"
#include "client/mesh/mesher.h"
#include "client/tests/game_fixtures.h"
#include "common/util/numeric.h"

namespace quervel {
namespace {

using testing::fill_sections;
using testing::LinkedSession;
using testing::put_section;
using testing::set_of;

// Queues and applies in one step on the calling thread, so the effect can be checked as soon as
// this returns.
void receive(LinkedSession& link, ServerMessage message) {
    link.from_server->send(std::move(message));
    apply_server_messages(link.session);
}

// Takes the messages out as it reads them, so a second call returns only what was sent in between.
std::vector<ClientMessage> sent(LinkedSession& link) {
    std::vector<ClientMessage> out;
    while (auto m = link.sent->try_receive()) out.push_back(std::move(*m));
    return out;
}

std::vector<uint8_t> blob_of(Block fill) {
    Chunk c;
    c.blocks.fill(fill);
    return encode_chunk(c);
}

const Vec3f kNowhere{};

// Messages whose effect is a few fields, and the sounds they raise.
TEST(ServerMessages, EachMessageChangesItsFields) {
    struct Case {
        const char* name;
        // Prepares the session: entries the message refers to, or field values it should
        // overwrite, so that a default cannot pass for an effect.
        std::function<void(GameSession&)> before;
        ServerMessage message;
        std::function<void(const GameSession&)> check;
        std::vector<SoundEvent> sounds;
    };
    const auto none = [](GameSession&) {};
    const Case cases[] = {
        {"welcome", [](GameSession& s) { s.velocity = {1, 2, 3}, s.flying = s.on_ground = true, s.half_width = 9; },
         server_msg::Welcome{7, 1.5f, 70.0f, -2.5f, GameMode::Creative, 0.75f, 6, "Salut"},
         [](const GameSession& s) {
             EXPECT_EQ(s.player_id, 7u);
             EXPECT_EQ(s.position, (Vec3f{1.5f, 70.0f, -2.5f}));
             EXPECT_EQ(s.spawn_point, s.position);
             EXPECT_EQ(s.velocity, Vec3f{});
             EXPECT_FALSE(s.flying || s.on_ground);
             EXPECT_EQ(s.half_width, 0.3f);
             EXPECT_EQ(s.mode, GameMode::Creative);
             EXPECT_EQ(s.time_of_day, 0.75f);
             EXPECT_EQ(s.view_distance, 6u);
             EXPECT_TRUE(s.welcomed);
             // ASSERT, not EXPECT, because the next line would read past the end of an empty list.
             // It leaves only this lambda; the row's later checks still run.
             ASSERT_EQ(s.chat.size(), 1u);
             EXPECT_EQ(s.chat[0].text, "Salut");
         },
         {}},
        {"welcome without motd", none, server_msg::Welcome{1, 0, 0, 0, GameMode::Survival, 0, 8, ""},
         [](const GameSession& s) { EXPECT_TRUE(s.chat.empty()); }, {}},
        {"welcome view distance above 32", none, server_msg::Welcome{1, 0, 0, 0, GameMode::Survival, 0, 1000000, ""},
         [](const GameSession& s) { EXPECT_EQ(s.view_distance, 32u); }, {}},
        {"welcome view distance below 0", none, server_msg::Welcome{1, 0, 0, 0, GameMode::Survival, 0, -5, ""},
         [](const GameSession& s) { EXPECT_EQ(s.view_distance, 0u); }, {}},
        {"disconnect", [](GameSession& s) { s.status = "avant"; }, server_msg::Disconnect{"Serveur complet"},
         [](const GameSession& s) { EXPECT_EQ(s.status, "Serveur complet"); }, {}},
        {"player joined", none, server_msg::PlayerJoined{14, "Ana", 1, 2, 3},
         [](const GameSession& s) {
             const RemotePlayer& p = s.players.at(14);
             EXPECT_EQ(p.name, "Ana");
             EXPECT_EQ(p.position, (Vec3f{1, 2, 3}));
             EXPECT_EQ(p.target_position, p.position);
             EXPECT_EQ(p.colour, (Vec3f{0.95f, 0.70f, 0.20f}));  // 14 mod 6 = 2
         },
         {}},
        {"player moved", [](GameSession& s) { s.players[3] = {"Bo", {}, {}, 0, {}}; },
         server_msg::PlayerMoved{3, 4, 5, 6, 1.25f, 0.5f},
         [](const GameSession& s) {
             // A move sets the target and leaves the position as it was, while the yaw is taken
             // over at once.
             EXPECT_EQ(s.players.at(3).target_position, (Vec3f{4, 5, 6}));
             EXPECT_EQ(s.players.at(3).position, Vec3f{});
             EXPECT_EQ(s.players.at(3).yaw, 1.25f);
         },
         {}},
        {"unknown player moved", none, server_msg::PlayerMoved{3, 4, 5, 6, 1, 0},
         [](const GameSession& s) { EXPECT_TRUE(s.players.empty()); }, {}},
        {"player left", [](GameSession& s) { s.players[3] = {}, s.players[4] = {}; }, server_msg::PlayerLeft{3},
         [](const GameSession& s) { EXPECT_EQ(s.players.size(), 1u); }, {}},
        {"set position", [](GameSession& s) { s.velocity = {1, 1, 1}, s.on_ground = true; },
         server_msg::SetPosition{9, 8, 7},
         [](const GameSession& s) {
             EXPECT_EQ(s.position, (Vec3f{9, 8, 7}));
             EXPECT_EQ(s.velocity, Vec3f{});
             // Unlike a welcome, this message stops the player but leaves on_ground as it was.
             EXPECT_TRUE(s.on_ground);
         },
         {}},
        {"survival stops flying", [](GameSession& s) { s.flying = true, s.mode = GameMode::Creative; },
         server_msg::SetGameMode{GameMode::Survival},
         [](const GameSession& s) { EXPECT_FALSE(s.flying); EXPECT_EQ(s.mode, GameMode::Survival); }, {}},
        {"creative keeps flying", [](GameSession& s) { s.flying = true; }, server_msg::SetGameMode{GameMode::Creative},
         [](const GameSession& s) { EXPECT_TRUE(s.flying); }, {}},
        {"chat from a player", none, server_msg::Chat{"Ana", "bonjour"},
         [](const GameSession& s) { EXPECT_EQ(s.chat.back().text, "<Ana> bonjour"); }, {}},
        {"server notice", none, server_msg::Chat{"", "Ana a rejoint la partie"},
         [](const GameSession& s) { EXPECT_EQ(s.chat.back().text, "Ana a rejoint la partie"); }, {}},
        {"time", none, server_msg::SetTime{0.5f}, [](const GameSession& s) { EXPECT_EQ(s.time_of_day, 0.5f); }, {}},
        {"item spawned over an old one", [](GameSession& s) { s.items[5] = {1, 9, Clock::now(), {}, {}, Block::Dirt, 3}; },
         server_msg::ItemSpawned{5, Block::Sand, 4, 1, 2, 3},
         [](const GameSession& s) {
             // Id 5 was already in use with dirt, a count of 3 and another state; the new item
             // replaces that entry.
             const DroppedItem& i = s.items.at(5);
             EXPECT_EQ(i.state, 2u);
             EXPECT_EQ(i.item, Block::Sand);
             EXPECT_EQ(i.count, 4);
             EXPECT_EQ(i.position, (Vec3f{1, 2, 3}));
             EXPECT_EQ(i.target_position, i.position);
         },
         {}},
        {"item moved", [](GameSession& s) { s.items[5] = {}; }, server_msg::ItemMoved{5, 1, 2, 3},
         [](const GameSession& s) { EXPECT_EQ(s.items.at(5).target_position, (Vec3f{1, 2, 3})); }, {}},
        {"item vanished", [](GameSession& s) { s.items[5] = {}; }, server_msg::ItemRemoved{5, std::nullopt},
         [](const GameSession& s) { EXPECT_TRUE(s.items.empty()); }, {}},
        {"item collected by me", [](GameSession& s) { s.player_id = 2, s.items[5] = {}; },
         server_msg::ItemRemoved{5, 2u},
         [](const GameSession& s) {
             // A collected item stays in the map with its collector and the time, whereas a
             // removal that names no collector erases it at once.
             EXPECT_EQ(s.items.at(5).state, 1u);
             EXPECT_EQ(s.items.at(5).collector, 2u);
             EXPECT_NE(s.items.at(5).collected_at, Instant{});
         },
         {plain_sound(SoundKind::Pop)}},
        {"item collected by another", [](GameSession& s) { s.player_id = 2, s.items[5].position = {4, 5, 6}; },
         server_msg::ItemRemoved{5, 3u}, [](const GameSession& s) { EXPECT_EQ(s.items.at(5).collector, 3u); },
         {sound_at(SoundKind::Pop, {4, 5, 6})}},
        {"unknown item collected", none, server_msg::ItemRemoved{5, 3u},
         [](const GameSession& s) { EXPECT_TRUE(s.items.empty()); }, {}},
        {"mob moved", [](GameSession& s) { s.mobs[8] = {}; }, server_msg::MobMoved{8, 1, 2, 3, 0.5f},
         [](const GameSession& s) {
             EXPECT_EQ(s.mobs.at(8).target_position, (Vec3f{1, 2, 3}));
             EXPECT_EQ(s.mobs.at(8).target_yaw, 0.5f);
             EXPECT_EQ(s.mobs.at(8).yaw, 0.0f);
         },
         {}},
        {"mob hurt", [](GameSession& s) { s.mobs[8].kind = MobKind::Boar, s.mobs[8].position = {1, 2, 3}; },
         server_msg::MobHurt{8}, [](const GameSession& s) { EXPECT_EQ(s.mobs.at(8).hurt, 0.35f); },
         {sound_at(SoundKind::Thump, {1, 2, 3}), sound_at(SoundKind::CreatureHurt, {1, 2, 3}, 8)}},
        {"unknown mob hurt", none, server_msg::MobHurt{8}, [](const GameSession&) {}, {}},
        {"mob gone", [](GameSession& s) { s.mobs[8] = {}; }, server_msg::MobRemoved{8, false},
         [](const GameSession& s) { EXPECT_TRUE(s.mobs.empty()); }, {}},
        {"zombie died", [](GameSession& s) { s.mobs[8].kind = MobKind::Zombie, s.mobs[8].position = {1, 2, 3}; },
         server_msg::MobRemoved{8, true}, [](const GameSession& s) { EXPECT_TRUE(s.mobs.at(8).died_at); },
         {sound_at(SoundKind::DeathGroan, {1, 3, 3})}},
        {"pig died", [](GameSession& s) { s.mobs[8].kind = MobKind::Pig; }, server_msg::MobRemoved{8, true},
         [](const GameSession& s) { EXPECT_TRUE(s.mobs.at(8).died_at); }, {}},
        {"health closes the death screen", [](GameSession& s) { s.death_text = "mort"; }, server_msg::SetHealth{20},
         [](const GameSession& s) { EXPECT_EQ(s.health, 20); EXPECT_FALSE(s.death_text); }, {}},
        {"no health keeps it", [](GameSession& s) { s.death_text = "mort"; }, server_msg::SetHealth{0},
         [](const GameSession& s) { EXPECT_EQ(s.health, 0); EXPECT_TRUE(s.death_text); }, {}},
        {"knockback", [](GameSession& s) { s.velocity = {1, 0, -99}, s.on_ground = true; },
         server_msg::Knockback{2, 300, -5},
         [](const GameSession& s) {
             // The push is added and then each part is held to -100..100: 1 + 2 = 3, 0 + 300
             // becomes 100, and -99 - 5 = -104 becomes -100.
             EXPECT_EQ(s.velocity, (Vec3f{3, 100, -100}));
             EXPECT_FALSE(s.on_ground);
             // Timer and sound also follow a push with NaN or infinity; as the next row shows,
             // that one leaves the velocity alone as a whole, its finite part included.
             EXPECT_EQ(s.knockback_timer, 0.45f);
         },
         {plain_sound(SoundKind::Knock)}},
        {"knockback not finite", [](GameSession& s) { s.velocity = {1, 2, 3}; },
         server_msg::Knockback{std::numeric_limits<float>::quiet_NaN(), 1, std::numeric_limits<float>::infinity()},
         [](const GameSession& s) { EXPECT_EQ(s.velocity, (Vec3f{1, 2, 3})); EXPECT_EQ(s.knockback_timer, 0.45f); },
         {plain_sound(SoundKind::Knock)}},
        {"boss", none, server_msg::BossStatus{MobKind::Tidemother, 40, 90},
         [](const GameSession& s) {
             EXPECT_EQ(s.boss.kind, MobKind::Tidemother);
             EXPECT_EQ(s.boss.health, 40);
             EXPECT_EQ(s.boss.max_health, 90);
             EXPECT_TRUE(s.boss.updated);
         },
         {}},
        {"level up while playing", [](GameSession& s) { s.welcomed = s.movement_enabled = true, s.level = 2; },
         server_msg::SetLevel{3, 120}, [](const GameSession& s) { EXPECT_EQ(s.level, 3); EXPECT_EQ(s.xp, 120u); },
         {plain_sound(SoundKind::Pop), plain_sound(SoundKind::Crunch)}},
        {"level during the join burst", [](GameSession& s) { s.welcomed = true; }, server_msg::SetLevel{3, 120},
         [](const GameSession& s) { EXPECT_EQ(s.level, 3); }, {}},
        {"level down", [](GameSession& s) { s.welcomed = s.movement_enabled = true, s.level = 5; },
         server_msg::SetLevel{3, 1}, [](const GameSession& s) { EXPECT_EQ(s.level, 3); }, {}},
        {"quest", none, server_msg::SetQuest{12}, [](const GameSession& s) { EXPECT_EQ(s.quest, 12); }, {}},
        {"weather", none, server_msg::SetWeather{2}, [](const GameSession& s) { EXPECT_EQ(s.weather, 2); }, {}},
        {"arrow", none, server_msg::Projectile{4, 1, 2, 3, 4, 5, 6, true, false},
         [](const GameSession& s) {
             const ClientProjectile& p = s.projectiles.at(4);
             EXPECT_EQ(p.position, (Vec3f{1, 2, 3}));
             EXPECT_EQ(p.velocity, (Vec3f{4, 5, 6}));
             // The message's last two values land in flag_a and flag_b in that order; they differ
             // here, so a swap would show. The next row sets only the second, and that is the one
             // with a sound.
             EXPECT_TRUE(p.flag_a);
             EXPECT_FALSE(p.flag_b);
         },
         {}},
        {"creature shot", none, server_msg::Projectile{4, 1, 2, 3, 0, 0, 0, false, true},
         [](const GameSession& s) { EXPECT_TRUE(s.projectiles.at(4).flag_b); },
         {sound_at(SoundKind::Swish, {1, 2, 3})}},
        {"projectile removed", [](GameSession& s) { s.projectiles[4].position = {7, 8, 9}; },
         server_msg::ProjectileRemoved{4}, [](const GameSession& s) { EXPECT_TRUE(s.projectiles.empty()); },
         {sound_at(SoundKind::Thump, {7, 8, 9})}},
        {"unknown projectile removed", none, server_msg::ProjectileRemoved{4}, [](const GameSession&) {}, {}},
        {"effect", none, server_msg::EffectAt{1, 2, 3},
         [](const GameSession& s) {
             ASSERT_EQ(s.effects.size(), 1u);
             EXPECT_EQ(s.effects[0].position, (Vec3f{1, 2, 3}));
         },
         {sound_at(SoundKind::Land, {1, 2, 3}, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedSession link;
        // The level rows depend on this step: a rise from 2 to 3 sounds with both welcomed and
        // movement_enabled set, but not with welcomed alone, and a drop from 5 to 3 is silent.
        c.before(link.session);
        receive(link, c.message);
        c.check(link.session);
        // Where a sound has a place, that place is part of the comparison: the zombie at (1, 2, 3)
        // groans at (1, 3, 3), one block higher.
        EXPECT_EQ(link.session.sounds, c.sounds);
        EXPECT_TRUE(sent(link).empty());
    }
}

TEST(ServerMessages, AtMost400AFrameThenTheLossOnceDrained) {
    LinkedSession link;
    // The numbers 0 to 400 make the quest field tell which message was applied last.
    for (int i = 0; i < 401; ++i) link.from_server->send(server_msg::SetQuest{static_cast<uint16_t>(i)});
    link.from_server->close();  // the reader has ended
    apply_server_messages(link.session);
    // The first call stops after 400 messages, the last of them numbered 399. One is still queued,
    // so the closed queue is not yet reported as a loss.
    EXPECT_EQ(link.session.quest, 399);
    EXPECT_FALSE(link.session.connection_lost);
    EXPECT_FALSE(link.session.status);
    apply_server_messages(link.session);
    EXPECT_EQ(link.session.quest, 400);
    EXPECT_TRUE(link.session.connection_lost);
    EXPECT_EQ(link.session.status, "Connexion au serveur perdue");
}

TEST(ServerMessages, ADisconnectReasonOutlivesTheLoss) {
    LinkedSession link;
    link.from_server->send(server_msg::Disconnect{"Serveur complet"});
    link.from_server->close();
    apply_server_messages(link.session);
    EXPECT_TRUE(link.session.connection_lost);
    // Both come in the same call: the reason is stored first, and the loss then keeps a status
    // that is already set instead of writing its own text.
    EXPECT_EQ(link.session.status, "Serveur complet");
}

TEST(ServerMessages, SectionsMarkTheirNeighboursAndFourBelow) {
    LinkedSession link;
    ClientWorld& world = link.session.world;
    // set_of takes a lowest and a highest value for x, y and z in turn, so this is a cube of 27
    // sections; without the middle, 26 are left to fill.
    ChunkPosSet around = set_of(-1, 1, -1, 1, -1, 1);
    around.erase({0, 0, 0});
    fill_sections(world, around, Block::Stone);
    fill_sections(world, set_of(0, 0, -3, -2, 0, 0), Block::Stone);  // below the neighbours' row -1

    receive(link, server_msg::ChunkData{{0, 0, 0}, blob_of(Block::Stone)});
    // The cube again, this time with the middle, plus two below it: of the four sections under the
    // new one, -1 is in the cube, -2 and -3 are added, and -4 is not held here. That makes 29.
    ChunkPosSet expected = set_of(-1, 1, -1, 1, -1, 1);
    expected.insert({0, -2, 0});
    expected.insert({0, -3, 0});
    EXPECT_EQ(world.dirty, expected);
    EXPECT_EQ(world.sections.at({0, 0, 0})->non_air, 4096);
    // Arriving sections go into dirty and not into urgent, which a change to a single block fills.
    EXPECT_TRUE(world.urgent.empty());

    // An all-air section replaces the one held and marks nothing below.
    world.dirty.clear();
    receive(link, server_msg::ChunkData{{0, 0, 0}, blob_of(Block::Air)});
    EXPECT_EQ(world.dirty, set_of(-1, 1, -1, 1, -1, 1));
    EXPECT_EQ(block_at(world, {3, 3, 3}), Block::Air);
}

// Each arriving section learns whether it holds a light source, so that meshing skips the dark
// ones; a torch placed later in a dark one still lights its mesh.
TEST(ServerMessages, SectionsLearnWhetherTheyHoldLightSources) {
    LinkedSession link;
    ClientWorld& world = link.session.world;
    Chunk floor, lamp;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) floor.set(x, 0, z, Block::Stone);
    lamp = floor;
    // The lantern at y = 1 stands just above the stone floor and is the only difference between
    // the two sections.
    lamp.set(8, 1, 8, Block::Lantern);
    receive(link, server_msg::ChunkData{{0, 0, 0}, encode_chunk(floor)});
    // Five sections along x is 80 blocks away, too far to be a neighbour of the first section, so
    // the lantern plays no part in the first one's mesh.
    receive(link, server_msg::ChunkData{{5, 0, 0}, encode_chunk(lamp)});
    EXPECT_FALSE(world.sections.at({0, 0, 0})->may_hold_light_sources);
    EXPECT_TRUE(world.sections.at({5, 0, 0})->may_hold_light_sources);

    // Meshes the section anew on each call and returns the highest top byte among the vertices'
    // light values, which the shift by 24 isolates.
    auto max_block_light = [&] {
        uint32_t most = 0;
        for (const TerrainVertex& v : mesh_section(build_mesh_job(world, {0, 0, 0})).opaque.vertices)
            most = std::max(most, v.light >> 24);
        return most;
    };
    EXPECT_EQ(max_block_light(), 0u);
    set_block(world, {3, 1, 3}, Block::Torch);
    // set_block has to raise the flag with the block; if it stayed false, meshing would skip this
    // section as dark and the torch would light nothing.
    EXPECT_TRUE(world.sections.at({0, 0, 0})->may_hold_light_sources);
    EXPECT_GT(max_block_light(), 0u);
}

TEST(ServerMessages, PositionsThatAreNotNumbersAreIgnored) {
    LinkedSession link;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Only x is bad, yet y = 64 is not used either: the position is taken whole or not at all. The
    // id and the welcome itself still count.
    receive(link, server_msg::Welcome{7, nan, 64, 0, GameMode::Survival, 0.5f, 8, ""});
    EXPECT_TRUE(link.session.welcomed);
    EXPECT_EQ(link.session.player_id, 7u);
    EXPECT_EQ(link.session.position, (Vec3f{0.5f, 80.0f, 0.5f}));
    receive(link, server_msg::SetPosition{3, 70, 4});
    // Infinity is refused like NaN, and the last good position stays.
    receive(link, server_msg::SetPosition{3, inf, 4});
    EXPECT_EQ(link.session.position, (Vec3f{3, 70, 4}));
}

TEST(ServerMessages, BadSectionsAreDropped) {
    LinkedSession link;
    std::vector<uint8_t> truncated = blob_of(Block::Dirt);
    // Half a blob cannot fill a section, so decoding has to notice the early end of the data.
    truncated.resize(truncated.size() / 2);
    receive(link, server_msg::ChunkData{{0, 0, 0}, truncated});
    // This one and the next carry a well-formed blob, but y = 9 and y = -4 lie outside the heights
    // the world holds.
    receive(link, server_msg::ChunkData{{0, 9, 0}, blob_of(Block::Dirt)});
    receive(link, server_msg::ChunkData{{0, -4, 0}, blob_of(Block::Dirt)});
    receive(link, server_msg::ChunkData{{0, 0, 0}, {}});
    EXPECT_TRUE(link.session.world.sections.empty());
    EXPECT_TRUE(link.session.world.dirty.empty());
    EXPECT_FALSE(link.session.status);
}

// Stone gives a break sound whether air or water takes its place, while water that comes or goes
// is silent.
TEST(ServerMessages, BlockChangesSoundOnlyWhenSomethingChanges) {
    struct Case {
        Block old;
        Block now;
        std::vector<SoundEvent> sounds;
    };
    // The middle of block (17, 2, -1): half a block added to each coordinate, so z = -1 gives
    // -0.5.
    const Vec3f centre{17.5f, 2.5f, -0.5f};
    const Case cases[] = {
        {Block::Stone, Block::Stone, {}},
        {Block::Water, Block::Air, {}},
        {Block::Stone, Block::Air, {sound_at(SoundKind::Break, centre, 3)}},
        {Block::Stone, Block::Water, {sound_at(SoundKind::Break, centre, 3)}},
        {Block::Air, Block::Torch, {sound_at(SoundKind::Place, centre, 4)}},  // a torch sounds as wood
        {Block::Air, Block::Water, {}},
        {static_cast<Block>(50), Block::Air, {}},  // an item kind in a section makes no sound
    };
    for (const auto& c : cases) {
        LinkedSession link;
        // Block 17 lies in section 1 and block -1 in section -1, as the division by 16 rounds down
        // and not toward zero.
        put_section(link.session.world, {1, 0, -1}, c.old);
        receive(link, server_msg::BlockChange{{17, 2, -1}, c.now});
        EXPECT_EQ(link.session.sounds, c.sounds) << to_byte(c.old) << " " << to_byte(c.now);
        EXPECT_EQ(block_at(link.session.world, {17, 2, -1}), c.now);
        // Setting the same kind again is no change, so it asks for no new mesh.
        EXPECT_EQ(link.session.world.urgent.empty(), c.old == c.now);
    }

    LinkedSession link;  // a section that has not arrived
    // The change is dropped: it neither sounds nor creates a section that would hold a single
    // block.
    receive(link, server_msg::BlockChange{{17, 2, -1}, Block::Stone});
    EXPECT_TRUE(link.session.sounds.empty());
    EXPECT_TRUE(link.session.world.sections.empty());
}

TEST(ServerMessages, InventoryIsAlwaysThirtySixSlots) {
    const ItemStack wood{Block::OakPlanks, 10, 0, 0};
    struct Case {
        size_t length;
        // Sent with each slot; 1 and 4 are kept, 5 reads as 0.
        uint8_t rune;
        uint8_t read_rune;
    };
    // A length of 40 loses its last four slots; 3 leaves slots 3 to 35 empty and 0 empties all of
    // them.
    for (const Case c : {Case{36, 1, 1}, Case{40, 4, 4}, Case{3, 5, 0}, Case{0, 255, 0}}) {
        LinkedSession link;
        // Left over from before: with 3 or 0 slots sent, slot 20 must end up empty, not keep its
        // planks.
        link.session.inventory[20] = wood;
        std::vector<Slot> slots(c.length);
        for (Slot& slot : slots) slot = ItemStack{Block::Stone, 2, 7, c.rune};
        receive(link, server_msg::Inventory{slots});
        const Inventory& inv = link.session.inventory;
        for (size_t i = 0; i < inv.size(); ++i) {
            if (i < c.length) {
                ASSERT_TRUE(inv[i]) << i;
                EXPECT_EQ(*inv[i], (ItemStack{Block::Stone, 2, 7, c.read_rune})) << i;
            } else {
                EXPECT_FALSE(inv[i]) << i;
            }
        }
    }
}

TEST(ServerMessages, TheCarriedCountFollowsTheNewSlots) {
    struct Case {
        carry::FromSlot carried;
        bool container;
        Carry after;
    };
    const Case cases[] = {
        {{2, 10}, false, carry::FromSlot{2, 4}},   // fewer there now
        {{2, 3}, false, carry::FromSlot{2, 3}},    // enough there
        {{5, 3}, false, carry::None{}},            // emptied
        {{37, 9}, true, carry::FromSlot{37, 6}},   // container slot
        {{40, 1}, true, carry::None{}},            // beyond the container
        {{37, 1}, false, carry::None{}},           // no container held
    };
    for (const auto& c : cases) {
        LinkedSession link;
        GameSession& s = link.session;
        s.carry = c.carried;
        // Container slots are numbered on from the 36 of the inventory: 36 is the empty one and 37
        // holds 6 coal. So a carried 9 from slot 37 drops to 6, and slot 40 does not exist.
        if (c.container) s.container_slots = std::vector<Slot>{std::nullopt, ItemStack{Block::Coal, 6, 0, 0}};
        std::vector<Slot> slots(36);
        // Slot 2 now holds 4, so a carried 10 becomes 4 and a carried 3 stays.
        slots[2] = ItemStack{Block::Dirt, 4, 0, 0};
        receive(link, server_msg::Inventory{slots});
        EXPECT_EQ(s.carry, c.after) << c.carried.slot;
    }
}

TEST(ServerMessages, MobsDrawTheirCallTimerAndShade) {
    LinkedSession link;
    GameSession& s = link.session;
    receive(link, server_msg::MobSpawned{1000, MobKind::Villager, 1, 2, 3, 0.5f});
    // The state a new session's generator starts from is fixed, which makes the draw predictable;
    // one step gives x.
    const uint64_t x = xorshift64(0x123456789abcdef1ull);
    // The top 24 bits of x divided by 2 to the 24th give a float from 0 up to but not including 1,
    // so the timer lies between 3 and 13.
    const float r = static_cast<float>(x >> 40) / 16777216.0f;
    const ClientMob& mob = s.mobs.at(1000);
    EXPECT_EQ(mob.call_timer, 3.0f + 10.0f * r);
    // The shade depends on the id alone: the product wraps at 32 bits, and its top byte is kept.
    // For 1000 that is 145972072 >> 24 = 8.
    EXPECT_EQ(mob.shade, static_cast<uint8_t>((1000u * 0x9E3779B1u) >> 24));
    EXPECT_EQ(mob.kind, MobKind::Villager);
    EXPECT_EQ(mob.position, (Vec3f{1, 2, 3}));
    EXPECT_EQ(mob.target_yaw, 0.5f);
    EXPECT_FALSE(mob.died_at);

    s.mobs.at(1000).died_at = Clock::now();
    receive(link, server_msg::MobSpawned{1000, MobKind::Pig, 0, 0, 0, 0});  // respawned under the same id
    // Exactly one draw for each spawn: the state is now two steps from the start.
    EXPECT_EQ(s.rng, xorshift64(x));
    EXPECT_FALSE(s.mobs.at(1000).died_at);
    EXPECT_EQ(s.mobs.at(1000).kind, MobKind::Pig);
}

TEST(ServerMessages, DeathAndClosingShutTheContainerPanel) {
    struct Case {
        ServerMessage message;
        uint8_t panel;
        bool close_sent;
        // Death closes both panels of the table; ContainerClosed closes 3, the container panel,
        // and leaves 1 open.
        bool panel_closed;
    };
    const Case cases[] = {
        {server_msg::Died{"Ana est morte"}, 3, true, true},
        {server_msg::Died{"Ana est morte"}, 1, false, true},
        {server_msg::ContainerClosed{}, 3, true, true},
        {server_msg::ContainerClosed{}, 1, false, false},
    };
    for (const auto& c : cases) {
        LinkedSession link;
        GameSession& s = link.session;
        s.panel = c.panel;
        s.panel_open = true;
        s.carry = carry::FromSlot{1, 1};
        s.chat_line = "à moitié tap";
        if (c.panel == 3) s.container_slots = std::vector<Slot>(27);
        receive(link, c.message);
        const auto out = sent(link);
        EXPECT_EQ(out.size(), c.close_sent ? 1u : 0u);
        if (c.close_sent) {
            EXPECT_TRUE(std::holds_alternative<client_msg::CloseContainer>(out[0]));
        }
        EXPECT_EQ(!s.panel_open, c.panel_closed);
        if (c.panel_closed) {
            EXPECT_EQ(s.panel, 0);
            EXPECT_EQ(s.carry, Carry{carry::None{}});
            EXPECT_FALSE(s.container_slots);
        }
        const bool died = std::holds_alternative<server_msg::Died>(c.message);
        EXPECT_EQ(s.death_text.has_value(), died);
        // A half typed chat line is dropped on death and survives a closed container.
        EXPECT_EQ(s.chat_line.has_value(), !died);
    }
    LinkedSession link;  // the writer has ended: not an error
    link.session.panel = 3;
    link.sent->close();
    receive(link, server_msg::ContainerClosed{});
    EXPECT_FALSE(link.session.panel_open);
}

TEST(ServerMessages, ContainerContentsOpenOnlyTheAwaitedPosition) {
    const std::vector<Slot> furnace = {ItemStack{Block::IronOre, 3, 0, 9}, std::nullopt, std::nullopt};
    LinkedSession link;
    GameSession& s = link.session;
    s.awaited_container = BlockPos{4, 5, 6};
    // The session awaits (4, 5, 6) and no panel is open, so contents for (1, 1, 1) are ignored.
    receive(link, server_msg::ContainerContents{{1, 1, 1}, 1, furnace, 0.5f, 0.25f});
    EXPECT_FALSE(s.panel_open);
    EXPECT_FALSE(s.container_slots);

    receive(link, server_msg::ContainerContents{{4, 5, 6}, 1, furnace, 0.5f, 0.25f});
    EXPECT_TRUE(s.panel_open);
    EXPECT_EQ(s.panel, 3);
    EXPECT_FALSE(s.awaited_container);
    ASSERT_TRUE(s.container_slots);
    EXPECT_EQ(s.container_slots->size(), 3u);
    EXPECT_EQ((*s.container_slots)[0]->rune, 0);  // rune 9 reads as none
    EXPECT_EQ(s.container_kind, 1);
    EXPECT_EQ(s.container_burn, 0.5f);
    EXPECT_EQ(s.container_progress, 0.25f);

    // While the panel is open, contents for another position replace what is shown.
    s.carry = carry::FromSlot{36, 3};
    // From a furnace's 3 slots to 27 empty ones: slot 36, the container's first, no longer holds
    // anything, so the carry is dropped too.
    receive(link, server_msg::ContainerContents{{9, 9, 9}, 0, std::vector<Slot>(27), 0, 0});
    EXPECT_EQ(s.container_slots->size(), 27u);
    EXPECT_EQ(s.container_kind, 0);
    EXPECT_EQ(s.carry, Carry{carry::None{}});
}

}  // namespace
}  // namespace quervel
