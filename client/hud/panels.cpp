// The inventory screens drawn from their layout: frame, titles, cells and items, furnace gauges,
// help line, the carried stack and the tooltip; the information panels hand over to their own file.
#include "client/hud/panels.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "client/game/inventory/inventory_layout.h"
#include "client/game/inventory/slot_operations.h"
#include "client/hud/hud_draw.h"
#include "client/hud/info_panels.h"
#include "client/ui/font.h"
#include "client/ui/icons.h"
#include "common/inventory.h"
#include "common/recipes.h"
#include "common/rune.h"

namespace quervel {
namespace {

constexpr std::string_view kFurnaceInputHint = "À cuire : minerai, viande, sable, argile…";
constexpr std::string_view kFurnaceFuelHint = "Combustible : charbon, bois, bâtons";
constexpr std::string_view kFurnaceResultHint = "Résultat";

constexpr Rgba kPanelFill{0.16f, 0.13f, 0.12f, 0.96f};
constexpr Rgba kPanelEdge{0.86f, 0.74f, 0.55f, 0.9f};

// The guide's rows never change; built once rather than every frame.
const std::vector<RecipeEntry>& guide_rows() {
    static const std::vector<RecipeEntry> rows = all_recipes();
    return rows;
}

const Recipe* recipe_at(uint32_t index) {
    return index < kRecipeCount ? &recipe_table()[index] : nullptr;
}

const RecipeEntry* guide_row_at(uint32_t index) {
    const auto& rows = guide_rows();
    return index < rows.size() ? &rows[index] : nullptr;
}

bool furnace_open(const GameSession& s) { return s.container_slots && s.container_kind == 1; }

// What a square shows; none leaves it empty.
std::optional<ItemStack> entry_content(const GameSession& s, const LayoutEntry& e) {
    switch (e.kind) {
        case EntryKind::Slot: {
            Slot stack = inventory_slot(s, e.value);
            if (!stack) return std::nullopt;
            // The part on the pointer has left its slot, to the eye.
            if (const auto* from = std::get_if<carry::FromSlot>(&s.carry); from && from->slot == e.value) {
                if (from->count >= stack->count) return std::nullopt;
                stack->count = static_cast<uint8_t>(stack->count - from->count);
            }
            return stack;
        }
        case EntryKind::Catalogue: return ItemStack{block_from_byte(static_cast<uint8_t>(e.value)), 1};
        case EntryKind::Recipe:
            if (const Recipe* r = recipe_at(e.value)) return ItemStack{r->result, r->count};
            return std::nullopt;
        case EntryKind::Guide:
            if (const RecipeEntry* row = guide_row_at(e.value)) return ItemStack{row->result, row->count};
            return std::nullopt;
        case EntryKind::Rune: {
            const std::optional<Block> item = rune_item(static_cast<uint8_t>(e.value));
            if (!item) return std::nullopt;
            const uint32_t held = count_items(s.inventory, *item);
            return ItemStack{*item, static_cast<uint8_t>(held == 0 ? 1 : std::min<uint32_t>(held, 64))};
        }
    }
    return std::nullopt;
}

// A recipe short of an ingredient, or a rune the bag does not hold, is shown dimmed.
bool dimmed(const GameSession& s, const LayoutEntry& e) {
    if (e.kind == EntryKind::Recipe) {
        const Recipe* r = recipe_at(e.value);
        return r && !has_ingredients(*r, s.inventory);
    }
    if (e.kind == EntryKind::Rune) {
        const std::optional<Block> item = rune_item(static_cast<uint8_t>(e.value));
        return item && count_items(s.inventory, *item) == 0;
    }
    return false;
}

// The scale of a square's count, rune mark and wear bar: u down to the squares of 26u; smaller
// squares, which only windows too small for their panel get, take it down in quarter steps so
// that two-digit counts stay apart.
float stack_scale(float size, float u) {
    const float fit = size / (26 * u);
    return fit >= 1 ? u : u * std::max(0.25f, std::floor(4 * fit) / 4);
}

void draw_entry(const GameSession& s, UiBatch& b, const LayoutEntry& e, float size, float u, bool hovered) {
    Rgba cell{0, 0, 0, 0.32f};
    if (hovered)
        cell = {1, 1, 1, 0.22f};
    else if (e.kind == EntryKind::Slot && e.value < kHotbarSlots)
        cell = {0, 0, 0, 0.45f};
    push_flat_rect(b, e.x, e.y, e.x + size, e.y + size, cell);
    if (e.kind == EntryKind::Slot && e.value == s.hotbar_slot)
        draw_outline(b, e.x, e.y, size, size, 2 * u, {1, 0.95f, 0.8f, 0.8f});
    if (const std::optional<ItemStack> content = entry_content(s, e))
        draw_item_stack(b, e.x + size / 2, e.y + size / 2, size, *content, stack_scale(size, u));
    if (dimmed(s, e)) push_flat_rect(b, e.x, e.y, e.x + size, e.y + size, {0.08f, 0.05f, 0.05f, 0.62f});
}

const LayoutEntry* slot_entry(const InventoryLayout& layout, uint32_t slot) {
    for (const LayoutEntry& e : layout.entries)
        if (e.kind == EntryKind::Slot && e.value == slot) return &e;
    return nullptr;
}

void furnace_gauges(const GameSession& s, UiBatch& b, const InventoryLayout& layout, float size, float u) {
    const LayoutEntry* input = slot_entry(layout, kFurnaceInputSlot);
    const LayoutEntry* fuel = slot_entry(layout, kFurnaceFuelSlot);
    const LayoutEntry* result = slot_entry(layout, kFurnaceResultSlot);
    if (!furnace_open(s) || !input || !fuel || !result) return;
    const float a = input->x + size + 16 * u, z = result->x - 16 * u, top = result->y + (size - 10 * u) / 2;
    push_flat_rect(b, a, top, z, top + 10 * u, {0, 0, 0, 0.5f});
    push_flat_rect(b, a, top, a + (z - a) * std::clamp(s.container_progress, 0.0f, 1.0f), top + 10 * u,
                   {0.95f, 0.92f, 0.85f, 1});
    draw_text_centered(b, (a + z) / 2, top - 20 * u, 2 * u, "Cuisson", {1, 1, 1, 0.7f});
    const float left = input->x - 14 * u, right = input->x - 8 * u, bottom = fuel->y + size;
    push_flat_rect(b, left, fuel->y, right, bottom, {0, 0, 0, 0.5f});
    push_flat_rect(b, left, bottom - size * std::clamp(s.container_burn, 0.0f, 1.0f), right, bottom, {1, 0.6f, 0.15f, 1});
}

// The lines of the hovered entry's tooltip; none for an empty slot that has no hint.
struct TooltipLines {
    std::array<std::string, 2> text;
    size_t count = 0;
    void add(std::string_view line) { text[count++] = std::string(line); }
};

TooltipLines tooltip_of(const GameSession& s, const LayoutEntry& e) {
    TooltipLines lines;
    switch (e.kind) {
        case EntryKind::Slot: {
            const Slot stack = inventory_slot(s, e.value);
            if (stack) {
                lines.add(block_name(stack->item));
                if (const uint8_t rune = stack_rune(*stack); rune != 0) lines.add(rune_effect_text(rune));
            } else if (furnace_open(s)) {
                if (e.value == kFurnaceInputSlot) lines.add(kFurnaceInputHint);
                if (e.value == kFurnaceFuelSlot) lines.add(kFurnaceFuelHint);
                if (e.value == kFurnaceResultSlot) lines.add(kFurnaceResultHint);
            }
            break;
        }
        case EntryKind::Catalogue: lines.add(block_name(block_from_byte(static_cast<uint8_t>(e.value)))); break;
        case EntryKind::Recipe:
            if (const Recipe* r = recipe_at(e.value)) {
                lines.add(block_name(r->result));
                lines.add(ingredients_text(recipe_ingredients(*r)));
            }
            break;
        case EntryKind::Guide:
            if (const RecipeEntry* row = guide_row_at(e.value)) {
                lines.add(block_name(row->result));
                lines.add(fmt::format("{} : {}", row->station_label, row->ingredients_text));
            }
            break;
        case EntryKind::Rune:
            if (const std::optional<Block> item = rune_item(static_cast<uint8_t>(e.value))) {
                lines.add(block_name(*item));
                lines.add(rune_effect_text(static_cast<uint8_t>(e.value)));
            }
            break;
    }
    return lines;
}

void pointer(const GameSession& s, UiBatch& b, const LayoutEntry* hovered, float size, float W, float u) {
    const float mx = s.mouse[0], my = s.mouse[1];
    if (const auto* item = std::get_if<carry::CatalogueItem>(&s.carry)) {
        draw_item_stack(b, mx, my, size, {item->item, max_stack(item->item)}, stack_scale(size, u));
        return;
    }
    if (const auto* from = std::get_if<carry::FromSlot>(&s.carry)) {
        if (Slot stack = inventory_slot(s, from->slot)) {
            stack->count = from->count;
            draw_item_stack(b, mx, my, size, *stack, stack_scale(size, u));
        }
        return;
    }
    if (!hovered) return;
    const TooltipLines lines = tooltip_of(s, *hovered);
    std::array<std::string_view, 2> views{lines.text[0], lines.text[1]};
    draw_tooltip({u, mx, W, my}, b, std::span(views).first(lines.count));
}

}  // namespace

void draw_tooltip(const TooltipContext& c, UiBatch& batch, std::span<const std::string_view> lines) {
    if (lines.empty()) return;
    const float u = c.u, n = static_cast<float>(lines.size());
    float w = text_width(lines[0], 2 * u);
    if (lines.size() != 1) w = std::max(w, text_width(lines[1], 2 * u));
    const float h = 22 * u * n;
    const float x = std::max(0.0f, std::min(c.mx + 14 * u, c.width - w - 16 * u)), y = c.my - 4 * u - h;
    push_flat_rect(batch, x, y, x + w + 12 * u, y + h, {0.08f, 0.05f, 0.1f, 0.94f});
    for (size_t i = 0; i < lines.size(); ++i)
        draw_text(batch, x + 6 * u, y + 6 * u + 22 * u * static_cast<float>(i), 2 * u, lines[i],
                  i == 0 ? kWhite : Rgba{1, 0.85f, 0.6f, 1});
}

void draw_help(UiBatch& batch, const InventoryLayout& layout, float width, float u) {
    for (const LayoutTitle& row : layout.help) draw_text_centered(batch, width / 2, row.y, 2 * u, row.text, {1, 1, 1, 0.75f});
}

void draw_open_panel(const GameSession& s, UiBatch& b, float W, float H, float u) {
    const InventoryLayout layout = inventory_layout(s);
    push_flat_rect(b, 0, 0, W, H, {0, 0, 0, 0.45f});
    switch (s.panel) {
        case panels::Map: draw_map_panel(s, b, W, H, u); return;
        case panels::Sheet: draw_character_sheet(s, b, W, H, u); return;
        case panels::Journal: draw_quest_journal(s, b, layout, W, u); return;
        default: break;
    }

    const float X = layout.x, Y = layout.y, Wp = layout.width, Hp = layout.height;
    push_flat_rect(b, X + 5 * u, Y + 7 * u, X + 5 * u + Wp, Y + 7 * u + Hp, {0, 0, 0, 0.35f});
    push_flat_rect(b, X, Y, X + Wp, Y + Hp, kPanelFill);
    draw_outline(b, X, Y, Wp, Hp, 3 * u, kPanelEdge);
    for (const LayoutTitle& title : layout.titles)
        shadowed_text(b, X + 18 * u, title.y + 6 * u, 2.5f * u, title.text, {1, 0.93f, 0.8f, 1});

    // On a picture too small for its squares they still get a pixel.
    const float size = std::max(1.0f, layout.slot_size);
    const LayoutEntry* hovered = entry_at(layout, s.mouse[0], s.mouse[1]);
    for (const LayoutEntry& e : layout.entries)
        draw_entry(s, b, e, size, u, hovered && hovered->kind == e.kind && hovered->value == e.value);
    furnace_gauges(s, b, layout, size, u);
    draw_help(b, layout, W, u);
    pointer(s, b, hovered, size, W, u);
}

}  // namespace quervel
