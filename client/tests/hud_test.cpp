// The heads-up display read back from its batch: what is drawn, where, in which colour.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "client/app/sessions.h"
#include "client/game/inventory/inventory_layout.h"
#include "client/input/frame_input.h"
#include "client/game/input/input_phase.h"
#include "client/hud/hud.h"
#include "client/tests/hud_fixture.h"
#include "client/ui/icons.h"
#include "common/quest.h"
#include "common/recipes.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::mob_at;
using testing::player_at;
using testing::has_centred_text;
using testing::has_rect;
using testing::has_shadowed_text;
using testing::has_text;
using testing::HudSession;
using testing::quad_at;
using testing::quad_count;
using testing::quads_coloured;
using testing::overlap;

// Checks the overlay without a GPU: a test sets up session state, draws into a batch at a chosen
// instant and searches the batch for the expected rectangles, text runs and colours. Expected
// places are written out as plain pixel sums. Colours often serve as identity, so a piece of the
// display is counted or shown absent by its exact colour; changing a colour in the display can
// therefore fail tests about something else. Some tests also read back what drawing stores in the
// session, and one passes it on to the input phase. The heart colours here are shared by several
// tests.
constexpr Rgba kHeartRed{0.86f, 0.12f, 0.14f, 1}, kHeartDark{0.12f, 0.08f, 0.08f, 0.75f}, kHeartLight{1, 0.75f, 0.75f, 1};

// Instants are counted from the session's start, the origin the tests use for the hearts' jitter
// and the caret. The cast is explicit because chrono does not turn float seconds into an integer
// tick count by itself.
Instant after(const GameSession& s, float seconds) {
    return s.started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(seconds));
}

// Builds the expected batch by hand and compares it whole, once before and once after the welcome.
TEST(Hud, LoadingScreenAloneUntilMovementStarts) {
    for (const bool welcomed : {false, true}) {
        HudSession f;
        GameSession& s = f.session;
        s.movement_enabled = false;
        s.welcomed = welcomed;
        // Three sections in the world are what the "3 chunks reçus" line counts.
        for (int32_t x = 0; x < 3; ++x) testing::put_section(s.world, {x, 0, 0}, Block::Stone);
        // Nothing else shows on this screen, whatever is pending.
        s.death_text = "a été tué";
        s.chat_line = "salut";
        s.panel_open = true;
        s.inventory[0] = ItemStack{Block::Stone, 3};
        const UiBatch b = f.draw();
        UiBatch want;
        push_flat_rect(want, 0, 0, 1280, 720, {0.05f, 0.07f, 0.1f, 0.85f});
        draw_text_centered(want, 640, 350, 3, welcomed ? "Chargement du monde…" : "Connexion au serveur…", kWhite);
        draw_text_centered(want, 640, 385, 2, "3 chunks reçus", {0.7f, 0.75f, 0.8f, 1});
        // Equal counts together with a run found at index 0 mean that the two batches agree quad
        // for quad, in place and colour, so nothing extra was drawn before or after. The count is
        // asserted first, because a run alone would allow extra quads at the end.
        ASSERT_EQ(quad_count(b), quad_count(want)) << welcomed;
        EXPECT_EQ(testing::find_run(b, want), 0u);
    }
}

// A pending death message must not break through the hidden display. The size and scale are still
// stored, since other code reads them from the session.
TEST(Hud, HiddenDrawsNothingButStoresTheSize) {
    HudSession f;
    f.session.hide_hud = true;
    f.session.death_text = "mort";
    const UiBatch b = f.draw(800, 600, 2);
    EXPECT_TRUE(b.vertices.empty());
    EXPECT_EQ(f.session.screen_size, (std::array<float, 2>{800, 600}));
    EXPECT_EQ(f.session.ui_scale, 2.0f);
}

TEST(Hud, HotbarSlotsStacksAndSelection) {
    HudSession f;
    GameSession& s = f.session;
    s.inventory[3] = ItemStack{Block::Stone, 5};
    s.inventory[20] = ItemStack{Block::Apple, 2};  // not on the hotbar
    s.hotbar_slot = 3;
    // The hotbar is nine slots of 50u, 60u above the bottom edge. At u = 2 that is 900 pixels
    // wide, starting at x = 190 and y = 600.
    const float u = 2, x0 = 640 - 450, y0 = 720 - 120;
    const UiBatch b = f.draw(1280, 720, u);
    EXPECT_TRUE(has_rect(b, x0 - 6, y0 - 6, x0 + 906, y0 + 106, {0.08f, 0.08f, 0.1f, 0.55f}));
    // Each well is inset by 4 on its sides: slot 0 runs from 194 to 286.
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(has_rect(b, x0 + 100 * i + 4, y0 + 4, x0 + 100 * i + 96, y0 + 96, {1, 1, 1, 0.08f})) << i;
    UiBatch stack;
    // Slot 3 starts at x0 + 300, so its centre is (540, 650).
    draw_item_stack(stack, x0 + 300 + 50, y0 + 50, 100, {Block::Stone, 5}, u);
    EXPECT_TRUE(testing::find_run(b, stack));
    UiBatch outline;
    // The outline starts 2 pixels outside the slot, hence 100 + 2 × 2 = 104 a side.
    draw_outline(outline, x0 + 300 - 2, y0 - 2, 104, 104, 6, {1, 0.95f, 0.8f, 1});
    EXPECT_TRUE(testing::find_run(b, outline));
    // The held item's name over the hearts, and the item in hand at the bottom right.
    EXPECT_TRUE(has_centred_text(b, 640, y0 - 80 - 32, 4, block_name(Block::Stone)));
    EXPECT_EQ(quads_coloured(b, {0.78f, 0.78f, 0.8f, 1}).size(), 2u);  // the front faces of both cubes
}

// The lit pixel (col, row) of heart i, its row jittered by j.
struct HeartPixel {
    float x0, y0;
};
// Gives the top left corner of one heart pixel, which is 2u on a side. Hearts stand 17u apart, ten
// to a row, and further rows stack upwards by 15u; the integer division picks the row. With u = 2,
// x0 = 190 and y0 = 600, heart 1, column 4, row 1, jitter 1 gives x = 190 + 34 + 16 = 240 and y =
// 600 - 64 + 1 + 4 = 541.
HeartPixel heart_pixel(float x0, float y0, float u, int i, int col, int row, float j) {
    return {x0 + 17 * u * static_cast<float>(i % 10) + 2 * u * static_cast<float>(col),
            y0 - 32 * u - 15 * u * static_cast<float>(i / 10) + j + 2 * u * static_cast<float>(row)};
}

