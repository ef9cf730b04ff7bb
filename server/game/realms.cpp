// Realm gates and boss altars: keys and offerings taken from the last slots, the way in and the way back.
#include "server/game/realms.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "common/inventory.h"
#include "server/game/creatures.h"
#include "server/game/levels.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// Carries players between the overworld and the realms and wakes bosses at altars. use_realm_gate
// goes by where the gate stands: in the overworld it takes the key, remembers the gate in
// realm_return and sends the player to the realm, while inside a realm it uses way_home. wake_boss
// takes offerings and spawns the creature. Both make their refusals before they change anything,
// so a refused player loses no items.
struct RealmGate {
    Block key;
    std::string_view opening;
    std::string_view refusal;
};

constexpr RealmGate kPaleLandsGate{Block::MoonShard,
                                   "Les Terres Pâles s'ouvrent. Suivez le chemin dallé jusqu'à l'autel, au nord.",
                                   "Le menhir reste muet : il lui faut un Éclat de lune."};
constexpr RealmGate kSunkenReefGate{Block::AstralIngot,
                                    "Les flots se referment sur vous. La conque repose au nord du récif.",
                                    "La pierre reste froide : il lui faut un lingot astral."};
constexpr std::string_view kReturnNotice = "Le monde des vivants vous reprend.";

// What an altar takes and what it says when the player brings too little.
struct BossAltar {
    Block offering;
    std::string_view refusal;
};

constexpr BossAltar kWatcherAltar{Block::MoonShard,
                                  "Il faut déposer 3 Éclats de lune sur l'autel pour réveiller le Veilleur."};
constexpr BossAltar kTidemotherAltar{Block::Pearl, "Il faut déposer 3 Perles dans la conque."};
// Both refusal texts above spell out this 3, so they must change along with it.
constexpr uint32_t kOfferings = 3;
constexpr std::string_view kAlreadyAwake = "{} est déjà éveillé !";
// The first placeholder is the player's name, the second the boss's.
constexpr std::string_view kAwoken = "{} a réveillé : {} !";

bool is_gate_block(Block b) { return b == Block::Menhir || b == Block::TideStone; }

EntityPos way_home(ServerState& state, const Player& p) {
    // The remembered gate counts only while a gate block still stands there; if it was removed or
    // none was recorded, the player goes to the respawn point worked out from the bed.
    if (p.realm_return && is_gate_block(get_or_load_chunk(state.world, *p.realm_return))) {
        const BlockPos& r = *p.realm_return;
        // Beside the gate, not inside it.
        return EntityPos{static_cast<float>(r.x + 2.5), static_cast<float>(r.y), static_cast<float>(r.z + 0.5)};
    }
    return respawn_point(state, p.bed);
}

}  // namespace

void use_realm_gate(ServerState& state, uint32_t client_id, BlockPos gate, Realm realm) {
    Player* p = find_player(state, client_id);
    if (p == nullptr) return;
    EntityPos destination;
    std::string_view text;
    // The gate's own x decides the direction, so the realm argument has no effect on a gate inside
    // a realm.
    if (realm_at(gate.x) != Realm::Overworld) {
        destination = way_home(state, *p);
        text = kReturnNotice;
    } else {
        const RealmGate& g = realm == Realm::SunkenReef ? kSunkenReefGate : kPaleLandsGate;
        // Only Survival needs and spends a key; the count is checked before removal so that a
        // refusal leaves the inventory untouched.
        if (p->mode == GameMode::Survival) {
            if (count_items(p->inventory, g.key) == 0) {
                send_notice(*p, std::string(g.refusal));
                return;
            }
            remove_items(p->inventory, g.key, 1);  // from the highest slot that holds one
            send_inventory(*p);
        }
        // Recorded only on the way in, since a gate used inside a realm would otherwise overwrite
        // the way back.
        p->realm_return = gate;
        destination = realm_arrival(realm);
        text = g.opening;
    }
    teleport_player(*p, destination);
    send_notice(*p, std::string(text));
}

void wake_boss(ServerState& state, uint32_t client_id, BlockPos altar, MobKind boss) {
    Player* p = find_player(state, client_id);
    if (p == nullptr) return;
    const std::string_view name = mob_display_name(boss);
    // Checked ahead of the offerings, so nothing is spent while a boss of this kind lives anywhere
    // in the world.
    if (std::ranges::any_of(state.mobs, [boss](const auto& entry) { return entry.second.kind == boss; })) {
        send_notice(*p, fmt::format(fmt::runtime(kAlreadyAwake), name));
        return;
    }
    if (p->mode == GameMode::Survival) {
        // Any boss other than Tidemother uses the Watcher's altar entry, so a new boss needs a
        // case here.
        const BossAltar& a = boss == MobKind::Tidemother ? kTidemotherAltar : kWatcherAltar;
        if (count_items(p->inventory, a.offering) < kOfferings) {
            send_notice(*p, std::string(a.refusal));
            return;
        }
        remove_items(p->inventory, a.offering, kOfferings);  // last slots first
        send_inventory(*p);
    }
    // Copied so that the announcement does not rely on the player pointer after spawn_mob has
    // worked on the state.
    const std::string waker = p->name;
    // North is towards lower z: an altar at (100, 64, 50) puts the boss at (100.5, 65, 40).
    spawn_mob(state, boss,
              Vec3f{static_cast<float>(altar.x + 0.5), static_cast<float>(altar.y + 1.0),
                    static_cast<float>(altar.z - 10.0)});
    // Everyone hears of the awakening, whereas the refusals above go to the asking player alone.
    broadcast(state.players, server_msg::Chat{"", fmt::format(fmt::runtime(kAwoken), waker, name)});
}

}  // namespace quervel
