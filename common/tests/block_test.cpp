// Kind properties: the counts and lists every rule relies on, and the break-time examples.
#include "common/block.h"

#include <gtest/gtest.h>

#include <set>

namespace quervel {
namespace {

using enum Block;

// Pins down the properties of Block in two ways: sweeps over every kind number, and small tables
// of chosen examples. all_kinds feeds the sweeps and count_of, which turns a yes-or-no property
// into a total. The expected values are written out by hand, so adding or changing a kind usually
// means updating totals, ranges or tile numbers here. The tests share no state, and a failed
// EXPECT lets the remaining cases run.
std::vector<Block> all_kinds() {
    std::vector<Block> out;
    for (int k = 0; k < kBlockKinds; ++k) out.push_back(static_cast<Block>(k));
    return out;
}

// Takes a plain function pointer, so a lambda passed here must not capture anything.
int count_of(bool (*pred)(Block)) {
    int n = 0;
    for (Block b : all_kinds()) n += pred(b) ? 1 : 0;
    return n;
}

TEST(Block, Counts) {
    // The same total as the five number ranges in the next test: 2 + 22 + 21 + 12 + 12 = 69.
    EXPECT_EQ(count_of(is_item), 69);
    EXPECT_EQ(count_of(is_placeable_block), 87);
    EXPECT_EQ(count_of(is_solid), 72);
    EXPECT_EQ(count_of([](Block b) { return !icon_is_flat(b); }), 74);
    EXPECT_EQ(count_of(is_opaque_cube), 66);
    EXPECT_EQ(count_of([](Block b) { return render_shape(b) == 2; }), 21);
    EXPECT_EQ(count_of([](Block b) { return render_shape(b) == 3; }), 1);
    EXPECT_EQ(count_of([](Block b) { return tool_info(b).has_value(); }), 25);
    // Four more than the tools counted above, since armour such as IronArmor has no tool info and
    // still stacks to 1.
    EXPECT_EQ(count_of([](Block b) { return max_stack(b) == 1; }), 29);
}

TEST(Block, ItemRangesAndPlacement) {
    for (Block b : all_kinds()) {
        int k = to_byte(b);
        // States the item numbers independently of is_item, both ends included. A new item outside
        // these ranges fails here until they are extended.
        bool item = (k >= 25 && k <= 26) || (k >= 39 && k <= 60) || (k >= 82 && k <= 102) ||
                    (k >= 122 && k <= 133) || (k >= 146 && k <= 157);
        EXPECT_EQ(is_item(b), item) << k;
        if (item) {
            EXPECT_EQ(render_shape(b), 0) << k;
            EXPECT_FALSE(is_solid(b)) << k;
            EXPECT_TRUE(icon_is_flat(b)) << k;
            EXPECT_FALSE(hardness(b)) << k;
        } else if (b != Air && b != Water && b != Bedrock && b != Altar && b != Conch) {
            // The three are Bedrock, Altar and Conch; Air and Water are left out because they do
            // not stand.
            EXPECT_TRUE(hardness(b)) << "every standing kind but three breaks: " << k;
        }
        // Seeds breaks the rule that a kind places itself or nothing: it is an item, yet it places
        // Wheat0, as checked after the loop.
        if (b != Seeds) {
            EXPECT_EQ(placed_block(b), is_placeable_block(b) ? std::optional(b) : std::nullopt) << k;
        }
    }
    EXPECT_EQ(placed_block(Seeds), Wheat0);
    EXPECT_EQ(placed_block(WheatItem), std::nullopt);
    EXPECT_EQ(placed_block(Water), std::nullopt);
    // Having no hardness does not stop a kind from being placed.
    EXPECT_EQ(placed_block(Bedrock), Bedrock);
}

TEST(Block, ShapeSolidFlatExceptions) {
    struct Case {
        Block kind;
        uint8_t shape;
        bool solid, flat;
    };
    // Columns are shape, solid and flat icon. The two doors show that these are independent: both
    // have shape 2, but only the closed one is solid.
    const Case cases[] = {
        {Air, 0, false, false},       {Water, 3, false, false},     {Stone, 1, true, false},
        {OakLeaves, 2, true, false},  {Glass, 2, true, false},      {StainedGlass, 2, true, false},
        {DoorClosed, 2, true, true},  {DoorOpen, 2, false, false},  {Torch, 2, false, true},
        {LeverOn, 2, false, true},    {Kelp, 2, false, true},       {Wheat3, 2, false, true},
        {AutumnLeaves, 2, true, false}, {LampOn, 1, true, false},   {Sword, 0, false, true},
        {Altar, 1, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render_shape(c.kind), c.shape) << block_enum_name(c.kind);
        // Shape 1 alone counts as an opaque cube, so Glass with shape 2 is solid without being
        // opaque.
        EXPECT_EQ(is_opaque_cube(c.kind), c.shape == 1) << block_enum_name(c.kind);
        EXPECT_EQ(is_solid(c.kind), c.solid) << block_enum_name(c.kind);
        EXPECT_EQ(icon_is_flat(c.kind), c.flat) << block_enum_name(c.kind);
    }
}

TEST(Block, Names) {
    EXPECT_EQ(block_name(Cobblestone), "Pierre taillée");
    EXPECT_EQ(block_name(Wheat2), "Blé");
    EXPECT_EQ(block_name(Wheat3), "Blé mûr");
    EXPECT_EQ(block_name(LeverOn), "Levier");
    EXPECT_EQ(block_name(Egg), "Oeuf");
    EXPECT_EQ(block_name(FriedEgg), "Oeuf au plat");
    EXPECT_EQ(block_name(Altar), "Autel du Veilleur");
    EXPECT_EQ(block_enum_name(OakLog), "OakLog");
    EXPECT_EQ(block_enum_name(FriedEgg), "FriedEgg");
    std::set<std::string_view> enum_names;
    for (Block b : all_kinds()) {
        EXPECT_FALSE(block_name(b).empty());
        enum_names.insert(block_enum_name(b));
    }
    // A set drops duplicates, so the sizes match only if every kind has its own enum name.
    EXPECT_EQ(enum_names.size(), size_t(kBlockKinds));
}

TEST(Block, BytesPastTheLastKindBehaveAsAir) {
    // k is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int k = kBlockKinds; k < 256; ++k) {
        Block b = static_cast<Block>(k);
        EXPECT_EQ(block_name(b), "Air");
        EXPECT_FALSE(is_item(b));
        EXPECT_FALSE(is_placeable_block(b));
        EXPECT_EQ(render_shape(b), 0);
        EXPECT_FALSE(tool_info(b));
        EXPECT_EQ(max_stack(b), 64);
        EXPECT_FALSE(dig_speed(b, Stone));
        // Tile 3 is the one Air shows on its faces in the Tiles test.
        EXPECT_EQ(block_tile(b, 2), 3u);
        // Here the unknown kind is the held item, and it must not pass for a pickaxe.
        EXPECT_FALSE(can_harvest(Stone, b));
    }
}

TEST(Block, Tools) {
    struct Case {
        Block kind;
        ToolInfo info;
    };
    // The first number of the info separates the tool families: 0 for pickaxes, 1 axes, 2 shovels,
    // 3 hoes, 4 swords, 5 the bow, 6 shears. GoldSword is expected to equal Sword in all three
    // numbers.
    const Case cases[] = {
        {WoodPickaxe, {0, 1, 60}},   {TidePickaxe, {0, 4, 900}}, {StoneAxe, {1, 2, 130}},
        {AstralShovel, {2, 4, 900}}, {IronHoe, {3, 3, 250}},     {Sword, {4, 3, 250}},
        {GoldSword, {4, 3, 250}},    {Bow, {5, 2, 130}},         {Shears, {6, 3, 250}},
    };
    for (const Case& c : cases) EXPECT_EQ(tool_info(c.kind), c.info) << block_enum_name(c.kind);
    EXPECT_FALSE(tool_info(IronArmor));
    EXPECT_FALSE(tool_info(Arrow));
    for (Block b : {Bow, Shears, IronArmor, TideArmor, LeatherArmor, WoodSword}) EXPECT_EQ(max_stack(b), 1);
    for (Block b : {Arrow, Stick, Apple, Stone, Air}) EXPECT_EQ(max_stack(b), 64);
}

TEST(Block, DigSpeedAndHarvest) {
    struct Case {
        Block kind;
        std::optional<Block> held;
        std::optional<float> time;
        bool harvest;
    };
    // A fitting tool divides the base time, an unfit one leaves 2.5 times the base. Stone has base
    // 3.0: 3.0 / 2.5 = 1.2 with WoodPickaxe, but 3.0 * 2.5 = 7.5 by hand or with WoodAxe. IronOre
    // needs more than WoodPickaxe, hence 4.0 * 2.5 = 10. Kinds without a time still report harvest
    // as true, so that flag alone does not mean a kind can be broken.
    const Case cases[] = {
        {Stone, std::nullopt, 7.5f, false},
        {Stone, WoodPickaxe, 3.0f / 2.5f, true},
        {Stone, WoodAxe, 7.5f, false},
        {IronOre, WoodPickaxe, 10.0f, false},
        {IronOre, StonePickaxe, 4.0f / 4.5f, true},
        {Lantern, std::nullopt, 0.8f, true},
        {OakLeaves, Shears, 0.2f / 7.0f, true},
        {Glass, IronPickaxe, 0.3f, true},
        {GoldOre, StonePickaxe, 10.0f, false},
        {GoldOre, IronPickaxe, 4.0f / 7.0f, true},
        {EmeraldBlock, AstralPickaxe, 5.0f / 11.0f, true},
        {OakLog, IronAxe, 2.0f / 7.0f, true},
        {Dirt, Stick, 0.6f, true},
        {Coral, Shears, 2.5f, false},
        {Bedrock, IronPickaxe, std::nullopt, true},
        {Altar, std::nullopt, std::nullopt, true},
        {Conch, std::nullopt, std::nullopt, true},
        {Water, std::nullopt, std::nullopt, true},
        {Air, std::nullopt, std::nullopt, true},
        {Bread, std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // The floats are compared exactly, so the table must keep its quotients; a rounded 0.571f
        // in place of 4.0f / 7.0f would fail.
        EXPECT_EQ(dig_speed(c.kind, c.held), c.time) << block_enum_name(c.kind);
        EXPECT_EQ(can_harvest(c.kind, c.held), c.harvest) << block_enum_name(c.kind);
    }
    EXPECT_FALSE(hardness(Bedrock));
    EXPECT_EQ(hardness(Menhir), 6.0f);
}

TEST(Block, Support) {
    struct Case {
        Block kind, below;
        bool stays;
    };
    // Plants depend on the kind below, so Wheat0 does not stay on Dirt and Kelp does not stay on
    // Kelp, while Stone stays even over Air.
    const Case cases[] = {
        {Wheat0, Dirt, false},   {Wheat2, Farmland, true}, {Mushroom, Glass, false}, {Mushroom, Stone, true},
        {Kelp, Kelp, false},     {Kelp, SeaRock, true},    {Stone, Air, true},       {Reeds, Mud, true},
        {Reeds, Gravel, false},  {PaleGrass, GloomMoss, true}, {RedFlower, Sand, false},
    };
    for (const Case& c : cases) EXPECT_EQ(can_stay_at(c.kind, c.below), c.stays) << block_enum_name(c.kind);
}

TEST(Block, Tiles) {
    struct Case {
        Block kind;
        std::array<uint32_t, 6> faces;
    };
    // Six tiles per kind, indexed by face. Grass differs only at faces 2 and 3; Furnace and Chest
    // also have their own tile at face 4.
    const Case cases[] = {
        {Air, {3, 3, 3, 3, 3, 3}},
        {Grass, {1, 1, 0, 2, 1, 1}},
        {Water, {7, 7, 7, 7, 7, 7}},
        {Furnace, {32, 32, 4, 4, 31, 32}},
        {Chest, {34, 34, 35, 35, 33, 34}},
        {LootChest, {114, 114, 114, 114, 33, 114}},
        {Bed, {37, 37, 36, 11, 37, 37}},
        {DoorOpen, {116, 116, 116, 116, 116, 116}},
        {DoorClosed, {116, 116, 116, 116, 116, 116}},
        {Snow, {16, 16, 16, 16, 16, 16}},
        {Meat, {28, 28, 28, 28, 28, 28}},
        {TallGrass, {38, 38, 38, 38, 38, 38}},
        {Lantern, {72, 72, 72, 72, 72, 72}},
        {RedWool, {74, 74, 74, 74, 74, 74}},
        {Crate, {145, 145, 145, 145, 145, 145}},
        {PurpleWool, {151, 151, 151, 151, 151, 151}},
        {Barrel, {152, 152, 153, 153, 152, 152}},
        {FriedEgg, {165, 165, 165, 165, 165, 165}},
    };
    for (const Case& c : cases)
        for (uint8_t f = 0; f < 6; ++f) EXPECT_EQ(block_tile(c.kind, f), c.faces[f]) << block_enum_name(c.kind) << f;
    // 165 is the highest tile number in use, that of FriedEgg, so a kind with a newer tile has to
    // raise this bound.
    for (Block b : all_kinds())
        for (uint8_t f = 0; f < 6; ++f) EXPECT_LE(block_tile(b, f), 165u);
}

}  // namespace
}  // namespace quervel
