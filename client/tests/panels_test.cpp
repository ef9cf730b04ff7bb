// The in-game panels read back from the batch: cells, carried stacks, dimming, gauges, tooltips,
// help lines, and the character sheet, journal and map.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "client/game/inventory/inventory_layout.h"
#include "client/hud/panels.h"
#include "client/tests/hud_fixture.h"
#include "client/ui/icons.h"
#include "common/combat_table.h"
#include "common/quest.h"
#include "common/recipes.h"
#include "common/rune.h"

namespace quervel {
namespace {

using testing::find_run;
using testing::has_centred_text;
using testing::has_rect;
using testing::has_shadowed_text;
using testing::has_text;
using testing::quad_count;
using testing::quads_coloured;

// The colours serve as markers: the tests find or count squares by their exact fill. The hotbar's
// colour is also that of the veil over the whole window, so a count of kHotbarCell quads comes out
// one above the number of hotbar squares.
constexpr Rgba kHover{1, 1, 1, 0.22f}, kHotbarCell{0, 0, 0, 0.45f}, kCell{0, 0, 0, 0.32f};
// The veil laid over a recipe or rune that cannot be used, and the tooltip's background. Finding
// no quad in the second colour is how the tests tell that no tooltip was drawn.
constexpr Rgba kDim{0.08f, 0.05f, 0.05f, 0.62f}, kTooltipBox{0.08f, 0.05f, 0.1f, 0.94f};

// A session with a panel open, drawn once so that the layout knows the window.
struct PanelSession : testing::HudSession {
    // The mode and the panel are set before the draw because both decide what is laid out. A test
    // that changes the window or the container's slots afterwards draws again before it reads the
    // batch.
    explicit PanelSession(uint8_t panel, GameMode mode = GameMode::Survival) {
        session.mode = mode;
        session.panel_open = true;
        session.panel = panel;
        draw();
    }
    // Computed afresh from the session at each call, so a copy kept by a test goes stale once the
    // panel, its slots or the window change.
    InventoryLayout layout() const { return inventory_layout(session); }
    // What the value means depends on the kind: a slot number, an index in the recipe table, a row
    // of the guide, a rune number or a block's byte.
    LayoutEntry entry(EntryKind kind, uint32_t value) const {
        for (const LayoutEntry& e : layout().entries)
            if (e.kind == kind && e.value == value) return e;
        // This failure does not stop the test: the caller goes on with a zeroed entry, and its
        // later checks then fail at position 0, 0. The first message is the one to read.
        ADD_FAILURE() << "no entry " << static_cast<int>(kind) << " " << value;
        return {};
    }
    // Puts the pointer on the centre of the square. A batch drawn earlier does not change, so the
    // hover shows up in the next draw.
    void point_at(const LayoutEntry& e) {
        const float s = layout().slot_size;
        session.mouse = {e.x + s / 2, e.y + s / 2};
    }
    // The stack as a square of the panel draws it.
    bool shows(const UiBatch& b, const LayoutEntry& e, ItemStack stack) const {
        // The expected picture is made by the same drawing function with the same centre, size and
        // scale, then looked for inside the batch. The tests thus check which stack is drawn and
        // where, not how a stack looks. A picture that is the beginning of another one matches
        // too.
        const float s = layout().slot_size;
        UiBatch want;
        draw_item_stack(want, e.x + s / 2, e.y + s / 2, s, stack, session.ui_scale);
        return find_run(b, want).has_value();
    }
    bool at_pointer(const UiBatch& b, ItemStack stack) const {
        // Same comparison as in shows, but centred on the pointer itself, where a carried stack is
        // drawn.
        UiBatch want;
        draw_item_stack(want, session.mouse[0], session.mouse[1], layout().slot_size, stack, session.ui_scale);
        return find_run(b, want).has_value();
    }
    // The tooltip with these lines beside the pointer.
    bool tooltip(const UiBatch& b, std::initializer_list<std::string_view> lines) const {
        // The expected tooltip is drawn from the session's own pointer, scale and window width, so
        // the pointer must not move between the draw under test and this call. The order of the
        // lines counts as well as their text.
        UiBatch want;
        draw_tooltip({session.ui_scale, session.mouse[0], session.screen_size[0], session.mouse[1]}, want,
                     std::span(lines.begin(), lines.size()));
        return find_run(b, want).has_value();
    }
    // True when a quad covers the entry's whole square in exactly this colour, which tells a cell
    // at rest from a hovered or dimmed one.
    bool cell(const UiBatch& b, const LayoutEntry& e, Rgba colour) const {
        const float s = layout().slot_size;
        return has_rect(b, e.x, e.y, e.x + s, e.y + s, colour);
    }
};

TEST(Panels, FrameTitlesAndTheHoveredCell) {
    PanelSession f(panels::Bag);
    // Slot 12 lies past the nine hotbar slots (0 to 8), so its cell has the plain colour at rest.
    f.session.inventory[12] = ItemStack{Block::Stone, 5};
    // This copy stays good for the whole test: only the pointer moves between the two draws, and
    // the layout does not depend on it.
    const InventoryLayout layout = f.layout();
    // The pointer on no entry: every cell at rest, no tooltip.
    f.session.mouse = {2, 2};
    UiBatch b = f.draw();
    EXPECT_TRUE(has_rect(b, 0, 0, 1280, 720, {0, 0, 0, 0.45f}));
    // The frame's shadow is a rectangle of the frame's own size, shifted 5 pixels right and 7
    // down.
    EXPECT_TRUE(has_rect(b, layout.x + 5, layout.y + 7, layout.x + 5 + layout.width, layout.y + 7 + layout.height,
                         {0, 0, 0, 0.35f}));
    EXPECT_TRUE(has_rect(b, layout.x, layout.y, layout.x + layout.width, layout.y + layout.height,
                         {0.16f, 0.13f, 0.12f, 0.96f}));
    for (const LayoutTitle& t : layout.titles)
        EXPECT_TRUE(has_shadowed_text(b, layout.x + 18, t.y + 6, 2.5f, t.text, {1, 0.93f, 0.8f, 1})) << t.text;
    EXPECT_TRUE(quads_coloured(b, kHover).empty());
    EXPECT_TRUE(quads_coloured(b, kTooltipBox).empty());
    EXPECT_EQ(quads_coloured(b, kHotbarCell).size(), 9u + 1);  // and the veil over the window
    // Every entry outside the hotbar, recipes included, is expected to have the plain cell colour,
    // so the two counts together account for the whole layout.
    EXPECT_EQ(quads_coloured(b, kCell).size(), layout.entries.size() - 9);

    // On slot 12: its cell lights up and its name shows beside the pointer.
    f.point_at(f.entry(EntryKind::Slot, 12));
    b = f.draw();
    // The count comes first, then the place: one lit cell in all, and it is the one under the
    // pointer.
    EXPECT_EQ(quads_coloured(b, kHover).size(), 1u);
    EXPECT_TRUE(f.cell(b, f.entry(EntryKind::Slot, 12), kHover));
    EXPECT_EQ(quads_coloured(b, kTooltipBox).size(), 1u);
    EXPECT_TRUE(f.shows(b, f.entry(EntryKind::Slot, 12), {Block::Stone, 5}));
    EXPECT_TRUE(f.tooltip(b, {block_name(Block::Stone)}));
    // The held slot is outlined.
    const LayoutEntry held = f.entry(EntryKind::Slot, 0);
    UiBatch outline;
    // No slot is selected in this test, so it relies on the session starting with slot 0 held.
    draw_outline(outline, held.x, held.y, layout.slot_size, layout.slot_size, 2, {1, 0.95f, 0.8f, 0.8f});
    EXPECT_TRUE(find_run(b, outline));
}

TEST(Panels, CarriedCountsLeaveTheirSlot) {
    struct Case {
        uint8_t in_slot, carried;
        // The count still drawn in the slot, or nullopt when the slot must look empty.
        std::optional<uint8_t> left;
    };
    // Taking 10 of 10 leaves nothing and taking 4 of 7 leaves 3. Taking 9 of 7 must also leave
    // nothing: the same subtraction kept in a byte would wrap round to 254.
    for (const Case& c : {Case{10, 10, std::nullopt}, Case{7, 4, 3}, Case{7, 9, std::nullopt}}) {
        PanelSession f(panels::Bag);
        f.session.inventory[12] = ItemStack{Block::Stone, c.in_slot};
        // Carrying does not take the items out of the inventory: slot 12 still holds its full
        // count in the session, and the drawing subtracts the carried part.
        f.session.carry = carry::FromSlot{12, c.carried};
        // At x = 30 the pointer is left of the frame, which starts at (1280 - 536) / 2 = 372, so
        // the carried picture cannot be taken for the one in the slot.
        f.session.mouse = {30, 40};
        const UiBatch b = f.draw();
        const LayoutEntry e = f.entry(EntryKind::Slot, 12);
        // A lone cube is the start of every stone stack's picture.
        EXPECT_EQ(f.shows(b, e, {Block::Stone, 1}), c.left.has_value());
        // Tries every count from 2 to 10, so that a wrong number fails as well as a missing one.
        // For 4 taken out of 7, just n = 3 may match; an empty optional equals no n, so an emptied
        // slot must match none.
        for (uint8_t n = 2; n <= 10; ++n)
            EXPECT_EQ(f.shows(b, e, {Block::Stone, n}), c.left == n) << +c.in_slot << " " << +n;
        EXPECT_TRUE(f.at_pointer(b, {Block::Stone, c.carried}));
        EXPECT_TRUE(quads_coloured(b, kTooltipBox).empty());  // nothing explains a carried stack
    }
    // A catalogue item rides the pointer as a full stack; a tool as one. (A window where the
    // catalogue's squares keep their counts at full size.)
    for (const auto& [item, count] : {std::pair{Block::Stone, 64}, std::pair{Block::TideSword, 1}}) {
        PanelSession f(panels::Bag, GameMode::Creative);
        // A catalogue item names no slot and no count, so the number drawn at the pointer has to
        // come from the kind of item.
        f.session.carry = carry::CatalogueItem{item};
        f.session.mouse = {30, 40};
        EXPECT_TRUE(f.at_pointer(f.draw(2560, 1440), {item, static_cast<uint8_t>(count)})) << block_enum_name(item);
    }
}

TEST(Panels, RecipesDimWhenAnIngredientIsShort) {
    PanelSession f(panels::CraftingTable);
    // The rows are indices into recipe_table, not recipes, and the panel's entries carry these
    // same indices as their value.
    const std::span<const uint16_t> rows = panel_recipes(panels::CraftingTable, GameMode::Survival);
    // The first row with two ingredients, so that one of them can be short.
    uint16_t index = 0;
    for (uint16_t r : rows)
        if (recipe_table()[r].ingredient_count >= 2) {
            index = r;
            break;
        }
    const Recipe& recipe = recipe_table()[index];
    const std::span<const Ingredient> needs = recipe_ingredients(recipe);
    // Each ingredient in two slots, to be summed.
    for (size_t i = 0; i < needs.size(); ++i) {
        // A need of 3 is split into 1 and 2. A need of 1 gives 0 and 1, and the first slot is then
        // left alone rather than given a stack of zero. The slots start at 9, two per ingredient,
        // so that no ingredient overwrites another.
        const uint8_t first = needs[i].count / 2;
        if (first > 0) f.session.inventory[9 + 2 * i] = ItemStack{needs[i].kind, first};
        f.session.inventory[10 + 2 * i] = ItemStack{needs[i].kind, static_cast<uint8_t>(needs[i].count - first)};
    }
    const LayoutEntry e = f.entry(EntryKind::Recipe, index);
    UiBatch b = f.draw();
    // Exactly the needed amounts are in the bag at this point, so a check that asked for more than
    // the recipe takes would dim the square here.
    EXPECT_FALSE(f.cell(b, e, kDim));
    EXPECT_TRUE(f.shows(b, e, {recipe.result, recipe.count}));
    // One short of the last ingredient: dimmed, the result still drawn under the veil.
    ItemStack& last = *f.session.inventory[10 + 2 * (needs.size() - 1)];
    last.count = static_cast<uint8_t>(last.count - 1);
    // A need of 1 leaves 0 here, and the slot is emptied, since an empty slot is nullopt and not a
    // stack of zero.
    if (last.count == 0) f.session.inventory[10 + 2 * (needs.size() - 1)].reset();
    b = f.draw();
    EXPECT_TRUE(f.cell(b, e, kDim));
    EXPECT_TRUE(f.shows(b, e, {recipe.result, recipe.count}));
    // Its tooltip: the result, then what it takes.
    f.point_at(e);
    b = f.draw();
    // The expected text comes from the same function as the panel's ingredient texts, so this
    // checks which lines appear and in what order, not their wording. The tooltip must show on a
    // dimmed recipe too.
    const std::string needs_text = ingredients_text(needs);
    EXPECT_TRUE(f.tooltip(b, {block_name(recipe.result), needs_text}));
}

TEST(Panels, TooltipTexts) {
    // A runed tool says what its rune does; a guide cell where it is made and from what.
    PanelSession bag(panels::Bag);
    // The stack carries a rune, which must add a second line under the tool's name.
    bag.session.inventory[15] = ItemStack{Block::TideSword, 1, 3, 4};
    bag.point_at(bag.entry(EntryKind::Slot, 15));
    EXPECT_TRUE(bag.tooltip(bag.draw(), {block_name(Block::TideSword), "Rend de la vie à chaque coup"}));
    // Slot 16 was given nothing, so it covers hovering over an empty square.
    bag.point_at(bag.entry(EntryKind::Slot, 16));
    EXPECT_TRUE(quads_coloured(bag.draw(), kTooltipBox).empty());  // an empty slot has nothing to say

    PanelSession guide(panels::Guide);
    const std::vector<RecipeEntry> rows = all_recipes();
    // The first and last rows check both ends of the guide: an entry's value is the row's position
    // in all_recipes, and an index off by one would show at one end or the other.
    for (uint32_t l : {0u, static_cast<uint32_t>(rows.size() - 1)}) {
        const LayoutEntry e = guide.entry(EntryKind::Guide, l);
        guide.point_at(e);
        const UiBatch b = guide.draw();
        EXPECT_TRUE(guide.shows(b, e, {rows[l].result, rows[l].count}));
        EXPECT_TRUE(guide.tooltip(b, {block_name(rows[l].result),
                                      fmt::format("{} : {}", rows[l].station_label, rows[l].ingredients_text)}))
            << l;
    }

    PanelSession runes(panels::Runes);
    // No rune was put in this bag, so the button has to explain itself even when it cannot be
    // used.
    runes.point_at(runes.entry(EntryKind::Rune, 2));
    EXPECT_TRUE(runes.tooltip(runes.draw(), {block_name(Block::RuneSwift), "Casse 50 % plus vite"}));

    PanelSession catalogue(panels::Bag, GameMode::Creative);
    // Catalogue entries are looked up by the block's byte, not by their position in the panel.
    const LayoutEntry lamp = catalogue.entry(EntryKind::Catalogue, to_byte(Block::Torch));
    catalogue.point_at(lamp);
    const UiBatch b = catalogue.draw();
    EXPECT_TRUE(catalogue.shows(b, lamp, {Block::Torch, 1}));
    EXPECT_TRUE(catalogue.tooltip(b, {block_name(Block::Torch)}));
}

TEST(Panels, RuneButtonsCountAndDim) {
    PanelSession f(panels::Runes);
    // The two stacks add up to 70 sharp runes, more than the 64 the button is expected to show.
    f.session.inventory[9] = ItemStack{Block::RuneSharp, 64};
    f.session.inventory[10] = ItemStack{Block::RuneSharp, 6};
    f.session.inventory[11] = ItemStack{Block::RuneSolid, 3};
    const UiBatch b = f.draw();
    struct Case {
        uint8_t rune;
        uint8_t shown;
        bool dim;
    };
    // Runes 2 and 4 are not in the bag: they are still drawn, as a single item under the veil, so
    // the player can see that they exist. Rune 3 shows its true count of 3.
    for (const Case& c : {Case{1, 64, false}, Case{2, 1, true}, Case{3, 3, false}, Case{4, 1, true}}) {
        const LayoutEntry e = f.entry(EntryKind::Rune, c.rune);
        EXPECT_TRUE(f.shows(b, e, {*rune_item(c.rune), c.shown})) << +c.rune;
        EXPECT_EQ(f.cell(b, e, kDim), c.dim) << +c.rune;
    }
    EXPECT_TRUE(has_centred_text(b, 640, f.layout().y + f.layout().height + 14, 2,
                                 "Tenez l'outil en main, puis cliquez sur une rune de votre sac", {1, 1, 1, 0.75f}));
}

TEST(Panels, FurnaceGaugesAndHints) {
    struct Case {
        float progress, burn;
        float fill, fuel;  // shares of the bars drawn
    };
    // The gauges clamp what they are given: a progress of 1.5 fills the bar and -1 leaves it
    // empty, and a burn of 2 counts as 1. The middle case checks that values between 0 and 1 pass
    // through as they are.
    for (const Case& c : {Case{1.5f, 0, 1, 0}, Case{0.25f, 0.5f, 0.25f, 0.5f}, Case{-1, 2, 0, 1}}) {
        PanelSession f(panels::Container);
        // A furnace is kind 1 with three slots. They are numbered from 36, after the player's own:
        // input 36, fuel 37, output 38.
        f.session.container_slots = std::vector<Slot>(3);
        f.session.container_kind = 1;
        f.session.container_progress = c.progress;
        f.session.container_burn = c.burn;
        f.draw();
        const float s = f.layout().slot_size;
        const LayoutEntry in = f.entry(EntryKind::Slot, 36), fuel = f.entry(EntryKind::Slot, 37),
                          out = f.entry(EntryKind::Slot, 38);
        const UiBatch b = f.draw();
        // The progress bar lies in the gap between input and output, 16 pixels clear of both, 10
        // high and centred on the output square's height.
        const float a = in.x + s + 16, z = out.x - 16, top = out.y + (s - 10) / 2;
        EXPECT_TRUE(has_rect(b, a, top, z, top + 10, {0, 0, 0, 0.5f}));
        // Grows from the left. For a share of 0 the rectangle looked for has no width, so the fill
        // must be in the batch even when nothing of it is visible.
        EXPECT_TRUE(has_rect(b, a, top, a + (z - a) * c.fill, top + 10, {0.95f, 0.92f, 0.85f, 1})) << c.progress;
        EXPECT_TRUE(has_centred_text(b, (a + z) / 2, top - 20, 2, "Cuisson", {1, 1, 1, 0.7f}));
        // The fuel gauge stands left of the input's column, 6 pixels wide, and takes its height
        // from the fuel square.
        EXPECT_TRUE(has_rect(b, in.x - 14, fuel.y, in.x - 8, fuel.y + s, {0, 0, 0, 0.5f}));
        // Grows from the bottom: at a burn of 0.5 its top edge is at fuel.y + s / 2 and its bottom
        // edge stays at fuel.y + s.
        EXPECT_TRUE(has_rect(b, in.x - 14, fuel.y + s - s * c.fuel, in.x - 8, fuel.y + s, {1, 0.6f, 0.15f, 1})) << c.burn;
    }
    // The empty slots explain themselves; a chest's do not.
    struct Hint {
        uint32_t slot;
        std::string_view text;
    };
    for (const Hint& h : {Hint{36, "À cuire : minerai, viande, sable, argile…"},
                          Hint{37, "Combustible : charbon, bois, bâtons"}, Hint{38, "Résultat"}}) {
        PanelSession f(panels::Container);
        f.session.container_slots = std::vector<Slot>(3);
        f.session.container_kind = 1;
        // The constructor drew before the three slots existed; this draw brings the panel up to
        // date before the pointer is placed on one of them.
        f.draw();
        f.point_at(f.entry(EntryKind::Slot, h.slot));
        const UiBatch b = f.draw();
        EXPECT_TRUE(f.tooltip(b, {h.text})) << h.slot;
    }
    PanelSession chest(panels::Container);
    chest.session.container_slots = std::vector<Slot>(27);
    chest.draw();
    // In a chest, slot 36 is the first of the container's own squares. It has the same number as
    // the furnace's input, so the hint must depend on the kind of container and not on the slot
    // number alone.
    chest.point_at(chest.entry(EntryKind::Slot, 36));
    const UiBatch b = chest.draw();
    EXPECT_TRUE(quads_coloured(b, kTooltipBox).empty());
    EXPECT_TRUE(has_centred_text(b, 640, chest.layout().y + chest.layout().height + 14, 2,
                                 "Clic : prendre/poser · Maj+clic : transférer · clic droit : moitié ou un seul",
                                 {1, 1, 1, 0.75f}));
}

TEST(Panels, HelpLineOfTheBagFollowsTheMode) {
    struct Case {
        GameMode mode;
        std::string_view help;
    };
    for (const Case& c :
         {Case{GameMode::Survival,
               "Clic sur une recette : fabriquer · Maj+clic : tout · clic droit : moitié · hors du cadre : jeter"},
          Case{GameMode::Creative,
               "Clic : prendre/poser · clic droit : moitié ou un seul · Maj+clic : ranger · hors du cadre : jeter"}}) {
        PanelSession f(panels::Bag, c.mode);
        // Read before the draw below, which is fine here: the constructor has already drawn at the
        // same default window size, and nothing changes in between.
        const InventoryLayout l = f.layout();
        EXPECT_TRUE(has_centred_text(f.draw(), 640, l.y + l.height + 14, 2, c.help, {1, 1, 1, 0.75f}));
    }
}

TEST(Panels, EveryPanelLiesInsideEveryWindow) {
    // Each panel's frame and every text it draws (its title and its help line among them) stand
    // inside the window, from the smallest window up; the help line is drawn whole.
    struct Case {
        const char* name;
        uint8_t panel;
        GameMode mode;
        // The container's kind, 1 for a furnace and 0 for a chest; nullopt for panels that have no
        // container.
        std::optional<uint8_t> container;
        std::string_view title, help;
    };
    // Most of the expected help lines are taken from panel_help_line, so this test checks that
    // they are drawn whole and not what they say. EveryPanelHasItsHelpLine pins the wording.
    const Case cases[] = {
        {"sac", panels::Bag, GameMode::Survival, std::nullopt, "Fabrication", panel_help_line(panels::Bag, GameMode::Survival)},
        {"catalogue", panels::Bag, GameMode::Creative, std::nullopt, "Catalogue (créatif)",
         panel_help_line(panels::Bag, GameMode::Creative)},
        {"établi", panels::CraftingTable, GameMode::Survival, std::nullopt, "Établi",
         panel_help_line(panels::CraftingTable, GameMode::Survival)},
        {"four", panels::Container, GameMode::Survival, 1, "Four", panel_help_line(panels::Container, GameMode::Survival)},
        {"coffre", panels::Container, GameMode::Survival, 0, "Coffre", panel_help_line(panels::Container, GameMode::Survival)},
        {"échanges", panels::Trade, GameMode::Survival, std::nullopt, "Échanges avec le villageois",
         panel_help_line(panels::Trade, GameMode::Survival)},
        {"guide", panels::Guide, GameMode::Survival, std::nullopt, "Guide des recettes",
         panel_help_line(panels::Guide, GameMode::Survival)},
        {"quêtes", panels::Journal, GameMode::Survival, std::nullopt, "Journal de quêtes", "J ou Échap : fermer"},
        {"runes", panels::Runes, GameMode::Survival, std::nullopt, "Graver l'objet en main",
         panel_help_line(panels::Runes, GameMode::Survival)},
        {"personnage", panels::Sheet, GameMode::Survival, std::nullopt, "Joueur", "C ou Échap : fermer"},
        {"carte", panels::Map, GameMode::Survival, std::nullopt, "N", "M ou Échap : fermer"},
    };
    struct Size {
        float w, h;
    };
    for (const Size size : {Size{640, 400}, Size{960, 540}, Size{1280, 720}, Size{1280, 760}, Size{1920, 1080}})
        for (const Case& c : cases) {
            PanelSession f(c.panel, c.mode);
            // The sheet has the player's name as its title, so the name must be the one its case
            // expects.
            f.session.player_name = "Joueur";
            f.session.quest = kQuestCount;
            f.session.map_image.assign(113 * 113, Rgba{0.3f, 0.5f, 0.2f, 1});
            if (c.container) {
                f.session.container_kind = *c.container;
                f.session.container_slots = std::vector<Slot>(*c.container == 1 ? 3 : 27);
            }
            // Keeps the pointer off the squares. A tooltip may rise above the top of the window
            // (see TooltipPlacementAtTheEdges), and its text would then fail the bounds check
            // below.
            f.session.mouse = {0, 0};
            std::vector<TextBox> log;
            UiBatch b;
            // The batch writes its texts into this vector through the pointer, so it has to be set
            // before the draw and the vector has to live as long as the drawing goes on.
            b.text_log = &log;
            draw_hud_at(f.session, b, size.w, size.h, 1, f.session.started);
            const std::vector<TextBox> texts = testing::texts_with_shadows(log);
            const std::string where = fmt::format("{} {}x{}", c.name, size.w, size.h);

            // The frame: the layout's, or the one the sheet and the map draw.
            std::optional<testing::Quad> frame;
            // These two panels do not use the inventory layout's frame, so theirs is found by its
            // fill colour. The search must give exactly one quad, and the assertion ends the test
            // otherwise, since quads[0] could not be read or would be ambiguous.
            if (c.panel == panels::Sheet || c.panel == panels::Map) {
                const Rgba fill = c.panel == panels::Sheet ? Rgba{0.16f, 0.13f, 0.12f, 0.97f} : Rgba{0.86f, 0.74f, 0.55f, 1};
                const std::vector<size_t> quads = quads_coloured(b, fill);
                ASSERT_EQ(quads.size(), 1u) << where;
                frame = testing::quad_at(b, quads[0]);
            } else {
                const InventoryLayout l = f.layout();
                frame = testing::Quad{l.x, l.y, l.x + l.width, l.y + l.height, {}, 0};
            }
            EXPECT_GE(frame->x0, 0) << where;
            EXPECT_GE(frame->y0, 0) << where;
            EXPECT_LE(frame->x1, size.w) << where;
            EXPECT_LE(frame->y1, size.h) << where;

            bool titled = false;
            std::string help;
            for (const TextBox& t : texts) {
                EXPECT_TRUE(t.x0 >= 0 && t.y0 >= 0 && t.x1 <= size.w && t.y1 <= size.h)
                    << where << ": « " << t.text << " » at " << t.x0 << " " << t.y0 << " " << t.x1 << " " << t.y1;
                // The title has to be one text exactly equal to the expected one, not a part of a
                // longer text.
                titled = titled || t.text == c.title;
                // Below the frame: the help rows (the map's footer ends with its help).
                const bool help_row = c.panel == panels::Map || c.help.find(t.text) != std::string_view::npos;
                // Rows are joined with a space in the order they were drawn: "J ou" and "Échap :
                // fermer" would give back "J ou Échap : fermer". One pixel of tolerance is left at
                // the frame's bottom edge.
                if (help_row && t.y0 >= frame->y1 - 1) help += (help.empty() ? "" : " ") + t.text;
            }
            EXPECT_TRUE(titled) << where;
            if (c.panel == panels::Map)
                EXPECT_NE(help.find(c.help), std::string::npos) << where;
            else
                EXPECT_EQ(help, c.help) << where;
        }
}

TEST(Panels, LayoutsThatFitTheirWindowStayAsTheyWere) {
    // Frames of 52-pixel squares, or squares shrunk to 52 x (H - 60) / height, that leave room
    // for their help line: centred, 20 pixels above the middle, at least 8 from the top.
    struct Case {
        const char* name;
        float w, h;
        uint8_t panel;
        std::optional<uint8_t> container;
        float slot_size, x, y, width, height;
    };
    // The bag: x = (1920 - 536) / 2 = 692 and y = (1080 - 558) / 2 - 20 = 241. The reduced chest:
    // 502 is more than 540 - 60 = 480, so its squares shrink to about 49.7 and its height to about
    // 486; y would be about 7 and is raised to 8. The journal is centred without the 20-pixel
    // lift: (720 - 498) / 2 = 111.
    const Case cases[] = {
        {"sac", 1920, 1080, panels::Bag, std::nullopt, 52, 692, 241, 536, 558},
        {"four", 960, 540, panels::Container, 1, 52, 212, 27, 536, 446},
        {"coffre", 1280, 720, panels::Container, 0, 52, 372, 89, 536, 502},
        {"coffre réduit", 960, 540, panels::Container, 0, 52.0f * 480 / 502, 480 - (68 + 9 * 52.0f * 480 / 502) / 2, 8,
         68 + 9 * 52.0f * 480 / 502, 138 + 7 * 52.0f * 480 / 502},
        {"runes", 960, 540, panels::Runes, std::nullopt, 52, 212, 55, 536, 390},
        {"échanges", 1280, 760, panels::Trade, std::nullopt, 52, 372, 109, 536, 502},
        {"quêtes", 1280, 720, panels::Journal, std::nullopt, 26, 210, 111, 860, 498},
    };
    for (const Case& c : cases) {
        PanelSession f(c.panel);
        if (c.container) {
            f.session.container_kind = *c.container;
            f.session.container_slots = std::vector<Slot>(*c.container == 1 ? 3 : 27);
        }
        // The layout takes its window from the last draw, so the case's size has to be drawn
        // before the layout is read.
        f.draw(c.w, c.h);
        const InventoryLayout l = f.layout();
        EXPECT_NEAR(l.slot_size, c.slot_size, 1e-3) << c.name;
        EXPECT_NEAR(l.x, c.x, 1e-3) << c.name;
        EXPECT_NEAR(l.y, c.y, 1e-3) << c.name;
        EXPECT_NEAR(l.width, c.width, 1e-3) << c.name;
        EXPECT_NEAR(l.height, c.height, 1e-3) << c.name;
    }
}

TEST(Panels, EveryPanelHasItsHelpLine) {
    // The wording is written out here rather than taken from panel_help_line, so a changed text
    // fails this test. The crafting table and the trades share one line, as the chest and the
    // furnace share the other.
    constexpr std::string_view kCraft = "Clic sur une recette : fabriquer · Maj+clic : autant que possible";
    constexpr std::string_view kContainer = "Clic : prendre/poser · Maj+clic : transférer · clic droit : moitié ou un seul";
    struct Case {
        const char* what;
        uint8_t panel;
        GameMode mode;
        size_t container_slots;  // 27 a chest, 3 a furnace
        std::string_view help;
    };
    const Case cases[] = {
        {"bag in Survival", panels::Bag, GameMode::Survival, 0,
         "Clic sur une recette : fabriquer · Maj+clic : tout · clic droit : moitié · hors du cadre : jeter"},
        {"bag in Creative", panels::Bag, GameMode::Creative, 0,
         "Clic : prendre/poser · clic droit : moitié ou un seul · Maj+clic : ranger · hors du cadre : jeter"},
        {"crafting table", panels::CraftingTable, GameMode::Survival, 0, kCraft},
        {"trades", panels::Trade, GameMode::Survival, 0, kCraft},
        {"chest", panels::Container, GameMode::Survival, 27, kContainer},
        {"furnace", panels::Container, GameMode::Survival, 3, kContainer},
        {"guide", panels::Guide, GameMode::Survival, 0,
         "Survolez un objet pour voir comment l'obtenir · G ou Échap : fermer"},
        {"runes", panels::Runes, GameMode::Survival, 0, "Tenez l'outil en main, puis cliquez sur une rune de votre sac"},
    };
    for (const Case& c : cases) {
        PanelSession f(c.panel, c.mode);
        if (c.container_slots) {
            f.session.container_slots = std::vector<Slot>(c.container_slots);
            f.session.container_kind = c.container_slots == 3 ? 1 : 0;
        }
        // At 1920 pixels and scale 1 the longest of these lines fits on one row, so each can be
        // looked for as a single text centred at 960.
        const UiBatch b = f.draw(1920, 1080, 1);
        const InventoryLayout l = f.layout();
        EXPECT_TRUE(has_centred_text(b, 960, l.y + l.height + 14, 2, c.help, {1, 1, 1, 0.75f})) << c.what;
    }
}

TEST(Panels, SquaresOnATinyPictureKeepAPixel) {
    // 40 × 40: the guide's cells would come out at -5 pixels, the slots at 0.26 at u = 0.01.
    struct Case {
        uint8_t panel;
        float w, h, u;
    };
    for (const Case& c : {Case{panels::Guide, 40, 40, 1}, Case{panels::Bag, 40, 40, 0.01f}}) {
        PanelSession f(c.panel);
        f.draw(c.w, c.h, c.u);
        const InventoryLayout l = f.layout();
        // Makes sure the case really gets below one pixel; at a larger size the loop would no
        // longer test the minimum.
        ASSERT_LT(l.slot_size, 1.0f);
        const UiBatch b = f.draw(c.w, c.h, c.u);
        // The layout keeps its tiny or negative size, and it is the drawing that widens each cell
        // to 1 × 1 from the entry's corner.
        for (const LayoutEntry& e : l.entries) {
            const bool hotbar = e.kind == EntryKind::Slot && e.value < 9;
            ASSERT_TRUE(has_rect(b, e.x, e.y, e.x + 1, e.y + 1, hotbar ? kHotbarCell : kCell)) << e.value;
        }
    }
}

TEST(Panels, TooltipPlacementAtTheEdges) {
    struct Case {
        float mx, my;
        float x, y;  // the box's top left
    };
    const float u = 2, w = text_width("Pierre", 4);  // 6 characters × 12
    // The box is w + 24 wide and 44 high for one line. Normally it starts 28 right of the pointer
    // and ends 8 above it: 100 + 28 = 128 and 300 - 8 - 44 = 248. It is held inside the window on
    // the left and right, but not at the top: 10 - 52 = -42.
    for (const Case& c : {Case{100, 300, 128, 248}, Case{1270, 300, 1280 - w - 32, 248}, Case{-500, 300, 0, 248},
                          Case{100, 10, 128, -42}}) {
        UiBatch b;
        const std::string_view lines[] = {"Pierre", "Frappe 50 % plus fort"};
        draw_tooltip({u, c.mx, 1280, c.my}, b, std::span(lines).first(1));
        EXPECT_TRUE(has_rect(b, c.x, c.y, c.x + w + 24, c.y + 44, kTooltipBox)) << c.mx << " " << c.my;
        EXPECT_TRUE(has_text(b, c.x + 12, c.y + 12, 4, "Pierre"));
    }
    // Near the right edge the box ends 4u short of it; two lines take the wider one's width.
    UiBatch b;
    const std::string_view two[] = {"Pierre", "Frappe 50 % plus fort"};
    draw_tooltip({u, 1270, 1280, 300}, b, two);
    const float wide = text_width(two[1], 4);
    // Each line adds 44 to the height, so two make 88, and the bottom edge stays 8 above the
    // pointer: the box grows upwards.
    EXPECT_TRUE(has_rect(b, 1280 - wide - 32, 300 - 8 - 88, 1280 - 8, 300 - 8, kTooltipBox));
    // The second line starts 44 below the first, 12 inside the box, and has its own colour to set
    // it apart from the name.
    EXPECT_TRUE(has_text(b, 1280 - wide - 20, 300 - 96 + 12 + 44, 4, two[1], {1, 0.85f, 0.6f, 1}));
    UiBatch none;
    // Without lines not even the background may be drawn, or an empty box would follow the
    // pointer.
    draw_tooltip({u, 0, 1280, 0}, none, {});
    EXPECT_TRUE(none.vertices.empty());
}

}  // namespace
}  // namespace quervel