TEST(Hud, HeartsRowsHalvesAndJitter) {
    // A heart stands for two points of health, and the level sets how many hearts there are: ten
    // at level 0, eleven at level 3 and thirty at levels 40 and 45. Health 31 at level 45 is 15
    // full hearts, one half and 14 empty.
    struct Case {
        uint8_t level, health;
        size_t full, half, empty;
        int rows;
    };
    for (const Case& c : {Case{0, 20, 10, 0, 0, 1}, Case{0, 3, 1, 1, 8, 1}, Case{40, 60, 30, 0, 0, 3},
                          Case{45, 31, 15, 1, 14, 3}, Case{3, 0, 0, 0, 11, 2}}) {
        HudSession f;
        f.session.level = c.level;
        f.session.health = c.health;
        // An item in hand makes its name appear, and the name's height shows how many rows of
        // hearts were allowed for.
        f.session.inventory[0] = ItemStack{Block::Apple, 1};
        const UiBatch b = f.draw_at(after(f.session, 0.05f));
        // A heart is 27 lit pixels. A full one has 26 red and 1 light, a half one 15 red, 1 light
        // and 11 dark, an empty one 27 dark. Health 3 at level 0 thus gives 26 + 15 = 41 red, 2
        // light and 27 × 8 + 11 = 227 dark.
        EXPECT_EQ(quads_coloured(b, kHeartRed).size(), 26 * c.full + 15 * c.half) << +c.level << " " << +c.health;
        EXPECT_EQ(quads_coloured(b, kHeartLight).size(), c.full + c.half);
        EXPECT_EQ(quads_coloured(b, kHeartDark).size(), 27 * c.empty + 11 * c.half);
        // The held item's name rises by 16u a row: y0 - 88u with three.
        EXPECT_TRUE(has_centred_text(b, 640, 660 - 40 - 16 * c.rows, 2, block_name(Block::Apple))) << c.rows;
    }

    // Health 3 at u = 2, 0.05 s in: heart 0 full, heart 1 half (columns 4 to 6 dark), the rest
    // empty; only the first two jitter, by round(sin(1.5 + i) * 2) = 2 and 1.
    HudSession f;
    f.session.health = 3;
    const float u = 2, x0 = 640 - 450, y0 = 720 - 120;
    const UiBatch b = f.draw_at(after(f.session, 0.05f), 1280, 720, u);
    struct Pixel {
        int heart, col, row;
        float jitter;
        Rgba colour;
    };
    for (const Pixel& p : {Pixel{0, 0, 1, 2, kHeartRed}, Pixel{0, 6, 1, 2, kHeartRed}, Pixel{0, 1, 1, 2, kHeartLight},
                           Pixel{1, 0, 1, 1, kHeartRed}, Pixel{1, 1, 1, 1, kHeartLight}, Pixel{1, 4, 1, 1, kHeartDark},
                           Pixel{1, 6, 2, 1, kHeartDark}, Pixel{2, 0, 1, 0, kHeartDark}, Pixel{2, 1, 1, 0, kHeartDark},
                           Pixel{9, 3, 5, 0, kHeartDark}}) {
        // The comparison allows a thousandth of the coordinate, about 0.54 pixel at this height,
        // so a jitter of 1 is still told apart from none.
        const HeartPixel at = heart_pixel(x0, y0, u, p.heart, p.col, p.row, p.jitter);
        EXPECT_TRUE(has_rect(b, at.x0, at.y0, at.x0 + 2 * u, at.y0 + 2 * u, p.colour))
            << p.heart << " " << p.col << " " << p.row;
    }
    // Four half-hearts still jitter; above that nothing does.
    struct Edge {
        uint8_t health;
        float jitter;
    };
    // Heart 0 is red in both cases, so only the place differs: its pixel starts at y = 542 with
    // health 4 and at y = 540 with health 5.
    for (const Edge& e : {Edge{4, 2}, Edge{5, 0}}) {
        f.session.health = e.health;
        const UiBatch b2 = f.draw_at(after(f.session, 0.05f), 1280, 720, u);
        const HeartPixel at = heart_pixel(x0, y0, u, 0, 0, 1, e.jitter);
        EXPECT_TRUE(has_rect(b2, at.x0, at.y0, at.x0 + 2 * u, at.y0 + 2 * u, kHeartRed)) << +e.health;
    }
}

TEST(Hud, ExperienceLevelAndModeLabel) {
    // `fill` is the width of the green part in pixels. At level 2, 13 points fill a fifth of the
    // bar, 90 of 450; 500 points at level 0 are more than enough, and the bar stops at its full
    // width. The flag for flying changes the label in Creative only.
    struct Case {
        GameMode mode;
        bool flying;
        uint8_t level;
        uint32_t xp;
        float fill;  // of 450
        std::string_view label;
    };
    for (const Case& c : {Case{GameMode::Survival, false, 2, 13, 90, "Survie"},
                          Case{GameMode::Survival, true, 0, 500, 450, "Survie"},
                          Case{GameMode::Creative, false, 2, 13, 0, "Créatif"},
                          Case{GameMode::Creative, true, 2, 13, 0, "Créatif · vol"}}) {
        HudSession f;
        GameSession& s = f.session;
        s.mode = c.mode;
        s.flying = c.flying;
        s.level = c.level;
        s.xp = c.xp;
        s.inventory[0] = ItemStack{Block::Apple, 1};
        // At scale 1 the hotbar is 450 wide, so it starts at 640 - 225 = 415, and its top is at
        // 720 - 60 = 660.
        const float x0 = 415, y0 = 660;
        const UiBatch b = f.draw();
        const bool survival = c.mode == GameMode::Survival;
        EXPECT_TRUE(has_shadowed_text(b, x0 + 464, y0 + 18, 2, c.label, {1, 1, 1, 0.7f})) << c.label;
        // Comparing with `survival` checks both ways at once: the bar, the level and the hearts
        // must be there in Survival and missing in Creative.
        EXPECT_EQ(has_rect(b, x0, y0 - 12, x0 + 450, y0 - 6, {0, 0, 0, 0.6f}), survival);
        EXPECT_EQ(has_rect(b, x0, y0 - 12, x0 + c.fill, y0 - 6, {0.45f, 0.85f, 0.3f, 1}), survival);
        EXPECT_EQ(has_centred_text(b, 640, y0 - 28, 2, std::to_string(c.level), {0.65f, 1, 0.45f, 1}), survival);
        EXPECT_EQ(quads_coloured(b, kHeartDark).empty() && quads_coloured(b, kHeartRed).empty(), !survival);
        // In Creative the held name sits just above the hotbar.
        if (!survival) {
            // With no hearts to clear, the name's offset is 22 instead of the 56 used over one row
            // of hearts.
            EXPECT_TRUE(has_centred_text(b, 640, y0 - 22, 2, block_name(Block::Apple)));
        }
    }
}

