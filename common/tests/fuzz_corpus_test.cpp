// Builds the fuzzers' seed corpora and checks that the committed corpus holds every seed.
// After a protocol change, rewrite the committed files with:
//   QUERVEL_WRITE_CORPUS=1 common_tests --gtest_filter='FuzzCorpus.*'
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>

#include "common/chunk.h"
#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"

namespace quervel {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Truncates an existing file, so a rewrite run replaces old seeds in place. The ASSERT returns
// from this helper only; the calling test goes on, marked as failed.
void write_file(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << (dir / name);
}

// The length counts the body without its own four bytes and goes lowest byte first: a body of 258
// bytes is preceded by 02 01 00 00.
void append_frame(const Bytes& body, Bytes& stream) {
    const auto n = static_cast<uint32_t>(body.size());
    stream.insert(stream.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
    stream.insert(stream.end(), body.begin(), body.end());
}

// Callers name the vector's element type because the braces mix message structs, which must first
// become one variant type. Each message gets a new body, so the result is the same whether the
// encoder appends to its output or replaces it.
template <typename Message, typename Encode>
Bytes frames_of(const std::vector<Message>& messages, Encode encode) {
    Bytes stream;
    for (const auto& m : messages) {
        Bytes body;
        encode(m, body);
        append_frame(body, stream);
    }
    return stream;
}

// Broken frames common to both directions: empty body, oversized length, cut body, a
// tag past the set and a huge length or count (a text or a slot list) in a short body.
void write_broken_frames(const fs::path& dir, uint8_t bad_tag, uint8_t counted_tag) {
    write_file(dir, "empty_body", {0, 0, 0, 0});
    // The prefix reads 0x00100001, that is 1048577, with a single body byte behind it, so a reader
    // has to refuse on the length without waiting for the rest.
    write_file(dir, "too_large", {0x01, 0x00, 0x10, 0x00, 0x00});
    // Declares 8 body bytes and supplies 2.
    write_file(dir, "cut_body", {0x08, 0, 0, 0, 0x04, 0x02});
    write_file(dir, "bad_tag", {0x01, 0, 0, 0, bad_tag});
    write_file(dir, "huge_count", {0x0B, 0, 0, 0, counted_tag, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00});
}

// Builds the seeds in a scratch directory, then looks up each one's relative path in the committed
// corpus, so a seed with a new name fails until the corpus is rewritten. Committed files that are
// not seeds are left out of the comparison and do no harm. With the variable set, the seeds go
// straight into the committed corpus and nothing is compared.
TEST(FuzzCorpus, CommittedCorpusHoldsEverySeed) {
    const fs::path committed = fs::path(QUERVEL_SOURCE_DIR) / "fuzz" / "corpus";
    // Only the presence of the variable counts: setting it to 0 or to nothing also turns rewriting
    // on.
    const bool rewrite = std::getenv("QUERVEL_WRITE_CORPUS") != nullptr;
    // The process id keeps test runs that happen at the same time out of each other's directory.
    const fs::path root = rewrite ? committed : fs::temp_directory_path() / ("quervel-corpus-" + std::to_string(::getpid()));
    namespace cm = client_msg;
    namespace sm = server_msg;

    const fs::path client = root / "client_frame";
    write_file(client, "session", frames_of(std::vector<ClientMessage>{
        cm::Hello{PROTOCOL_VERSION, "Joueur", "", "a1b2"}, cm::Move{1, 70, 2, 0.5f, -0.2f, false},
        cm::BreakBlock{{-3, 64, 9}, 0}, cm::PlaceBlock{{-3, 65, 9}, 1}, cm::Chat{"/temps jour"},
        cm::SetSlot{3, ItemStack{Block::FriedEgg, 5, 0, 0}}, cm::Craft{119, true}, cm::Shoot{2, 0, 1, 0, 1},
        cm::Respawn{}, cm::EngraveRune{0, 4}}, encode_client_message));
    // Holds the ten kinds of client message that the session seed lacks. A new kind belongs in one
    // of the two, so that the fuzzer starts from an example of it.
    write_file(client, "inventory", frames_of(std::vector<ClientMessage>{
        cm::MoveSlot{0, 9, 64}, cm::QuickMove{9}, cm::DropItem{1, 1, 0, 0, -1}, cm::Attack{300, 2}, cm::Eat{4},
        cm::UseBlock{{0, 0, 0}, 0}, cm::FeedMob{5, 1}, cm::CloseContainer{}, cm::ContainerMoveSlot{36, 0, 1},
        cm::ContainerQuickMove{40}}, encode_client_message));
    // The text's first byte, 0xC0, cannot occur in valid UTF-8, while the frame's length is right,
    // so the fault lies in the text alone.
    write_file(client, "bad_utf8", {0x04, 0, 0, 0, 0x04, 0x02, 0xC0, 0xAF});
    write_file(client, "bad_bool", {0x03, 0, 0, 0, 0x0C, 0x77, 0x02});
    // The two seeds above use 20 kinds of message and 0x14 is 20, the first tag after 0 to 19.
    // Adding a client message means raising it, or this seed stops being a bad tag.
    write_broken_frames(client, 0x14, 0x04);

    // A joined player's actions over the fuzz target's patch: every block there that does something.
    const fs::path actions = root / "player_actions";
    // The order matters, as each message acts on what the earlier ones left: a block is used
    // before the container moves that follow it, and the first visit ends with CloseContainer. The
    // last position, x = 32003 and z = 232, lies in section column (2000, 14), far out in a realm
    // beyond the overworld.
    write_file(actions, "blocks", frames_of(std::vector<ClientMessage>{
        cm::UseBlock{{1, 64, 0}, 0}, cm::ContainerMoveSlot{1, 36, 10}, cm::ContainerQuickMove{36},
        cm::ContainerMoveSlot{36, 2, 64}, cm::CloseContainer{}, cm::UseBlock{{-1, 64, 0}, 0},
        cm::ContainerMoveSlot{10, 37, 8}, cm::ContainerQuickMove{37}, cm::UseBlock{{0, 64, 1}, 0},
        cm::BreakBlock{{0, 64, 1}, 3}, cm::UseBlock{{2, 64, 2}, 0}, cm::UseBlock{{2, 65, 3}, 0},
        cm::UseBlock{{-2, 63, -2}, 0}, cm::Move{0.5f, 64, 0.5f, 0, 0, false}, cm::UseBlock{{-3, 64, 0}, 0},
        cm::UseBlock{{2, 63, 1}, 0}, cm::BreakBlock{{1, 64, -1}, 3}, cm::BreakBlock{{4, 64, 4}, 3},
        cm::PlaceBlock{{-1, 64, -1}, 1}, cm::PlaceBlock{{0, 65, 2}, 1}, cm::PlaceBlock{{-1, 64, 2}, 1},
        cm::Craft{0, true}, cm::Craft{4, false}, cm::Craft{93, false}, cm::EngraveRune{3, 4},
        cm::EngraveRune{0, 9}, cm::UseBlock{{3, 64, -3}, 9}, cm::UseBlock{{0, 64, -3}, 9},
        cm::UseBlock{{32003, 64, 232}, 0}}, encode_client_message));
    // Mixes ordinary actions with extreme ones: coordinates and angles of 1e30, slots 40 and 99, a
    // count of 255, control characters in a chat. The three late moves step down from y = 62 to
    // 54, ahead of the respawn, and a second Hello arrives in mid-session.
    write_file(actions, "body", frames_of(std::vector<ClientMessage>{
        cm::Move{0.5f, 66, 0.5f, 1, 0.5f, false}, cm::Move{0.5f, 64, 0.5f, 1e30f, -1e30f, false},
        cm::Move{1e30f, 64, 0.5f, 0, 0, false}, cm::Move{0.5f, 64, 0.5f, 0, 0, true}, cm::Eat{4}, cm::Eat{40},
        cm::DropItem{1, 3, 0, 0, 0}, cm::DropItem{2, 255, 1e38f, 1e38f, 1e38f}, cm::DropItem{99, 1, 0, 1, 0},
        cm::SetSlot{7, ItemStack{Block::Water, 1, 0, 0}}, cm::MoveSlot{9, 0, 200}, cm::QuickMove{10},
        cm::Shoot{5, 0, 0, -1, 1}, cm::Attack{1, 3}, cm::FeedMob{1, 2}, cm::Chat{"bonjour \x1b[31m\u0085"},
        cm::Move{0.5f, 62, 0.5f, 0, 0, false}, cm::Move{0.5f, 58, 0.5f, 0, 0, false},
        cm::Move{0.5f, 54, 0.5f, 0, 0, false}, cm::Respawn{}, cm::Hello{PROTOCOL_VERSION, "Ana", "", ""}}, encode_client_message));
    // Both summons of a mob come before the messages that feed and attack ids 1 and 2. The numbers
    // include 4294967295, the largest 32-bit unsigned value, along with 1e30 and inf.
    write_file(actions, "commands", frames_of(std::vector<ClientMessage>{
        cm::Chat{"/who"}, cm::Chat{"/seed"}, cm::Chat{"/niveau"}, cm::Chat{"/"}, cm::Chat{"/gm c"},
        cm::Chat{"/time nuit"}, cm::Chat{"/tp 1e30 -1e30 inf"}, cm::Chat{"/tp 0.5 64 0.5"},
        cm::Chat{"/xp 4294967295"}, cm::Chat{"/meteo orage"}, cm::Chat{"/summon cochon 1.5 64 1.5"},
        cm::Chat{"/summon cochon 2.5 64 1.5"}, cm::FeedMob{1, 2}, cm::FeedMob{2, 2}, cm::Attack{1, 3},
        cm::Chat{"/summon rod"}, cm::Chat{"/kill mobs"}, cm::Chat{"/lieu"}, cm::Chat{"/spawn"},
        cm::Chat{"/terrespales"}, cm::Chat{"/recif"}, cm::Chat{"/gm survie"}}, encode_client_message));
    // The first frame has a bad body but a correct length, so a reader that drops it stands
    // exactly at the second frame, which is well formed.
    write_file(actions, "broken_between", {0x02, 0, 0, 0, 0x04, 0xFF, 0x05, 0, 0, 0, 0x04, 0x03, 0x2F, 0x67, 0x6D});

    const fs::path server = root / "server_frame";
    Chunk ground;
    // Fills the first 1024 of the 4096 blocks, with dirt at each index divisible by 7 and stone
    // between; the rest stays air. The join, cut and wrong_length seeds build on this section too.
    for (int i = 0; i < 16 * 16 * 4; ++i) ground.blocks[static_cast<size_t>(i)] = i % 7 ? Block::Stone : Block::Dirt;
    write_file(server, "join", frames_of(std::vector<ServerMessage>{
        sm::Welcome{1, 0.5f, 70, 0.5f, GameMode::Survival, 0.3f, 8, "Bienvenue"}, sm::Inventory{std::vector<Slot>(36)},
        sm::SetHealth{20}, sm::SetLevel{3, 120}, sm::SetQuest{2}, sm::SetWeather{1}, sm::SetTime{0.5f},
        sm::ChunkData{{0, 4, 0}, encode_chunk(ground)}, sm::PlayerJoined{2, "Zoé", 1, 2, 3},
        sm::Chat{"", "Zoé a rejoint la partie"}}, encode_server_message));
    // Completes the join seed: the two together show all 31 kinds of server message used here.
    write_file(server, "world", frames_of(std::vector<ServerMessage>{
        sm::BlockChange{{1, 2, 3}, Block::FriedEgg}, sm::ItemSpawned{4, Block::IronIngot, 3, 1, 2, 3},
        sm::ItemMoved{4, 1, 1.5f, 3}, sm::ItemRemoved{4, 1u}, sm::MobSpawned{9, MobKind::Watcher, 0, 80, 0, 1},
        sm::MobMoved{9, 0, 81, 0, 1.2f}, sm::MobHurt{9}, sm::BossStatus{MobKind::Watcher, 100, 200},
        sm::EffectAt{0, 80, 0}, sm::MobRemoved{9, true}, sm::Projectile{3, 0, 70, 0, 10, 2, 0, true, false},
        sm::ProjectileRemoved{3}, sm::Knockback{0.4f, 0.3f, 0}, sm::Died{"Joueur est mort"},
        sm::ContainerContents{{5, 64, 5}, 1, std::vector<Slot>(3), 0.5f, 0.25f}, sm::ContainerClosed{},
        sm::PlayerMoved{2, 1, 2, 3, 0, 0}, sm::PlayerLeft{2}, sm::SetPosition{0, 100, 0},
        sm::SetGameMode{GameMode::Creative}, sm::Disconnect{"Serveur complet"}}, encode_server_message));
    write_file(server, "bad_block", {0x06, 0, 0, 0, 0x03, 0x00, 0x00, 0x00, 0x9E, 0x01});
    write_file(server, "bad_option", {0x04, 0, 0, 0, 0x0E, 0x01, 0x02, 0x05});
    // 0x1F is 31, the first tag after 0 to 30; it has to rise with each new server message.
    write_broken_frames(server, 0x1F, 0x0B);

    const fs::path blobs = root / "chunk_blob";
    Chunk mixed;
    // Stepping by 37 varies the block from one index to the next, in contrast to the uniform air
    // section, and the modulo keeps each value below kBlockKinds.
    for (size_t i = 0; i < mixed.blocks.size(); ++i) mixed.blocks[i] = static_cast<Block>((i * 37) % kBlockKinds);
    write_file(blobs, "air", encode_chunk(Chunk{}));
    write_file(blobs, "ground", encode_chunk(ground));
    write_file(blobs, "mixed", encode_chunk(mixed));
    Bytes cut = encode_chunk(ground);
    cut.resize(cut.size() / 2);
    write_file(blobs, "cut", cut);
    Bytes wrong_length = encode_chunk(ground);
    // Changes one byte of a valid encoding, so everything after it is still what the encoder
    // wrote.
    wrong_length[1] = 0x20;
    write_file(blobs, "wrong_length", wrong_length);
    write_file(blobs, "short", {0x00, 0x10});

    // In a rewrite run root is the committed corpus itself. Going on would compare it with itself
    // and then delete it in the remove_all below.
    if (rewrite) return;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        EXPECT_TRUE(fs::exists(committed / fs::relative(entry.path(), root))) << entry.path();
    }
    // Reached even when seeds are missing, since the loop uses EXPECT, so a failed run leaves no
    // scratch directory behind.
    fs::remove_all(root);
}

}  // namespace
}  // namespace quervel
