// The layout of the inventory screens: the guide's grid, the journal's frame and the slot panels.
#include "client/game/inventory/inventory_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "client/game/game_session.h"
#include "common/recipes.h"

namespace quervel {

namespace {

constexpr bool in_catalogue(Block b) {
    using enum Block;
    return b != Air && b != Water && b != Wheat0 && b != Wheat1 && b != Wheat2 && b != Wheat3 && b != DoorOpen &&
           b != LeverOn && b != LampOn;
}

constexpr auto kCatalogue = [] {
    std::array<Block, 149> items{};
    size_t n = 0;
    for (int b = 1; b < kBlockKinds; ++b)
        if (in_catalogue(static_cast<Block>(b))) items[n++] = static_cast<Block>(b);
    return items;
}();
static_assert(kCatalogue.back() == Block::FriedEgg);

constexpr uint16_t kFirstTrade = 93;

struct RecipeLists {
    std::vector<uint16_t> hand, table, trades;
    RecipeLists() {
        const auto& rows = recipe_table();
        for (uint16_t i = 0; i < rows.size(); ++i) {
            if (rows[i].station == Station::Hand) hand.push_back(i);
            (i < kFirstTrade ? table : trades).push_back(i);
        }
    }
};

const RecipeLists& recipe_lists() {
    static const RecipeLists lists;
    return lists;
}

constexpr int kColumns = 9;
constexpr float kBaseSlot = 52.0f, kSmallestSlot = 26.0f;
constexpr float kGap = 4.0f, kPadding = 18.0f, kTitleHeight = 30.0f, kSectionSpacing = 14.0f, kHotbarGap = 12.0f;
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

// A section of a slot panel: its entries, each at a column and a row (a row may be fractional
// for the furnace's result).
struct Placed {
    EntryKind kind;
    uint32_t value;
    float column, row;
};
struct Section {
    PanelSection shape;
    std::vector<Placed> entries;
};

Section grid_section(std::string_view title, EntryKind kind, auto values) {
    Section s{{title, 0}, {}};
    uint32_t i = 0;
    for (auto v : values) {
        s.entries.push_back({kind, static_cast<uint32_t>(v), static_cast<float>(i % kColumns),
                             static_cast<float>(i / kColumns)});
        ++i;
    }
    s.shape.rows = (i + kColumns - 1) / kColumns;
    return s;
}

std::vector<Section> slot_panel_sections(const GameSession& session) {
    std::vector<Section> sections;
    const uint8_t panel = session.panel;
    if (panel == panels::Bag && session.mode == GameMode::Creative)
        sections.push_back(grid_section(kCatalogueTitle, EntryKind::Catalogue, catalogue_items()));
    const std::span<const uint16_t> recipes = panel_recipes(panel, session.mode);
    if (!recipes.empty()) {
        const std::string_view title =
            panel == panels::CraftingTable ? kTableTitle : panel == panels::Trade ? kTradeTitle : kHandTitle;
        sections.push_back(grid_section(title, EntryKind::Recipe, recipes));
    }
    if (panel == panels::Runes) {
        Section runes{{kRunesTitle, 1}, {}};
        for (uint32_t rune = 1; rune <= 4; ++rune)
            runes.entries.push_back({EntryKind::Rune, rune, static_cast<float>(rune + 1), 0});
        sections.push_back(std::move(runes));
    }
    if (session.container_slots) {
        if (session.container_kind == 1) {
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
    const size_t n = all_recipes().size();
    const float rows = std::ceil(static_cast<float>(n) / 16.0f);
    const float cw = (w - 40 * u - 32 * u) / 16 - 3 * u;
    const float ch = (h - 100 * u - 32 * u - 30 * u) / rows - 3 * u;
    float s = 52 * u;
    for (float limit : {cw, ch})
        if (!std::isnan(limit)) s = std::min(s, limit);
    const float p = s + 3 * u;
    layout.slot_size = s;
    layout.width = 16 * p - 3 * u + 32 * u;
    layout.height = rows * p - 3 * u + 32 * u + 30 * u;
    layout.x = (w - layout.width) / 2;
    layout.y = std::max(8 * u, (h - layout.height) / 2 - 20 * u);
    for (size_t l = 0; l < n; ++l)
        layout.entries.push_back({EntryKind::Guide, static_cast<uint32_t>(l),
                                  layout.x + 16 * u + static_cast<float>(l % 16) * p,
                                  layout.y + 16 * u + 30 * u + static_cast<float>(l / 16) * p});
    layout.titles.push_back({kGuideTitle, layout.y + 16 * u});
    return layout;
}

InventoryLayout slot_panel_layout(const GameSession& session, float w, float h, float u) {
    const std::vector<Section> sections = slot_panel_sections(session);
    std::vector<PanelSection> shapes;
    for (const Section& s : sections) shapes.push_back(s.shape);

    InventoryLayout layout;
    float s = kBaseSlot * u;
    float height = inventory_panel_height(u, s, shapes);
    if (height > h - kScreenMargin * u) {
        s = std::max(kSmallestSlot * u, kBaseSlot * u * (h - kScreenMargin * u) / height);
        height = inventory_panel_height(u, s, shapes);
    }
    const float g = kGap * u, pitch = s + g;
    layout.slot_size = s;
    layout.height = height;
    layout.width = 2 * kPadding * u + 8 * g + kColumns * s;
    layout.x = (w - layout.width) / 2;
    layout.y = std::max(kTopMargin * u, (h - height) / 2 - kRaise * u);

    const float left = layout.x + kPadding * u;
    float cursor = layout.y + kPadding * u;
    for (const Section& section : sections) {
        layout.titles.push_back({section.shape.title, cursor});
        cursor += kTitleHeight * u;
        for (const Placed& e : section.entries)
            layout.entries.push_back({e.kind, e.value, left + e.column * pitch, cursor + e.row * pitch});
        const float rows = static_cast<float>(section.shape.rows);
        cursor += rows * s + (rows - 1) * g + kSectionSpacing * u;
    }
    layout.titles.push_back({kInventoryTitle, cursor});
    cursor += kTitleHeight * u;
    for (uint32_t i = 0; i < kInventorySlots - kFirstMainSlot; ++i)
        layout.entries.push_back({EntryKind::Slot, kFirstMainSlot + i, left + static_cast<float>(i % kColumns) * pitch,
                                  cursor + static_cast<float>(i / kColumns) * pitch});
    const float hotbar_top = cursor + 3 * s + 2 * g + kHotbarGap * u;
    for (uint32_t i = 0; i < kHotbarSlots; ++i)
        layout.entries.push_back({EntryKind::Slot, i, left + static_cast<float>(i) * pitch, hotbar_top});
    return layout;
}

}  // namespace

std::span<const Block> catalogue_items() { return kCatalogue; }

std::span<const uint16_t> panel_recipes(uint8_t panel, GameMode mode) {
    const RecipeLists& lists = recipe_lists();
    if (panel == panels::Bag) return mode == GameMode::Survival ? std::span<const uint16_t>(lists.hand) : std::span<const uint16_t>();
    if (panel == panels::CraftingTable) return lists.table;
    if (panel == panels::Trade) return lists.trades;
    return {};
}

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
        case panels::Journal: {
            InventoryLayout layout;
            layout.width = std::min(860 * u, w - 40 * u);
            layout.height = std::min(30 * u + 18 * 26 * u, h - 40 * u);
            layout.x = (w - layout.width) / 2;
            layout.y = (h - layout.height) / 2;
            layout.slot_size = 26 * u;
            return layout;
        }
        case panels::Sheet:
        case panels::Map: {
            InventoryLayout layout;
            layout.width = w;
            layout.height = h;
            return layout;
        }
        default: return slot_panel_layout(session, w, h, u);
    }
}

const LayoutEntry* entry_at(const InventoryLayout& layout, float x, float y) {
    const float s = layout.slot_size;
    for (const LayoutEntry& e : layout.entries)
        if (e.x <= x && x < e.x + s && e.y <= y && y < e.y + s) return &e;
    return nullptr;
}

}  // namespace quervel
