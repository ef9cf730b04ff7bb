// Section streaming: the wanted list and its order, 40 a tick, forgetting, one load and one encoding per section.
#include "server/game/streaming.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "common/worldgen/generate.h"
#include "server/game/block_changes.h"
#include "server/world/thread_priority.h"
#include "server/tests/state_fixture.h"

namespace quervel {
namespace {

using testing::drain;
using SectionSet = std::unordered_set<ChunkPos, ChunkPosHash>;

// The section positions a client was sent, in order.
std::vector<ChunkPos> sent_positions(const ChannelPtr<ServerMessage>& channel) {
    std::vector<ChunkPos> out;
    for (const auto& m : drain(channel)) {
        const auto& data = std::get<server_msg::ChunkData>(m);
        out.push_back(ChunkPos{data.pos.x, data.pos.y, data.pos.z});
    }
    return out;
}

struct Streaming : ::testing::Test {
    testing::TempDir tmp;
    ServerState state = testing::test_state(tmp.path);

    // Air sections around the origin, so that tests need no generation.
    void fill_air(int32_t radius) {
        for (int32_t x = -radius; x <= radius; ++x)
            for (int32_t z = -radius; z <= radius; ++z)
                for (int32_t y = -3; y <= 8; ++y)
                    state.world.chunks.emplace(ChunkPos{x, y, z}, std::make_unique<StoredChunk>());
    }
    void settle() {
        for (int i = 0; i < 10; ++i) stream_sections(state);
    }
    ChannelPtr<ServerMessage> add(uint32_t id, EntityPos pos) {
        auto channel = testing::add_player(state, id, fmt::format("P{}", id));
        state.players.at(id).pos = pos;
        return channel;
    }
};

TEST(StreamingRules, SectionOfAPositionFloorsAndSaturates) {
    EXPECT_EQ(player_section({0.5f, 64.0f, -0.5f}), (ChunkPos{0, 4, -1}));
    EXPECT_EQ(player_section({-16.0f, -16.01f, 15.99f}), (ChunkPos{-1, -2, 0}));
    EXPECT_EQ(player_section({std::nanf(""), 1e30f, -1e30f}), (ChunkPos{0, INT32_MAX / 16, INT32_MIN / 16}));
}

TEST(StreamingRules, ViewDistanceZeroWantsTheOwnColumnNearestLast) {
    const auto wanted = wanted_sections({5, 0, -2}, 0, {});
    std::vector<int32_t> layers;
    for (const ChunkPos& p : wanted) {
        EXPECT_EQ(p.x, 5);
        EXPECT_EQ(p.z, -2);
        layers.push_back(p.y);
    }
    // Layers count twice; equal keys keep the collection order (upward).
    EXPECT_EQ(layers, (std::vector<int32_t>{8, 7, 6, 5, 4, -3, 3, -2, 2, -1, 1, 0}));
}

TEST(StreamingRules, WantedListCoversTheDiscAndSkipsWhatWasSent) {
    const SectionSet sent = {{0, 0, 0}, {3, 8, 0}, {40, 0, 0}};
    const auto wanted = wanted_sections({0, 2, 0}, 8, sent);
    EXPECT_EQ(wanted.size(), 2988u - 2);
    for (size_t i = 1; i < wanted.size(); ++i)
        ASSERT_GE(section_distance_key(wanted[i - 1], {0, 2, 0}), section_distance_key(wanted[i], {0, 2, 0}));
    for (const ChunkPos& p : wanted) {
        EXPECT_LE(p.x * p.x + p.z * p.z, 81);
        EXPECT_FALSE(sent.contains(p));
    }
    EXPECT_EQ(wanted.back(), (ChunkPos{0, 2, 0}));
}

// The list comes from one sorted order per radius and layer; it must be the list that sorting
// every centre's own sections gives, ties included, wherever the centre is.
TEST(StreamingRules, WantedListIsTheStableSortOfTheCentresSections) {
    const ChunkPos centres[] = {{0, 2, 0}, {INT32_MAX, 2, INT32_MIN}, {-7, 60, 9}, {3, -40, 3}, {0, 2, 0}};
    for (const ChunkPos& c : centres) {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z);
        const SectionSet sent = {{c.x, 0, c.z}, {wrap_add(c.x, 1), 5, c.z}};
        std::vector<ChunkPos> sorted;
        for (int32_t dz = -4; dz <= 4; ++dz)
            for (int32_t dx = -4; dx <= 4; ++dx)
                if (dx * dx + dz * dz <= 25)
                    for (int32_t y = -3; y <= 8; ++y) {
                        const ChunkPos pos{wrap_add(c.x, dx), y, wrap_add(c.z, dz)};
                        if (!sent.contains(pos)) sorted.push_back(pos);
                    }
        std::stable_sort(sorted.begin(), sorted.end(), [&](const ChunkPos& a, const ChunkPos& b) {
            return section_distance_key(a, c) > section_distance_key(b, c);
        });
        EXPECT_EQ(wanted_sections(c, 4, sent), sorted);
    }
}

TEST_F(Streaming, StandingPlayerGetsEverySection40ATickNearestFirst) {
    fill_air(9);
    auto channel = add(1, {8, 40, 8});  // section (0, 2, 0)
    const ChunkPos centre{0, 2, 0};
    std::vector<ChunkPos> all;
    int ticks = 0;
    int32_t previous_batch_far = -1;
    for (; ticks < 100; ++ticks) {
        stream_sections(state);
        const auto batch = sent_positions(channel);
        if (batch.empty()) break;
        EXPECT_LE(batch.size(), kSectionsPerTick);
        // Within a tick from the farthest to the nearest; no tick nearer than the one before.
        for (size_t i = 1; i < batch.size(); ++i)
            EXPECT_GE(section_distance_key(batch[i - 1], centre), section_distance_key(batch[i], centre));
        EXPECT_GE(section_distance_key(batch.back(), centre), previous_batch_far);
        previous_batch_far = section_distance_key(batch.front(), centre);
        if (ticks == 0) {
            EXPECT_EQ(batch.back(), centre);
        }
        all.insert(all.end(), batch.begin(), batch.end());
    }
    EXPECT_EQ(ticks, 75);
    EXPECT_EQ(all.size(), 2988u);
    EXPECT_EQ(std::set<ChunkPos>(all.begin(), all.end()).size(), all.size());
    EXPECT_EQ(state.players.at(1).sent_sections.size(), 2988u);
    // The last tick brings the outer ring of the top layer, the one farthest from layer 2.
    const auto last_tick = std::span(all).last(2988 % kSectionsPerTick);
    for (const ChunkPos& p : last_tick) EXPECT_EQ(p.y, 8);
    EXPECT_EQ(last_tick.front().x * last_tick.front().x + last_tick.front().z * last_tick.front().z, 80);
}

// Steps of every kind (along an axis, diagonal, a jump the old square still meets, one it does
// not), some before the last list was all sent: what lies within d + 2 columns of the new centre
// stays sent, everything else is forgotten, and the new list is the whole disc less what is sent.
TEST_F(Streaming, AStepForgetsExactlyWhatIsFarAndWantsExactlyWhatIsMissing) {
    state.config.view_distance = 2;
    fill_air(24);
    auto channel = add(1, {8, 8, 8});
    const int32_t keep = 4;
    struct Step {
        int32_t x, z;
        bool settled;  // the last list was all sent
    };
    const Step steps[] = {{1, 0, true}, {1, 1, false}, {-3, 2, false}, {0, -8, true},
                          {-9, 0, false}, {12, 12, true}, {1, 0, false}, {0, 0, true}};
    int32_t cx = 0, cz = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.x << " " << step.z);
        if (step.settled) settle();
        stream_sections(state);  // at least one tick at the old place
        drain(channel);
        const SectionSet before = state.players.at(1).sent_sections;
        cx += step.x;
        cz += step.z;
        state.players.at(1).pos = EntityPos{16.0f * static_cast<float>(cx) + 8, 8, 16.0f * static_cast<float>(cz) + 8};
        stream_sections(state);
        const Player& p = state.players.at(1);
        SectionSet kept;
        for (const ChunkPos& s : before) {
            const bool near = std::abs(s.x - cx) <= keep && std::abs(s.z - cz) <= keep;
            EXPECT_EQ(p.sent_sections.contains(s), near) << s.x << " " << s.y << " " << s.z;
            if (near) kept.insert(s);
        }
        std::vector<ChunkPos> list = p.pending_sections;
        for (const ChunkPos& s : sent_positions(channel)) list.push_back(s);
        EXPECT_EQ(list, wanted_sections(player_section(p.pos), 2, kept));
    }
}