TEST(Hud, BossBarAndTheHoverHintBelowIt) {
    // The bar needs a recent update, health above zero and a maximum above zero. One second old is
    // still shown and 1.6 seconds is not. Health 12 of 10 is cut to a full bar, and a maximum of 0
    // must draw nothing rather than divide by it.
    struct Case {
        std::optional<float> updated_ago;
        uint8_t health, max;
        std::optional<float> fill;  // none: no bar
    };
    for (const Case& c : {Case{1.0f, 5, 10, 0.5f}, Case{1.0f, 12, 10, 1.0f}, Case{1.6f, 5, 10, std::nullopt},
                          Case{1.0f, 0, 10, std::nullopt}, Case{1.0f, 5, 0, std::nullopt},
                          Case{std::nullopt, 5, 10, std::nullopt}}) {
        HudSession f;
        GameSession& s = f.session;
        // Five seconds in, so that the oldest update tried still falls after the session's start.
        const Instant now = after(s, 5);
        s.boss.kind = MobKind::Watcher;
        s.boss.health = c.health;
        s.boss.max_health = c.max;
        // Without an age the boss keeps its initial time stamp, which stands for a boss that was
        // never reported.
        if (c.updated_ago)
            s.boss.updated = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(*c.updated_ago));
        s.hover_text = "Coffre";
        const UiBatch b = f.draw_at(now);
        const bool shown = c.fill.has_value();
        EXPECT_EQ(has_centred_text(b, 640, 14, 2.5f, mob_display_name(MobKind::Watcher), {0.86f, 0.72f, 1, 1}), shown);
        EXPECT_EQ(has_rect(b, 378, 32, 902, 52, {0, 0, 0, 0.7f}), shown);
        if (shown) {
            // The inside of the bar is 520 wide from x = 380, so half health ends at 640.
            EXPECT_TRUE(has_rect(b, 380, 34, 380 + 520 * *c.fill, 50, {0.55f, 0.24f, 0.92f, 1}));
        }
        // The bar ends at 52 and the hint follows 10 below it; without the bar the hint moves up
        // to 12.
        const float top = shown ? 62 : 12, w = text_width("Coffre", 2);
        EXPECT_TRUE(has_rect(b, 640 - w / 2 - 8, top, 640 + w / 2 + 8, top + 24, {0, 0, 0, 0.55f})) << top;
        EXPECT_TRUE(has_centred_text(b, 640, top + 7, 2, "Coffre"));
    }
}

TEST(Hud, QuestLineBelowTheMinimapOrAtTheTop) {
    struct Case {
        uint16_t quest;
        bool minimap;
        float top;
    };
    // Quests 0 and 3 show a title and a hint, while 16 and 40 are past the last quest and show the
    // closing line. With the minimap the text starts under its picture and the coordinates: 12 +
    // 147 + 24 = 183.
    for (const Case& c : {Case{3, false, 8}, Case{0, true, 12 + 147 + 24}, Case{16, false, 8}, Case{40, true, 183}}) {
        HudSession f;
        GameSession& s = f.session;
        s.quest = c.quest;
        if (c.minimap) s.minimap.assign(49 * 49, Rgba{0.2f, 0.5f, 0.2f, 1});
        const UiBatch b = f.draw();
        const Rgba gold{1, 0.88f, 0.6f, 1};
        if (c.quest >= 16) {
            const std::string_view done = "Toutes les quêtes sont accomplies !";
            EXPECT_TRUE(has_shadowed_text(b, 1280 - 14 - text_width(done, 2), c.top + 6, 2, done, gold));
            EXPECT_TRUE(quads_coloured(b, {0, 0, 0, 0.42f}).empty());
            // Leaves before `QUESTS` is indexed, as 16 and 40 have no entry there.
            continue;
        }
        const Quest& q = QUESTS[c.quest];
        // Both lines share a left edge set by the wider one. If that one measures 200, t = 1280 -
        // 200 - 22 = 1058, the box runs from 1050 to 1272 and the text ends 14 short of the
        // screen's edge.
        const float t = 1280 - std::max(text_width(q.title, 2), text_width(q.instruction, 1.5f)) - 22;
        EXPECT_TRUE(has_rect(b, t - 8, c.top, 1272, c.top + 40, {0, 0, 0, 0.42f})) << c.quest;
        EXPECT_TRUE(has_shadowed_text(b, t, c.top + 6, 2, q.title, gold));
        EXPECT_TRUE(has_shadowed_text(b, t, c.top + 24, 1.5f, q.instruction, {1, 1, 1, 0.8f}));
    }
    // An open panel hides the quest line.
    HudSession f;
    // Only the panel state is set here, so the missing box can only come from the open panel.
    f.session.panel_open = true;
    f.session.panel = 7;
    EXPECT_TRUE(quads_coloured(f.draw(), {0, 0, 0, 0.42f}).empty());
}

