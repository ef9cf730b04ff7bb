// Every block and item kind, with the fixed properties both programs share.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quervel {

// One byte naming a block or item kind; the order is part of every file and message.
enum class Block : uint8_t {
    // Also the value that block_from_byte returns for bytes that name no kind.
    Air = 0,
    Grass = 1,
    Dirt = 2,
    Stone = 3,
    Cobblestone = 4,
    Sand = 5,
    Gravel = 6,
    Water = 7,
    OakLog = 8,
    OakLeaves = 9,
    OakPlanks = 10,
    Glass = 11,
    CoalOre = 12,
    IronOre = 13,
    GoldOre = 14,
    Snow = 15,
    SnowGrass = 16,
    Bedrock = 17,
    Brick = 18,
    Sandstone = 19,
    PineLog = 20,
    PineLeaves = 21,
    Clay = 22,
    Torch = 23,
    Wool = 24,
    // Items and blocks share one numbering and are interleaved, so comparing bytes can't tell them
    // apart; use is_item.
    Sword = 25,
    Meat = 26,
    CraftingTable = 27,
    Furnace = 28,
    Chest = 29,
    Bed = 30,
    TallGrass = 31,
    RedFlower = 32,
    YellowFlower = 33,
    Farmland = 34,
    // The four wheat stages have separate bytes, and each must rest on Farmland.
    Wheat0 = 35,
    Wheat1 = 36,
    Wheat2 = 37,
    Wheat3 = 38,
    Stick = 39,
    Coal = 40,
    IronIngot = 41,
    GoldIngot = 42,
    CookedMeat = 43,
    // An item that turns into another kind when placed: placed_block gives Wheat0.
    Seeds = 44,
    WheatItem = 45,
    Bread = 46,
    Emerald = 47,
    WoodPickaxe = 48,
    StonePickaxe = 49,
    IronPickaxe = 50,
    WoodAxe = 51,
    StoneAxe = 52,
    IronAxe = 53,
    WoodShovel = 54,
    StoneShovel = 55,
    IronShovel = 56,
    WoodHoe = 57,
    StoneHoe = 58,
    WoodSword = 59,
    StoneSword = 60,
    StoneBricks = 61,
    MossyCobble = 62,
    DarkPlanks = 63,
    Thatch = 64,
    Lantern = 65,
    Bookshelf = 66,
    RedWool = 67,
    YellowWool = 68,
    BlueWool = 69,
    Mushroom = 70,
    PaleGrass = 71,
    MoonstoneOre = 72,
    PaleStone = 73,
    GloomMoss = 74,
    PaleLog = 75,
    GlowCap = 76,
    LightCrystal = 77,
    AstralOre = 78,
    PaleBricks = 79,
    Menhir = 80,
    Altar = 81,
    Apple = 82,
    Leather = 83,
    Feather = 84,
    Egg = 85,
    Bowl = 86,
    Stew = 87,
    Cake = 88,
    Paper = 89,
    RedDye = 90,
    YellowDye = 91,
    BlueDye = 92,
    Gel = 93,
    MoonShard = 94,
    AstralIngot = 95,
    WatcherHeart = 96,
    LeatherArmor = 97,
    IronArmor = 98,
    AstralArmor = 99,
    AstralPickaxe = 100,
    AstralAxe = 101,
    AstralSword = 102,
    Mud = 103,
    RedRock = 104,
    AutumnLeaves = 105,
    Reeds = 106,
    LootChest = 107,
    RuneTable = 108,
    // Open and closed are two kinds with the same tile; only the closed one is solid.
    DoorClosed = 109,
    DoorOpen = 110,
    LeverOff = 111,
    LeverOn = 112,
    LampOff = 113,
    LampOn = 114,
    Lift = 115,
    TideStone = 116,
    Conch = 117,
    Coral = 118,
    Kelp = 119,
    SeaRock = 120,
    TideBricks = 121,
    Bow = 122,
    Arrow = 123,
    Thread = 124,
    Pearl = 125,
    TideIngot = 126,
    MotherShell = 127,
    TideArmor = 128,
    TideSword = 129,
    RuneSharp = 130,
    RuneSwift = 131,
    RuneSolid = 132,
    RuneLife = 133,
    IronBlock = 134,
    GoldBlock = 135,
    EmeraldBlock = 136,
    HayBale = 137,
    Crate = 138,
    Barrel = 139,
    PolishedStone = 140,
    PalePlanks = 141,
    RoofTiles = 142,
    StainedGlass = 143,
    GreenWool = 144,
    PurpleWool = 145,
    Shears = 146,
    GreenDye = 147,
    PurpleDye = 148,
    IronHoe = 149,
    AstralShovel = 150,
    TidePickaxe = 151,
    TideAxe = 152,
    GoldSword = 153,
    ApplePie = 154,
    Cookie = 155,
    MushroomSoup = 156,
    // New kinds go after this one, because renumbering would change the meaning of stored bytes.
    FriedEgg = 157
};

