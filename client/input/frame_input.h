// The input gathered between two frames: keys, typed text, mouse motion, wheel and clicks.
#pragma once
#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quervel {

// Filled by the window event handler, read by one frame, then cleared (held state stays).
struct FrameInput {
    std::vector<uint8_t> keys_pressed;     // in order; repeats only for Backspace
    // When each of keys_pressed went down (the epoch when unknown); may be shorter than it.
    std::vector<std::chrono::steady_clock::time_point> keys_pressed_at;
    std::string text_typed;                // UTF-8, repeats included
    std::bitset<256> keys_held;            // indexed by key code
    std::array<double, 2> mouse_motion{};  // raw device units, summed while grabbed
    std::array<float, 2> mouse_position{};  // window pixels
    float wheel = 0.0f;                     // lines; pixels count 1/30 of a line
    bool left_held = false, right_held = false;
    bool left_grab_clicked = false, right_grab_clicked = false;
    bool left_clicked = false, right_clicked = false;
    // Released after a press in the same frame: still held for that frame, so a click quicker
    // than a frame still reaches the actions that want the button held.
    bool left_released = false, right_released = false;
};

inline bool key_pressed(const FrameInput& input, uint8_t code) {
    return std::find(input.keys_pressed.begin(), input.keys_pressed.end(), code) != input.keys_pressed.end();
}

inline bool key_held(const FrameInput& input, uint8_t code) { return input.keys_held.test(code); }

}  // namespace quervel
