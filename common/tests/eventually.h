// Waiting in tests for what another thread or process does: bounded by a generous time, never by a guess.
#pragma once
#include <chrono>
#include <thread>

namespace quervel::testing {

// How long a test waits for something that normally takes milliseconds. Long enough for a
// machine ten times slower (a sanitizer build under load) or a thread put aside for seconds;
// only ever spent in full by a test that fails anyway.
inline constexpr std::chrono::seconds kPatience{30};

// Asks `done` until it holds or `within` has passed; its last answer.
template <typename Done>
bool eventually(Done&& done, std::chrono::milliseconds within = kPatience) {
    const auto give_up = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= give_up) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace quervel::testing
