// A new game session, and the fixed order of the phases of its frame.
#include "client/game/game_session.h"

#include <random>

#include "client/game/input/input_phase.h"
#include "client/game/meshing.h"
#include "client/game/play/actions.h"
#include "client/game/play/movement.h"
#include "client/game/play/picking.h"
#include "client/game/server_messages.h"
#include "client/game/world_animation.h"
#include "common/inventory.h"
#include "common/util/numeric.h"

namespace quervel {

// Builds a session and runs its frame as a fixed chain of phases over that one shared state. Each
// entity map gets its own random key, which is XORed into an id before mixing, so the same id
// hashes differently from map to map. Server messages are applied before input is read, and
// meshing comes last, after the phases that act on the session.
size_t EntityIdHash::operator()(uint32_t id) const noexcept { return static_cast<size_t>(splitmix64_mix(id ^ key)); }

namespace {

// Two draws fill the high and low halves. The first is widened before the shift, since shifting a
// 32-bit value by 32 is undefined.
uint64_t fresh_hash_key() {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
}

template <typename T>
EntityMap<T> new_entity_map() {
    // The map's constructor takes a hasher only after a bucket count, hence the 0.
    return EntityMap<T>(0, EntityIdHash{fresh_hash_key()});
}

}  // namespace

GameSession new_game_session(ChannelPtr<ClientMessage> outgoing, ChannelPtr<ServerMessage> incoming) {
    GameSession session;
    session.outgoing = ChannelEnd<ClientMessage>(std::move(outgoing));
    session.incoming = ChannelEnd<ServerMessage>(std::move(incoming));
    session.players = new_entity_map<RemotePlayer>();
    session.items = new_entity_map<DroppedItem>();
    session.mobs = new_entity_map<ClientMob>();
    session.projectiles = new_entity_map<ClientProjectile>();
    session.inventory = inventory_new();
    session.last_move_sent = Clock::now();
    session.started = session.last_move_sent;
    return session;
}

float next_random(GameSession& session) {
    session.rng = xorshift64(session.rng);
    // The top 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and nothing rounds
    // up to 1.
    return static_cast<float>(session.rng >> 40) * 0x1p-24f;
}

void update_game_session(GameSession& session, float dt, const FrameInput& input, bool input_active,
                         std::vector<MeshUpdate>& mesh_updates) {
    apply_server_messages(session);
    input_phase(session, input, dt, input_active);
    // When this returns false, picking and actions are skipped, but animation and meshing still
    // run.
    if (move_player(session, input, dt, input_active)) {
        const Aim aim = pick_target(session);
        update_actions(session, input, dt, aim, input_active);
    }
    animate_world(session, dt);
    update_meshing(session, mesh_updates);
}

}  // namespace quervel
