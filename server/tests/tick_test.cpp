// The tick loop: pacing without catch-up, the day, regeneration, the time broadcast, the autosave and the stop.
#include "server/game/tick.h"
#include "server/game/player_messages.h"

#include <gtest/gtest.h>

#include <map>

#include "common/util/file_io.h"
#include "server/game/streaming.h"
#include "server/tests/state_fixture.h"
#include "server/game/world_folder.h"

namespace quervel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::drain;

// Time moves only when the loop sleeps or a tick is given some work; stops after `ticks` ticks.
struct FakeClock : TickClock {
    Instant t = Instant{} + 1000s;
    // Null until run_loop hands over the fixture's flag. now() sets it at the end of the last
    // wanted tick, so the loop is ended from inside its own thread.
    std::shared_ptr<std::atomic<bool>> stop;
    int ticks = 0;
    std::map<int, std::chrono::milliseconds> work;  // tick index -> how long it takes
    std::vector<Instant> tick_starts;
    std::vector<Instant> sleeps;
    // The parity of this count tells now() which reading it is serving. A loop that read the clock
    // once more or once less per tick would shift the role of all later calls.
    int calls = 0;

    Instant now() override {
        // Call 0 starts the loop; then each tick reads the time at its start and once more to pace.
        const int call = calls++;
        if (call > 0 && call % 2 == 1) {
            tick_starts.push_back(t);
        } else if (call > 0) {
            // Call 2 closes tick 0, call 4 closes tick 1, and so on. The work is added here,
            // between the two readings of the tick, so the loop sees a tick that lasted that long.
            const int tick = call / 2 - 1;
            if (auto it = work.find(tick); it != work.end()) t += it->second;
            if (tick + 1 >= ticks) stop->store(true);
        }
        return t;
    }
    void sleep_until(Instant deadline) override {
        sleeps.push_back(deadline);
        // A deadline already passed leaves the time alone, so the clock never runs backwards.
        if (deadline > t) t = deadline;
    }
};

// Members are built in this order and destroyed in reverse: the state needs the folder's path, and
// the folder goes only after the state. Tests either call run_loop, which paces itself on a
// FakeClock, or call run_tick with `times` and an instant of their choice.
struct Ticks : ::testing::Test {
    testing::TempDir tmp;
    ServerState state = testing::test_state(tmp.path);
    ChannelPtr<ServerEvent> events = make_channel<ServerEvent>();
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // The same instant a FakeClock starts from, so the clocks of a settled player agree with both
    // ways of ticking.
    Instant t0 = Instant{} + 1000s;
    TickTimes times = tick_times_start(t0);

    // A player whose sections are all sent, so that ticks stream nothing.
    ChannelPtr<ServerMessage> settled_player(uint32_t id, std::string name) {
        auto channel = testing::add_player(state, id, std::move(name));
        Player& p = state.players.at(id);
        p.stream_centre = player_section(p.pos);
        p.last_hurt = p.last_regen = t0;
        return channel;
    }
    // Runs on the calling thread and returns what the loop printed. With `ticks` left at 0 one
    // tick still runs, because the flag is only set when a tick ends; a flag set beforehand gives
    // none.
    std::string run_loop(FakeClock& clock) {
        clock.stop = stop;
        CaptureStdout();
        run_tick_loop(state, events, stop, clock);
        return GetCapturedStdout();
    }
};

std::vector<std::chrono::milliseconds> since(Instant t0, const std::vector<Instant>& times) {
    std::vector<std::chrono::milliseconds> out;
    for (Instant t : times) out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - t0));
    return out;
}

// Tick 2 starts at 100 ms and ends at 300 ms, past its 150 ms deadline. Tick 3 then starts at
// once, without a sleep, and the pace restarts from there: 350 ms, not the old grid's 200 or 250
// ms run in a burst. Five ticks therefore make four sleeps, the last one after the stop was set.
TEST_F(Ticks, LateTickIsNotMadeUp) {
    FakeClock clock;
    clock.ticks = 5;
    clock.work[2] = 200ms;
    const Instant start = clock.t;
    run_loop(clock);
    using ms = std::chrono::milliseconds;
    EXPECT_EQ(since(start, clock.tick_starts), (std::vector<ms>{0ms, 50ms, 100ms, 300ms, 350ms}));
    EXPECT_EQ(since(start, clock.sleeps), (std::vector<ms>{50ms, 100ms, 350ms, 400ms}));
}