TEST_F(Streaming, CrossingABorderKeepsWhatIsNearAndForgetsWhatIsFar) {
    state.config.view_distance = 2;
    fill_air(12);
    auto channel = add(1, {8, 8, 8});
    settle();
    const size_t first = sent_positions(channel).size();
    EXPECT_EQ(first, 25u * 12);  // even the corners: 2² + 2² ≤ (2 + 1)²

    // One section along x: only the new columns come, nothing is forgotten.
    state.players.at(1).pos.x = 24;
    settle();
    const auto moved = sent_positions(channel);
    for (const ChunkPos& p : moved) EXPECT_EQ(p.x, 3) << p.z;
    EXPECT_EQ(moved.size(), 5u * 12);
    EXPECT_EQ(state.players.at(1).sent_sections.size(), first + moved.size());

    // Five sections away (more than d + 2) and back: the old area comes again.
    state.players.at(1).pos.x = 8 + 16 * 5;
    settle();
    drain(channel);
    for (const ChunkPos& p : state.players.at(1).sent_sections) EXPECT_GE(p.x, 1);
    state.players.at(1).pos.x = 8;
    settle();
    const auto back = sent_positions(channel);
    const std::set<ChunkPos> again(back.begin(), back.end());
    EXPECT_TRUE(again.contains(ChunkPos{0, 0, 0}));
    EXPECT_TRUE(again.contains(ChunkPos{-2, 8, 0}));
    EXPECT_FALSE(again.contains(ChunkPos{2, 0, 0}));  // within d + 2 of x = 5, never forgotten
}