TEST(Hud, MinimapSamplesMarkersAndArrow) {
    HudSession f;
    GameSession& s = f.session;
    s.minimap.assign(49 * 49, Rgba{0.2f, 0.5f, 0.2f, 1});
    // Samples are stored row by row, 49 to a row, so this one is row 1, column 2. Its odd colour
    // shows that rows and columns are not swapped.
    s.minimap[49 + 2] = Rgba{0.1f, 0.2f, 0.9f, 1};
    s.minimap_centre = {100, 64, 200};
    s.position = {100.5f, 70.2f, 200};
    s.mobs[1] = mob_at(MobKind::Zombie, {110, 70, 200});
    s.mobs[2] = mob_at(MobKind::Zombie, {104, 70, 200});
    // A mob with a time of death is left off the map even while it is still in the session.
    s.mobs[2].died_at = s.started;
    s.mobs[3] = mob_at(MobKind::Villager, {149, 70, 200});  // 24.5 cells: off the picture
    s.mobs[4] = mob_at(MobKind::Tidemother, {100, 70, 196});
    s.players[9] = player_at("Ana", {100, 64, 190});
    // A sample is 3 pixels wide and covers two blocks, so one block is 1.5 pixels. The zombie 10
    // blocks east of the centre lands 15 pixels to the right, and the player 10 blocks north lands
    // 15 pixels up.
    const float u = 1, c = 3, left = 1280 - 147 - 12, cx = left + 73.5f, cy = 12 + 73.5f;
    const UiBatch b = f.draw();
    EXPECT_TRUE(has_rect(b, left - 3, 9, left + 150, 15 + 147, {0.86f, 0.74f, 0.55f, 0.9f}));
    EXPECT_TRUE(has_rect(b, left, 12, left + 147, 159, {0.04f, 0.04f, 0.07f, 1}));
    EXPECT_TRUE(has_rect(b, left + 2 * c, 12 + c, left + 3 * c, 12 + 2 * c, {0.1f, 0.2f, 0.9f, 1}));
    // Every sample but the one recoloured above.
    EXPECT_EQ(quads_coloured(b, {0.2f, 0.5f, 0.2f, 1}).size(), 49u * 49 - 1);
    EXPECT_TRUE(has_rect(b, cx + 15 - 2, cy - 2, cx + 15 + 2, cy + 2, {1, 0.2f, 0.15f, 1}));       // zombie
    EXPECT_FALSE(has_rect(b, cx + 6 - 2, cy - 2, cx + 6 + 2, cy + 2, {1, 0.2f, 0.15f, 1}));       // dead
    EXPECT_TRUE(quads_coloured(b, {0.4f, 1, 0.45f, 1}).empty());                                   // villager
    EXPECT_TRUE(has_rect(b, cx - 4, cy - 6 - 4, cx + 4, cy - 6 + 4, {0.75f, 0.35f, 1, 1}));         // boss
    EXPECT_TRUE(has_rect(b, cx - 2.5f, cy - 15 - 2.5f, cx + 2.5f, cy - 15 + 2.5f, {0.3f, 0.7f, 1, 1}));
    // Yaw 0 points the arrow's tip up the picture, 7u from the player's point.
    bool arrow = false;
    // The arrow is looked for by its corners, as a turned quad is no flat rectangle. The player
    // stands half a block east of the map's centre, which moves the tip by 0.75 pixel.
    for (size_t q = 0; q < quad_count(b); ++q) {
        const UiVertex& tip = b.vertices[4 * q];
        arrow |= testing::near(tip.pos[0], cx + 0.75f) && testing::near(tip.pos[1], cy - 7) &&
                 testing::near(b.vertices[4 * q + 2].pos[1], cy + 0.35f * 7);
    }
    EXPECT_TRUE(arrow);
    EXPECT_TRUE(has_shadowed_text(b, cx - 3 * u, 14, 1.5f, "N", {1, 1, 1, 0.9f}));
    EXPECT_TRUE(has_shadowed_text(b, left + 147 - text_width("100 70 200", 1.5f), 12 + 147 + 7, 1.5f, "100 70 200",
                                  {1, 1, 1, 0.85f}));
    // An open panel hides it.
    s.panel_open = true;
    // The map's dark background has a colour of its own, so its absence shows that the whole map
    // is gone.
    s.panel = 7;
    EXPECT_TRUE(quads_coloured(f.draw(), {0.04f, 0.04f, 0.07f, 1}).empty());
}

