// The character sheet's values and figure, the journal's markers and the map's scale and footer.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "client/game/inventory/inventory_layout.h"
#include "client/hud/info_panels.h"
#include "client/tests/hud_fixture.h"
#include "client/ui/icons.h"
#include "common/quest.h"

namespace quervel {
namespace {

using testing::has_centred_text;
using testing::has_rect;
using testing::has_shadowed_text;
using testing::quads_coloured;

// Opens one panel on the session before anything is drawn. Both fields are set together, so a test
// only fills in the state it cares about and then calls draw.
struct Open : testing::HudSession {
    explicit Open(uint8_t panel) {
        session.panel_open = true;
        session.panel = panel;
    }
};

// The sheet on 1280 × 720 at u = 1: its panel at (290, 160).
constexpr float kSheetX = 290, kSheetY = 160;

// True when both the label and its value stand on the given row. Rows are 26 apart from 134 below
// the panel's top, so row 2 is looked for at y = 160 + 134 + 52 = 346. Checking the pair at one y
// catches a value that has slipped to a neighbouring row.
bool sheet_row(const UiBatch& b, int row, std::string_view label, std::string_view value) {
    const float y = kSheetY + 134 + 26 * static_cast<float>(row);
    return has_shadowed_text(b, kSheetX + 190, y, 2, label, {1, 0.85f, 0.6f, 1}) &&
           has_shadowed_text(b, kSheetX + 386, y, 2, value, kWhite);
}

TEST(CharacterSheet, DamageProtectionAndRows) {
    Open f(panels::Sheet);
    GameSession& s = f.session;
    s.player_name = "Odile";
    s.level = 10;
    s.health = 17;
    s.quest = 3;
    // The hotbar slot indexes the inventory directly, so the sword put in slot 2 below is the item
    // in hand.
    s.hotbar_slot = 2;
    // The fields after the count are the wear, 12, and the rune, 1, which the sheet words as
    // striking 50 % harder.
    s.inventory[2] = ItemStack{Block::TideSword, 1, 12, 1};
    // Armour counts from anywhere in the bag, with no step to put it on. The weaker leather comes
    // first, in slot 20, so a search that stopped at the first armour found would not show iron's
    // 40 %.
    s.inventory[20] = ItemStack{Block::LeatherArmor, 1};
    s.inventory[31] = ItemStack{Block::IronArmor, 1};
    const UiBatch b = f.draw();
    EXPECT_TRUE(has_rect(b, kSheetX, kSheetY, kSheetX + 700, kSheetY + 400, {0.16f, 0.13f, 0.12f, 0.97f}));
    EXPECT_TRUE(has_shadowed_text(b, kSheetX + 20, kSheetY + 16, 3, "Odile", {1, 0.93f, 0.8f, 1}));
    EXPECT_TRUE(has_shadowed_text(b, kSheetX + 190, kSheetY + 62, 2.5f, "Niveau 10", {0.65f, 1, 0.45f, 1}));
    // 2 from the level and 14 from the sword make 16; the rune of strength adds half: 24.
    EXPECT_TRUE(sheet_row(b, 0, "Vie", "17 / 30"));
    // The bracket gives the level's share before the rune: (14 + 2) × 1.5 = 24, yet it still reads
    // +2 and not +3.
    EXPECT_TRUE(sheet_row(b, 1, "Dégâts en main", "24 (dont +2 de niveau)"));
    EXPECT_TRUE(sheet_row(b, 2, "Protection", fmt::format("40 % avec {}", block_name(Block::IronArmor))));
    EXPECT_TRUE(sheet_row(b, 3, "Objet en main", block_name(Block::TideSword)));
    EXPECT_TRUE(sheet_row(b, 4, "Rune", "Frappe 50 % plus fort"));
    EXPECT_TRUE(sheet_row(b, 5, "Quêtes", "3 / 16"));
    EXPECT_TRUE(sheet_row(b, 6, "Mode", "Survie"));
    EXPECT_TRUE(has_centred_text(b, 640, kSheetY + 410, 2, "C ou Échap : fermer", {1, 1, 1, 0.75f}));
    // The torso (2, 4, 4, 6) in units of 12 wears the iron colour.
    const float ox = kSheetX + 40, oy = kSheetY + 70;
    // Scaled by 12, the torso starts 24 right and 48 down from the figure's origin (330, 230) and
    // is 48 wide and 72 high, so it ends at 72 and 120.
    EXPECT_TRUE(has_rect(b, ox + 24, oy + 48, ox + 72, oy + 120, {0.8f, 0.82f, 0.85f, 1}));
    EXPECT_EQ(quads_coloured(b, {0.86f, 0.68f, 0.52f, 1}).size(), 3u);  // head and hands
    // The held sword beside the figure, as one item with its wear and rune.
    UiBatch sword;
    // The expected quads come from the same drawing call into an empty batch, and must then turn
    // up as a run inside the sheet's batch. The position works out at (429.6, 344); any change to
    // it in the panel has to be repeated here.
    draw_item_stack(sword, ox + 12 * 8.3f, oy + 12 * 9.5f, 48, {Block::TideSword, 1, 12, 1}, 1);
    EXPECT_TRUE(testing::find_run(b, sword));
}

// The sheet with no item and no armour, around the ends of the level and quest ranges. Bare hands
// do 1 damage and each full five levels add 1: level 49 gives 1 + 9 = 10, level 50 gives 11 and
// level 4 gives 1.
TEST(CharacterSheet, BareHandsAndTheLevelBar) {
    struct Case {
        uint8_t level;
        uint32_t xp;
        uint16_t quest;
        GameMode mode;
        std::string_view xp_text;
        float fill;  // of 490
        std::string_view damage, quests, mode_text;
    };
    // At level 50 the stray 3 XP is ignored: the bar is full and the text says so. A quest number
    // of 40 is shown capped at 16. At level 4, 50 of 105 XP fills 490 × 50 / 105, about 233 of the
    // bar's 490.
    for (const Case& c : {Case{49, 0, 16, GameMode::Survival, "0 / 1005 XP", 0, "10 (dont +9 de niveau)", "16 / 16", "Survie"},
                          Case{50, 3, 40, GameMode::Creative, "Niveau maximum atteint", 490, "11 (dont +10 de niveau)",
                               "16 / 16", "Créatif"},
                          Case{4, 50, 0, GameMode::Survival, "50 / 105 XP", 490 * 50 / 105.0f, "1 (dont +0 de niveau)",
                               "0 / 16", "Survie"}}) {
        Open f(panels::Sheet);
        GameSession& s = f.session;
        s.level = c.level;
        s.xp = c.xp;
        s.quest = c.quest;
        s.mode = c.mode;
        const UiBatch b = f.draw();
        EXPECT_TRUE(has_rect(b, kSheetX + 190, kSheetY + 88, kSheetX + 680, kSheetY + 98, {0, 0, 0, 0.6f}));
        // With 0 XP the rectangle looked for has no width, so the fill is expected in the batch
        // even when nothing of it can be seen.
        EXPECT_TRUE(has_rect(b, kSheetX + 190, kSheetY + 88, kSheetX + 190 + c.fill, kSheetY + 98,
                             {0.45f, 0.85f, 0.3f, 1}))
            << +c.level;
        EXPECT_TRUE(has_shadowed_text(b, kSheetX + 190, kSheetY + 106, 1.5f, c.xp_text, {1, 1, 1, 0.8f})) << c.xp_text;
        EXPECT_TRUE(sheet_row(b, 1, "Dégâts en main", c.damage)) << c.damage;
        EXPECT_TRUE(sheet_row(b, 2, "Protection", "aucune cuirasse"));
        EXPECT_TRUE(sheet_row(b, 3, "Objet en main", "rien"));
        EXPECT_TRUE(sheet_row(b, 4, "Rune", "aucune"));
        EXPECT_TRUE(sheet_row(b, 5, "Quêtes", c.quests));
        EXPECT_TRUE(sheet_row(b, 6, "Mode", c.mode_text));
        // The same torso rectangle as in the test above, 40 + 24 and 70 + 48 from the panel's
        // corner, now in the colour worn without armour.
        EXPECT_TRUE(has_rect(b, kSheetX + 64, kSheetY + 118, kSheetX + 112, kSheetY + 190, {0.25f, 0.45f, 0.62f, 1}));
    }
}

TEST(QuestJournal, MarkersTitlesAndHints) {
    // None done, some done, all done, and a number far past the table that also does not fit in a
    // byte. The last two must look alike, with all 16 quests done and none current.
    for (const uint16_t quest : {uint16_t{0}, uint16_t{5}, uint16_t{16}, uint16_t{300}}) {
        Open f(panels::Journal);
        f.session.quest = quest;
        // The layout follows the window last drawn, so one frame has to be drawn before
        // inventory_layout is asked for the frame's place.
        f.draw();
        const InventoryLayout l = inventory_layout(f.session);
        const UiBatch b = f.draw();
        EXPECT_TRUE(has_rect(b, l.x, l.y, l.x + l.width, l.y + l.height, {0.16f, 0.13f, 0.12f, 0.96f}));
        EXPECT_TRUE(has_shadowed_text(b, l.x + 18, l.y + 14, 2.5f, "Journal de quêtes", {1, 0.93f, 0.8f, 1}));
        for (uint16_t j = 0; j < 16; ++j) {
            const float y = l.y + 46 + 26 * j;
            // The session's quest number is both the count of finished quests and the index of the
            // current one. With 5, quests 0 to 4 get "+", quest 5 gets ">", and 6 to 15 get "-"
            // with their titles hidden.
            const bool done = j < quest, current = j == quest;
            const Rgba c = done ? Rgba{0.6f, 0.9f, 0.55f, 0.9f} : current ? Rgba{1, 0.88f, 0.6f, 1} : Rgba{1, 1, 1, 0.4f};
            EXPECT_TRUE(has_shadowed_text(b, l.x + 18, y, 2, done ? "+" : current ? ">" : "-", c)) << quest << " " << j;
            EXPECT_TRUE(has_shadowed_text(b, l.x + 38, y, 2, j <= quest ? QUESTS[j].title : "???", c));
            // Hints start at 230, or past "La Mère des Marées" (216 wide from 38) once it shows; one
            // too long for the frame at 1.5 is drawn smaller.
            const float hint_x = quest >= 15 ? 38 + 216 : 230;
            const std::string_view text = QUESTS[j].instruction;
            // The hint must end at least 8 before the frame's right edge to keep scale 1.5;
            // otherwise 1.25 is expected.
            const float scale = text_width(text, 1.5f) <= l.width - hint_x - 8 ? 1.5f : 1.25f;
            // Comparing with j <= quest also proves the absence: a quest not yet reached must not
            // give away its hint. The hint's alpha is 0.85 of its row's, so 0.765 on a finished
            // row.
            EXPECT_EQ(has_shadowed_text(b, l.x + hint_x, y, scale, text, {c.r, c.g, c.b, 0.85f * c.a}), j <= quest)
                << j;
        }
        EXPECT_TRUE(has_centred_text(b, 640, l.y + l.height + 10, 2, "J ou Échap : fermer", {1, 1, 1, 0.75f}));
    }
}

// Every hint reads whole inside the frame, on its own row, at 1u or more, whatever the window.
TEST(QuestJournal, HintsFitTheFrameOnEveryWindow) {
    for (const auto [w, h] : {std::pair{1280.0f, 720.0f}, {960.0f, 540.0f}, {640.0f, 400.0f}, {600.0f, 720.0f}}) {
        SCOPED_TRACE(w);
        Open f(panels::Journal);
        // With all quests done, all 16 hints are on show at once, which is the fullest the journal
        // gets.
        f.session.quest = 16;
        UiBatch b;
        const std::vector<TextBox> texts = f.texts_at(f.session.started, w, h, b);
        const InventoryLayout l = inventory_layout(f.session);  // of the window just drawn
        for (uint16_t j = 0; j < 16; ++j) {
            // Rows are one slot_size apart, which depends on the window, so the fixed 26 of the
            // test above would not do here.
            const float top = l.y + 46 + l.slot_size * j;
            std::string joined;
            std::vector<TextBox> rows;
            for (const TextBox& t : texts) {
                // Keeps only the small texts of this row: markers and titles are drawn larger. The
                // band starts 2 above the row and stops 2 short of the next, so neighbouring bands
                // meet without sharing a text.
                if (t.scale >= 2 || t.y0 < top - 2 || t.y0 >= top + l.slot_size - 2) continue;
                // Where the rows are full height, a wrapped hint's accents clear the row above.
                if (l.slot_size >= 21)
                    for (const TextBox& above : rows) EXPECT_FALSE(testing::overlap(above, t)) << t.text;
                // Added after the overlap check, so a text is compared with the earlier ones of
                // its row and not with itself.
                rows.push_back(t);
                EXPECT_GE(t.scale, 1.0f) << t.text;
                EXPECT_LE(t.x1, l.x + l.width) << t.text;
                EXPECT_LT(t.y1, top + l.slot_size) << t.text;
                // A hint wraps at a space, so joining its parts with one space in drawing order
                // gives back the original. A lost, cut or repeated word makes the comparison below
                // fail.
                joined += (joined.empty() ? "" : " ") + t.text;
            }
            EXPECT_EQ(joined, QUESTS[j].instruction) << j;
        }
    }
}

TEST(MapPanel, CellSizeMarkersAndFooter) {
    // 700 pixels high at u = 1: floor(570 / 113) = 5; a tiny window still gets 1-pixel cells.
    struct Size {
        float w, h, u, cell;
    };
    // The cell is floor((h - 130u) / 113), at least 1. For 720 high at u = 2 that is floor(460 /
    // 113) = 4; the last two windows give a negative height and fall back to 1.
    for (const Size& z : {Size{1280, 700, 1, 5}, Size{1280, 720, 2, 4}, Size{60, 40, 1, 1}, Size{1, 1, 3, 1}}) {
        Open f(panels::Map);
        f.session.map_image.assign(113 * 113, Rgba{0.3f, 0.6f, 0.3f, 1});
        const UiBatch b = f.draw(z.w, z.h, z.u);
        // The picture is centred across the window and starts 10u from the top. In the 60-pixel
        // window it is wider than the window, so L is -26.5 and the corners are still expected
        // there.
        const float S = 113 * z.cell, L = (z.w - S) / 2, T = 10 * z.u;
        EXPECT_TRUE(has_rect(b, L, T, L + z.cell, T + z.cell, {0.3f, 0.6f, 0.3f, 1})) << z.h;
        EXPECT_TRUE(has_rect(b, L + S - z.cell, T + S - z.cell, L + S, T + S, {0.3f, 0.6f, 0.3f, 1})) << z.h;
        // The frame reaches 4u beyond the picture on each side: from 10u - 4u = 6u down to 10u + S
        // + 4u.
        EXPECT_TRUE(has_rect(b, L - 4 * z.u, 6 * z.u, L + S + 4 * z.u, S + 14 * z.u, {0.86f, 0.74f, 0.55f, 1}));
    }

    Open f(panels::Map);
    GameSession& s = f.session;
    // One full row of 113 samples and 87 of the next. The count of exactly 200 quads below shows
    // that the panel stops at the samples it has.
    s.map_image.assign(200, Rgba{0.3f, 0.6f, 0.3f, 1});  // half drawn so far
    s.map_centre = {30, 64, -30};
    s.position = {30.7f, 71.9f, -30};
    // One sample covers 3 blocks, so 30 blocks east is 10 samples, or 50 pixels at 5 a cell.
    s.mobs[1] = testing::mob_at(MobKind::Spider, {60, 64, -30});    // 10 samples east
    // 230 blocks south is about 77 samples, while the picture reaches only 56 from its centre. The
    // pig is the one animal here, so no white marker may appear at all.
    s.mobs[2] = testing::mob_at(MobKind::Pig, {30, 64, 200});       // beyond the picture's edge
    s.players[3] = testing::player_at("Ana", {30, 64, -60});        // 10 samples north
    const UiBatch b = f.draw(1280, 720, 1);
    const float c = 5, S = 565, L = (1280 - S) / 2, mx = L + S / 2, my = 10 + S / 2;
    EXPECT_EQ(quads_coloured(b, {0.3f, 0.6f, 0.3f, 1}).size(), 200u);
    EXPECT_TRUE(has_rect(b, mx + 10 * c - 2, my - 2, mx + 10 * c + 2, my + 2, {1, 0.2f, 0.15f, 1}));
    EXPECT_TRUE(quads_coloured(b, {1, 1, 1, 0.9f}).empty());
    EXPECT_TRUE(has_rect(b, mx - 3, my - 10 * c - 3, mx + 3, my - 10 * c + 3, {0.3f, 0.7f, 1, 1}));
    EXPECT_TRUE(has_centred_text(b, mx, my - 10 * c - 18, 1.5f, "Ana"));
    EXPECT_TRUE(has_centred_text(b, mx, 14, 2, "N"));
    EXPECT_TRUE(has_centred_text(
        b, 640, S + 20, 1.5f,
        "Monde · 30 71 -30 · rouge : ennemis, blanc : animaux, vert : villageois · M ou Échap : fermer", {1, 1, 1, 0.85f}));

    struct Region {
        float x;
        std::string_view name;
    };
    // The negative side is tested right at its border: -30499 still belongs to the main world and
    // -30500 no longer does.
    for (const Region& r : {Region{30500, "Terres Pâles"}, Region{-30499, "Monde"}, Region{-30500, "Récif englouti"}}) {
        Open g(panels::Map);
        g.session.position = {r.x, 70, 0};
        const std::string footer = fmt::format(
            "{} · {} 70 0 · rouge : ennemis, blanc : animaux, vert : villageois · M ou Échap : fermer", r.name,
            static_cast<int32_t>(r.x));
        // S still holds the 565 of the 1280 × 720 window above, and so relies on draw() without
        // arguments using that same window.
        EXPECT_TRUE(has_centred_text(g.draw(), 640, S + 20, 1.5f, footer, {1, 1, 1, 0.85f})) << r.x;
    }
}

}  // namespace
}  // namespace quervel
