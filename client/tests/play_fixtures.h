// Test helpers for the play phases: what the session sent, and the input of one frame.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "client/app/frame_input.h"
#include "client/tests/game_fixtures.h"

namespace quervel::testing {

// Everything the session has queued for the server since the last call.
inline std::vector<ClientMessage> sent_messages(LinkedSession& link) {
    std::vector<ClientMessage> out;
    while (auto m = link.sent->try_receive()) out.push_back(std::move(*m));
    return out;
}

inline FrameInput typed(std::string text, std::initializer_list<uint8_t> pressed = {}) {
    FrameInput in;
    in.text_typed = std::move(text);
    in.keys_pressed = pressed;
    return in;
}

inline FrameInput pressed(std::initializer_list<uint8_t> keys) { return typed("", keys); }

inline FrameInput holding(std::initializer_list<uint8_t> keys) {
    FrameInput in;
    for (uint8_t k : keys) in.keys_held.set(k);
    return in;
}

}  // namespace quervel::testing