TEST(Hud, ChatFadesClosedAndShowsMoreOpen) {
    // Twenty fresh lines: 8 shown closed, 14 open under the typed line. In Survival at level 0
    // the lowest row ends 6u above the held item's name, which stands at 720 - 116.
    HudSession f;
    GameSession& s = f.session;
    // Late enough for a line to be older than the fading time and still newer than the session.
    const Instant now = after(s, 30);
    for (int i = 0; i < 20; ++i) s.chat.push_back({fmt::format("ligne {}", i), now});
    const Rgba box{0, 0, 0, 0.35f};
    // The chat box starts at 8 and takes 0.6 of the screen's width, so it ends at 776.
    const float right = 8 + 0.6f * 1280;
    UiBatch closed = f.draw_at(now);
    // Rows are 22 high, stacked upwards from the lowest at 720 - 144, with the text 5 below a
    // row's top. Eight rows go from "ligne 19" up to "ligne 12".
    EXPECT_EQ(quads_coloured(closed, box).size(), 8u);
    EXPECT_TRUE(has_rect(closed, 8, 720 - 144, right, 720 - 122, box));
    EXPECT_TRUE(has_text(closed, 14, 720 - 139, 2, "ligne 19"));
    EXPECT_TRUE(has_text(closed, 14, 720 - 144 - 7 * 22 + 5, 2, "ligne 12"));

    // Setting the typed line is what opens the chat.
    s.chat_line = "abc";
    // 30 s in: floor(60) is even, the caret shows; a quarter second later it does not.
    UiBatch open = f.draw_at(now);
    // The typed line has a darker box, 0.6 against 0.35, so it is not among the 14. The history
    // starts above it, at 720 - 170, and reaches back to "ligne 6".
    EXPECT_EQ(quads_coloured(open, box).size(), 14u);
    EXPECT_TRUE(has_rect(open, 8, 720 - 144, right, 720 - 122, {0, 0, 0, 0.6f}));
    EXPECT_TRUE(has_text(open, 14, 720 - 139, 2, "abc_"));
    EXPECT_TRUE(has_text(open, 14, 720 - 170 + 5, 2, "ligne 19"));
    EXPECT_TRUE(has_text(open, 14, 720 - 170 - 13 * 22 + 5, 2, "ligne 6"));
    // The caret follows the half seconds since the start: 30.75 s gives floor(61.5) = 61, which is
    // odd, so it is hidden.
    const UiBatch blink = f.draw_at(after(s, 30.75f));
    EXPECT_TRUE(has_text(blink, 14, 720 - 139, 2, "abc"));
    EXPECT_FALSE(has_text(blink, 14, 720 - 139, 2, "abc_"));
    // A typed line longer than its box shows its last row, where the typing goes on: 63
    // characters fit from 14 to 770.
    s.chat_line = std::string(100, 'a') + " fin";
    // The first 63 letters fill one row, which leaves 37 letters, " fin" and the caret for the row
    // that shows.
    EXPECT_TRUE(has_text(f.draw_at(now), 14, 720 - 139, 2, std::string(100 - 63, 'a') + " fin_"));
    s.chat_line = std::string(200, ' ');
    // A line of blanks alone must still leave the caret visible at the start of the row.
    EXPECT_TRUE(has_text(f.draw_at(now), 14, 720 - 139, 2, "_"));

    // Closed, the newest line 10.5 s old hides the history; one 9.5 s old shows at half opacity.
    struct Case {
        float age;
        std::optional<float> alpha;
    };
    // Lines stay at full strength and then fade out during the tenth second: 9.5 s old is half
    // way.
    for (const Case& c : {Case{10.5f, std::nullopt}, Case{9.5f, 0.5f}, Case{3, 1.0f}}) {
        HudSession g;
        const Instant at = after(g.session, 30);
        // This line is 30 s old and lies behind the newer one, so it must stay hidden in the three
        // cases.
        g.session.chat.push_back({"vieux", g.session.started});
        g.session.chat.push_back({"bonjour", at - std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<float>(c.age))});
        const UiBatch b = g.draw_at(at);
        const float a = c.alpha.value_or(0);
        // When nothing should show, the alpha looked for is 0, so a box drawn fully transparent
        // fails as well.
        EXPECT_EQ(has_rect(b, 8, 720 - 144, right, 720 - 122, {0, 0, 0, 0.35f * a}), c.alpha.has_value()) << c.age;
        EXPECT_EQ(has_text(b, 14, 720 - 139, 2, "bonjour", {1, 1, 1, a}), c.alpha.has_value()) << c.age;
        // Expired text has to be left out of the batch, not drawn invisibly.
        EXPECT_FALSE(has_text(b, 14, 720 - 139 - 22, 2, "vieux", {1, 1, 1, 0}));
    }
}

TEST(Hud, AHugeChatLineShowsItsFirstRows) {
    HudSession f;
    // The length also guards the cost: the batch must stay bounded by the rows shown, not grow
    // with the message.
    f.session.chat.push_back({std::string(100000, 'W'), after(f.session, 1)});
    const UiBatch b = f.draw_at(after(f.session, 1));
    // W is 13 runs of pixels; a row holds the glyphs whose ink ends inside the box's text room,
    // 14 to 776 - 6: 63 of them. The line takes the closed chat's 8 rows and no more.
    const size_t w = quad_count(testing::text_batch(0, 0, 2, "W", kWhite));
    // With 13 quads a letter this is 8 × 63 × 13 = 6552. The count is exact, so nothing else in
    // the batch may be opaque white.
    EXPECT_EQ(quads_coloured(b, kWhite).size(), 8 * 63 * w);
    EXPECT_EQ(quads_coloured(b, {0, 0, 0, 0.35f}).size(), 8u);
}

// What the server says most at length: the command list, the refusal, a quest's reward, a
// player's longest line; with the welcome lines of both modes.
constexpr std::string_view kCommandList =
    "Commandes : /gamemode, /time jour|midi|soir|nuit, /tp x y z, /spawn, /who, /seed, /niveau, /xp, /village, "
    "/lieu, /meteo, /terrespales, /recif, /summon, /kill mobs";
constexpr std::string_view kRefusal =
    "Commande réservée aux administrateurs. Commandes libres : /who, /seed, /niveau, /aide";
constexpr std::string_view kQuestReward = "Quête accomplie : La Mère des Marées ! Récompense : Cuirasse des marées × 1";

std::vector<std::string> long_chat_lines() {
    // Starts with 9 characters and grows by 8 until it holds at least 200, which gives 9 + 24 × 8
    // = 201.
    std::string said = "<Ombrel> ";
    while (said.size() < 200) said += "quervel ";
    return {std::string(kSurvivalMotd), std::string(kCreativeMotd), std::string(kCommandList), std::string(kRefusal),
            std::string(kQuestReward), said};
}

// The item whose French name is the widest.
Block widest_named_item() {
    Block best = Block::Stone;
    // Block 0 is left out. A name must be strictly wider to win, so the first of several equally
    // wide ones is kept.
    for (int b = 1; b < kBlockKinds; ++b)
        if (text_width(block_name(static_cast<Block>(b)), 1) > text_width(block_name(best), 1)) best = static_cast<Block>(b);
    return best;
}

// The quest whose hint is the widest.
uint8_t widest_quest() {
    uint8_t best = 0;
    // Widths are compared at scale 1, since only their order matters.
    for (uint8_t q = 0; q < kQuestCount; ++q)
        if (text_width(QUESTS[q].instruction, 1) > text_width(QUESTS[best].instruction, 1)) best = q;
    return best;
}

