// The fixed per-kind properties: one record per kind byte, built once at compile time.
#include "common/block.h"

#include <algorithm>
#include <initializer_list>

namespace quervel {
namespace {

using enum Block;

// Answers every question about a kind from one table of 256 records, indexed by the kind's byte.
// build_table fills it at compile time: a first pass derives names, shape and tiles from byte
// ranges, then lists of kinds override single fields, so later steps win over earlier ones. The
// public functions mostly read one field; can_harvest and dig_speed combine the block's record
// with that of the held tool. Nothing changes at run time, so there is no state to share or order
// of calls to keep.
constexpr uint8_t kNoTier = 0;
// Equal to no ToolClass value, so dig_speed never finds a matching tool for a kind without a
// preference.
constexpr uint8_t kNoClass = 255;

// The defaults describe Air, and they are also what bytes past the last kind read as. Changing one
// of them changes the answer for both.
struct KindRecord {
    std::string_view enum_name = "Air";
    std::string_view name = "Air";
    bool item = false;
    // 0 for Air and items, 1 for an opaque cube, 2 for other placeable kinds, 3 for Water.
    uint8_t shape = 0;
    bool solid = false;
    // Returned by icon_is_flat. It is set for all items and for plants, Torch, levers and the
    // closed door.
    bool flat = false;
    float hardness = -1.0f;  // negative: cannot be broken
    // The lowest pickaxe tier that can harvest the kind; real tiers start at 1, so 0 is free to
    // mean no requirement.
    uint8_t min_pickaxe_tier = kNoTier;
    // Only affects digging time; whether the block can be harvested depends on min_pickaxe_tier
    // alone.
    uint8_t preferred_class = kNoClass;
    ToolInfo tool{};  // durability 0: not a tool
    uint8_t stack = 64;
    // In face order +x, -x, top, bottom, front, -z, the order block_tile indexes.
    std::array<uint8_t, 6> tiles{3, 3, 3, 3, 3, 3};
};

struct Names {
    std::string_view enum_name, name;
};

// Indexed by kind byte, so the rows must stand in the order of the enum. A missing last row would
// still compile and leave empty names. Display names are not unique: Wheat0 to Wheat2 and
// WheatItem are all "Blé", so only enum_name can identify a kind.
constexpr std::array<Names, kBlockKinds> kNames{{
    {"Air", "Air"},  // 0
    {"Grass", "Herbe"},  // 1
    {"Dirt", "Terre"},  // 2
    {"Stone", "Pierre"},  // 3
    {"Cobblestone", "Pierre taillée"},  // 4
    {"Sand", "Sable"},  // 5
    {"Gravel", "Gravier"},  // 6
    {"Water", "Eau"},  // 7
    {"OakLog", "Bûche de chêne"},  // 8
    {"OakLeaves", "Feuilles de chêne"},  // 9
    {"OakPlanks", "Planches"},  // 10
    {"Glass", "Verre"},  // 11
    {"CoalOre", "Minerai de charbon"},  // 12
    {"IronOre", "Minerai de fer"},  // 13
    {"GoldOre", "Minerai d'or"},  // 14
    {"Snow", "Neige"},  // 15
    {"SnowGrass", "Herbe enneigée"},  // 16
    {"Bedrock", "Socle"},  // 17
    {"Brick", "Briques"},  // 18
    {"Sandstone", "Grès"},  // 19
    {"PineLog", "Bûche de pin"},  // 20
    {"PineLeaves", "Aiguilles de pin"},  // 21
    {"Clay", "Argile"},  // 22
    {"Torch", "Torche"},  // 23
    {"Wool", "Laine"},  // 24
    {"Sword", "Épée en fer"},  // 25
    {"Meat", "Viande"},  // 26
    {"CraftingTable", "Établi"},  // 27
    {"Furnace", "Four"},  // 28
    {"Chest", "Coffre"},  // 29
    {"Bed", "Lit"},  // 30
    {"TallGrass", "Herbes hautes"},  // 31
    {"RedFlower", "Coquelicot"},  // 32
    {"YellowFlower", "Pissenlit"},  // 33
    {"Farmland", "Terre labourée"},  // 34
    {"Wheat0", "Blé"},  // 35
    {"Wheat1", "Blé"},  // 36
    {"Wheat2", "Blé"},  // 37
    {"Wheat3", "Blé mûr"},  // 38
    {"Stick", "Bâton"},  // 39
    {"Coal", "Charbon"},  // 40
    {"IronIngot", "Lingot de fer"},  // 41
    {"GoldIngot", "Lingot d'or"},  // 42
    {"CookedMeat", "Viande cuite"},  // 43
    {"Seeds", "Graines"},  // 44
    {"WheatItem", "Blé"},  // 45
    {"Bread", "Pain"},  // 46
    {"Emerald", "Émeraude"},  // 47
    {"WoodPickaxe", "Pioche en bois"},  // 48
    {"StonePickaxe", "Pioche en pierre"},  // 49
    {"IronPickaxe", "Pioche en fer"},  // 50
    {"WoodAxe", "Hache en bois"},  // 51
    {"StoneAxe", "Hache en pierre"},  // 52
    {"IronAxe", "Hache en fer"},  // 53
    {"WoodShovel", "Pelle en bois"},  // 54
    {"StoneShovel", "Pelle en pierre"},  // 55
    {"IronShovel", "Pelle en fer"},  // 56
    {"WoodHoe", "Houe en bois"},  // 57
    {"StoneHoe", "Houe en pierre"},  // 58
    {"WoodSword", "Épée en bois"},  // 59
    {"StoneSword", "Épée en pierre"},  // 60
    {"StoneBricks", "Briques de pierre"},  // 61
    {"MossyCobble", "Pierre moussue"},  // 62
    {"DarkPlanks", "Planches sombres"},  // 63
    {"Thatch", "Chaume"},  // 64
    {"Lantern", "Lanterne"},  // 65
    {"Bookshelf", "Bibliothèque"},  // 66
    {"RedWool", "Laine rouge"},  // 67
    {"YellowWool", "Laine jaune"},  // 68
    {"BlueWool", "Laine bleue"},  // 69
    {"Mushroom", "Champignon"},  // 70
    {"PaleGrass", "Filaments pâles"},  // 71
    {"MoonstoneOre", "Minerai de lune"},  // 72
    {"PaleStone", "Roche pâle"},  // 73
    {"GloomMoss", "Mousse sombre"},  // 74
    {"PaleLog", "Pied de champignon"},  // 75
    {"GlowCap", "Chapeau lumineux"},  // 76
    {"LightCrystal", "Cristal de lumière"},  // 77
    {"AstralOre", "Minerai astral"},  // 78
    {"PaleBricks", "Dalles pâles"},  // 79
    {"Menhir", "Menhir"},  // 80
    {"Altar", "Autel du Veilleur"},  // 81
    {"Apple", "Pomme"},  // 82
    {"Leather", "Cuir"},  // 83
    {"Feather", "Plume"},  // 84
    {"Egg", "Oeuf"},  // 85
    {"Bowl", "Bol"},  // 86
    {"Stew", "Ragoût"},  // 87
    {"Cake", "Gâteau"},  // 88
    {"Paper", "Papier"},  // 89
    {"RedDye", "Teinture rouge"},  // 90
    {"YellowDye", "Teinture jaune"},  // 91
    {"BlueDye", "Teinture bleue"},  // 92
    {"Gel", "Gelée céleste"},  // 93
    {"MoonShard", "Éclat de lune"},  // 94
    {"AstralIngot", "Lingot astral"},  // 95
    {"WatcherHeart", "Coeur du Veilleur"},  // 96
    {"LeatherArmor", "Cuirasse de cuir"},  // 97
    {"IronArmor", "Cuirasse de fer"},  // 98
    {"AstralArmor", "Cuirasse astrale"},  // 99
    {"AstralPickaxe", "Pioche astrale"},  // 100
    {"AstralAxe", "Hache astrale"},  // 101
    {"AstralSword", "Épée astrale"},  // 102
    {"Mud", "Boue"},  // 103
    {"RedRock", "Roche rouge"},  // 104
    {"AutumnLeaves", "Feuilles d'automne"},  // 105
    {"Reeds", "Roseaux"},  // 106
    {"LootChest", "Coffre ancien"},  // 107
    {"RuneTable", "Table de gravure"},  // 108
    {"DoorClosed", "Porte"},  // 109
    {"DoorOpen", "Porte ouverte"},  // 110
    {"LeverOff", "Levier"},  // 111
    {"LeverOn", "Levier"},  // 112
    {"LampOff", "Lampe"},  // 113
    {"LampOn", "Lampe allumée"},  // 114
    {"Lift", "Plateforme de levage"},  // 115
    {"TideStone", "Pierre des marées"},  // 116
    {"Conch", "Conque"},  // 117
    {"Coral", "Corail"},  // 118
    {"Kelp", "Algues"},  // 119
    {"SeaRock", "Roche marine"},  // 120
    {"TideBricks", "Dalles marines"},  // 121
    {"Bow", "Arc"},  // 122
    {"Arrow", "Flèche"},  // 123
    {"Thread", "Fil"},  // 124
    {"Pearl", "Perle"},  // 125
    {"TideIngot", "Lingot des marées"},  // 126
    {"MotherShell", "Coquille de la Mère"},  // 127
    {"TideArmor", "Cuirasse des marées"},  // 128
    {"TideSword", "Épée des marées"},  // 129
    {"RuneSharp", "Rune tranchante"},  // 130
    {"RuneSwift", "Rune de célérité"},  // 131
    {"RuneSolid", "Rune de solidité"},  // 132
    {"RuneLife", "Rune de vie"},  // 133
    {"IronBlock", "Bloc de fer"},  // 134
    {"GoldBlock", "Bloc d'or"},  // 135
    {"EmeraldBlock", "Bloc d'émeraude"},  // 136
    {"HayBale", "Botte de foin"},  // 137
    {"Crate", "Caisse"},  // 138
    {"Barrel", "Tonneau"},  // 139
    {"PolishedStone", "Pierre polie"},  // 140
    {"PalePlanks", "Planches pâles"},  // 141
    {"RoofTiles", "Tuiles"},  // 142
    {"StainedGlass", "Vitrail"},  // 143
    {"GreenWool", "Laine verte"},  // 144
    {"PurpleWool", "Laine violette"},  // 145
    {"Shears", "Cisailles"},  // 146
    {"GreenDye", "Teinture verte"},  // 147
    {"PurpleDye", "Teinture violette"},  // 148
    {"IronHoe", "Houe en fer"},  // 149
    {"AstralShovel", "Pelle astrale"},  // 150
    {"TidePickaxe", "Pioche des marées"},  // 151
    {"TideAxe", "Hache des marées"},  // 152
    {"GoldSword", "Épée en or"},  // 153
    {"ApplePie", "Tarte aux pommes"},  // 154
    {"Cookie", "Biscuit"},  // 155
    {"MushroomSoup", "Soupe de champignons"},  // 156
    {"FriedEgg", "Oeuf au plat"},  // 157
}};

// Both ends are included.
constexpr bool in_range(int k, int lo, int hi) { return k >= lo && k <= hi; }

// The byte ranges of kinds that exist only as items. A new item outside them would be given shape
// 1 and become a solid, placeable cube.
constexpr bool is_item_kind(int k) {
    return in_range(k, 25, 26) || in_range(k, 39, 60) || in_range(k, 82, 102) || in_range(k, 122, 133) ||
           in_range(k, 146, 157);
}

// The tile that every face shows, for the kinds whose faces all look alike.
constexpr uint8_t uniform_tile(int k) {
    // Tile numbers run ahead of kind bytes because some kinds use several tiles, so the offset
    // changes from range to range. Barrel, for example, takes tiles 152 and 153, so PurpleWool
    // (145) has tile 151 while Shears (146) has 154.
    if (in_range(k, 2, 7)) return uint8_t(k);
    if (in_range(k, 9, 15) || in_range(k, 17, 18)) return uint8_t(k + 1);
    if (in_range(k, 21, 26)) return uint8_t(k + 2);
    if (in_range(k, 31, 33) || in_range(k, 35, 65) || in_range(k, 67, 106) || in_range(k, 108, 109) ||
        in_range(k, 111, 138))
        return uint8_t(k + 7);
    if (k == 110) return 116;  // the open door shows the closed door's tile
    if (in_range(k, 140, 145)) return uint8_t(k + 6);
    if (in_range(k, 146, 157)) return uint8_t(k + 8);
    // Reached by Air and by the kinds that get their tiles from the faces calls in build_table. A
    // new kind that matches no range and has no such call would show tile 3, the same as Stone.
    return 3;
}

constexpr ToolInfo tool(uint8_t tool_class, uint8_t tier) {
    // Indexed by tier, so tier 3 gives 250 uses. Tier 0 would give durability 0, which tool_info
    // reads as not a tool.
    constexpr uint16_t durability[] = {0, 60, 130, 250, 900};
    return ToolInfo{tool_class, tier, durability[tier]};
}

// The order of steps matters: the loop writes whole defaults for each kind, and everything after
// it corrects single fields. A correction moved above the loop would be overwritten.
constexpr std::array<KindRecord, 256> build_table() {
    std::array<KindRecord, 256> t{};
    // Hands each listed kind's record to the given function by reference, so the change lands in
    // the table.
    auto set = [&t](std::initializer_list<Block> kinds, auto apply) {
        for (Block b : kinds) apply(t[to_byte(b)]);
    };

    for (int k = 0; k < kBlockKinds; ++k) {
        KindRecord& r = t[k];
        r.enum_name = kNames[k].enum_name;
        r.name = kNames[k].name;
        r.item = is_item_kind(k);
        // Everything that is neither an item nor Air starts as a solid opaque cube. See-through,
        // passable and liquid kinds have to be taken out by the lists below.
        bool standing = !r.item && k != to_byte(Air);
        r.shape = standing ? 1 : 0;
        r.solid = standing && k != to_byte(Water);
        r.flat = r.item;
        uint8_t tile = uniform_tile(k);
        r.tiles = {tile, tile, tile, tile, tile, tile};
    }
    // Shape 3 is neither 1 nor 2, so Water counts as neither an opaque cube nor placeable.
    t[to_byte(Water)].shape = 3;

    set({OakLeaves, Glass, PineLeaves, Torch, TallGrass, RedFlower, YellowFlower, Wheat0, Wheat1, Wheat2, Wheat3,
         Mushroom, PaleGrass, AutumnLeaves, Reeds, DoorClosed, DoorOpen, LeverOff, LeverOn, Kelp, StainedGlass},
        [](KindRecord& r) { r.shape = 2; });
    set({Torch, TallGrass, RedFlower, YellowFlower, Wheat0, Wheat1, Wheat2, Wheat3, Mushroom, PaleGrass, Reeds,
         DoorOpen, LeverOff, LeverOn, Kelp},
        [](KindRecord& r) { r.solid = false; });
    set({Torch, TallGrass, RedFlower, YellowFlower, Wheat0, Wheat1, Wheat2, Wheat3, Mushroom, PaleGrass, Reeds,
         DoorClosed, LeverOff, LeverOn, Kelp},
        [](KindRecord& r) { r.flat = true; });

    // Kinds in none of these lists keep -1 and can't be dug; Water, Bedrock and Altar are among
    // them.
    auto hard = [&set](float h, std::initializer_list<Block> kinds) {
        set(kinds, [h](KindRecord& r) { r.hardness = h; });
    };
    hard(0.05f, {TallGrass, RedFlower, YellowFlower, Wheat0, Wheat1, Wheat2, Wheat3, Mushroom, PaleGrass, Reeds, Kelp});
    hard(0.2f, {OakLeaves, PineLeaves, Torch, AutumnLeaves, LeverOff, LeverOn});
    hard(0.3f, {Glass, StainedGlass});
    hard(0.6f, {Grass, Dirt, Sand, Gravel, Snow, SnowGrass, Clay, Farmland, GloomMoss, Mud});
    hard(0.8f, {Wool, Bed, Thatch, Lantern, RedWool, YellowWool, BlueWool, GlowCap, HayBale, GreenWool, PurpleWool});
    hard(1.0f, {LampOff, LampOn, Coral});
    hard(2.0f, {OakLog, OakPlanks, PineLog, CraftingTable, Chest, DarkPlanks, Bookshelf, PaleLog, LootChest, RuneTable,
                DoorClosed, DoorOpen, Lift, Crate, Barrel, PalePlanks});
    hard(3.0f, {Stone, Cobblestone, Brick, Sandstone, Furnace, StoneBricks, MossyCobble, PaleStone, LightCrystal,
                PaleBricks, RedRock, SeaRock, TideBricks, PolishedStone, RoofTiles});
    hard(4.0f, {CoalOre, IronOre, GoldOre});
    hard(5.0f, {MoonstoneOre, AstralOre, IronBlock, GoldBlock, EmeraldBlock});
    // These two have no minimum tier and no preferred tool, so dig_speed gives 6.0 whatever is
    // held.
    hard(6.0f, {Menhir, TideStone});

    // Kinds not listed can be harvested with anything, even an empty hand.
    auto min_tier = [&set](uint8_t tier, std::initializer_list<Block> kinds) {
        set(kinds, [tier](KindRecord& r) { r.min_pickaxe_tier = tier; });
    };
    min_tier(1, {Stone, Cobblestone, CoalOre, Brick, Sandstone, Furnace, StoneBricks, MossyCobble, PaleStone,
                 LightCrystal, PaleBricks, RedRock, Coral, SeaRock, TideBricks, PolishedStone, RoofTiles});
    // Tier 2 means StonePickaxe or better; a WoodPickaxe breaks these slowly and can't harvest
    // them.
    min_tier(2, {IronOre, IronBlock});
    min_tier(3, {GoldOre, MoonstoneOre, AstralOre, GoldBlock, EmeraldBlock});

    // No kind prefers hoes, swords or bows, so digging with those takes as long as with an empty
    // hand.
    auto prefers = [&set](uint8_t tool_class, std::initializer_list<Block> kinds) {
        set(kinds, [tool_class](KindRecord& r) { r.preferred_class = tool_class; });
    };
    // Lantern, the lamps and Lift are here without a minimum tier: a pickaxe is faster, but a bare
    // hand still harvests them at plain hardness.
    prefers(kPickaxe, {Stone, Cobblestone, CoalOre, IronOre, GoldOre, Brick, Sandstone, Furnace, StoneBricks,
                       MossyCobble, Lantern, MoonstoneOre, PaleStone, LightCrystal, AstralOre, PaleBricks, RedRock,
                       LampOff, LampOn, Lift, Coral, SeaRock, TideBricks, IronBlock, GoldBlock, EmeraldBlock,
                       PolishedStone, RoofTiles});
    prefers(kAxe, {OakLog, OakPlanks, PineLog, CraftingTable, Chest, Bed, DarkPlanks, Bookshelf, PaleLog, GlowCap,
                   LootChest, RuneTable, DoorClosed, DoorOpen, Crate, Barrel, PalePlanks});
    prefers(kShovel, {Grass, Dirt, Sand, Gravel, Snow, SnowGrass, Clay, Farmland, GloomMoss, Mud});
    prefers(kShearsClass, {OakLeaves, PineLeaves, AutumnLeaves});

    // Tools never stack. The tier fixes both durability and speed, so two tools of one class and
    // tier, such as AstralPickaxe and TidePickaxe, dig alike.
    auto tools = [&set](uint8_t tool_class, uint8_t tier, std::initializer_list<Block> kinds) {
        set(kinds, [=](KindRecord& r) {
            r.tool = tool(tool_class, tier);
            r.stack = 1;
        });
    };
    tools(kPickaxe, 1, {WoodPickaxe});
    tools(kPickaxe, 2, {StonePickaxe});
    tools(kPickaxe, 3, {IronPickaxe});
    tools(kPickaxe, 4, {AstralPickaxe, TidePickaxe});
    tools(kAxe, 1, {WoodAxe});
    tools(kAxe, 2, {StoneAxe});
    tools(kAxe, 3, {IronAxe});
    tools(kAxe, 4, {AstralAxe, TideAxe});
    tools(kShovel, 1, {WoodShovel});
    tools(kShovel, 2, {StoneShovel});
    tools(kShovel, 3, {IronShovel});
    tools(kShovel, 4, {AstralShovel});
    tools(kHoe, 1, {WoodHoe});
    tools(kHoe, 2, {StoneHoe});
    tools(kHoe, 3, {IronHoe});
    tools(kSwordClass, 1, {WoodSword});
    tools(kSwordClass, 2, {StoneSword});
    tools(kSwordClass, 3, {Sword, GoldSword});
    tools(kSwordClass, 4, {AstralSword, TideSword});
    tools(kBowClass, 2, {Bow});
    // Tier 3 gives 250 uses and speed 7, so leaves of hardness 0.2 take about 0.03.
    tools(kShearsClass, 3, {Shears});
    set({LeatherArmor, IronArmor, AstralArmor, TideArmor}, [](KindRecord& r) { r.stack = 1; });

    // Faces 0 +x, 1 -x, 2 top, 3 bottom, 4 front, 5 -z.
    auto faces = [&t](Block b, uint8_t top, uint8_t bottom, uint8_t front, uint8_t side) {
        t[to_byte(b)].tiles = {side, side, top, bottom, front, side};
    };
    // Bottom tile 2 is Dirt's own tile; SnowGrass and Farmland reuse it too.
    faces(Grass, 0, 2, 1, 1);
    faces(OakLog, 9, 9, 8, 8);
    faces(SnowGrass, 16, 2, 17, 17);
    faces(Sandstone, 21, 21, 20, 20);
    faces(PineLog, 9, 9, 22, 22);
    faces(CraftingTable, 29, 29, 30, 30);
    faces(Furnace, 4, 4, 31, 32);
    faces(Chest, 35, 35, 33, 34);
    // Tile 11 is that of OakPlanks, used here for the underside and by Bookshelf for top and
    // bottom.
    faces(Bed, 36, 11, 37, 37);
    faces(Farmland, 41, 2, 2, 2);
    faces(Bookshelf, 11, 11, 73, 73);
    faces(LootChest, 114, 114, 33, 114);
    faces(Barrel, 153, 153, 152, 152);

    // Bytes past the last kind keep the default record, which is Air's.
    return t;
}

// Evaluated by the compiler, so an index out of bounds while building is a compile error, and the
// table is ready before any run-time initialisation.
constexpr std::array<KindRecord, 256> kKinds = build_table();

// Checks that the last byte still has Air's shape, stack size and lack of a tool.
static_assert(kKinds[255].shape == 0 && kKinds[255].stack == 64 && kKinds[255].tool.durability == 0);

// With 256 records every possible byte is a valid index, so callers need no range check.
constexpr const KindRecord& record(Block kind) { return kKinds[to_byte(kind)]; }

// How many times faster a fitting tool digs than the plain hardness; tiers above 4 count as 4.
constexpr float tier_speed(uint8_t tier) {
    constexpr float speeds[] = {1.0f, 2.5f, 4.5f, 7.0f, 11.0f};
    return speeds[std::min<uint8_t>(tier, 4)];
}

// An empty hand and a held kind that is not a tool both come out as none, so callers treat them
// alike.
std::optional<ToolInfo> held_tool(std::optional<Block> held) {
    return held ? tool_info(*held) : std::nullopt;
}

}  // namespace

// The view points at a string literal and stays valid for the whole run.
std::string_view block_name(Block kind) { return record(kind).name; }
std::string_view block_enum_name(Block kind) { return record(kind).enum_name; }
bool is_item(Block kind) { return record(kind).item; }

bool is_placeable_block(Block kind) {
    const KindRecord& r = record(kind);
    return r.shape == 1 || r.shape == 2;
}

std::optional<Block> placed_block(Block kind) {
    // Seeds is an item with shape 0, so without this case the test below would refuse to place it.
    if (kind == Seeds) return Wheat0;
    if (is_placeable_block(kind)) return kind;
    return std::nullopt;
}

uint8_t render_shape(Block kind) { return record(kind).shape; }
bool is_opaque_cube(Block kind) { return record(kind).shape == 1; }
bool is_solid(Block kind) { return record(kind).solid; }
bool icon_is_flat(Block kind) { return record(kind).flat; }

std::optional<float> hardness(Block kind) {
    float h = record(kind).hardness;
    // Turns the negative marker into none, so no caller calculates with -1.
    if (h < 0.0f) return std::nullopt;
    return h;
}

std::optional<ToolInfo> tool_info(Block kind) {
    const ToolInfo& t = record(kind).tool;
    if (t.durability == 0) return std::nullopt;
    return t;
}

bool can_harvest(Block kind, std::optional<Block> held) {
    uint8_t min_tier = record(kind).min_pickaxe_tier;
    // Must come before the tool check, or an empty hand could harvest nothing at all.
    if (min_tier == kNoTier) return true;
    std::optional<ToolInfo> t = held_tool(held);
    // The class counts as well as the tier: IronOre needs tier 2, so StonePickaxe passes while
    // WoodPickaxe and IronAxe fail.
    return t && t->tool_class == kPickaxe && t->tier >= min_tier;
}

// The result is a time, so smaller is faster. Stone, hardness 3, takes 3 / 2.5 = 1.2 with a
// WoodPickaxe and 3 * 2.5 = 7.5 by hand. Dirt, with no minimum tier, takes 0.6 by hand.
std::optional<float> dig_speed(Block kind, std::optional<Block> held) {
    std::optional<float> h = hardness(kind);
    if (!h) return std::nullopt;
    const KindRecord& r = record(kind);
    std::optional<ToolInfo> t = held_tool(held);
    float time = 0.0f;
    if (t && t->tool_class == r.preferred_class) {
        time = *h / tier_speed(t->tier);
    } else if (r.min_pickaxe_tier != kNoTier) {
        time = *h * 2.5f;
    } else {
        time = *h;
    }
    // Matters for a pickaxe of too low a tier, which took the fast branch above. IronOre with a
    // WoodPickaxe would be 4 / 2.5 = 1.6 and is raised to 4 * 2.5 = 10, the same as by hand.
    if (!can_harvest(kind, held)) time = std::max(time, *h * 2.5f);
    return time;
}

uint8_t max_stack(Block kind) { return record(kind).stack; }

bool can_stay_at(Block kind, Block below) {
    // Folds bytes past the last kind to Air, which ends in the default case.
    switch (block_from_byte(to_byte(kind))) {
        case TallGrass:
        case RedFlower:
        case YellowFlower:
        case PaleGrass:
            return below == Grass || below == Dirt || below == SnowGrass || below == Farmland || below == GloomMoss;
        case Wheat0:
        case Wheat1:
        case Wheat2:
        case Wheat3:
            // All four wheat stages need Farmland, so they can't stay once the block below turns
            // into Dirt.
            return below == Farmland;
        case Mushroom:
            // Any opaque cube will do, so leaves, glass and Water are refused.
            return is_opaque_cube(below);
        case Reeds:
            return below == Grass || below == Dirt || below == Sand || below == Mud;
        case Kelp:
            return below == Sand || below == Gravel || below == SeaRock;
        default:
            // Kinds without a ground rule can stay on anything, even Air.
            return true;
    }
}

// Face numbers above 5 are read as 5, which keeps the index inside the six tiles.
uint32_t block_tile(Block kind, uint8_t face) { return record(kind).tiles[std::min<uint8_t>(face, 5)]; }

}  // namespace quervel
