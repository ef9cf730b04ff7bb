// Saves written off the server thread: what a tick hands over, what changes meanwhile, the stop, a quick rejoin.
#include "server/world/world_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/inventory.h"
#include "server/game/session.h"
#include "server/game/tick.h"
#include "server/tests/state_fixture.h"
#include "server/game/block_changes.h"
#include "server/game/world_folder.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Holds every rename until opened, or slows each one down, as a busy disk would.
struct SlowDisk : FileCalls {
    // Guards the gate's flag, which the test thread sets and the writer's thread reads.
    std::mutex lock;
    std::condition_variable opened;
    bool open_ = true;
    // Read without the lock, so a test sets it before it creates the writer.
    std::chrono::milliseconds delay{0};

    void close_gate() {
        std::lock_guard held(lock);
        open_ = false;
    }
    void open_gate() {
        {
            std::lock_guard held(lock);
            open_ = true;
        }
        // Notified after the lock is released, so a woken rename can take it at once.
        opened.notify_all();
    }
    int rename(const fs::path& from, const fs::path& to) override {
        {
            std::unique_lock held(lock);
            opened.wait(held, [&] { return open_; });
        }
        // The sleep comes after the lock is released, so a slow rename does not hold up a test
        // that opens or closes the gate.
        std::this_thread::sleep_for(delay);
        return FileCalls::rename(from, to);
    }
};

// Reads through the normal loader, which falls back to the generator when the file is absent or
// bad. Tests therefore look for Brick or Glass that they placed themselves, not for natural
// terrain.
Block block_on_disk(const fs::path& dir, ChunkPos section, BlockPos local) {
    const StoredChunk read = load_or_generate_chunk(dir, worldgen_new(1), section);
    return read.chunk.at(local.x, local.y, local.z);
}

TEST(WorldWriter, ASectionChangedDuringASaveIsOnDiskAfterTheNextOne) {
    testing::TempDir tmp;
    ServerState state = testing::test_state(tmp.path);
    SlowDisk disk;
    state.world.writer = std::make_unique<WorldWriter>(disk);
    const ChunkPos section{0, 4, 0};
    load_missing_chunks(state.world, std::span(&section, 1));
    world_set_block(state, {1, 64, 1}, Block::Brick);

    // Closed before the save starts; otherwise the writer could finish before the Glass is placed,
    // and the test would prove nothing.
    disk.close_gate();
    CaptureStdout();
    start_save(state);  // the tick goes on while the writer waits on the disk
    world_set_block(state, {2, 64, 2}, Block::Glass);
    unload_far_sections(state.world, {}, 8);  // nobody near: only the save keeps the section
    EXPECT_TRUE(state.world.chunks.contains(section));
    disk.open_gate();
    // Waits until the writer has finished before the results are collected and the file is read.
    state.world.writer->wait_idle();
    collect_saves(state.world);
    EXPECT_EQ(block_on_disk(tmp.path, section, {1, 0, 1}), Block::Brick);
    EXPECT_NE(block_on_disk(tmp.path, section, {2, 0, 2}), Block::Glass);  // the save's own copy

    start_save(state);
    state.world.writer->wait_idle();
    // Two lines of one chunk each: the change made during the first save still counted as unsaved
    // for the second.
    EXPECT_EQ(GetCapturedStdout(), "[serveur] 1 chunk(s) sauvegardé(s)\n[serveur] 1 chunk(s) sauvegardé(s)\n");
    EXPECT_EQ(block_on_disk(tmp.path, section, {2, 0, 2}), Block::Glass);
    // Once the second save is collected, the section is neither changed nor being written, so
    // unloading may drop it.
    collect_saves(state.world);
    unload_far_sections(state.world, {}, 8);
    EXPECT_FALSE(state.world.chunks.contains(section));
}

TEST(WorldWriter, TheStopWaitsForTheWriterBeforeItsLastLine) {
    testing::TempDir tmp;
    ServerState state = testing::test_state(tmp.path);
    SlowDisk disk;
    disk.delay = 30ms;
    state.world.writer = std::make_unique<WorldWriter>(disk);
    const ChunkPos section{3, 4, 3};
    load_missing_chunks(state.world, std::span(&section, 1));
    // Block 49, 70, 49 lies in section 3, 4, 3 at local 1, 6, 1, since 49 = 3 * 16 + 1 and 70 = 4
    // * 16 + 6.
    world_set_block(state, {49, 70, 49}, Block::Brick);

    CaptureStdout();
    start_save(state);  // an autosave still under way when the stop comes
    // Already true when the loop is entered, so the stop meets the autosave while its renames are
    // still being delayed.
    auto stop = std::make_shared<std::atomic<bool>>(true);
    run_tick_loop(state, make_channel<ServerEvent>(), stop);
    // The chunk line appears once and before the stop line, so the loop waited for the writer and
    // did not save the section again.
    EXPECT_EQ(GetCapturedStdout(), "[serveur] 1 chunk(s) sauvegardé(s)\n[serveur] arrêt\n");
    EXPECT_EQ(block_on_disk(tmp.path, section, {1, 6, 1}), Block::Brick);
    EXPECT_TRUE(fs::exists(tmp.path / "time.txt"));
}

TEST(WorldWriter, ALeaveThenAtOnceAJoinReadsTheFilesJustWritten) {
    testing::TempDir tmp;
    ServerState state = testing::test_state(tmp.path);
    SlowDisk disk;
    disk.delay = 20ms;
    state.world.writer = std::make_unique<WorldWriter>(disk);
    // Each join uses the same name and token with a new client id, so the second is the same
    // player coming back.
    auto join = [&](uint32_t id) {
        JoinEvent event;
        event.reply = make_channel<ServerMessage>();
        event.name = "Ana";
        event.token = "jeton";
        event.client_id = id;
        handle_session_event(state, ServerEvent(std::move(event)));
    };
    CaptureStdout();
    join(1);
    Player& p = state.players.at(1);
    add_items(p.inventory, Block::Stone, 5);
    p.level = 7;
    p.quest = 4;
    p.pos = EntityPos{12.5f, 80, -4};
    handle_session_event(state, ServerEvent(LeaveEvent{1}));
    join(2);  // the writer has the leave's files in hand, or has just written them
    // Ends the capture and drops the text, as the output is not what this test checks.
    GetCapturedStdout();
    const Player& back = state.players.at(2);
    EXPECT_EQ(count_items(back.inventory, Block::Stone), 5u);
    // The test never adds a sword: it comes from joining, and a count of one shows that coming
    // back did not give another.
    EXPECT_EQ(count_items(back.inventory, Block::WoodSword), 1u);
    EXPECT_EQ(back.level, 7);
    EXPECT_EQ(back.quest, 4u);
    EXPECT_EQ(back.pos, (EntityPos{12.5f, 80, -4}));
}

}  // namespace
}  // namespace quervel
