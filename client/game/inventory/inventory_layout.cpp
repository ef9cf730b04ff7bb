// The layout of the inventory screens: the guide's grid, the journal's frame and the slot panels.
#include "client/game/inventory/inventory_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "client/game/game_session.h"
#include "client/ui/font.h"
#include "common/recipes.h"

namespace quervel {

namespace {

// Decides where each square, title and help row of an open inventory panel stands, from the window
// size, the interface scale and the session's panel. The layout is computed from scratch on each
// call, so drawing and hit-testing agree as long as both read the same result. For slot panels,
// the content is first listed as sections with row counts, the square size is then chosen so that
// their total height fits, and only then are positions given from top to bottom. The guide and the
// journal have layouts of their own, and the recipe lists are built once and shared.
constexpr bool in_catalogue(Block b) {
    using enum Block;
    return b != Air && b != Water && b != Wheat0 && b != Wheat1 && b != Wheat2 && b != Wheat3 && b != DoorOpen &&
           b != LeverOn && b != LampOn;
}

// Built at compile time. A kind's position here is its position in the creative grid, so adding or
// excluding a kind shifts all those after it.
constexpr auto kCatalogue = [] {
    std::array<Block, 149> items{};
    size_t n = 0;
    for (int b = 1; b < kBlockKinds; ++b)
        if (in_catalogue(static_cast<Block>(b))) items[n++] = static_cast<Block>(b);
    return items;
}();
// Ties the array's length to the filter. One element too few makes the loop write out of range,
// which a constant expression rejects; one too many leaves a default entry at the end. Either way
// the build stops until the size is corrected.
static_assert(kCatalogue.back() == Block::FriedEgg);

// Recipe-table rows from this index on are trades: row 92 goes to the crafting table's list, row
// 93 to the villager's. Inserting rows before it means moving this number too.
constexpr uint16_t kFirstTrade = 93;

struct RecipeLists {
    std::vector<uint16_t> hand, table, trades;
    RecipeLists() {
        const auto& rows = recipe_table();
        for (uint16_t i = 0; i < rows.size(); ++i) {
            // A hand recipe is also put in one of the two lists below, which is how the crafting
            // table comes to offer the hand recipes as well.
            if (rows[i].station == Station::Hand) hand.push_back(i);
            (i < kFirstTrade ? table : trades).push_back(i);
        }
    }
};

const RecipeLists& recipe_lists() {
    // Filled on first use and kept until the program ends, so the spans that panel_recipes hands
    // out stay valid.
    static const RecipeLists lists;
    return lists;
}

constexpr int kColumns = 9;
// Lengths here and below are in interface units and are multiplied by u where used.
constexpr float kBaseSlot = 52.0f, kSmallestSlot = 26.0f;
constexpr float kGap = 4.0f, kPadding = 18.0f, kTitleHeight = 30.0f, kSectionSpacing = 14.0f, kHotbarGap = 12.0f;
constexpr float kTitleScale = 2.5f;
constexpr float kScreenMargin = 60.0f, kTopMargin = 8.0f, kRaise = 20.0f;

constexpr std::string_view kCatalogueTitle = "Catalogue (créatif)";
constexpr std::string_view kHandTitle = "Fabrication";
constexpr std::string_view kTableTitle = "Établi";
constexpr std::string_view kTradeTitle = "Échanges avec le villageois";
constexpr std::string_view kRunesTitle = "Graver l'objet en main";
constexpr std::string_view kChestTitle = "Coffre";
constexpr std::string_view kFurnaceTitle = "Four";
constexpr std::string_view kInventoryTitle = "Inventaire";
constexpr std::string_view kGuideTitle = "Guide des recettes";

constexpr std::string_view kHelpBagSurvival =
    "Clic sur une recette : fabriquer · Maj+clic : tout · clic droit : moitié · hors du cadre : jeter";
constexpr std::string_view kHelpBagCreative =
    "Clic : prendre/poser · clic droit : moitié ou un seul · Maj+clic : ranger · hors du cadre : jeter";
constexpr std::string_view kHelpCrafting = "Clic sur une recette : fabriquer · Maj+clic : autant que possible";
constexpr std::string_view kHelpContainer = "Clic : prendre/poser · Maj+clic : transférer · clic droit : moitié ou un seul";
constexpr std::string_view kHelpGuide = "Survolez un objet pour voir comment l'obtenir · G ou Échap : fermer";
constexpr std::string_view kHelpRunes = "Tenez l'outil en main, puis cliquez sur une rune de votre sac";
constexpr std::string_view kHelpJournal = "J ou Échap : fermer";

// The help line: scale 2u, rows 22u apart, wrapped to the window less 8u on each side. Its first
// row stands 14u below the frame (10u below the journal's); a row's glyphs and shadow take 18u.
constexpr float kHelpScale = 2.0f, kHelpRow = 22.0f, kHelpSide = 8.0f, kHelpGap = 14.0f, kJournalHelpGap = 10.0f,
                kHelpInk = 18.0f;

std::vector<std::string_view> help_rows(std::string_view help, float w, float u) {
    return wrap_text(help, kHelpScale * u, w - 2 * kHelpSide * u);
}

// From the frame's bottom to the bottom of the help line's last row.
float help_extent(size_t rows, float gap, float u) {
    // Two rows with a gap of 14 at u = 1 take 14 + 22 + 18 = 54. With no rows the gap goes too, so
    // a panel without help reserves nothing.
    return rows == 0 ? 0 : gap * u + static_cast<float>(rows - 1) * kHelpRow * u + kHelpInk * u;
}

// Needs the final y and height of the frame, so it is called last in each layout.
void place_help(InventoryLayout& layout, const std::vector<std::string_view>& rows, float gap, float u) {
    float y = layout.y + layout.height + gap * u;
    for (std::string_view row : rows) {
        layout.help.push_back({row, y});
        y += kHelpRow * u;
    }
}

// A section of a slot panel: its entries, each at a column and a row (a row may be fractional
// for the furnace's result).
struct Placed {
    // The value's meaning depends on the kind; column and row are multiplied by the pitch later,
    // once the square size is known.
    EntryKind kind;
    uint32_t value;
    float column, row;
};
struct Section {
    PanelSection shape;
    std::vector<Placed> entries;
};

// Fills rows of nine from left to right, in the order of the values: the eleventh (i = 10) lands
// at column 1, row 1.
Section grid_section(std::string_view title, EntryKind kind, auto values) {
    Section s{{title, 0}, {}};
    uint32_t i = 0;
    for (auto v : values) {
        s.entries.push_back({kind, static_cast<uint32_t>(v), static_cast<float>(i % kColumns),
                             static_cast<float>(i / kColumns)});
        ++i;
    }
    // Rounds up, so 149 values give 17 rows and 27 give exactly 3.
    s.shape.rows = (i + kColumns - 1) / kColumns;
    return s;
}

// The order of the pushes is the order from top to bottom on screen. The player's own slots are
// not listed, since slot_panel_layout always adds them underneath.
std::vector<Section> slot_panel_sections(const GameSession& session) {
    std::vector<Section> sections;
    const uint8_t panel = session.panel;
    if (panel == panels::Bag && session.mode == GameMode::Creative)
        sections.push_back(grid_section(kCatalogueTitle, EntryKind::Catalogue, catalogue_items()));
    const std::span<const uint16_t> recipes = panel_recipes(panel, session.mode);
    // An empty list must add no section, or its title would stand over nothing.
    if (!recipes.empty()) {
        const std::string_view title =
            panel == panels::CraftingTable ? kTableTitle : panel == panels::Trade ? kTradeTitle : kHandTitle;
        sections.push_back(grid_section(title, EntryKind::Recipe, recipes));
    }
    if (panel == panels::Runes) {
        // Runes 1 to 4 stand in columns 2 to 5 of a single row.
        Section runes{{kRunesTitle, 1}, {}};
        for (uint32_t rune = 1; rune <= 4; ++rune)
            runes.entries.push_back({EntryKind::Rune, rune, static_cast<float>(rune + 1), 0});
        sections.push_back(std::move(runes));
    }
    // Depends on the container's contents being present, not on the panel number.
    if (session.container_slots) {
        if (session.container_kind == 1) {
            // Input and fuel stand one above the other, and the result, at row 0.5, is centred
            // between them four columns to the right.
            sections.push_back({{kFurnaceTitle, 2},
                                {{EntryKind::Slot, kFurnaceInputSlot, 2, 0},
                                 {EntryKind::Slot, kFurnaceFuelSlot, 2, 1},
                                 {EntryKind::Slot, kFurnaceResultSlot, 6, 0.5f}}});
        } else {
            std::array<uint32_t, 27> chest{};
            for (uint32_t i = 0; i < chest.size(); ++i) chest[i] = kFirstContainerSlot + i;
            sections.push_back(grid_section(kChestTitle, EntryKind::Slot, chest));
        }
    }
    return sections;
}

InventoryLayout guide_layout(float w, float h, float u) {
    InventoryLayout layout;
    // The grid's height leaves room below it for two help rows on any window.
    const size_t n = all_recipes().size();
    // Sixteen recipes to a row, the last one possibly partial: 100 recipes make 7 rows.
    const float rows = std::ceil(static_cast<float>(n) / 16.0f);
    // The widest square that fits: 40u is kept outside the frame, 32u is the frame's padding, and
    // each square carries a 3u gap. A window 1280 wide at u = 1 allows 1208 / 16 - 3 = 72.5, so
    // the 52u cap decides there.
    const float cw = (w - 40 * u - 32 * u) / 16 - 3 * u;
    const float ch = (h - 100 * u - 32 * u - 30 * u) / rows - 3 * u;
    float s = 52 * u;
    // With no recipes the height limit divides by zero. An infinite limit loses to the others by
    // itself, and the test skips one that is not a number.
    for (float limit : {cw, ch})
        if (!std::isnan(limit)) s = std::min(s, limit);
    const float p = s + 3 * u;
    layout.slot_size = s;
    layout.width = 16 * p - 3 * u + 32 * u;
    layout.height = rows * p - 3 * u + 32 * u + 30 * u;
    layout.x = (w - layout.width) / 2;
    // Centred, then raised by 20u towards the top, but never closer than 8u to the window's edge.
    layout.y = std::max(8 * u, (h - layout.height) / 2 - 20 * u);
    for (size_t l = 0; l < n; ++l)
        layout.entries.push_back({EntryKind::Guide, static_cast<uint32_t>(l),
                                  layout.x + 16 * u + static_cast<float>(l % 16) * p,
                                  layout.y + 16 * u + 30 * u + static_cast<float>(l / 16) * p});
    layout.titles.push_back({kGuideTitle, layout.y + 16 * u});
    place_help(layout, help_rows(kHelpGuide, w, u), kHelpGap, u);
    return layout;
}

InventoryLayout slot_panel_layout(const GameSession& session, float w, float h, float u) {
    const std::vector<Section> sections = slot_panel_sections(session);
    std::vector<PanelSection> shapes;
    for (const Section& s : sections) shapes.push_back(s.shape);

    InventoryLayout layout;
    float s = kBaseSlot * u;
    float height = inventory_panel_height(u, s, shapes);
    // First attempt: shrink the squares in proportion to the excess. Titles and padding do not
    // shrink with them, so the new height can still be over the limit and is measured again.
    if (height > h - kScreenMargin * u) {
        s = std::max(kSmallestSlot * u, kBaseSlot * u * (h - kScreenMargin * u) / height);
        height = inventory_panel_height(u, s, shapes);
    }
    const auto top_of = [&](float panel_height) {
        return std::max(kTopMargin * u, (h - panel_height) / 2 - kRaise * u);
    };
    const std::vector<std::string_view> help = help_rows(panel_help_line(session.panel, session.mode), w, u);
    const float below = help_extent(help.size(), kHelpGap, u);
    // Must use the same top_of as the final placement, or the fit tested here would not be the one
    // drawn.
    if (top_of(height) + height + below > h) {
        // Still too tall for the window with its help line (the catalogue, the crafting table on a
        // low window): take the largest whole-pixel s, one at least, whose frame and help line fit
        // both from the top margin and where the raised centring puts them. The height grows
        // linearly with s.
        const float fixed = inventory_panel_height(u, 0, shapes);
        const float per_slot = inventory_panel_height(u, 1, shapes) - fixed;
        // The second bound solves (h - H) / 2 - 20u + H + below <= h for the height H; the first
        // covers a frame held at the top margin.
        const float tallest = std::min(h - kTopMargin * u - below, h + 2 * kRaise * u - 2 * below);
        // The creative bag in a window 720 high at u = 1, with one help row: fixed = 194, per_slot
        // = 21, below = 32, tallest = 680, so s = floor(486 / 21) = 23 and the frame is 677 high.
        // From the top margin it ends at 8 + 677 + 32 = 717. The minimum of one keeps the size
        // positive on a tiny window.
        s = std::max(1.0f, std::floor((tallest - fixed) / per_slot));
        height = inventory_panel_height(u, s, shapes);
    }
    const float g = kGap * u, pitch = s + g;
    layout.slot_size = s;
    layout.height = height;
    layout.width = 2 * kPadding * u + 8 * g + kColumns * s;
    // Small squares make a frame narrower than its widest title, which then widens it.
    for (const Section& section : sections)
        layout.width = std::max(layout.width, 2 * kPadding * u + text_width(section.shape.title, kTitleScale * u));
    layout.x = (w - layout.width) / 2;
    layout.y = top_of(height);

    // Squares start at the left padding even when a long title has widened the frame; the spare
    // width is then on the right.
    const float left = layout.x + kPadding * u;
    float cursor = layout.y + kPadding * u;
    for (const Section& section : sections) {
        layout.titles.push_back({section.shape.title, cursor});
        cursor += kTitleHeight * u;
        for (const Placed& e : section.entries)
            layout.entries.push_back({e.kind, e.value, left + e.column * pitch, cursor + e.row * pitch});
        const float rows = static_cast<float>(section.shape.rows);
        // These steps must add up to what inventory_panel_height counts for a section, otherwise
        // the hotbar drifts out of the frame.
        cursor += rows * s + (rows - 1) * g + kSectionSpacing * u;
    }
    layout.titles.push_back({kInventoryTitle, cursor});
    cursor += kTitleHeight * u;
    // Main slots 9 to 35 come first, in three rows, with the hotbar's 0 to 8 set apart below them.
    for (uint32_t i = 0; i < kInventorySlots - kFirstMainSlot; ++i)
        layout.entries.push_back({EntryKind::Slot, kFirstMainSlot + i, left + static_cast<float>(i % kColumns) * pitch,
                                  cursor + static_cast<float>(i / kColumns) * pitch});
    const float hotbar_top = cursor + 3 * s + 2 * g + kHotbarGap * u;
    for (uint32_t i = 0; i < kHotbarSlots; ++i)
        layout.entries.push_back({EntryKind::Slot, i, left + static_cast<float>(i) * pitch, hotbar_top});
    place_help(layout, help, kHelpGap, u);
    return layout;
}

// The journal has no clickable entries; its slot_size is the distance between two rows of text.
InventoryLayout journal_layout(float w, float h, float u) {
    InventoryLayout layout;
    layout.width = std::min(860 * u, w - 40 * u);
    layout.height = std::min(30 * u + 18 * 26 * u, h - 40 * u);
    layout.x = (w - layout.width) / 2;
    layout.y = (h - layout.height) / 2;
    // On a low window the frame rises until its help line fits below it, and the sixteen rows
    // close up until the last one fits inside it (the title takes 46u, a row's text 18u).
    const std::vector<std::string_view> help = help_rows(kHelpJournal, w, u);
    const float below = help_extent(help.size(), kJournalHelpGap, u);
    // A window 400 high at u = 1 gives a frame of 360, centred at y = 20. One help row needs 28
    // below it, so the frame moves up to 12.
    layout.y = std::max(0.0f, std::min(layout.y, h - layout.height - below));
    // Sixteen rows have fifteen steps between them. That 360 frame leaves (360 - 70) / 15, about
    // 19.3 a step, instead of the usual 26.
    layout.slot_size = std::min(26 * u, (layout.height - 46 * u - 24 * u) / 15);
    place_help(layout, help, kJournalHelpGap, u);
    return layout;
}

}  // namespace

std::span<const Block> catalogue_items() { return kCatalogue; }

std::span<const uint16_t> panel_recipes(uint8_t panel, GameMode mode) {
    const RecipeLists& lists = recipe_lists();
    // The creative bag gets no recipes because the catalogue takes their place.
    if (panel == panels::Bag) return mode == GameMode::Survival ? std::span<const uint16_t>(lists.hand) : std::span<const uint16_t>();
    if (panel == panels::CraftingTable) return lists.table;
    if (panel == panels::Trade) return lists.trades;
    return {};
}

std::string_view panel_help_line(uint8_t panel, GameMode mode) {
    switch (panel) {
        case panels::Bag: return mode == GameMode::Creative ? kHelpBagCreative : kHelpBagSurvival;
        case panels::CraftingTable:
        case panels::Trade: return kHelpCrafting;
        case panels::Container: return kHelpContainer;
        case panels::Guide: return kHelpGuide;
        case panels::Journal: return kHelpJournal;
        case panels::Runes: return kHelpRunes;
        default: return {};
    }
}

// At u = 1 and s = 52 the bare inventory takes 294 and a three-row chest adds 208, so 502 in all.
// Keep it linear in s: slot_panel_layout relies on that to solve for the square size.
float inventory_panel_height(float u, float s, std::span<const PanelSection> sections) {
    const float g = kGap * u;
    float height = kPadding * u + kTitleHeight * u + 3 * s + 2 * g + kHotbarGap * u + s + kPadding * u;
    for (const PanelSection& section : sections) {
        const float k = static_cast<float>(section.rows);
        height += kTitleHeight * u + k * s + (k - 1) * g + kSectionSpacing * u;
    }
    return height;
}

InventoryLayout inventory_layout(const GameSession& session) {
    const float w = session.screen_size[0], h = session.screen_size[1], u = session.ui_scale;
    switch (session.panel) {
        case panels::Guide: return guide_layout(w, h, u);
        case panels::Journal: return journal_layout(w, h, u);
        case panels::Sheet:
        case panels::Map: {
            // The sheet and the map cover the whole window and have no entries, so entry_at finds
            // nothing on them.
            InventoryLayout layout;
            layout.width = w;
            layout.height = h;
            return layout;
        }
        default: return slot_panel_layout(session, w, h, u);
    }
}

// The pointer leads into the layout's own vector and is valid only while that layout lives
// unchanged. A point in the gap between two squares gives null.
const LayoutEntry* entry_at(const InventoryLayout& layout, float x, float y) {
    const float s = layout.slot_size;
    for (const LayoutEntry& e : layout.entries)
        if (e.x <= x && x < e.x + s && e.y <= y && y < e.y + s) return &e;
    return nullptr;
}

}  // namespace quervel