TEST_F(Streaming, TwoPlayersShareOneLoadAndOneEncoding) {
    state.config.view_distance = 1;
    auto a = add(1, {8, 8, 8});
    auto b = add(2, {8, 8, 8});
    // A blob that no encoder would make: whoever receives it got the cached copy.
    const ChunkPos marked{0, 0, 0};
    state.world.chunks.emplace(marked, std::make_unique<StoredChunk>());
    state.world.blobs[marked] = {1, 2, 3};

    std::vector<SectionSend> sends = {{1, {0, 1, 0}}, {2, {0, 1, 0}}, {1, marked}, {2, {-1, 1, 0}}, {1, {-1, 1, 0}}};
    EXPECT_EQ(missing_sections(sends, state.world), (std::vector<ChunkPos>{{-1, 1, 0}, {0, 1, 0}}));

    stream_sections(state);
    const auto got_a = drain(a), got_b = drain(b);
    ASSERT_EQ(got_a.size(), kSectionsPerTick);
    ASSERT_EQ(got_b.size(), kSectionsPerTick);
    int marked_copies = 0;
    for (size_t i = 0; i < got_a.size(); ++i) {
        const auto& x = std::get<server_msg::ChunkData>(got_a[i]);
        const auto& y = std::get<server_msg::ChunkData>(got_b[i]);
        EXPECT_EQ(x, y);
        if (x.pos == BlockPos{0, 0, 0}) {
            EXPECT_EQ(x.blob, (std::vector<uint8_t>{1, 2, 3}));
            ++marked_copies;
        }
        EXPECT_EQ(state.world.blobs.at(ChunkPos{x.pos.x, x.pos.y, x.pos.z}), x.blob);
    }
    EXPECT_EQ(marked_copies, 1);
    EXPECT_EQ(state.world.blobs.size(), kSectionsPerTick);
}

TEST_F(Streaming, ChangedSectionReachesALaterPlayerWithItsNewContent) {
    state.config.view_distance = 0;
    fill_air(0);
    auto a = add(1, {8, 8, 8});
    stream_sections(state);
    drain(a);
    world_set_block(state, {3, 4, 5}, Block::Stone);
    drain(a);
    auto b = add(2, {8, 8, 8});
    stream_sections(state);
    for (const auto& m : drain(b)) {
        const auto& data = std::get<server_msg::ChunkData>(m);
        if (data.pos != BlockPos{0, 0, 0}) continue;
        const auto decoded = decode_chunk(data.blob);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->chunk.at(3, 4, 5), Block::Stone);
        return;
    }
    FAIL() << "section (0, 0, 0) not sent";
}