// The loop checks the flag before its first tick, so the clock is read once and no tick start is
// recorded. The final save must still write the time and the position of a player who is
// connected.
TEST_F(Ticks, StopAlreadySetRunsNoTickButSaves) {
    settled_player(1, "Ana");
    state.players.at(1).pos = {1, 2, 3};
    state.time_of_day = 0.5f;
    stop->store(true);
    FakeClock clock;
    EXPECT_EQ(run_loop(clock), "[serveur] arrêt\n");
    EXPECT_TRUE(clock.tick_starts.empty());
    EXPECT_EQ(read_text_file(tmp.path / "time.txt"), "0.5\n");
    EXPECT_EQ(read_text_file(player_pos_path(tmp.path, "Ana")), "1 2 3\n");
}

TEST_F(Ticks, QueuedEventsAreHandledInArrivalOrder) {
    auto bob = settled_player(1, "Bob");
    auto reply = make_channel<ServerMessage>();
    // Both events wait in the channel before the loop starts, and one tick takes them both.
    // Handled the other way round, the leave would find no player 2 and Ana would stay in the
    // state.
    events->send(JoinEvent{reply, "Ana", "", "", 2});
    events->send(LeaveEvent{2});
    FakeClock clock;
    clock.ticks = 1;
    const std::string out = run_loop(clock);
    EXPECT_NE(out.find("[serveur] départ de Ana\n"), std::string::npos);
    EXPECT_FALSE(state.players.contains(2));
    EXPECT_TRUE(reply->closed());
    const auto told = drain(bob);
    ASSERT_EQ(told.size(), 4u);  // joined, its chat line, left, its chat line
    EXPECT_TRUE(std::holds_alternative<server_msg::PlayerJoined>(told[0]));
    EXPECT_TRUE(std::holds_alternative<server_msg::PlayerLeft>(told[2]));
}

TEST_F(Ticks, DayWrapsWithoutEverHoldingOne) {
    const float step = 1.0f / 24000.0f;
    // Two and a half steps short of 1, so the wrap falls half a step away from any tested value
    // and float rounding cannot tip it. The four ticks give 1 - 1.5 steps, 1 - 0.5 steps, then
    // about 0.5 and 1.5 steps.
    state.time_of_day = 1.0f - 2.5f * step;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        run_tick(state, *events, times, t0);
        seen.push_back(state.time_of_day);
    }
    for (float t : seen) {
        EXPECT_GE(t, 0.0f);
        EXPECT_LT(t, 1.0f);
    }
    EXPECT_GT(seen[1], 0.99f);
    EXPECT_LT(seen[2], 0.001f);
    EXPECT_GT(seen[3], seen[2]);
}

TEST_F(Ticks, TimeIsBroadcastOnceMoreThanFiveSecondsHavePassed) {
    auto ana = settled_player(1, "Ana");
    auto count_times = [&] {
        int n = 0;
        for (const auto& m : drain(ana)) n += std::holds_alternative<server_msg::SetTime>(m);
        return n;
    };
    // The limit is strict: exactly 5 s sends nothing. The send at 5 s + 1 ns restarts the wait
    // from that instant, so 10 s + 1 ns is again exactly 5 s and stays silent, and 10 s + 2 ns
    // sends. Draining at each step keeps one count from leaking into the next.
    const std::vector<std::pair<std::chrono::nanoseconds, int>> steps = {
        {0ns, 0}, {5s, 0}, {5s + 1ns, 1}, {10s, 0}, {10s + 1ns, 0}, {10s + 2ns, 1}};
    for (auto [at, want] : steps) {
        run_tick(state, *events, times, t0 + at);
        EXPECT_EQ(count_times(), want) << at.count();
    }
}

