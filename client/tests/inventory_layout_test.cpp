/*
 * Checks where the inventory screen puts its frame, titles, slots, recipes and help line by
 * comparing computed layouts with numbers worked out by hand. A layout test fills a Screen, passes
 * its session to inventory_layout and reads the result directly or through find_entry, count_kind
 * and titles. Outside the recipe guide the numbers share one grid: at scale 1 a full-size slot is
 * 52 with a gap of 4, so columns repeat every 56, inside a padding of 18. Slot values 0 to 8 are
 * the hotbar, 9 to 35 the rest of the inventory, and 36 onwards an open container.
 */
#include "client/game/inventory/inventory_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/game/game_session.h"
#include "client/tests/game_fixtures.h"
#include "client/ui/font.h"
#include "common/recipes.h"

namespace quervel {
namespace {

using testing::LinkedSession;

// A session with just the fields set that these layouts depend on. s refers into link, so link has
// to be declared first, and a copied Screen would still refer to the first one's session.
struct Screen {
    LinkedSession link;
    GameSession& s = link.session;
    Screen(float w, float h, uint8_t panel, GameMode mode = GameMode::Survival, float u = 1.0f) {
        s.screen_size = {w, h};
        s.ui_scale = u;
        s.panel = panel;
        s.panel_open = true;
        s.mode = mode;
    }
};

// Returns the first match as a reference into the layout, so the layout must outlive it. A missing
// entry fails the test but yields a blank static entry, which lets the remaining checks run
// instead of reading past the end.
const LayoutEntry& find_entry(const InventoryLayout& layout, EntryKind kind, uint32_t value) {
    auto it = std::find_if(layout.entries.begin(), layout.entries.end(),
                           [&](const LayoutEntry& e) { return e.kind == kind && e.value == value; });
    EXPECT_NE(it, layout.entries.end());
    static const LayoutEntry none{};
    return it == layout.entries.end() ? none : *it;
}

size_t count_kind(const InventoryLayout& layout, EntryKind kind) {
    return std::count_if(layout.entries.begin(), layout.entries.end(), [&](auto& e) { return e.kind == kind; });
}

// The result holds views, not copies, so the title text must stay alive while it is compared.
std::vector<std::string_view> titles(const InventoryLayout& layout) {
    std::vector<std::string_view> out;
    for (const auto& t : layout.titles) out.push_back(t.text);
    return out;
}

TEST(InventoryLayout, TheCatalogueLeavesOutWaterAirAndTheStatesThatAreNotItems) {
    const auto items = catalogue_items();
    ASSERT_EQ(items.size(), 149u);
    for (Block b : {Block::Air, Block::Water, Block::Wheat0, Block::Wheat1, Block::Wheat2, Block::Wheat3,
                    Block::DoorOpen, Block::LeverOn, Block::LampOn})
        EXPECT_EQ(std::count(items.begin(), items.end(), b), 0) << block_enum_name(b);
    // Sorted by enum value, so the first and last items below are also the lowest and highest in
    // the catalogue.
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    EXPECT_EQ(items.front(), Block::Grass);
    EXPECT_EQ(items.back(), Block::FriedEgg);
}

// The lists hold indexes into recipe_table, not recipes. Table recipes run from 0 to 92 and trades
// from 93 to 119, which is 119 - 93 + 1 = 27, so inserting a recipe in the middle of the table
// shifts these numbers.
TEST(InventoryLayout, RecipeListsByPanel) {
    const auto hand = panel_recipes(panels::Bag, GameMode::Survival);
    EXPECT_EQ(hand.size(), 28u);
    for (uint16_t i : hand) EXPECT_EQ(recipe_table()[i].station, Station::Hand);
    // In creative mode the bag shows the catalogue in place of recipes, while trades are listed in
    // creative mode too.
    EXPECT_TRUE(panel_recipes(panels::Bag, GameMode::Creative).empty());
    const auto table = panel_recipes(panels::CraftingTable, GameMode::Survival);
    ASSERT_EQ(table.size(), 93u);
    EXPECT_EQ(table.front(), 0);
    EXPECT_EQ(table.back(), 92);
    const auto trades = panel_recipes(panels::Trade, GameMode::Creative);
    ASSERT_EQ(trades.size(), 27u);
    EXPECT_EQ(trades.front(), 93);
    EXPECT_EQ(trades.back(), 119);
    for (uint8_t p : {panels::Container, panels::Guide, panels::Runes, panels::Map})
        EXPECT_TRUE(panel_recipes(p, GameMode::Survival).empty());
}

TEST(InventoryLayout, SurvivalBagAt1280By720) {
    Screen screen(1280, 720, panels::Bag);
    const InventoryLayout l = inventory_layout(screen.s);
    EXPECT_EQ(titles(l), (std::vector<std::string_view>{"Fabrication", "Inventaire"}));
    // Fabrication: 4 rows of recipes (264) + the inventory with its padding (294) fits in 660.
    EXPECT_FLOAT_EQ(l.slot_size, 52);
    // 264 + 294. The width is 9 x 52 + 8 x 4 + 2 x 18 = 536, which leaves (1280 - 536) / 2 = 372
    // on the left. Vertically the frame sits 20 above the centre: (720 - 558) / 2 - 20 = 61.
    EXPECT_FLOAT_EQ(l.height, 558);
    EXPECT_FLOAT_EQ(l.width, 536);
    EXPECT_FLOAT_EQ(l.x, 372);
    EXPECT_FLOAT_EQ(l.y, 61);
    // One padding below the frame's top. The second title follows a whole section later, 79 + 264
    // = 343.
    EXPECT_FLOAT_EQ(l.titles[0].y, 79);
    EXPECT_FLOAT_EQ(l.titles[1].y, 343);
    EXPECT_EQ(count_kind(l, EntryKind::Recipe), 28u);
    EXPECT_EQ(count_kind(l, EntryKind::Slot), 36u);
    // Entries start 30 below their section's title: 79 + 30 = 109.
    EXPECT_EQ(l.entries.front(), (LayoutEntry{EntryKind::Recipe, 0, 390, 109}));
    // Nine recipes fill a row, so the tenth starts the second one, back at x = 390 and 56 lower.
    // Its value is looked up because the hand recipes are a selection from the table, and position
    // 9 need not be recipe 9.
    const uint32_t tenth = panel_recipes(panels::Bag, GameMode::Survival)[9];
    EXPECT_EQ(find_entry(l, EntryKind::Recipe, tenth), (LayoutEntry{EntryKind::Recipe, tenth, 390, 165}));
    EXPECT_EQ(find_entry(l, EntryKind::Slot, 9), (LayoutEntry{EntryKind::Slot, 9, 390, 373}));
    // Last column, 390 + 8 x 56 = 838, and third row, 373 + 2 x 56 = 485. The hotbar row comes
    // after a wider gap of 12: 485 + 52 + 12 = 549.
    EXPECT_EQ(find_entry(l, EntryKind::Slot, 35), (LayoutEntry{EntryKind::Slot, 35, 838, 485}));
    EXPECT_EQ(find_entry(l, EntryKind::Slot, 0), (LayoutEntry{EntryKind::Slot, 0, 390, 549}));
    EXPECT_EQ(find_entry(l, EntryKind::Slot, 8), (LayoutEntry{EntryKind::Slot, 8, 838, 549}));
    EXPECT_FLOAT_EQ(549 + 52 + 18, l.y + l.height);  // the hotbar ends one padding above the frame's bottom
}

TEST(InventoryLayout, SlotsShrinkUntilTheFrameAndItsHelpLineFit) {
    // The height is fixed + per_slot x s; when the shrunk size still leaves the help line (one
    // row of 14u + 18u, or two rows, 54u, when the window is too narrow for one) below the window,
    // s becomes the largest whole pixel that fits both from the top margin of 8u and centred
    // 20u high: a height of at most min(H - 8u - help, H + 40u - 2 help).
    struct Case {
        const char* name;
        float w, h;
        uint8_t panel;
        GameMode mode;
        float u;
        float slot_size;
    };
    // The per-slot factor is the number of rows. The creative bag has 17 catalogue rows for 149
    // items, three inventory rows and the hotbar, so 21; the crafting table has 11 + 4 = 15. With
    // a one-row help line of 32 at 720 high, the top margin is the tighter limit, 680 against 696.
    const Case cases[] = {
        // Fixed 142, 8 per slot, two help rows: (400 + 40 - 108 - 142) / 8.
        {"survival bag, smallest window", 640, 400, panels::Bag, GameMode::Survival, 1, 23},
        // Fixed 194, 21 per slot: (720 - 8 - 32 - 194) / 21, (760 - 40 - 194) / 21, (400 - 62 - 194) / 21.
        {"creative bag", 1280, 720, panels::Bag, GameMode::Creative, 1, 23},
        {"creative bag, 760 high", 1280, 760, panels::Bag, GameMode::Creative, 1, 25},
        {"creative bag, smallest window", 640, 400, panels::Bag, GameMode::Creative, 1, 6},
        // Fixed 170, 15 per slot: (720 - 40 - 170) / 15 and (760 - 40 - 170) / 15.
        {"crafting table", 1280, 720, panels::CraftingTable, GameMode::Survival, 1, 34},
        {"crafting table, 760 high", 1280, 760, panels::CraftingTable, GameMode::Survival, 1, 36},
        // At u = 2: (1440 - 16 - 64 - 340) / 15.
        {"crafting table at u = 2", 2560, 1440, panels::CraftingTable, GameMode::Survival, 2, 68},
        // A chest shrunk to 52 x 480 / 502 fits with its help line: that size stays.
        {"chest, 540 high", 960, 540, panels::Container, GameMode::Survival, 1, 52.0f * 480 / 502},
        {"trades", 1280, 720, panels::Trade, GameMode::Survival, 1, 52},
        {"runes", 1280, 720, panels::Runes, GameMode::Survival, 1, 52},
    };
    // The chest case keeps a fractional size of about 49.72, since the whole-pixel step applies
    // only when the help line would not fit. That is why sizes are compared with a tolerance.
    for (const Case& c : cases) {
        Screen screen(c.w, c.h, c.panel, c.mode, c.u);
        // 27 slots make three rows of nine, the height the expected chest size is derived from.
        if (c.panel == panels::Container) screen.s.container_slots = std::vector<Slot>(27);
        const InventoryLayout l = inventory_layout(screen.s);
        EXPECT_NEAR(l.slot_size, c.slot_size, 1e-3) << c.name;
        // Nine squares with their gaps and padding, or the widest title with its padding.
        float widest = 0;
        for (const LayoutTitle& t : l.titles) widest = std::max(widest, text_width(t.text, 2.5f * c.u));
        // The title decides when slots get tiny: at a size of 6 the grid with its padding needs
        // only 36 + 32 + 54 = 122.
        EXPECT_FLOAT_EQ(l.width, std::max(36 * c.u + 32 * c.u + 9 * l.slot_size, 36 * c.u + widest)) << c.name;
        EXPECT_GE(l.y, 8 * c.u) << c.name;
        // The frame ends one padding below the hotbar, and its help line below it ends in the window.
        const LayoutEntry& hotbar = find_entry(l, EntryKind::Slot, 0);
        EXPECT_NEAR(hotbar.y + l.slot_size + 18 * c.u, l.y + l.height, 1e-3) << c.name;
        // Stops the test here if there is no help line, because front() and back() on an empty
        // list are undefined.
        ASSERT_FALSE(l.help.empty()) << c.name;
        EXPECT_FLOAT_EQ(l.help.front().y, l.y + l.height + 14 * c.u) << c.name;
        // The last row needs 18u below its y. One row therefore takes 14u + 18u = 32u under the
        // frame, and two rows take 54u.
        EXPECT_LE(l.help.back().y + 18 * c.u, c.h) << c.name;
    }
}

TEST(InventoryLayout, SectionsOfEachPanel) {
    struct Case {
        uint8_t panel;
        GameMode mode;
        bool chest, furnace;
        std::vector<std::string_view> titles;
        size_t entries;
    };
    // Each count is the panel's own entries plus the 36 inventory slots, which appear in both game
    // modes.
    const Case cases[] = {
        {panels::Bag, GameMode::Creative, false, false, {"Catalogue (créatif)", "Inventaire"}, 149 + 36},
        {panels::CraftingTable, GameMode::Survival, false, false, {"Établi", "Inventaire"}, 93 + 36},
        {panels::Trade, GameMode::Survival, false, false, {"Échanges avec le villageois", "Inventaire"}, 27 + 36},
        {panels::Runes, GameMode::Creative, false, false, {"Graver l'objet en main", "Inventaire"}, 4 + 36},
        {panels::Container, GameMode::Survival, true, false, {"Coffre", "Inventaire"}, 27 + 36},
        {panels::Container, GameMode::Creative, false, true, {"Four", "Inventaire"}, 3 + 36},
    };
    for (const Case& c : cases) {
        Screen screen(1280, 720, c.panel, c.mode);
        if (c.chest) screen.s.container_slots.emplace(27);
        // A furnace takes both its three slots and container_kind 1; the chest cases leave the
        // kind as the session sets it.
        if (c.furnace) {
            screen.s.container_slots.emplace(3);
            screen.s.container_kind = 1;
        }
        const InventoryLayout l = inventory_layout(screen.s);
        EXPECT_EQ(titles(l), c.titles) << int(c.panel);
        EXPECT_EQ(l.entries.size(), c.entries) << int(c.panel);
    }
}

TEST(InventoryLayout, ChestAndFurnaceSlots) {
    Screen chest(1280, 720, panels::Container);
    chest.s.container_slots.emplace(27);
    const InventoryLayout c = inventory_layout(chest.s);
    // Chest 3 rows (44 + 164) and the inventory (294): 502 high.
    EXPECT_FLOAT_EQ(c.height, 502);
    // (720 - 502) / 2 - 20 = 89, and the first chest slot is 18 + 30 below that, at 137. Slot 62
    // is the last of the 27, 36 + 26, two rows further down at 249.
    EXPECT_FLOAT_EQ(c.y, 89);
    EXPECT_EQ(c.entries.front(), (LayoutEntry{EntryKind::Slot, 36, 390, 137}));
    EXPECT_EQ(find_entry(c, EntryKind::Slot, 62), (LayoutEntry{EntryKind::Slot, 62, 838, 249}));

    Screen furnace(1280, 720, panels::Container);
    furnace.s.container_slots.emplace(3);
    furnace.s.container_kind = 1;
    const InventoryLayout f = inventory_layout(furnace.s);
    // Furnace section 2s + g + 44 = 152, with the inventory 446.
    EXPECT_FLOAT_EQ(f.height, 446);
    EXPECT_FLOAT_EQ(f.y, 117);
    // Measured from the frame's corner: padding on the left, padding and title height above. Slots
    // 36 and 37 are stacked in column 2, and slot 38 stands in column 6 halfway between them, at
    // 165 + 28 = 193.
    const float left = 372 + 18, pitch = 56, top = 117 + 18 + 30;
    EXPECT_EQ(find_entry(f, EntryKind::Slot, 36), (LayoutEntry{EntryKind::Slot, 36, left + 2 * pitch, top}));
    EXPECT_EQ(find_entry(f, EntryKind::Slot, 37), (LayoutEntry{EntryKind::Slot, 37, left + 2 * pitch, top + pitch}));
    EXPECT_EQ(find_entry(f, EntryKind::Slot, 38), (LayoutEntry{EntryKind::Slot, 38, left + 6 * pitch, top + pitch / 2}));
    EXPECT_FLOAT_EQ(find_entry(f, EntryKind::Slot, 9).y, top + 152);  // the inventory's first row, below its title
}

TEST(InventoryLayout, RuneButtonsStandInColumnsTwoToFive) {
    Screen screen(1280, 720, panels::Runes);
    const InventoryLayout l = inventory_layout(screen.s);
    // The runes come first in the entries, ahead of the inventory slots, so rune 1 is entry 0.
    // Columns count from zero: rune 1 is at 390 + 2 x 56 = 502 and rune 4 at 670.
    for (uint32_t rune = 1; rune <= 4; ++rune) {
        const LayoutEntry& e = l.entries[rune - 1];
        EXPECT_EQ(e.kind, EntryKind::Rune);
        EXPECT_EQ(e.value, rune);
        EXPECT_FLOAT_EQ(e.x, l.x + 18 + static_cast<float>(rune + 1) * 56);
    }
}

// The guide has its own measures: 16 columns, a gap of 3 and a padding of 16. The width is 16 x 52
// + 15 x 3 + 32 = 909, and the height is 16 + 30 + 9 x 52 + 8 x 3 + 16 = 554.
TEST(InventoryLayout, RecipeGuideGrid) {
    Screen screen(1280, 720, panels::Guide);
    const InventoryLayout l = inventory_layout(screen.s);
    ASSERT_EQ(l.entries.size(), all_recipes().size());
    ASSERT_EQ(l.entries.size(), 132u);
    // 9 rows; cells limited to min(72.5, 59, 52).
    EXPECT_FLOAT_EQ(l.slot_size, 52);
    EXPECT_FLOAT_EQ(l.width, 909);
    EXPECT_FLOAT_EQ(l.height, 554);
    EXPECT_FLOAT_EQ(l.x, 185.5f);
    EXPECT_FLOAT_EQ(l.y, 63);
    EXPECT_EQ(l.entries[0], (LayoutEntry{EntryKind::Guide, 0, 201.5f, 109}));
    // 131 = 8 x 16 + 3, so the last recipe is in the ninth row, fourth column.
    EXPECT_EQ(l.entries[131], (LayoutEntry{EntryKind::Guide, 131, 201.5f + 3 * 55, 109 + 8 * 55}));
    ASSERT_EQ(l.titles.size(), 1u);
    EXPECT_EQ(l.titles[0].text, "Guide des recettes");
    EXPECT_FLOAT_EQ(l.titles[0].y, 79);

    // The smallest window: the height limits the cells, (400 - 162) / 9 - 3.
    Screen small(640, 400, panels::Guide);
    EXPECT_NEAR(inventory_layout(small.s).slot_size, 238.0f / 9 - 3, 1e-4);
}

// The journal is centred without the 20 lift of the slot panels: (720 - 498) / 2 = 111. In the
// smallest window it shrinks to leave 20 on every side.
TEST(InventoryLayout, FramesWithoutEntries) {
    Screen journal(1280, 720, panels::Journal);
    InventoryLayout l = inventory_layout(journal.s);
    EXPECT_TRUE(l.entries.empty() && l.titles.empty());
    EXPECT_FLOAT_EQ(l.width, 860);
    EXPECT_FLOAT_EQ(l.height, 498);
    EXPECT_FLOAT_EQ(l.x, 210);
    EXPECT_FLOAT_EQ(l.y, 111);
    EXPECT_FLOAT_EQ(l.slot_size, 26);

    Screen small(640, 400, panels::Journal);
    l = inventory_layout(small.s);
    EXPECT_FLOAT_EQ(l.width, 600);
    EXPECT_FLOAT_EQ(l.height, 360);

    // These two panels cover the whole window from its corner, and their slot size is 1.
    for (uint8_t panel : {panels::Sheet, panels::Map}) {
        Screen whole(1024, 600, panel);
        l = inventory_layout(whole.s);
        EXPECT_TRUE(l.entries.empty() && l.titles.empty());
        EXPECT_EQ((std::array{l.x, l.y, l.width, l.height, l.slot_size}), (std::array{0.0f, 0.0f, 1024.0f, 600.0f, 1.0f}));
    }
}

// Slot 0 covers x from 390 up to but not including 442, and y from 549 up to but not including
// 601. Slot 1 begins at 446, so the 4 pixels between them hit nothing and give a null pointer.
TEST(InventoryLayout, HitTestTakesTheTopLeftEdgesOnly) {
    Screen screen(1280, 720, panels::Bag);
    const InventoryLayout l = inventory_layout(screen.s);
    const LayoutEntry* hit = entry_at(l, 390, 549);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->value, 0u);
    EXPECT_EQ(entry_at(l, 441.9f, 600.9f)->value, 0u);
    EXPECT_EQ(entry_at(l, 442, 549), nullptr);  // the right edge is out: the gap between two slots
    EXPECT_EQ(entry_at(l, 446, 549)->value, 1u);
    EXPECT_EQ(entry_at(l, 400, 601), nullptr);  // and the bottom edge
    EXPECT_EQ(entry_at(l, 10, 10), nullptr);
}

}  // namespace
}  // namespace quervel