// Two worlds of one seed, one making sections ahead: every tick sends the same bytes, and the
// store (what the rules see) holds the same sections.
TEST(GenerationAhead, SendsExactlyWhatStreamingWithoutItSends) {
    testing::TempDir plain_dir, ahead_dir;
    ServerState plain = testing::test_state(plain_dir.path / "w");
    ServerState ahead = testing::test_state(ahead_dir.path / "w");
    plain.config.view_distance = ahead.config.view_distance = 3;
    constexpr size_t kLimit = 100;
    ahead.world.ahead = std::make_unique<SectionsAhead>(ahead.world.dir, ahead.world.generator, kLimit);
    auto plain_out = testing::add_player(plain, 1, "Ana");
    auto ahead_out = testing::add_player(ahead, 1, "Ana");
    for (int tick = 0; tick < 12; ++tick) {
        SCOPED_TRACE(tick);
        if (tick == 4) {
            // A walk far away: what was made for the old place is no longer wanted.
            plain.players.at(1).pos = ahead.players.at(1).pos = EntityPos{400.5f, 70, -200.5f};
        }
        stream_sections(plain);
        stream_sections(ahead);
        EXPECT_EQ(drain(ahead_out), drain(plain_out));
        EXPECT_EQ(ahead.world.chunks.size(), plain.world.chunks.size());
        EXPECT_LE(ahead.world.ahead->held(), kLimit);
        if (tick >= 4) {
            for (const ChunkPos& next : sections_wanted_next(ahead))
                EXPECT_LE(std::abs(next.x - 25), 4) << "only the new place is wanted";
        }
        if (tick % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pool's time between ticks
    }
}

// A bounded tick waits only for what its makers can finish within the wait.
TEST(GenerationAhead, TickWaitsOnlyWhenTheMakersCanFinishInTime) {
    using std::chrono::milliseconds;
    struct Case {
        size_t sections, makers;
        milliseconds section_time, left;
        bool waits;
    };
    const Case cases[] = {
        {40, 7, milliseconds(0), milliseconds(5), true},    // pace not known yet
        {14, 7, milliseconds(2), milliseconds(4), true},    // two rounds, just in time
        {15, 7, milliseconds(2), milliseconds(4), false},   // a third round is one too many
        {3, 7, milliseconds(4), milliseconds(4), true},     // fewer than the makers: one round
        {1280, 7, milliseconds(1), milliseconds(5), false}, // a pool far behind
        {1, 0, milliseconds(1), milliseconds(1), true},     // no makers counted: one all the same
        {1, 7, milliseconds(0), milliseconds(-1), false},   // the wait is over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} sections, {} makers, {} ms each, {} ms left", c.sections, c.makers,
                                 c.section_time.count(), c.left.count()));
        EXPECT_EQ(makers_finish_within(c.sections, c.makers, c.section_time, c.left), c.waits);
    }
}

// Two players side by side share every section the pool makes: the first send of each takes the
// pool's own copy of the blob, the second the cached one, and both carry the same bytes.
TEST(GenerationAhead, PlayersSharingASectionGetTheSameBytes) {
    testing::TempDir dir;
    ServerState state = testing::test_state(dir.path / "w");
    state.config.view_distance = 2;
    state.world.ahead = std::make_unique<SectionsAhead>(state.world.dir, state.world.generator, 100);
    auto ana = testing::add_player(state, 1, "Ana");
    auto bea = testing::add_player(state, 2, "Bea");
    size_t sent = 0;
    for (int tick = 0; tick < 10; ++tick) {
        SCOPED_TRACE(tick);
        stream_sections(state);
        const auto to_ana = drain(ana), to_bea = drain(bea);
        EXPECT_EQ(to_ana, to_bea);
        for (const ServerMessage& m : to_ana) {
            const auto& data = std::get<server_msg::ChunkData>(m);
            const ChunkPos pos{data.pos.x, data.pos.y, data.pos.z};
            EXPECT_EQ(data.blob, state.world.blobs.at(pos));
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the pool works ahead meanwhile
    }
    EXPECT_EQ(sent, wanted_sections(player_section(state.players.at(1).pos), 2, {}).size());
}

}  // namespace
}  // namespace quervel