TEST_F(Ticks, AutosaveAfterThirtySecondsSavesThenUnloadsFarSections) {
    settled_player(1, "Ana");
    // The limit along x lies between 12 and 13 sections. The third one is far off too but has
    // unsaved changes, which keep a section in memory until it is written.
    const ChunkPos near{12, 0, 0}, far{13, 0, 0}, far_changed{-20, 1, 0};
    for (ChunkPos p : {near, far, far_changed}) state.world.chunks.emplace(p, std::make_unique<StoredChunk>());
    state.world.dirty.insert(far_changed);

    CaptureStdout();
    // Exactly 30 s is not yet more than 30 s: nothing is saved, and the far section stays loaded
    // as well, since unloading goes with the autosave.
    run_tick(state, *events, times, t0 + 30s);
    EXPECT_TRUE(state.world.chunks.contains(far));
    EXPECT_FALSE(fs::exists(tmp.path / "time.txt"));
    run_tick(state, *events, times, t0 + 30s + 1ns);
    EXPECT_EQ(GetCapturedStdout(), "[serveur] 1 chunk(s) sauvegardé(s)\n");

    EXPECT_TRUE(fs::exists(tmp.path / "time.txt"));
    EXPECT_TRUE(fs::exists(chunk_file_path(tmp.path, far_changed)));
    EXPECT_TRUE(state.world.chunks.contains(near));  // within view distance 8 + 4
    EXPECT_FALSE(state.world.chunks.contains(far));
    EXPECT_FALSE(state.world.chunks.contains(far_changed));  // saved, so free to go
}

// One point comes back only when the last hurt is more than 5 s old and the last regeneration is
// old enough too: 2 s is too soon, 3001 ms will do. A hurt time ahead of now gives a negative age
// and must count as recent, not wrap to a huge one.
TEST_F(Ticks, RegenerationWaitsForBothClocks) {
    struct Case {
        const char* what;
        uint8_t health;
        bool dead;
        std::chrono::milliseconds hurt_ago, regen_ago;
        uint8_t want;
    };
    const std::vector<Case> cases = {
        {"at maximum", 20, false, 60s, 60s, 20},
        {"hurt 4 s ago", 10, false, 4s, 60s, 10},
        {"hurt exactly 5 s ago", 10, false, 5s, 60s, 10},
        {"regenerated 2 s ago", 10, false, 6s, 2s, 10},
        {"both clocks old enough", 10, false, 6s, 3001ms, 11},
        {"dead", 10, true, 60s, 60s, 10},
        {"hurt in the future", 10, false, -10s, 60s, 10},
    };
    const Instant now = t0 + 100s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.players.clear();
        auto channel = settled_player(1, "Ana");
        Player& p = state.players.at(1);
        p.health = c.health;
        p.dead = c.dead;
        p.last_hurt = now - c.hurt_ago;
        p.last_regen = now - c.regen_ago;
        // Started at now, so neither the time broadcast nor the autosave is due, and the one
        // message a healing case may send is its SetHealth.
        TickTimes fresh = tick_times_start(now);
        run_tick(state, *events, fresh, now);
        EXPECT_EQ(p.health, c.want);
        const auto got = drain(channel);
        if (c.want != c.health) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(std::get<server_msg::SetHealth>(got[0]).health, c.want);
            EXPECT_EQ(p.last_regen, now);
        } else {
            EXPECT_TRUE(got.empty());
        }
    }
}

TEST(Broadcast, SkipsOneAndIgnoresGoneClients) {
    std::unordered_map<uint32_t, Player> players;
    std::vector<ChannelPtr<ServerMessage>> channels;
    for (uint32_t id = 1; id <= 3; ++id) {
        channels.push_back(make_channel<ServerMessage>());
        Player p;
        p.id = id;
        p.sender = ClientSender(channels.back());
        players.emplace(id, std::move(p));
    }
    channels[2]->close();
    // The last argument is the id left out, here the player of channels[0]. The closed channel of
    // player 3 must take nothing and must not keep player 2 from being served. The second call
    // names nobody, so player 1 gets its message.
    broadcast(players, server_msg::PlayerLeft{9}, 1);
    EXPECT_EQ(channels[0]->size(), 0u);
    EXPECT_EQ(channels[1]->size(), 1u);
    EXPECT_EQ(channels[2]->size(), 0u);
    broadcast(players, server_msg::PlayerLeft{9});
    EXPECT_EQ(channels[0]->size(), 1u);
}

}  // namespace
}  // namespace quervel
