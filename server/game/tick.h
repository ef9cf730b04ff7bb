// The 50 ms tick loop of the "server" thread, its clock, and the thread's body.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "common/protocol/server_message.h"
#include "common/util/channel.h"
#include "server/config.h"
#include "server/net/events.h"
#include "server/game/state.h"

namespace quervel {

inline constexpr std::chrono::milliseconds kTickPeriod{50};
inline constexpr std::chrono::seconds kTimeBroadcastPeriod{5};
inline constexpr std::chrono::seconds kAutosavePeriod{30};

// Where the loop reads the time and waits; tests hand in one that jumps instead of sleeping.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual Instant now() = 0;
    virtual void sleep_until(Instant deadline) = 0;
};

class SteadyTickClock final : public TickClock {
public:
    Instant now() override;
    void sleep_until(Instant deadline) override;
};

// The loop's own clocks: when the next tick is due, the last time broadcast, the last autosave.
struct TickTimes {
    Instant deadline;
    Instant last_time_broadcast;
    Instant last_autosave;
};

TickTimes tick_times_start(Instant now);

// The steps of a tick in their order, so that a slow tick can name the one that took the time.
enum class TickStep : uint8_t {
    Saves, Events, Streaming, Items, World, Regeneration, Furnaces, Projectiles, TimeBroadcast, Autosave
};
inline constexpr size_t kTickSteps = 10;
const char* tick_step_name(TickStep step);
using TickStepTimes = std::array<std::chrono::steady_clock::duration, kTickSteps>;

// One tick's work at `now`, without the pacing: events, day, streaming, items, world,
// regeneration, furnaces, projectiles, the time broadcast and the autosave. When `took` is
// given, each step's time on the steady clock goes there; the rules never see it.
void run_tick(ServerState& state, Channel<ServerEvent>& events, TickTimes& times, Instant now,
              TickStepTimes* took = nullptr);

// Ticks every 50 ms until the stop flag is set, then saves the world and prints the stop line.
void run_tick_loop(ServerState& state, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop,
                   TickClock& clock);
void run_tick_loop(ServerState& state, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop);

// Body of the "server" thread: opens the folder, builds the state, runs the tick loop. True when
// the loop ended on the stop flag; false when the world did not open or the loop failed.
bool run_server_thread(ServerConfig config, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop);

}  // namespace quervel
