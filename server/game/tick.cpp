// The tick loop: the order of one tick's steps, the day, regeneration, furnaces, the periodic
// broadcast and autosave, the pacing that never makes up a late tick, and the server thread.
#include "server/game/tick.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "server/net/console.h"
#include "server/game/dropped_items.h"
#include "server/game/entity_math.h"
#include "server/game/projectiles.h"
#include "server/game/session.h"
#include "server/game/streaming.h"
#include "server/game/block_use.h"
#include "server/game/world_tick.h"
#include "server/game/world_folder.h"
#include "server/game/player_messages.h"

namespace quervel {

namespace {

// One tick's share of a day: a full day takes 24000 ticks, which at 50 ms each is 1200 s, or 20
// minutes.
constexpr float kDayStep = 1.0f / 24000.0f;
constexpr float kFurnaceReportSeconds = 0.5f;
constexpr auto kRegenAfterHurt = std::chrono::seconds(5);
constexpr auto kRegenPeriod = std::chrono::seconds(3);

// Only what is queued when the tick starts: a client that keeps posting cannot hold the tick.
void handle_events(ServerState& state, Channel<ServerEvent>& events, Instant now) {
    for (size_t n = events.size(); n > 0; --n) {
        auto event = events.try_receive();
        if (!event) break;
        handle_session_event(state, std::move(*event), now);
    }
}

void advance_day(ServerState& state) {
    float t = state.time_of_day + kDayStep;
    // Dropping the whole part wraps the day: a sum that reaches 1 starts again near 0 and keeps
    // the fraction beyond it.
    state.time_of_day = t - std::trunc(t);
}

void regenerate(ServerState& state, Instant now) {
    for (auto& [id, p] : state.players) {
        // The full-health test also keeps the increment below from passing the maximum.
        if (p.dead || p.health >= max_health(p.level)) continue;
        // Both waits must be strictly exceeded. A player hurt at second 10 and last healed long
        // before gets nothing at second 15 exactly, one half-heart on the next tick, and another
        // once more than 3 s have passed since.
        if (elapsed(p.last_hurt, now) <= kRegenAfterHurt || elapsed(p.last_regen, now) <= kRegenPeriod) continue;
        p.last_regen = now;
        ++p.health;
        p.sender.send(server_msg::SetHealth{p.health});
    }
}

// Every furnace advances on each tick, but its contents are considered for sending only when it
// changed or the half-second report is due. The timer then restarts from zero without carrying the
// excess over.
void run_furnaces(ServerState& state) {
    const float sum = state.furnace_timer + kTickSeconds;
    const bool report = sum >= kFurnaceReportSeconds;
    state.furnace_timer = report ? 0.0f : sum;

    // Positions are collected first because the send takes the state as mutable; nothing is
    // iterating over the containers by then.
    std::vector<BlockPos> listed;
    for (auto& [pos, container] : state.containers) {
        if (container.kind != ContainerKind::Furnace) continue;
        const bool changed = furnace_tick(container, kTickSeconds);
        if (report || changed) listed.push_back(pos);
    }
    for (const BlockPos& pos : listed) {
        for (const auto& [id, p] : state.players) {
            // One viewer is enough, since the call names the container and not a player; without
            // the break it would be repeated for each viewer.
            if (p.open_container == pos) {
                send_container_contents(state, pos);
                break;
            }
        }
    }
}

void autosave(ServerState& state) {
    // The save starts before the unloading, so the changed sections have already been taken into a
    // job and, with a writer, counted in world.saving when far sections are looked at.
    start_save(state);
    std::vector<ChunkPos> around;
    around.reserve(state.players.size());
    for (const auto& [id, p] : state.players) around.push_back(player_section(p.pos));
    unload_far_sections(state.world, around, state.config.view_distance);
}

}  // namespace

Instant SteadyTickClock::now() { return std::chrono::steady_clock::now(); }

void SteadyTickClock::sleep_until(Instant deadline) { std::this_thread::sleep_until(deadline); }

// Starting all three at `now` puts the first broadcast and the first autosave a full period after
// the start.
TickTimes tick_times_start(Instant now) { return TickTimes{now, now, now}; }

const char* tick_step_name(TickStep step) {
    // Indexed by the enum's value, so the names must stay in the order of TickStep and match
    // kTickSteps in number.
    static constexpr std::array<const char*, kTickSteps> names{
        "saves", "events", "streaming", "items", "world", "regeneration", "furnaces", "projectiles", "time broadcast",
        "autosave"};
    return names[static_cast<size_t>(step)];
}

namespace {

// Each step's time since the one before, when asked for.
struct StepClock {
    using Clock = std::chrono::steady_clock;
    TickStepTimes* took;
    // Reads `took`, so it must stay declared after it. Without a request for times the clock is
    // never read.
    Clock::time_point last = took ? Clock::now() : Clock::time_point{};
    // Charges all the time since the previous lap to `step`; work placed between two laps counts
    // for the later one, as the day's advance does for Events.
    void lap(TickStep step) {
        if (!took) return;
        const auto t = Clock::now();
        (*took)[static_cast<size_t>(step)] = t - last;
        last = t;
    }
};

}  // namespace

void run_tick(ServerState& state, Channel<ServerEvent>& events, TickTimes& times, Instant now, TickStepTimes* took) {
    StepClock clock{took};
    // Comes first so that sections whose write failed are marked dirty again before this tick's
    // autosave can collect them.
    collect_saves(state.world);
    clock.lap(TickStep::Saves);
    handle_events(state, events, now);
    advance_day(state);
    clock.lap(TickStep::Events);
    stream_sections(state);
    clock.lap(TickStep::Streaming);
    if (!state.items.empty()) step_dropped_items(state, now);
    clock.lap(TickStep::Items);
    tick_world(state, now);
    clock.lap(TickStep::World);
    regenerate(state, now);
    clock.lap(TickStep::Regeneration);
    run_furnaces(state);
    clock.lap(TickStep::Furnaces);
    if (!state.projectiles.empty()) step_projectiles(state, now);
    clock.lap(TickStep::Projectiles);
    if (elapsed(times.last_time_broadcast, now) > kTimeBroadcastPeriod) {
        times.last_time_broadcast = now;
        broadcast(state.players, server_msg::SetTime{state.time_of_day});
    }
    clock.lap(TickStep::TimeBroadcast);
    if (elapsed(times.last_autosave, now) > kAutosavePeriod) {
        times.last_autosave = now;
        autosave(state);
    }
    clock.lap(TickStep::Autosave);
}

void run_tick_loop(ServerState& state, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop,
                   TickClock& clock) {
    TickTimes times = tick_times_start(clock.now());
    while (!stop->load()) {
        run_tick(state, *receiver, times, clock.now());
        // Traced from 0: a 20 ms tick sleeps until 50. If the next takes 70 ms it ends at 120,
        // past its deadline of 100, so the deadline becomes 120 and the following tick starts at
        // once, with its own end due at 170.
        times.deadline += kTickPeriod;
        const Instant now = clock.now();
        if (now < times.deadline)
            clock.sleep_until(times.deadline);
        else
            times.deadline = now;
    }
    save_world(state);
    console_out("[serveur] arrêt");
}

void run_tick_loop(ServerState& state, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop) {
    SteadyTickClock clock;
    run_tick_loop(state, std::move(receiver), std::move(stop), clock);
}

bool run_server_thread(ServerConfig config, ChannelPtr<ServerEvent> receiver, std::shared_ptr<std::atomic<bool>> stop) {
    // An exception leaving a thread's function would end the whole process, so it is reported here
    // and turned into false.
    try {
        auto state = open_world(std::move(config));
        if (!state) {
            console_err(state.error());
            return false;
        }
        run_tick_loop(*state, std::move(receiver), std::move(stop));
        return true;
    } catch (const std::exception& e) {
        console_err(fmt::format("[serveur] ERREUR : {}", e.what()));
        return false;
    }
}

}  // namespace quervel