// One more than the last value above. It sizes the name table and bounds block_from_byte, so it
// must grow with each added kind; otherwise the new byte reads as Air.
inline constexpr int kBlockKinds = 158;
// The slot byte that means "empty".
inline constexpr uint8_t kEmptySlotByte = 255;

// A plain cast without a check; block_from_byte is the direction that validates.
constexpr uint8_t to_byte(Block b) { return static_cast<uint8_t>(b); }
// A stored byte of 158 or more reads as Air.
constexpr Block block_from_byte(uint8_t b) { return b < kBlockKinds ? static_cast<Block>(b) : Block::Air; }

// The defaults mean no tool; tool_info returns none for them, so callers see only records with a
// durability above 0.
struct ToolInfo {
    uint8_t tool_class = 0;  // 0 pickaxe, 1 axe, 2 shovel, 3 hoe, 4 sword, 5 bow, 6 shears
    uint8_t tier = 0;        // 1..4
    uint16_t durability = 0;
    friend constexpr bool operator==(const ToolInfo&, const ToolInfo&) = default;
};

// The values are stored in ToolInfo::tool_class and compared with a block's preferred class. 255
// has to stay unused, as it marks a block without a preference.
enum ToolClass : uint8_t { kPickaxe = 0, kAxe = 1, kShovel = 2, kHoe = 3, kSwordClass = 4, kBowClass = 5, kShearsClass = 6 };

// Property functions are total: a kind byte of 158 or more behaves as Air.
std::string_view block_name(Block kind);
std::string_view block_enum_name(Block kind);
// False for placeable kinds such as Torch, even when they lie in an inventory slot.
bool is_item(Block kind);
bool is_placeable_block(Block kind);
// The kind that appears in the world when this one is placed, usually itself; none for Air, Water
// and items other than Seeds.
std::optional<Block> placed_block(Block kind);
// From 0 to 3; 1 is the only value that counts as an opaque cube.
uint8_t render_shape(Block kind);
bool is_opaque_cube(Block kind);
// Not the same as opaque: leaves, glass and the closed door are solid without being opaque cubes.
bool is_solid(Block kind);
bool icon_is_flat(Block kind);
// None means the kind can't be broken, which is different from a hardness near 0.
std::optional<float> hardness(Block kind);
std::optional<ToolInfo> tool_info(Block kind);
// held: the item in the selected slot, none for an empty hand.
bool can_harvest(Block kind, std::optional<Block> held);
// Gives a time despite its name; none when the block can't be broken, whatever is held.
std::optional<float> dig_speed(Block kind, std::optional<Block> held);
uint8_t max_stack(Block kind);
// Looks only at the block directly below; light and neighbours play no part.
bool can_stay_at(Block kind, Block below);
// Faces are numbered +x, -x, top, bottom, front, -z, from 0 to 5.
uint32_t block_tile(Block kind, uint8_t face);

}  // namespace quervel
