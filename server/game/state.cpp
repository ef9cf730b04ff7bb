// The server state's construction, its run-time random numbers and its id counters.
#include "server/game/state.h"

#include "common/util/numeric.h"

namespace quervel {

ServerState server_state_new(ServerConfig config, WorldStore world) {
    ServerState state;
    state.config = std::move(config);
    state.world = std::move(world);
    return state;
}

float next_random(ServerState& state) { return next_random(state.rng); }

float next_random(uint64_t& rng) {
    rng = xorshift64(rng);
    return static_cast<float>(rng >> 40) * 0x1.0p-24f;
}

uint32_t take_id(uint32_t& counter) {
    if (counter == 0) counter = 1;
    const uint32_t id = counter;
    counter = id == UINT32_MAX ? 1 : id + 1;
    return id;
}

}  // namespace quervel
