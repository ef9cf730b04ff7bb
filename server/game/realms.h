// The two realms: telling them apart by x, their gates with keys, and the altars that wake their bosses.
#pragma once
#include <cstdint>

#include "common/chunk.h"
#include "common/mob_kind.h"
#include "server/game/state.h"

namespace quervel {

enum class Realm : uint8_t { Overworld = 0, PaleLands = 1, SunkenReef = 2 };

inline constexpr float kRealmEdge = 30500.0f;
inline constexpr EntityPos kPaleLandsArrival{32003.5f, 65.0f, 230.5f};
inline constexpr EntityPos kSunkenReefArrival{-31996.5f, 43.0f, 170.5f};

// Realm 1 from x = 30500 on, realm 2 from x = -30500 down, the overworld between.
constexpr Realm realm_at(double x) {
    if (x >= kRealmEdge) return Realm::PaleLands;
    if (x <= -kRealmEdge) return Realm::SunkenReef;
    return Realm::Overworld;
}

constexpr EntityPos realm_arrival(Realm realm) {
    return realm == Realm::SunkenReef ? kSunkenReefArrival : kPaleLandsArrival;
}

// A gate in the overworld opens its realm for the key (none in Creative); any gate inside a realm leads home.
void use_realm_gate(ServerState& state, uint32_t client_id, BlockPos gate, Realm realm);

// Three offerings (none in Creative) wake the boss ten blocks north of its altar, one boss of a kind at a time.
void wake_boss(ServerState& state, uint32_t client_id, BlockPos altar, MobKind boss);

}  // namespace quervel