TEST(Hud, NoTextMeetsAnotherTextTheHeartsOrTheHotbar) {
    // A full chat of the longest lines, the widest quest below the minimap, the widest item name
    // in hand, a hover hint; in both modes, with one and three rows of hearts, the chat closed
    // and open, and with every panel. The pointer rests on nothing, so no tooltip floats.
    struct Size {
        float w, h;
    };
    struct Look {
        const char* name;
        GameMode mode;
        uint8_t level;
    };
    struct Panel {
        std::optional<uint8_t> panel;
        std::optional<uint8_t> container;  // 0 chest, 1 furnace
    };
    // The narrowest size leaves the least room between chat, hearts and quest line, while 1280 ×
    // 760 changes the height alone.
    const Size sizes[] = {{960, 540}, {1280, 720}, {1280, 760}, {1920, 1080}};
    const Look looks[] = {{"survie", GameMode::Survival, 0}, {"survie niveau 45", GameMode::Survival, 45},
                          {"créatif", GameMode::Creative, 0}};
    // Eleven cases: no panel, the container panel as chest and as furnace, and the eight other
    // panels. The open chat adds one more without a panel, so 4 sizes × 3 looks × 12 make 144
    // pictures.
    std::vector<Panel> panel_cases = {{std::nullopt, std::nullopt}, {3, 0}, {3, 1}};
    for (uint8_t p : {0, 1, 2, 4, 5, 6, 7, 8}) panel_cases.push_back({p, std::nullopt});
    const std::vector<std::string> lines = long_chat_lines();

    for (const Size& size : sizes)
        for (const Look& look : looks)
            for (const Panel& panel : panel_cases)
                for (bool chat_open : {false, true}) {
                    if (chat_open && panel.panel) continue;  // the chat is typed with no panel open
                    HudSession f;
                    GameSession& s = f.session;
                    const Instant now = after(s, 30);
                    s.mode = look.mode;
                    s.level = look.level;
                    // Health at the level's maximum, so no row of hearts is missing from the
                    // check.
                    s.health = static_cast<uint16_t>(max_health(look.level));
                    s.quest = widest_quest();
                    s.minimap.assign(49 * 49, Rgba{0.3f, 0.5f, 0.2f, 1});
                    s.hover_text = "Coffre";
                    s.hotbar_slot = 4;
                    // Full stacks put a two-digit count in each slot; slot 4, the selected one,
                    // then gets the item with the widest name.
                    for (uint8_t i = 0; i < 36; ++i) s.inventory[i] = ItemStack{Block::Cobblestone, 64};
                    s.inventory[4] = ItemStack{widest_named_item(), 1};
                    // Fifty lines are more than either chat can show, and they cycle through the
                    // longest messages.
                    for (int i = 0; i < 50; ++i) s.chat.push_back({lines[i % lines.size()], now});
                    if (chat_open) s.chat_line = std::string(200, 'm');
                    if (panel.panel) {
                        s.panel_open = true;
                        s.panel = *panel.panel;
                        if (s.panel == panels::Journal) s.quest = kQuestCount;  // every title and hint shown
                        if (panel.container) {
                            s.container_kind = *panel.container;
                            s.container_slots = std::vector<Slot>(*panel.container == 1 ? 3 : 27,
                                                                  ItemStack{Block::Coal, 64});
                        }
                    }
                    s.mouse = {0, 0};
                    UiBatch b;
                    // The shadows are folded into their texts here; otherwise each shadowed text
                    // would be reported as overlapping its own shadow.
                    const std::vector<TextBox> texts = f.texts_at(now, size.w, size.h, b);
                    const std::string where = fmt::format("{}x{} {} panneau {} chat {}", size.w, size.h, look.name,
                                                          panel.panel ? int{*panel.panel} : -1, chat_open);
                    // An empty list would let the loops below pass without checking anything.
                    ASSERT_FALSE(texts.empty()) << where;

                    // Each pair is compared once. Boxes that merely touch do not count as
                    // overlapping.
                    for (size_t i = 0; i < texts.size(); ++i)
                        for (size_t j = i + 1; j < texts.size(); ++j)
                            EXPECT_FALSE(overlap(texts[i], texts[j]))
                                << where << ": « " << texts[i].text << " » and « " << texts[j].text << " »";

                    // The hearts' pixels, and the hotbar's band, which only its own counts lie in.
                    std::vector<size_t> hearts = quads_coloured(b, kHeartRed);
                    for (Rgba c : {kHeartDark, kHeartLight})
                        for (size_t q : quads_coloured(b, c)) hearts.push_back(q);
                    const std::vector<size_t> band = quads_coloured(b, {0.08f, 0.08f, 0.1f, 0.55f});
                    // An open panel replaces the hotbar. This also proves that the colour still
                    // finds the band, as the check below would pass unnoticed without it.
                    EXPECT_EQ(band.empty(), panel.panel.has_value()) << where;
                    // Hearts are expected only in Survival with no panel open, for the same
                    // reason.
                    EXPECT_EQ(hearts.empty(), panel.panel || look.mode == GameMode::Creative) << where;
                    for (const TextBox& t : texts) {
                        for (size_t q : hearts) {
                            const testing::Quad k = quad_at(b, q);
                            EXPECT_FALSE(overlap(t.x0, t.y0, t.x1, t.y1, k.x0, k.y0, k.x1, k.y1))
                                << where << ": « " << t.text << " » on the hearts";
                        }
                        for (size_t q : band) {
                            const testing::Quad k = quad_at(b, q);
                            // A stack count may lie wholly within the band, and other texts must
                            // stay wholly outside. A text that crosses the band's edge fails.
                            const bool inside = t.x0 >= k.x0 && t.x1 <= k.x1 && t.y0 >= k.y0 && t.y1 <= k.y1;
                            EXPECT_TRUE(inside || !overlap(t.x0, t.y0, t.x1, t.y1, k.x0, k.y0, k.x1, k.y1))
                                << where << ": « " << t.text << " » on the hotbar";
                        }
                    }
                }
}

