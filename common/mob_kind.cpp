// Creature texts, game-mode words, the ancient chest's loot roll and the maximum health.
#include "common/mob_kind.h"

#include <algorithm>
#include <array>

#include <fmt/core.h>

#include "common/util/numeric.h"

namespace quervel {
namespace {

// Answers creature texts from a table indexed by the kind's byte, names game modes, rolls chest
// loot and computes maximum health. Text lookups share one accessor that checks the index, and the
// death message is built from those same lookups. The loot roll depends on nothing but its seed:
// one value is threaded through chained generator steps, so the number and order of the draws
// decide the result.
struct MobTexts {
    std::string_view enum_name;
    std::string_view display_name;
    std::string_view article;
};

// Rows stand in MobKind's numeric order because texts() indexes by value; a kind inserted in the
// enum needs its row at the same position.
constexpr std::array<MobTexts, kMobKinds> kMobTexts{{
    {"Pig", "Cochon", "un"},
    {"Cow", "Vache", "une"},
    {"Sheep", "Mouton", "un"},
    {"Chicken", "Poule", "une"},
    {"Zombie", "Zombie", "un"},
    {"Spider", "Araignée", "une"},
    {"Villager", "Villageois", "un"},
    {"Deer", "Cerf", "un"},
    {"Boar", "Sanglier", "un"},
    {"Badger", "Blaireau", "un"},
    {"Goose", "Oie", "une"},
    {"Scarecrow", "Épouvantail", "un"},
    {"Troll", "Troll", "un"},
    {"Mandrake", "Mandragore", "une"},
    {"Stalker", "Rôdeur pâle", "un"},
    {"Wisp", "Feu follet", "un"},
    {"Sentinel", "Sentinelle", "une"},
    {"SkyJelly", "Méduse céleste", "une"},
    {"Watcher", "Veilleur Pâle", "un"},
    {"Toad", "Crapaud géant", "un"},
    {"Hedgehog", "Hérisson", "un"},
    {"Vulture", "Vautour", "un"},
    {"Eel", "Anguille", "une"},
    {"Crab", "Crabe", "un"},
    {"CoralGuard", "Gardien de corail", "un"},
    {"Tidemother", "Mère des Marées", "une"},
}};

const MobTexts& texts(MobKind kind) {
    auto n = static_cast<uint8_t>(kind);
    return kMobTexts[n < kMobKinds ? n : 0];
}

struct LootRow {
    Block kind;
    uint8_t least;
    uint8_t greatest;
};

// Order sets rarity: roll_loot takes the smaller of two indices, so the first row comes up 31
// times in 256 and the last once.
constexpr std::array<LootRow, 16> kLootRows{{
    {Block::Coal, 3, 9},
    {Block::Bread, 2, 5},
    {Block::Apple, 2, 6},
    {Block::Torch, 4, 12},
    {Block::IronOre, 2, 6},
    {Block::GoldOre, 1, 3},
    {Block::Emerald, 1, 4},
    {Block::Seeds, 3, 8},
    {Block::Thread, 2, 5},
    {Block::Arrow, 4, 14},
    {Block::MoonShard, 1, 2},
    {Block::Leather, 2, 5},
    {Block::Lantern, 1, 3},
    {Block::Bow, 1, 1},
    {Block::IronPickaxe, 1, 1},
    {Block::RuneSwift, 1, 1},
}};

// One SplitMix64 step with v as the state; each output is the state of the next step.
uint64_t chain_next(uint64_t v) { return SplitMix64{v}.next(); }

}  // namespace

std::string_view mob_enum_name(MobKind kind) { return texts(kind).enum_name; }
std::string_view mob_display_name(MobKind kind) { return texts(kind).display_name; }
std::string_view mob_article(MobKind kind) { return texts(kind).article; }

std::string death_message(MobKind kind) {
    return fmt::format("a été tué par {} {}", mob_article(kind), mob_display_name(kind));
}

std::string_view game_mode_text(GameMode mode) { return mode == GameMode::Creative ? "creatif" : "survie"; }

std::vector<ItemStack> roll_loot(uint64_t seed) {
    uint64_t prev = chain_next(seed);
    // The remainder 0..3 gives 3 to 6 stacks.
    const uint64_t stacks = prev % 4 + 3;
    std::vector<ItemStack> loot;
    loot.reserve(stacks);
    for (uint64_t i = 0; i < stacks; ++i) {
        const uint64_t a = chain_next(prev);
        const uint64_t b = chain_next(a);
        const LootRow& row = kLootRows[std::min(a % 16, b % 16)];
        const uint64_t c = chain_next(b);
        // Both bounds are included: Coal's 3..9 gives a span of 7, and 3 plus a remainder of 0..6
        // covers it.
        const uint64_t span = uint64_t{row.greatest} - row.least + 1;
        const uint64_t count = std::min<uint64_t>(row.least + c % span, max_stack(row.kind));
        loot.push_back(ItemStack{row.kind, static_cast<uint8_t>(count), 0, 0});
        // The next stack continues from the last draw; without this every stack would be the same.
        prev = c;
    }
    return loot;
}

// Two half-hearts per two full levels: level 7 gives 20 + 2 * 3 = 26, and from level 40 on it
// stays at 60.
uint8_t max_health(uint8_t level) { return static_cast<uint8_t>(20 + 2 * std::min(level / 2, 20)); }

}  // namespace quervel
