// The fixed chain of sixteen quests: titles and journal hints for the client, conditions and rewards for the server.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/block.h"
#include "common/mob_kind.h"

namespace quervel {

// What a quest waits for.
enum class QuestGoal : uint8_t {
    Hold = 0,    // the inventory holds `amount` items of the kind `parameter` (a Block byte)
    Defeat = 1,  // the player has had a share in the death of the boss `parameter` (a MobKind byte)
    Realm = 2,   // the player stands in realm `parameter`: 1 the pale lands, 2 the sunken reef
};

struct QuestCondition {
    QuestGoal kind = QuestGoal::Hold;
    uint8_t parameter = 0;
    uint8_t amount = 0;  // read by Hold only
};

struct Quest {
    std::string_view title;
    std::string_view instruction;  // the hint of the journal and the heads-up display
    QuestCondition condition;
    Block reward_item = Block::Air;
    uint8_t reward_count = 0;
};

inline constexpr size_t kQuestCount = 16;

namespace quest_detail {
constexpr QuestCondition hold(Block kind, uint8_t amount) { return {QuestGoal::Hold, to_byte(kind), amount}; }
constexpr QuestCondition defeat(MobKind boss) { return {QuestGoal::Defeat, static_cast<uint8_t>(boss), 0}; }
constexpr QuestCondition realm(uint8_t realm) { return {QuestGoal::Realm, realm, 0}; }
}  // namespace quest_detail

// Indexed by the quest number of `ServerMessage::SetQuest`; 16 and more mean the chain is done.
inline constexpr std::array<Quest, kQuestCount> QUESTS = [] {
    using namespace quest_detail;
    using enum Block;
    return std::array<Quest, kQuestCount>{{
        {"Premier bois", "Maintenez le clic gauche sur un tronc pour récolter 4 bûches.", hold(OakLog, 4), Apple, 4},
        {"L'établi", "B ouvre le sac : cliquez sur les planches, puis sur l'établi.", hold(CraftingTable, 1), Stick, 4},
        {"Une pioche", "Posez l'établi, clic droit dessus, fabriquez une pioche en bois.", hold(WoodPickaxe, 1),
         Bread, 3},
        {"La roche", "Récoltez 12 pierres taillées avec la pioche.", hold(Cobblestone, 12), Coal, 4},
        {"Plus solide", "Fabriquez une pioche en pierre.", hold(StonePickaxe, 1), Torch, 8},
        {"Le feu", "Fabriquez un four : il cuit le minerai et la viande.", hold(Furnace, 1), Coal, 8},
        {"Lumière", "Charbon et bâton donnent des torches. Les monstres fuient leur lumière.", hold(Torch, 16),
         CookedMeat, 4},
        {"Le fer", "Trouvez du minerai de fer sous terre et cuisez 5 lingots.", hold(IronIngot, 5), Bed, 1},
        {"Se protéger", "Une cuirasse gardée dans le sac absorbe les coups.", hold(IronArmor, 1), Emerald, 2},
        {"La pioche de fer", "Seule elle extrait l'or et le minerai de lune.", hold(IronPickaxe, 1), Lantern, 4},
        {"Éclats de lune", "Creusez très profond, sous y = -16, pour réunir 8 éclats.", hold(MoonShard, 8), Emerald,
         4},
        {"Le menhir", "Fabriquez un menhir, posez-le et cliquez dessus, un éclat en poche.", realm(1), Stew, 3},
        {"Le Veilleur Pâle", "Suivez le chemin dallé. Trois éclats sur l'autel le réveillent.",
         defeat(MobKind::Watcher), RuneSharp, 1},
        {"Métal astral", "Avec son coeur, forgez une cuirasse astrale.", hold(AstralArmor, 1), RuneSolid, 1},
        {"Sous les flots", "Une pierre des marées mène au Récif englouti.", realm(2), Cake, 2},
        {"La Mère des Marées", "Trois perles déposées sur la conque la font sortir des profondeurs.",
         defeat(MobKind::Tidemother), RuneLife, 1},
    }};
}();

}  // namespace quervel