TEST(Hud, TheCommandListWrapsWholeAndTheRowLimitsHold) {
    // Picks out the chat's rows by their left edge at x = 14 and orders them from top to bottom.
    // The result points into `texts`, which must outlive it.
    const auto rows_of = [](const std::vector<TextBox>& texts, float top, float bottom) {
        std::vector<const TextBox*> rows;
        for (const TextBox& t : texts)
            if (t.x0 >= 14 - 1e-3f && t.x0 <= 14 + 1e-3f && t.y0 >= top && t.y1 <= bottom) rows.push_back(&t);
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y0 < b->y0; });
        return rows;
    };
    for (const float w : {960.0f, 1280.0f}) {
        // The answer to "/aide" alone: several rows inside the box, which together hold it all.
        HudSession f;
        const Instant now = after(f.session, 5);
        f.session.chat.push_back({std::string(kCommandList), now});
        UiBatch b;
        const std::vector<TextBox> texts = f.texts_at(now, w, 720, b);
        const std::vector<const TextBox*> rows = rows_of(texts, 0, 720);
        // Fewer rows would mean that the list was cut or not wrapped. Asserted, because the row
        // count is used as a divisor below.
        ASSERT_GE(rows.size(), 3u) << w;
        std::string joined;
        for (const TextBox* r : rows) {
            // A row break takes the place of a space, so the rows are joined with one to get the
            // original back.
            joined += (joined.empty() ? "" : " ") + r->text;
            // The text must end 6 before the box does: at 770 on a width of 1280, at 578 on 960.
            EXPECT_LE(r->x1, 8 + 0.6f * w - 6) << r->text;
        }
        EXPECT_EQ(joined, kCommandList) << w;
        for (std::string_view command : {"/gamemode", "/spawn", "/terrespales", "/recif", "/summon", "/kill mobs"})
            EXPECT_NE(joined.find(command), std::string::npos) << command;
        // One background box per row, which lets the second half count rows by their boxes.
        EXPECT_EQ(quads_coloured(b, {0, 0, 0, 0.35f}).size(), rows.size());

        // Twenty of them: the closed chat holds 8 rows and the open one 14, counted in rows, and
        // every line shown is shown whole.
        for (int i = 0; i < 20; ++i) f.session.chat.push_back({std::string(kCommandList), now});
        for (bool open : {false, true}) {
            // An empty typed line counts as an open chat; its own box has another alpha and is not
            // counted.
            if (open) f.session.chat_line = "";
            UiBatch full;
            const std::vector<TextBox> shown = f.texts_at(now, w, 720, full);
            const size_t boxes = quads_coloured(full, {0, 0, 0, 0.35f}).size();
            EXPECT_LE(boxes, open ? 14u : 8u) << w;
            // As many whole messages as fit: were the list 3 rows long, the closed chat would hold
            // 6 of its 8 rows and the open one 12 of 14. The three checks together rule out too
            // many rows, room left for another message, and a message shown in part.
            EXPECT_GT(boxes, (open ? 14u : 8u) - rows.size()) << w;
            EXPECT_EQ(boxes % rows.size(), 0u) << w << " " << open;
        }
    }
}

TEST(Hud, NameTagsInFrontAndInReach) {
    struct Case {
        Vec3f at;
        bool tag;
    };
    // At yaw 0 the view is towards negative z. The cases are one player ahead, then one too far,
    // one behind, one almost at the camera and one far off to the side.
    for (const Case& c : {Case{{0, 64, -10}, true}, Case{{0, 64, -64.5f}, false}, Case{{0, 64, 10}, false},
                          Case{{0, 64, -0.05f}, false}, Case{{300, 64, -10}, false}}) {
        HudSession f;
        GameSession& s = f.session;
        s.position = {0, 64, 0};
        s.yaw = 0;
        s.pitch = 0;
        s.players[5] = player_at("Bertille", c.at);
        const UiBatch b = f.draw();
        // The tag's box has an alpha that the other boxes here do not use, so any quad of this
        // colour is a tag.
        const bool drawn = !quads_coloured(b, {0, 0, 0, 0.4f}).empty();
        EXPECT_EQ(drawn, c.tag) << c.at[0] << " " << c.at[2];
        if (!c.tag) continue;
        // Straight ahead: centred, above the middle by the head's height seen 10 blocks off.
        const float w = -c.at[2], sy = (1 - 0.53f * 1.428148f / w) / 2 * 720, wn = text_width("Bertille", 2);
        // At 10 blocks sy is about 332.75, so the box spans roughly 328.75 to 350.75, a little
        // above the middle at 360.
        EXPECT_TRUE(has_rect(b, 640 - wn / 2 - 4, sy - 4, 640 + wn / 2 + 4, sy + 18, {0, 0, 0, 0.4f}));
        EXPECT_TRUE(has_text(b, 640 - wn / 2, sy, 2, "Bertille"));
    }
}

TEST(Hud, DeathScreenStoresItsButton) {
    struct Case {
        std::array<float, 2> mouse;
        bool over;
    };
    // The button spans (480, 396) to (800, 442) and its edges belong to it: both corners count as
    // over it, while x = 479 does not.
    for (const Case& c : {Case{{480, 396}, true}, Case{{800, 442}, true}, Case{{479, 400}, false}, Case{{0, 0}, false}}) {
        HudSession f;
        GameSession& s = f.session;
        s.death_text = "Joueur a été tué par un Zombie";
        s.hover_text = "Coffre";
        s.mouse = c.mouse;
        const UiBatch b = f.draw();
        // Stored as left, top, width and height, where the input phase reads it for the click.
        EXPECT_EQ(s.respawn_button, (std::array<float, 4>{480, 396, 320, 46}));
        EXPECT_TRUE(has_rect(b, 0, 0, 1280, 720, {0.45f, 0.02f, 0.02f, 0.55f}));
        EXPECT_TRUE(has_centred_text(b, 640, 216, 5, "Tu es mort !"));
        EXPECT_TRUE(has_centred_text(b, 640, 276, 2.5f, "Joueur a été tué par un Zombie", {1, 0.9f, 0.85f, 0.95f}));
        EXPECT_TRUE(has_centred_text(b, 640, 308, 2, "Ton inventaire est conservé.", {1, 1, 1, 0.7f}));
        EXPECT_TRUE(has_rect(b, 480, 396, 800, 442, c.over ? Rgba{0.9f, 0.45f, 0.3f, 1} : Rgba{0.78f, 0.36f, 0.24f, 0.95f}));
        EXPECT_TRUE(has_centred_text(b, 640, 411, 2.5f, "Réapparaître"));
        EXPECT_FALSE(has_centred_text(b, 640, 19, 2, "Coffre"));  // no hover hint while dead
    }
    // Without a death message the button stays where it was last drawn.
    HudSession f;
    // Odd values that no layout would produce, so any write by the drawing would show.
    f.session.respawn_button = {1, 2, 3, 4};
    f.draw();
    EXPECT_EQ(f.session.respawn_button, (std::array<float, 4>{1, 2, 3, 4}));
}

