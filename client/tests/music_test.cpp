// The music: rendered pieces, the music thread's store, and the choice of piece in a game.
#include "client/music/music.h"

#include <gtest/gtest.h>

#include <cmath>

#include "client/tests/game_fixtures.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::LinkedSession;
using testing::put_section;

// At 2000 samples a second a clip is cheap to render and its length reads straight as time: 176000
// samples are 88 s.
constexpr float kRate = 2000.0f;

// Each draw is a 24-bit integer times 2^-24. A float holds such a value exactly, so plain equality
// is a fair test here. Seeds 0 and 5 give unrelated streams.
TEST(Music, GeneratorFirstDraws) {
    MusicRng first{music_seed(0)};
    for (uint32_t expected : {1884498u, 3026980u, 4356864u}) EXPECT_EQ(first.next(), expected * 0x1p-24f);
    MusicRng boss{music_seed(5)};
    for (uint32_t expected : {1230789u, 16024590u}) EXPECT_EQ(boss.next(), expected * 0x1p-24f);
}

TEST(Music, PiecesLengthsEndsAndPeak) {
    const size_t lengths[kMusicPieces] = {112000, 144000, 176000, 144000, 160000, 56000};  // 56 to 28 s
    for (size_t piece = 0; piece < kMusicPieces; ++piece) {
        SCOPED_TRACE(piece);
        const auto clip = render_piece(piece, kRate);
        ASSERT_TRUE(clip);
        const std::vector<float>& s = **clip;
        ASSERT_EQ(s.size(), lengths[piece]);
        EXPECT_EQ(s.front(), 0.0f);
        EXPECT_EQ(s.back(), 0.0f);
        float peak = 0;
        for (float x : s) {
            ASSERT_TRUE(std::isfinite(x));
            peak = std::max(peak, std::fabs(x));
        }
        // The loudest sample is brought to 0.6 whatever the piece, so pieces follow each other at
        // a like peak and none can clip.
        EXPECT_NEAR(peak, 0.6f, 1e-6f);
        // Faded over the first and last 3 s.
        float early = 0;
        // 200 samples are the first 0.1 s, a thirtieth of the 3 s fade, and must stay under 0.6 *
        // 0.05 = 0.03.
        for (size_t i = 0; i < 200; ++i) early = std::max(early, std::fabs(s[i]));
        EXPECT_LT(early, 0.6f * 0.05f);
    }
    // Pieces are numbered 0 to 5, so 6 is the first index past the end and gives no clip.
    EXPECT_FALSE(render_piece(6, kRate));
}

TEST(Music, RendersAreBitIdenticalAndPiecesDiffer) {
    const auto a = render_piece(5, 8000.0f), b = render_piece(5, 8000.0f), other = render_piece(0, 8000.0f);
    EXPECT_EQ(**a, **b);
    // Piece 0 is the longer one, so it is cut to the length of piece 5. Otherwise the vectors
    // would differ by size alone and the samples would prove nothing.
    EXPECT_NE(**a, std::vector<float>((*other)->begin(), (*other)->begin() + (*a)->size()));
    // A different rate is a different clip of the same duration.
    EXPECT_EQ((*render_piece(5, 4000.0f))->size(), 112000u);
}

TEST(Music, StopIsHeardWithinABar) {
    std::stop_source stop;
    // Stop is requested before the render begins, so the result doesn't depend on timing: a
    // stopped render gives no clip, and a stopped fill leaves each slot null.
    stop.request_stop();
    EXPECT_FALSE(render_piece(0, kRate, stop.get_token()));
    MusicStore store;
    render_music(store, kRate, stop.get_token());
    for (const auto& slot : store.slots) EXPECT_FALSE(slot);
}

TEST(Music, TheThreadFillsEverySlotInOrderUnlessTheStoreIsBroken) {
    MusicStore store;
    // Called directly, the fill runs on the test's own thread and is finished on return, so the
    // slots can be read without waiting.
    render_music(store, 500.0f);
    for (size_t piece = 0; piece < kMusicPieces; ++piece) {
        ASSERT_TRUE(store.slots[piece]);
        EXPECT_EQ(**store.slots[piece], **render_piece(piece, 500.0f));
    }
    MusicStore broken;
    broken.broken = true;
    render_music(broken, 500.0f);
    for (const auto& slot : broken.slots) EXPECT_FALSE(slot);
}

TEST(Music, ChooseMusicAtTheEdgesOfItsRules) {
    const Instant now = Clock::now();
    struct Case {
        const char* what;
        float x, feet_y;
        float time_of_day;
        bool roofed;
        std::optional<Instant> boss_seen;
        uint8_t boss_health;
        uint8_t piece;
    };
    // Feet at this height put the eye at exactly 28, the edge of the underground rule: 28 itself
    // is not underground, 0.1 lower is.
    const float feet_28 = 28.0f - kEyeHeight;
    // Rules are tried in order: a boss seen alive less than 3 s ago, then far realms, then
    // underground, then night or day. A sighting 10 s ahead has a negative age, which also counts
    // as under 3 s. The realm edge at 30500 is inclusive, while 0.78 and 0.22 still count as day.
    const Case cases[] = {
        {"day", 0, 70, 0.5f, false, {}, 0, 0},
        {"night test is strict", 0, 70, 0.78f, false, {}, 0, 0},
        {"night", 0, 70, 0.7801f, false, {}, 0, 1},
        {"early morning", 0, 70, 0.2199f, false, {}, 0, 1},
        {"morning", 0, 70, 0.22f, false, {}, 0, 0},
        {"far +x", 30500, 70, 0.9f, false, {}, 0, 3},
        {"just short of +x", 30499.9f, 70, 0.5f, false, {}, 0, 0},
        {"far -x", -30500, 70, 0.5f, false, {}, 0, 4},
        {"just short of -x", -30499.9f, 70, 0.9f, false, {}, 0, 1},
        {"underground", 0, feet_28 - 0.1f, 0.5f, true, {}, 0, 2},
        {"roofed at eye height 28", 0, feet_28, 0.5f, true, {}, 0, 0},
        {"low but open", 0, feet_28 - 0.1f, 0.9f, false, {}, 0, 1},
        {"boss 2.9 s ago, in a realm", 30500, feet_28 - 0.1f, 0.5f, true, now - 2900ms, 5, 5},
        {"boss seen in the future", 0, 70, 0.5f, false, now + 10s, 5, 5},
        {"boss 3 s ago", 0, 70, 0.5f, false, now - 3s, 5, 0},
        {"boss dead", 0, 70, 0.5f, false, now - 100ms, 0, 0},
    };
    for (const Case& c : cases) {
        LinkedSession link;
        GameSession& s = link.session;
        // Both roundings go down, which matters for negative x: -30499.9 floors to -30500, and
        // floor_div by 16 gives column -1907, where plain division would give -1906.
        const int32_t cx = floor_div(static_cast<int32_t>(std::floor(c.x)), 16);
        for (int32_t y = -3; y < 9; ++y) put_section(s.world, {cx, y, 0}, Block::Air);
        s.position = {c.x, c.feet_y, 0.5f};
        s.time_of_day = c.time_of_day;
        // The stone at y 40 is the one block placed over the player, in the column that holds x
        // and z 0.5, so it alone makes the roof.
        if (c.roofed) set_block(s.world, {static_cast<int32_t>(std::floor(c.x)), 40, 0}, Block::Stone);
        s.boss.updated = c.boss_seen;
        s.boss.health = c.boss_health;
        EXPECT_EQ(choose_music(s, now), c.piece) << c.what;
    }
}

}  // namespace
}  // namespace quervel
