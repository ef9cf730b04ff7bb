// The flat pixel-art pictures of tools, weapons, armour, materials, food and runes.
#include "client/textures/item_pictures.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "client/textures/painters.h"

namespace quervel {

namespace {

using Rows = std::array<std::string_view, 16>;

// Tool shapes: k outline, H face, D shaded edge, b handle.
constexpr Rows kPickaxe{
    "...kkkkkkkk.....", "..kHHHHHHHHkk...", ".kHHDDDDDDHHHk..", ".kDkk...kkbDHHk.",
    "..k.....kbbkDHk.", "........kbbk.kDk", ".......kbbk...kk", "......kbbk......",
    ".....kbbk.......", "....kbbk........", "...kbbk.........", "..kbbk..........",
    ".kbbk...........", ".kbk............", ".kk.............", "................",
};
// Uses the same four letters as the pickaxe, since tool() gives colours for k, H, D and b only.
// Any shape that keeps to them can be drawn in every material.
constexpr Rows kAxe{
    "........kkkk....", ".......kHHHHk...", "......kHHHHHHk..", ".....kkHHHHHHHk.",
    "....kbbkHHHHHHk.", "...kbbkkDHHHDk..", "...kbk..kDDDk...", "..kbk....kkk....",
    "..kbk...........", ".kbbk...........", ".kbk............", ".kbk............",
    "kbbk............", "kbk.............", "kk..............", "................",
};
// Drawn in wood, stone, iron and astral. The handle runs from lower left to upper right, as in the
// other tool shapes, with the head at the upper end.
constexpr Rows kShovel{
    "...........kkk..", "..........kHHHk.", ".........kHHHHHk", ".........kHHHHDk",
    "........kbkDDDk.", ".......kbbkkkk..", "......kbbk......", ".....kbbk.......",
    "....kbbk........", "...kbbk.........", "...kbk..........", "..kbk...........",
    ".kbbk...........", ".kbk............", ".kk.............", "................",
};
constexpr Rows kHoe{
    "......kkkkkkk...", ".....kHHHHHHHk..", "....kHDDDDbbHk..", "....kkk..kbbkDk.",
    "........kbbk.kk.", ".......kbbk.....", "......kbbk......", ".....kbbk.......",
    "....kbbk........", "...kbbk.........", "..kbbk..........", "..kbk...........",
    ".kbk............", ".kk.............", "................", "................",
};
// Read in two ways: tool() draws it as it stands, while blade_sword swaps letters and marks six
// hilt pixels by their coordinates. Moving the hilt here means moving those coordinates too.
constexpr Rows kSword{
    "..............kk", ".............kHk", "............kHDk", "...........kHDk.",
    "..........kHDk..", ".........kHDk...", "........kHDk....", ".......kHDk.....",
    "..kk..kHDk......", "..kbkkHDk.......", "...kbbDk........", "...kbbbk........",
    "..kbbkkbk.......", ".kbbk..kk.......", "kbbk............", "kkk.............",
};

// Shapes drawn on part of the tile; the rows above and below are empty.
constexpr std::array<std::string_view, 8> kIngot{
    ".....kkkkkkkk...", "....kTTTTTTTTk..", "...kTTTTTTTTFFk.", "..kkkkkkkkkkFFk.",
    "..kFFFFFFFFkFDk.", "..kFFFFFFFFkDk..", "..kDDDDDDDDkk...", "..kkkkkkkkkk....",
};
// Twelve rows, which armour() places on tile rows 1 to 12. The shaded D is used only along the
// right side of the lower body.
constexpr std::array<std::string_view, 12> kArmour{
    "...kkk....kkk...", "..kCCCkkkkCCCk..", ".kCCCCCLLCCCCCk.", ".kCCkCCCCCCkCCk.",
    ".kkk.kCCCCk.kkk.", ".....kCLLCk.....", ".....kCCCCk.....", ".....kCCCCk.....",
    ".....kCLLDk.....", ".....kCCCDk.....", ".....kCCCDk.....", ".....kkkkkk.....",
};
// Eleven rows, placed on tile rows 1 to 11. Only C and its shaded side D change with the dye;
// stopper, glass and outline keep fixed colours.
constexpr std::array<std::string_view, 11> kDye{
    "......kkkk......", "......kWWk......", ".....kkkkkk.....", "....kGGGGGGk....",
    "...kGCCCCCCGk...", "...kGCCCCCCDk...", "...kGCCCCCCDk...", "...kGCCCCCDDk...",
    "...kGCCCCCDDk...", "...kGCCCCDDDk...", "....kkkkkkkk....",
};
// Eight rows, placed on tile rows 5 to 12. In the two rows of contents G is scattered between F,
// so the food looks uneven.
constexpr std::array<std::string_view, 8> kBowl{
    ".kkkkkkkkkkkkkk.", ".kFGFFGFFFGFFGk.", ".kBFFFGFFGFFFBk.", "..kBBBBBBBBBBk..",
    "..kBBBBBBBBDBk..", "...kBBBBBBDBk...", "....kBBBBDDk....", ".....kkkkkk.....",
};
// Thirteen rows, placed from tile row 3, so the stem ends on row 15, the bottom edge of the tile.
// A row more or less here needs another start row in flower().
constexpr std::array<std::string_view, 13> kFlower{
    "......PP.PP.....", ".....PPPPPPP....", ".....PPHHHPP....", "......PHHHP.....",
    ".....PPPHPPP....", "......PPSPP.....", "........S.......", "...LL...S.......",
    "....LL..S..LL...", ".....LLLS.LL....", "........SLL.....", "........S.......",
    "........S.......",
};

// Rune glyphs, framed by the tablet.
constexpr std::array<std::string_view, 8> kRuneSharp{
    "..kSSSSRRSSSSk..", "..kSSSSRRSSSSk..", "..kSSSRRRRSSSk..", "..kSSSSRRSSSSk..",
    "..kSSSSRRSSSSk..", "..kSSSSRRSSSSk..", "..kSSRRRRRRSSk..", "..kSSSSRRSSSSk..",
};
// As in the other glyphs, k stands in columns 2 and 13 of every row with ten columns of tablet
// between them. Only the R pixels differ from rune to rune.
constexpr std::array<std::string_view, 8> kRuneSwift{
    "..kSSSSSSRRSSk..", "..kSSSSSRRSSSk..", "..kSSSSRRSSSSk..", "..kSSSRRRRRSSk..",
    "..kSSSSSRRSSSk..", "..kSSSSRRSSSSk..", "..kSSSRRSSSSSk..", "..kSSRRSSSSSSk..",
};
// A ring of eight by eight pixels around a smaller one of four by four with an open middle.
constexpr std::array<std::string_view, 8> kRuneSolid{
    "..kSRRRRRRRRSk..", "..kSRSSSSSSRSk..", "..kSRSRRRRSRSk..", "..kSRSRSSRSRSk..",
    "..kSRSRSSRSRSk..", "..kSRSRRRRSRSk..", "..kSRSSSSSSRSk..", "..kSRRRRRRRRSk..",
};
// The last row holds no R, so the glyph is seven rows tall while the array keeps the eight rows of
// the other runes.
constexpr std::array<std::string_view, 8> kRuneLife{
    "..kSSRRSSRRSSk..", "..kSRRRRRRRRSk..", "..kSRRRRRRRRSk..", "..kSRRRRRRRRSk..",
    "..kSSRRRRRRSSk..", "..kSSSRRRRSSSk..", "..kSSSSRRSSSSk..", "..kSSSSSSSSSSk..",
};

// Pictures used by one tile each. The steak is shared by the raw and the cooked meat.
constexpr Rows kSteak{
    "................", ".....kkkkk......", "...kkRRRRRkk....", "..kRRrrRRRRRk...",
    ".kRRrRRRRRRRRk..", ".kRrRRRRRrRRRk..", ".kRRRRRRrRRRRRk.", ".kRRRRRrRRRRRRk.",
    ".kRRRRRRRRrrRRk.", "..kRRRRRRrRRRRk.", "..kRRRRRRRRRRkk.", "...kkRRRRRRkWWk.",
    ".....kkkkkkWWWWk", "...........kWWWk", "............kkk.", "................",
};
// Only outline and wood, so its palette has just two entries.
constexpr Rows kStick{
    "................", ".............kk.", "............kbbk", "...........kbbk.",
    "..........kbbk..", ".........kbbk...", "........kbbk....", ".......kbbk.....",
    "......kbbk......", ".....kbbk.......", "....kbbk........", "...kbbk.........",
    "..kbbk..........", ".kbbk...........", ".kbk............", ".kk.............",
};
// Single L pixels inside the lump act as glints, and D gathers at the lower right, away from the
// light.
constexpr Rows kCoal{
    "................", "................", "................", "......kkkk......",
    "....kkLLCCkk....", "...kLLCCCCCCk...", "..kLCCCCLCCCDk..", "..kLCCCCCCCCDk..",
    ".kCCCCCCCCCDDk..", ".kCCLCCCCCCCDDk.", ".kCCCCCCCCCDDDk.", "..kCCCCCDCDDDk..",
    "..kDCCCDDDDDk...", "...kkDDDDkkk....", ".....kkkk.......", "................",
};
// Seven loose seeds of two by two pixels, each with its lower right pixel darker. They have no
// outline, so nothing but S and D is in the palette.
constexpr Rows kSeeds{
    "................", "................", "....SS..........", "....SD.....SS...",
    "...........SD...", ".......SS.......", ".......SD.......", "..SS............",
    "..SD.......SS...", "...........SD...", ".....SS.........", ".....SD.........",
    "..........SS....", "..........SD....", "................", "................",
};
// Capital Y is the grain and small s the stalk, which also runs up through the middle of the ear.
constexpr Rows kWheatItem{
    "................", ".............Y..", "...........YY.Y.", "..........YsYY..",
    ".........YYsY.Y.", "........Y.YsYY..", ".........YsYY...", "........YsY.....",
    ".......s........", "......s.........", ".....s..........", "....s...........",
    "...s............", "..s.............", ".s..............", "................",
};
// The B pixels in the light upper half form the slanted cuts of the crust; D darkens the
// underside.
constexpr Rows kBread{
    "................", "................", "................", "................",
    ".....kkkkkk.....", "...kkLLLLLLkk...", "..kLLBLLLBLLLk..", ".kLLLLBLLLBLLLk.",
    ".kBLLLLBLLLBLBk.", ".kBBBBBBBBBBBBk.", ".kDBBBBBBBBBBDk.", ".kDDBBBBBBBBDDk.",
    "..kDDDDDDDDDDk..", "...kkkkkkkkkk...", "................", "................",
};
// Light comes from the upper left: W and L there, plain G in the middle, D along the right and
// lower edges.
constexpr Rows kEmerald{
    "................", "................", ".....kkkkkk.....", "....kLLLGGGk....",
    "...kLWLLGGGGk...", "..kLWLLGGGGGDk..", "..kLLLGGGGGGDk..", "..kGGGGGGGGDDk..",
    "..kGGGGGGGGDDk..", "...kGGGGGGDDk...", "....kGGGGDDk....", ".....kGGDDk.....",
    "......kDDk......", ".......kk.......", "................", "................",
};
// W serves as the spots of the cap; the stem has its own letter S, so the two can be coloured
// apart.
constexpr Rows kMushroom{
    "................", "................", ".....kkkkkk.....", "...kkCCWWCCkk...",
    "..kCCCCWWCCCCk..", ".kCWWCCCCCCWWCk.", ".kCWWCCCCCCWWCk.", ".kCCCCCWWCCCCCk.",
    ".kkkkkkkkkkkkkk.", ".....kSSSSk.....", ".....kSSSSk.....", ".....kSSSSk.....",
    ".....kSSSSk.....", "....kSSSSSSk....", "....kkkkkkkk....", "................",
};
// L is the leaf here and is given a green, unlike in most shapes, where it marks a highlight. The
// light spot on the skin is W.
constexpr Rows kApple{
    "................", "........k.LL....", "........kLLL....", "....kkkkkkkkk...",
    "...kRRRRkRRRRk..", "..kRWWRRRRRRRDk.", "..kRWRRRRRRRRDk.", "..kRRRRRRRRRRDk.",
    "..kRRRRRRRRRRDk.", "..kRRRRRRRRRDDk.", "..kRRRRRRRRRDDk.", "...kRRRRRRRRDk..",
    "....kDRRkRRDk...", ".....kkk.kkk....", "................", "................",
};
constexpr Rows kLeather{
    "................", "................", "..kkk......kkk..", "..kBBkkkkkkBBk..",
    "...kBBBLBBBBk...", "...kBLLBBBBBk...", "..kBBBBBBBLBBk..", "..kBBBBBBBBBBk..",
    "..kBBBBLBBBBBk..", "..kBBBBBBBBLBk..", "...kBBBBBBBBk...", "...kBBLBBBBBk...",
    "..kBBkkkkkkBBk..", "..kkk......kkk..", "................", "................",
};
// G draws the quill as a slanted line through the white vane and down to the tip.
constexpr Rows kFeather{
    "................", "...........kkk..", ".........kkWWWk.", "........kWWWWGk.",
    ".......kWWWWGWk.", "......kWWWWGWWk.", ".....kWWWWGWWk..", "....kWWWWGWWk...",
    "....kWWWGWWk....", "...kWWWGWWk.....", "...kWWGWWk......", "...kWGkkk.......",
    "..kGk...........", ".kGk............", ".kk.............", "................",
};
constexpr Rows kEgg{
    "................", "................", "......kkkk......", ".....kWWWWk.....",
    "....kWLLWWWk....", "....kWLWWWWk....", "...kWLWWWWWWk...", "...kWWWWWWWWk...",
    "...kWWWWWWWDk...", "...kWWWWWWWDk...", "...kWWWWWWDDk...", "....kWWWWDDk....",
    "....kDWWDDDk....", ".....kkkkkk.....", "................", "................",
};
// From the top: R for the fruit, W for the icing, D for its shaded drips, B for the cake and T for
// the one layer of filling in row 11.
constexpr Rows kCake{
    "................", "................", "................", ".......RR.......",
    "......RRRR......", "...kkkkRRkkkk...", "..kWWWWWWWWWWk..", ".kWWWWWWWWWWWWk.",
    ".kDWWDWWWDWWWDk.", ".kBDBBBDBBBDBBk.", ".kBBBBBBBBBBBBk.", ".kTTTTTTTTTTTTk.",
    ".kBBBBBBBBBBBBk.", ".kBBBBBBBBBBBBk.", "..kkkkkkkkkkkk..", "................",
};
// The L runs have different lengths so that they look like lines of writing; D shades only the
// lower right corner.
constexpr Rows kPaper{
    "................", "..kkkkkkkkkkkk..", "..kWWWWWWWWWWk..", "..kWLLLLLLLWWk..",
    "..kWWWWWWWWWWk..", "..kWLLLLLLWWWk..", "..kWWWWWWWWWWk..", "..kWLLLLLLLLWk..",
    "..kWWWWWWWWWWk..", "..kWLLLLLWWWWk..", "..kWWWWWWWWWWk..", "..kWLLLLLLLWWk..",
    "..kWWWWWWWWWDk..", "..kWWWWWWWWDDk..", "..kkkkkkkkkkkk..", "................",
};
constexpr Rows kGel{
    "................", "................", "................", "................",
    "......kkkk......", "....kkGGGGkk....", "...kGLLGGGGGk...", "..kGLLGGGGGGGk..",
    "..kGLGGGGGGGDk..", ".kGGGGGGGGGGGDk.", ".kGGGGGGGGGGDDk.", ".kDGGGGGGGGDDDk.",
    "..kDDDDDDDDDDk..", "...kkkkkkkkkk...", "................", "................",
};
constexpr Rows kMoonShard{
    "................", "...........kk...", "..........kLBk..", ".........kLBBk..",
    "........kLLBDk..", ".......kLLBBDk..", "......kLLBBDk...", ".....kLLBBBDk...",
    "....kLLBBBDk....", "....kLBBBDDk....", "...kLBBBDDk.....", "...kLBBDDk......",
    "..kLBBDDk.......", "..kBBDkk........", "..kkkk..........", "................",
};
// Small k and capital K are different letters: k is the outline and the rim of the eye, K the
// pupil. Palette letters are therefore case-sensitive, and both need an entry.
constexpr Rows kWatcherHeart{
    "................", "................", "...kkk....kkk...", "..kPPPk..kPPPk..",
    ".kPLLPPkkPPPPDk.", ".kPLPPPPPPPPPDk.", ".kPPPPkkkkPPPDk.", ".kPPPkWEEWkPPDk.",
    ".kPPPkEKKEkPDDk.", "..kPPPkkkkPDDk..", "...kPPPPPPDDk...", "....kPPPPDDk....",
    ".....kPPDDk.....", "......kDDk......", ".......kk.......", "................",
};
// The string S is a straight line in column 10 from row 3 to row 12, joining both tips of the bow.
constexpr Rows kBow{
    "................", "........kkk.....", ".......kBBk.....", "......kBkkS.....",
    ".....kBk..S.....", "....kBk...S.....", "....kBk...S.....", "...kBk....S.....",
    "...kBk....S.....", "....kBk...S.....", "....kBk...S.....", ".....kBk..S.....",
    "......kBkkS.....", ".......kBBk.....", "........kkk.....", "................",
};
// G is the head, b the shaft and F the feathers at the lower left.
constexpr Rows kArrow{
    "................", "...........kkkk.", "...........kGGk.", "..........kGGGk.",
    ".........kbGGkk.", "........kbk.kk..", ".......kbk......", "......kbk.......",
    ".....kbk........", "....kbk.........", "...kkbk.........", "..kFbk..........",
    ".kFbFk..........", "kFbFk...........", "kFFk............", "kkk.............",
};
constexpr Rows kThread{
    "................", "................", "................", "......WWWW......",
    "....WW....WW....", "...W........W...", "...W........W...", "..W..........W..",
    "..W..........W..", "...W........W...", "...W........W...", "....WW....WW....",
    "......WWWWW.....", "...........W....", "............W...", "................",
};
// Four tones, from L through W and P to D, go from the upper left to the lower right and make the
// ball look round.
constexpr Rows kPearl{
    "................", "................", "................", "......kkkk......",
    "....kkWWWWkk....", "...kWLLWWWWPk...", "..kWLLWWWWWWPk..", "..kWLWWWWWWWPk..",
    "..kWWWWWWWWPPk..", "..kWWWWWWWWPPk..", "..kPWWWWWWPPDk..", "...kPWWWWPPDk...",
    "....kkPPDDkk....", "......kkkk......", "................", "................",
};
// P and L alternate from column to column, which gives the ribs of the shell. A row moved by one
// column would break the ribs.
constexpr Rows kMotherShell{
    "................", "................", "......kkkk......", "....kkLPLPkk....",
    "...kLPLPLPLDk...", "..kLPLPLPLPLDk..", "..kLPLPLPLPLDk..", ".kLPLPLPLPLPLDk.",
    ".kLPLPLPLPLPLDk.", "..kLPLPLPLPLDk..", "...kPLPLPLPDk...", "....kPLPLPDk....",
    ".....kkDDkk.....", "....kDDkkDDk....", "....kkk..kkk....", "................",
};
// S and D are the light and dark side of the blades and R the grips; the k pixels between them
// leave the finger holes open.
constexpr Rows kShears{
    "................", ".......kk.......", "......kSDk......", "......kSDk......",
    "......kSDk......", "......kSDk......", ".....kSSDDk.....", ".....kSkkDk.....",
    "......kRRk......", "....kkRkkRkk....", "...kRRk..kRRk...", "..kRk.k..k.kRk..",
    "..kRk.k..k.kRk..", "...kRRk..kRRk...", "....kkk..kkk....", "................",
};
// A and D alternate on rows 6 and 8, with plain A rows between them, as a lattice. Row 6 starts
// with A and row 8 with D, so the dark spots are staggered.
constexpr Rows kApplePie{
    "................", "................", "................", "................",
    "....kkkkkkkk....", "..kkAAAAAAAAkk..", ".kADADADADADADk.", ".kAAAAAAAAAAAAk.",
    ".kDADADADADADAk.", ".kAAAAAAAAAAAAk.", ".kCCCCCCCCCCCCk.", ".kBCBCBCBCBCBCk.",
    "..kBBBBBBBBBBk..", "...kkkkkkkkkk...", "................", "................",
};
// Small d is the chips. It has its own palette entry although that entry holds the same colour as
// the outline k, so the chips can be recoloured alone.
constexpr Rows kCookie{
    "................", "................", "......kkkk......", "....kkCCCCkk....",
    "...kCCdCCCCCk...", "..kCCCCCCCdCCk..", "..kCdCCCCCCCCk..", ".kCCCCCdCCCCCCk.",
    ".kCCCCCCCCCdCCk.", ".kCCdCCCCCCCCCk.", "..kCCCCCdCCCCk..", "..kCCCCCCCCdCk..",
    "...kCCdCCCCCk...", "....kkCCCCkk....", "......kkkk......", "................",
};
// The inner k pixels put a ring around the yolk, in the same colour as the outer outline.
constexpr Rows kFriedEgg{
    "................", "................", ".....kkkkk......", "...kkWWWWWkk....",
    "..kWWWWWWWWWk...", ".kWWWWWWWWWWWk..", ".kWWWWkkkWWWWWk.", ".kWWWkLYYkWWWWk.",
    "kWWWWkLYYkWWWWk.", "kWWWWkYYYkWWWk..", ".kWWWWkkkWWWWk..", ".kWWWWWWWWWWWWk.",
    "..kWWWWWWWWWWk..", "...kkWWWWWkkk...", ".....kkkkk......", "................",
};

// Every row of every shape is exactly one tile wide.
template <size_t N>
constexpr bool rows_are_full(const std::array<std::string_view, N>& rows) {
    for (std::string_view r : rows) {
        // This catches a missing row as well: an array with too few initialisers is filled with
        // empty views, whose size is 0.
        if (r.size() != 16) return false;
    }
    return true;
}
// The check runs at compile time, so a row with a letter too many or too few stops the build. A
// new shape is covered only once it has a line of its own here. blade_sword also relies on the
// sword's rows being full when it writes into them by column.
static_assert(rows_are_full(kPickaxe));
static_assert(rows_are_full(kAxe));
static_assert(rows_are_full(kShovel));
static_assert(rows_are_full(kHoe));
static_assert(rows_are_full(kSword));
static_assert(rows_are_full(kIngot));
static_assert(rows_are_full(kArmour));
static_assert(rows_are_full(kDye));
static_assert(rows_are_full(kBowl));
static_assert(rows_are_full(kFlower));
static_assert(rows_are_full(kRuneSharp));
static_assert(rows_are_full(kRuneSwift));
static_assert(rows_are_full(kRuneSolid));
static_assert(rows_are_full(kRuneLife));
static_assert(rows_are_full(kSteak));
static_assert(rows_are_full(kStick));
static_assert(rows_are_full(kCoal));
static_assert(rows_are_full(kSeeds));
static_assert(rows_are_full(kWheatItem));
static_assert(rows_are_full(kBread));
static_assert(rows_are_full(kEmerald));
static_assert(rows_are_full(kMushroom));
static_assert(rows_are_full(kApple));
static_assert(rows_are_full(kLeather));
static_assert(rows_are_full(kFeather));
static_assert(rows_are_full(kEgg));
static_assert(rows_are_full(kCake));
static_assert(rows_are_full(kPaper));
static_assert(rows_are_full(kGel));
static_assert(rows_are_full(kMoonShard));
static_assert(rows_are_full(kWatcherHeart));
static_assert(rows_are_full(kBow));
static_assert(rows_are_full(kArrow));
static_assert(rows_are_full(kThread));
static_assert(rows_are_full(kPearl));
static_assert(rows_are_full(kMotherShell));
static_assert(rows_are_full(kShears));
static_assert(rows_are_full(kApplePie));
static_assert(rows_are_full(kCookie));
static_assert(rows_are_full(kFriedEgg));

// The 16 rows of a shape drawn from row `first` down; the others stay empty.
Rows placed(std::span<const std::string_view> shape, size_t first) {
    // Value initialisation makes all 16 views empty, and rows outside the shape simply stay that
    // way.
    Rows rows{};
    // The loop stops at the end of the shape or at row 16, whichever comes first, so surplus rows
    // are dropped and not written past the array. The ingot with its eight rows and first = 4
    // fills rows 4 to 11.
    for (size_t i = 0; i < shape.size() && first + i < rows.size(); ++i) rows[first + i] = shape[i];
    return rows;
}

Tile paint(std::span<const std::string_view> rows, std::initializer_list<PaletteEntry> palette) {
    // The span borrows the array behind the braced list in the caller, which lives until that full
    // expression ends, so it covers this call but no longer.
    return pattern_tile(rows, std::span<const PaletteEntry>(palette.begin(), palette.size()));
}

// A material supplies just the head of a tool: `face` colours the letter H and `edge` the letter
// D. Outline and handle are the same in all materials.
struct Material {
    uint32_t face;
    uint32_t edge;
};
constexpr Material kWood{0xA67C48, 0x7E5A30};
constexpr Material kStone{0x9A9CA0, 0x6E7074};
constexpr Material kIron{0xE4E8EC, 0xA4ACB4};
// Drawn only as a sword so far; wood, stone, iron, astral and tide each serve several shapes.
constexpr Material kGold{0xF8D850, 0xC49A20};
constexpr Material kAstral{0x9CE8F4, 0x4E9AC4};
constexpr Material kTide{0x6AE0D0, 0x2E9AA8};

// The shape must already be a full 16 rows, since it is not passed through placed() like the
// smaller shapes.
Tile tool(const Rows& shape, Material m) {
    return paint(shape, {{U'k', 0x2A2522}, {U'H', m.face}, {U'D', m.edge}, {U'b', 0x7A5532}});
}

// The order is top, front, side, which the callers fill from light to dark. armour() takes its
// middle tone first, so the same three colours have to be given in another order there.
Tile ingot(uint32_t top, uint32_t front, uint32_t side) {
    return paint(placed(kIngot, 4), {{U'k', 0x2A2522}, {U'T', top}, {U'F', front}, {U'D', side}});
}

// The order is body, light, shade. The set in case 106 uses the colours of the ingot in case 102
// with the first two swapped.
Tile armour(uint32_t body, uint32_t light, uint32_t shade) {
    return paint(placed(kArmour, 1), {{U'k', 0x241E1A}, {U'C', body}, {U'L', light}, {U'D', shade}});
}

// `colour` fills the jar and `shade` its right and lower side, so a new dye needs two matching
// tones and no new shape.
Tile dye(uint32_t colour, uint32_t shade) {
    return paint(placed(kDye, 1),
                 {{U'k', 0x2A2522}, {U'W', 0x9A7A4E}, {U'G', 0xD8E8F0}, {U'C', colour}, {U'D', shade}});
}

// `shade` is the second tone of the food, not of the bowl; the wood of the bowl is fixed, so all
// bowls match.
Tile bowl(uint32_t contents, uint32_t shade) {
    return paint(placed(kBowl, 5),
                 {{U'k', 0x2E1C0E}, {U'B', 0x8E6236}, {U'D', 0x6E4A28}, {U'F', contents}, {U'G', shade}});
}

// Petals and heart are the only variable colours; stem and leaves are the same green for each
// flower.
Tile flower(uint32_t petals, uint32_t heart) {
    return paint(placed(kFlower, 3), {{U'P', petals}, {U'H', heart}, {U'S', 0x3F8A2E}, {U'L', 0x55A83C}});
}

// The plain sword read with its own letters: blade W, edge L and the six guard pixels G.
Tile blade_sword() {
    // The views in `rows` will point into these strings, so `text` has to stay alive and unchanged
    // until paint() has run.
    std::array<std::string, 16> text;
    Rows rows{};
    for (size_t y = 0; y < 16; ++y) {
        text[y] = std::string(kSword[y]);
        for (char& c : text[y]) {
            // The two swaps cannot affect each other, because W is not D. Afterwards neither H nor
            // D is left, which is why the palette below has no entry for them.
            if (c == 'H') c = 'W';
            if (c == 'D') c = 'L';
        }
    }
    // Pairs are column, row. All six are handle pixels b in kSword; the remaining b pixels keep
    // the handle colour, so the guard stands out from the grip.
    constexpr std::array<std::array<int, 2>, 6> guard{{{3, 9}, {4, 10}, {5, 10}, {5, 11}, {6, 11}, {7, 12}}};
    // The row comes first in the index, the reverse of the order in the pair.
    for (auto [x, y] : guard) text[y][x] = 'G';
    // The views are taken only after the last edit, in a loop of their own, so none of them can
    // refer to a string that still changes.
    for (size_t y = 0; y < 16; ++y) rows[y] = text[y];
    return paint(rows, {{U'W', 0xF4F6F8}, {U'L', 0xAEB6BE}, {U'G', 0xD9A93C}, {U'k', 0x2A2522}, {U'b', 0x7A5532}});
}

// The raw steak's rows with the meat letter read as the browned B.
Tile cooked_meat() {
    std::array<std::string, 16> text;
    Rows rows{};
    for (size_t y = 0; y < 16; ++y) {
        text[y] = std::string(kSteak[y]);
        for (char& c : text[y]) {
            // Only the capital R is replaced. The marbling r keeps its letter and is browned
            // through the palette instead.
            if (c == 'R') c = 'B';
        }
        // This row is finished at this point and `text` is not touched again, so the view stays
        // valid up to the call of paint().
        rows[y] = text[y];
    }
    return paint(rows, {{U'k', 0x2E170C}, {U'B', 0x8A5226}, {U'r', 0xB9803F}, {U'W', 0xF1EDE2}});
}

}  // namespace

// An empty result means that the index is no item, and build_block_tiles then paints a block tile
// for it. An index listed in both switches would show the picture from here.
std::optional<Tile> item_picture(uint32_t index) {
    switch (index) {
        // The sword with its own blade and guard colours, the one sword that does not go through
        // tool().
        case 27: return blade_sword();
        // Raw and cooked meat share one outline; the cooked one in case 50 only changes the letter
        // of the meat and the palette.
        case 28: return paint(kSteak, {{U'k', 0x4A1E1A}, {U'R', 0xD9534A}, {U'r', 0xF2A39C}, {U'W', 0xF1EDE2}});
        case 39: return flower(0xD8342C, 0x2A1A14);
        case 40: return flower(0xF2CE2E, 0xD08A1E);
        case 46: return paint(kStick, {{U'k', 0x3A2A1A}, {U'b', 0x8E6638}});
        case 47: return paint(kCoal, {{U'k', 0x0E0E10}, {U'C', 0x2C2C32}, {U'D', 0x1C1C20}, {U'L', 0x56565E}});
        case 48: return ingot(0xF2F4F6, 0xCCD2D8, 0x9AA2AA);
        case 49: return ingot(0xFFEE8A, 0xF2C934, 0xB88E1E);
        case 50: return cooked_meat();
        case 51: return paint(kSeeds, {{U'S', 0xA8C25A}, {U'D', 0x6F8A30}});
        case 52: return paint(kWheatItem, {{U'Y', 0xDDB63F}, {U's', 0xA8892F}});
        case 53:
            return paint(kBread, {{U'k', 0x5A3214}, {U'B', 0xC68A40}, {U'L', 0xEBC27A}, {U'D', 0x95622A}});
        case 54:
            return paint(kEmerald,
                         {{U'k', 0x0B3D24}, {U'G', 0x2FBF71}, {U'L', 0x7CE8A8}, {U'D', 0x168A4C}, {U'W', 0xE6FFF0}});
        // Materials cannot be computed from the index: wood, stone and iron follow each other
        // here, but the astral pickaxe is 107 and the tide one 159. Each pair of tool and material
        // therefore has its own case.
        case 55: return tool(kPickaxe, kWood);
        case 56: return tool(kPickaxe, kStone);
        case 57: return tool(kPickaxe, kIron);
        case 58: return tool(kAxe, kWood);
        case 59: return tool(kAxe, kStone);
        case 60: return tool(kAxe, kIron);
        case 61: return tool(kShovel, kWood);
        case 62: return tool(kShovel, kStone);
        case 63: return tool(kShovel, kIron);
        case 64: return tool(kHoe, kWood);
        case 65: return tool(kHoe, kStone);
        case 66: return tool(kSword, kWood);
        case 67: return tool(kSword, kStone);
        case 77:
            return paint(kMushroom, {{U'k', 0x3A1E14}, {U'C', 0xB84A3A}, {U'W', 0xF6F0E4}, {U'S', 0xF2E8D8}});
        case 89:
            return paint(kApple,
                         {{U'k', 0x3A1410}, {U'R', 0xD63A2E}, {U'D', 0x9E2820}, {U'W', 0xF6B8A8}, {U'L', 0x55A83C}});
        case 90: return paint(kLeather, {{U'k', 0x3E2412}, {U'B', 0x9A6236}, {U'L', 0xB88250}});
        case 91: return paint(kFeather, {{U'k', 0x6E6A60}, {U'W', 0xF6F2E8}, {U'G', 0xB8B2A4}});
        case 92: return paint(kEgg, {{U'k', 0x8A7A60}, {U'W', 0xF2E6CE}, {U'L', 0xFFFAF0}, {U'D', 0xD4C4A4}});
        case 93: return bowl(0x5A3A20, 0x4A2E18);
        case 94: return bowl(0xB8622E, 0x8A4A1E);
        case 95:
            return paint(kCake, {{U'k', 0x4A2C14},
                                 {U'W', 0xFAF4E8},
                                 {U'D', 0xE8DCC8},
                                 {U'R', 0xD63A2E},
                                 {U'B', 0xC68A40},
                                 {U'T', 0x8A3A2E}});
        case 96: return paint(kPaper, {{U'k', 0x8A8270}, {U'W', 0xF4EEDC}, {U'L', 0xB0A890}, {U'D', 0xD4CCB8}});
        case 97: return dye(0xD63A2E, 0x9E2820);
        case 98: return dye(0xF2CE2E, 0xC49E20);
        case 99: return dye(0x3A6CD8, 0x28489E);
        case 100: return paint(kGel, {{U'k', 0x3A6E8E}, {U'G', 0x8CD8F0}, {U'L', 0xE8FBFF}, {U'D', 0x5AB0D4}});
        case 101:
            return paint(kMoonShard, {{U'k', 0x1E2E5C}, {U'L', 0xDDEBFF}, {U'B', 0x8FB4F4}, {U'D', 0x4C72C4}});
        case 102: return ingot(0xC8F6FF, 0x8CDCF0, 0x4E9AC4);
        case 103:
            return paint(kWatcherHeart, {{U'k', 0x1E0E34},
                                         {U'P', 0x8A4AD8},
                                         {U'L', 0xD8B0FF},
                                         {U'D', 0x5A2A9E},
                                         {U'E', 0xFFE27A},
                                         {U'W', 0xFFFFFF},
                                         {U'K', 0x2A1A0E}});
        case 104: return armour(0x9A6236, 0xB88250, 0x74482A);
        case 105: return armour(0xCCD2D8, 0xF2F4F6, 0x9AA2AA);
        case 106: return armour(0x8CDCF0, 0xC8F6FF, 0x4E9AC4);
        case 107: return tool(kPickaxe, kAstral);
        case 108: return tool(kAxe, kAstral);
        case 109: return tool(kSword, kAstral);
        case 129: return paint(kBow, {{U'k', 0x3A2412}, {U'B', 0x8E6638}, {U'S', 0xE8E4D8}});
        case 130: return paint(kArrow, {{U'k', 0x2A2522}, {U'G', 0xA8AEB5}, {U'b', 0x8E6638}, {U'F', 0xF2EFE8}});
        case 131: return paint(kThread, {{U'W', 0xF0EEE6}});
        case 132:
            return paint(kPearl,
                         {{U'k', 0x8A7A8E}, {U'W', 0xF6EEF4}, {U'L', 0xFFFFFF}, {U'P', 0xE8D8E6}, {U'D', 0xC8B4CC}});
        case 133: return ingot(0xB8FFF0, 0x6AE0D0, 0x2E9AA8);
        case 134:
            return paint(kMotherShell, {{U'k', 0x3A2A4A}, {U'P', 0xA482B8}, {U'L', 0xE0CCEE}, {U'D', 0x74588C}});
        case 135: return armour(0x6AE0D0, 0xB8FFF0, 0x2E9AA8);
        case 136: return tool(kSword, kTide);
        // The glyph arrays have only eight rows and go to rune_tile as they are, each with one
        // colour of its own; they do not pass through placed().
        case 137: return rune_tile(kRuneSharp, 0xE84A32);
        case 138: return rune_tile(kRuneSwift, 0xF2CE2E);
        case 139: return rune_tile(kRuneSolid, 0x8CC8F0);
        case 140: return rune_tile(kRuneLife, 0x6AE05A);
        case 154: return paint(kShears, {{U'k', 0x241E1A}, {U'S', 0xE4E8EC}, {U'D', 0x7A8088}, {U'R', 0xC8342C}});
        case 155: return dye(0x4EA83A, 0x347A26);
        case 156: return dye(0x8A4AC8, 0x60309A);
        case 157: return tool(kHoe, kIron);
        case 158: return tool(kShovel, kAstral);
        case 159: return tool(kPickaxe, kTide);
        case 160: return tool(kAxe, kTide);
        case 161: return tool(kSword, kGold);
        case 162:
            return paint(kApplePie,
                         {{U'k', 0x4A2C14}, {U'C', 0xD8A050}, {U'D', 0x8A4A1E}, {U'A', 0xE8BC70}, {U'B', 0xB07A38}});
        case 163: return paint(kCookie, {{U'k', 0x4A2C14}, {U'C', 0xC89050}, {U'd', 0x4A2C14}});
        case 164: return bowl(0xC89060, 0xA87040);
        case 165: return paint(kFriedEgg, {{U'k', 0x8A8478}, {U'W', 0xFAF6EC}, {U'Y', 0xF2B42E}, {U'L', 0xFFE27A}});
        default: return std::nullopt;
    }
}

}  // namespace quervel