namespace quervel {
namespace {

// A pool that never has a section ready in time: each tick sends only what is done, and
// what is late comes in a later tick, so the player still gets every section once.
TEST(GenerationAhead, ATickThatCannotWaitSendsTheLateSectionsLater) {
    testing::TempDir plain_dir, ahead_dir;
    ServerState plain = testing::test_state(plain_dir.path / "w");
    ServerState ahead = testing::test_state(ahead_dir.path / "w");
    plain.config.view_distance = ahead.config.view_distance = 2;
    ahead.world.ahead = std::make_unique<SectionsAhead>(ahead.world.dir, ahead.world.generator, kSectionsAheadLimit,
                                                        std::chrono::nanoseconds(0));
    auto plain_out = testing::add_player(plain, 1, "Ana");
    auto ahead_out = testing::add_player(ahead, 1, "Ana");

    std::map<ChunkPos, std::vector<uint8_t>> expected;
    while (!plain.players.at(1).pending_sections.empty() || expected.empty()) {
        stream_sections(plain);
        for (auto& m : drain(plain_out)) {
            auto& data = std::get<server_msg::ChunkData>(m);
            expected.emplace(ChunkPos{data.pos.x, data.pos.y, data.pos.z}, std::move(data.blob));
        }
    }

    std::map<ChunkPos, std::vector<uint8_t>> received;
    // Bounded by time, not by ticks: on a loaded machine or under a sanitizer the pool makes
    // the area far more slowly than 2 ms a tick would suggest. The first tick may already find
    // a section or two done (a fast maker), so its messages count like any other tick's.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool first = true; received.size() < expected.size() && std::chrono::steady_clock::now() < give_up;
         first = false) {
        if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stream_sections(ahead);
        const auto messages = drain(ahead_out);
        EXPECT_LE(messages.size(), kSectionsPerTick);
        for (const auto& m : messages) {
            const auto& data = std::get<server_msg::ChunkData>(m);
            const ChunkPos pos{data.pos.x, data.pos.y, data.pos.z};
            EXPECT_TRUE(received.emplace(pos, data.blob).second) << "sent twice";
        }
    }
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(ahead.players.at(1).pending_sections.empty());
}


// A load of sections the pool was asked for takes each as it stands, done, under way or not
// started, and gets what making it alone gives; the pool goes while it still works.
TEST(GenerationAhead, LoadsTakeWhatThePoolMadeOrIsMaking) {
    testing::TempDir dir;
    ServerState state = testing::test_state(dir.path / "w");
    std::vector<ChunkPos> wanted;
    for (int32_t x = 0; x < 12; ++x)
        for (int32_t y = -3; y <= 8; ++y) wanted.push_back({x, y, 3});
    state.world.ahead = std::make_unique<SectionsAhead>(state.world.dir, state.world.generator, wanted.size());
    state.world.ahead->want(wanted);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // some made, some being made
    load_missing_chunks(state.world, wanted);
    EXPECT_EQ(state.world.ahead->held(), 0u);
    for (const ChunkPos& pos : wanted) {
        SCOPED_TRACE(fmt::format("{} {} {}", pos.x, pos.y, pos.z));
        EXPECT_EQ(state.world.chunks.at(pos)->chunk, generate_chunk(state.world.generator, pos).chunk);
    }

    for (int round = 0; round < 20; ++round) {
        SectionsAhead going(state.world.dir, state.world.generator, wanted.size());
        going.want(wanted);
        if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

int own_niceness() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

// The makers yield to the server thread: a pool thread that takes section work runs lower, and
// lowering is the calling thread's own, never the whole program's.
TEST(GenerationAhead, MakersRunBelowTheServerThread) {
    const int server = own_niceness();
    std::promise<int> maker;
    loading_arena().enqueue([&] { maker.set_value(own_niceness()); });
    EXPECT_EQ(maker.get_future().get(), std::min(server + kMakerNiceness, 19));

    // A thread started by a lowered one inherits its priority, and is not lowered twice.
    int lowered = 0, started = 0;
    std::thread([&] {
        lower_this_thread_priority(2);
        lowered = own_niceness();
        std::thread([&] {
            lower_this_thread_priority(2);
            started = own_niceness();
        }).join();
    }).join();
    EXPECT_EQ(lowered, std::min(server + 2, 19));
    EXPECT_EQ(started, lowered);
    EXPECT_EQ(own_niceness(), server);
}

}  // namespace
}  // namespace quervel