TEST(Hud, ARespawnClickHitsTheDrawnButton) {
    // At u = 2 on 1000 × 800 the button spans (180, 440)-(820, 532); the game's next input tests it.
    struct Case {
        std::array<float, 2> click;
        bool respawns;
    };
    // The far corner itself still hits, and one pixel left of the button misses.
    for (const Case& c : {Case{{820, 532}, true}, Case{{500, 470}, true}, Case{{179, 470}, false}}) {
        HudSession f;
        f.session.death_text = "mort";
        // Drawing has to come first, as it stores the button that the click is tested against. A
        // scale other than 1 shows that the stored place is in screen pixels.
        f.draw(1000, 800, 2);
        FrameInput input;
        input.mouse_position = c.click;
        input.left_clicked = true;
        input_phase(f.session, input, 0.016f, true);
        // The input phase may send other messages too, so the queue is emptied and searched for a
        // respawn.
        bool respawn = false;
        while (auto m = f.sent->try_receive()) respawn |= std::holds_alternative<client_msg::Respawn>(*m);
        EXPECT_EQ(respawn, c.respawns) << c.click[0];
    }
}

TEST(Hud, DebugLinesVerbatim) {
    HudSession f;
    GameSession& s = f.session;
    s.show_debug = true;
    s.fps = 59;
    // The negative z shows that chunk numbers round down: -3.5 / 16 gives -1, where cutting off
    // the fraction would give 0.
    s.position = {12.34f, 70.06f, -3.5f};
    // A fraction of the day: 0.5625 × 24 = 13.5 hours, shown as 13:30.
    s.time_of_day = 0.5625f;
    // Two other players and the session's own make the three on the line.
    s.players[1] = player_at("a", {});
    s.players[2] = player_at("b", {});
    testing::put_section(s.world, {0, 4, 0}, Block::Stone);
    testing::put_section(s.world, {0, 3, 0}, Block::Stone);
    // Asked of the same world instead of written as a number, so the test does not depend on the
    // rule for which sections can be meshed.
    const uint32_t pending = count_meshable_sections(s.world);
    const std::string lines[] = {"Quervel 0.1.0 · 59 i/s", "Position 12.3 70.1 -3.5", "Chunk 0 4 -1",
                                 fmt::format("Chunks 2 · maillages en attente {}", pending), "Heure 13:30 · joueurs 3",
                                 "Visé : rien"};
    // At scale 1.5 the lines start at 10u = 15 and follow every 20u = 30 pixels.
    UiBatch b = f.draw(1280, 720, 1.5f);
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(has_shadowed_text(b, 15, 15 + 30 * k, 3, lines[k], kWhite)) << lines[k];

    // With a block in view the last line changes from "rien" to its name and its coordinates.
    s.target_block = to_byte(Block::Chest);
    s.target = {1, -2, 3};
    s.time_of_day = 0.75f;
    b = f.draw(1280, 720, 1.5f);
    EXPECT_TRUE(has_shadowed_text(b, 15, 15 + 30 * 5, 3, "Visé : Coffre (1 -2 3)", kWhite));
    EXPECT_TRUE(has_shadowed_text(b, 15, 15 + 30 * 4, 3, "Heure 18:00 · joueurs 3", kWhite));
    s.show_debug = false;
    // The first line does not depend on the time or the target changed above, so its absence can
    // only come from the flag.
    EXPECT_FALSE(has_shadowed_text(f.draw(1280, 720, 1.5f), 15, 15, 3, lines[0], kWhite));
}

TEST(Hud, FlashesBowAndDigging) {
    HudSession f;
    GameSession& s = f.session;
    // These effects are independent of each other, so one picture can hold them all.
    s.knockback_timer = 0.225f;
    s.flash = 0.5f;
    s.bow_charge = 0.5f;
    s.breaking = {true, {0, 0, 0}, 0.25f};
    UiBatch b = f.draw();
    const Rgba red{0.8f, 0, 0, 0.225f};
    // Four strips 60 wide make the red border. The side strips stop at 60 and 660, so the corners
    // are not covered twice and do not look darker.
    EXPECT_TRUE(has_rect(b, 0, 0, 1280, 60, red));
    EXPECT_TRUE(has_rect(b, 0, 660, 1280, 720, red));
    EXPECT_TRUE(has_rect(b, 0, 60, 60, 660, red));
    EXPECT_TRUE(has_rect(b, 1220, 60, 1280, 660, red));
    EXPECT_TRUE(has_rect(b, 0, 0, 1280, 720, {0.9f, 0.93f, 1, 0.35f}));
    // The bow's bar is 60 wide, centred on 640; half a charge fills 610 to 640.
    EXPECT_TRUE(has_rect(b, 610, 384, 640, 389, {1, 0.8f, 0.3f, 0.9f}));
    // The digging bar is 40 wide, from 620, so a quarter ends at 630.
    EXPECT_TRUE(has_rect(b, 620, 376, 630, 380, {1, 1, 1, 0.9f}));
    EXPECT_TRUE(has_rect(b, 631, 359, 649, 361, {1, 1, 1, 0.8f}));  // crosshair, k = 1
    s.bow_charge = 1;
    // At full charge the bar reaches 670 and turns from amber to white.
    EXPECT_TRUE(has_rect(f.draw(), 610, 384, 670, 389, kWhite));
    // A flat item in hand is one tile turned by -0.15 rad at rest.
    s.inventory[0] = ItemStack{Block::Apple, 1};
    b = f.draw();
    bool sprite = false;
    for (size_t q = 0; q < quad_count(b); ++q) {
        // The layer narrows the search to the apple's tile; the corner below then tells the one in
        // hand from other uses of that tile.
        if (quad_at(b, q).layer != static_cast<int32_t>(block_tile(Block::Apple, 2))) continue;
        const UiVertex& tl = b.vertices[4 * q];
        const float ca = std::cos(-0.15f), sa = std::sin(-0.15f);
        // Turns the corner (-75, -75) about the centre (1130, 600). With cos = 0.989 and sin =
        // -0.149 the first vertex lands near (1044.6, 537.1).
        sprite |= testing::near(tl.pos[0], 1130 + (-75 * ca + 75 * sa)) && testing::near(tl.pos[1], 600 + (-75 * sa - 75 * ca));
    }
    EXPECT_TRUE(sprite);
}

}  // namespace
}  // namespace quervel
