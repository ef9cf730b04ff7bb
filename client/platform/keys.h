// The client's key codes: one byte per physical key, numbered as SDL's scancodes below 256.
#pragma once
#include <cstdint>
#include <optional>

namespace quervel {

// Key codes follow the physical position of the key, not the keyboard layout; the letters
// that open panels are read from typed text instead.
namespace key {
inline constexpr uint8_t A = 4, B = 5, C = 6, D = 7, E = 8, F = 9, G = 10, H = 11, I = 12, J = 13, K = 14,
                         L = 15, M = 16, N = 17, O = 18, P = 19, Q = 20, R = 21, S = 22, T = 23, U = 24, V = 25,
                         W = 26, X = 27, Y = 28, Z = 29;
inline constexpr uint8_t Digit1 = 30, Digit2 = 31, Digit3 = 32, Digit4 = 33, Digit5 = 34, Digit6 = 35,
                         Digit7 = 36, Digit8 = 37, Digit9 = 38, Digit0 = 39;
inline constexpr uint8_t Enter = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44, Slash = 56;
inline constexpr uint8_t F1 = 58, F2 = 59, F3 = 60, F4 = 61, F5 = 62, F6 = 63, F7 = 64, F8 = 65, F9 = 66,
                         F10 = 67, F11 = 68, F12 = 69;
inline constexpr uint8_t Delete = 76, ArrowRight = 79, ArrowLeft = 80, ArrowDown = 81, ArrowUp = 82;
inline constexpr uint8_t NumpadEnter = 88;
inline constexpr uint8_t ControlLeft = 224, ShiftLeft = 225, AltLeft = 226, SuperLeft = 227, ControlRight = 228,
                         ShiftRight = 229, AltRight = 230, SuperRight = 231;
}  // namespace key

// The digit 1..9 of a top-row digit key, else none (0 is not a hotbar digit).
std::optional<int> hotbar_digit(uint8_t code);

// The key code of an SDL scancode; none for keys the client cannot name (unknown, or
// numbered 256 and above), whose events are ignored whole.
std::optional<uint8_t> key_code_from_scancode(int scancode);

}  // namespace quervel
