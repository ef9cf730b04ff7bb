// SDL scancodes to the client's key codes; the only place that knows SDL's key numbering.
#include "client/platform/keys.h"

#include <SDL2/SDL_scancode.h>

namespace quervel {

// Turns SDL scancodes into one-byte key codes and picks the hotbar digits out of them. The
// assertions stop the build if a listed constant differs from SDL's, which is what lets the
// conversion be a range check and a cast with no table.
static_assert(key::A == SDL_SCANCODE_A && key::Z == SDL_SCANCODE_Z);
static_assert(key::Digit1 == SDL_SCANCODE_1 && key::Digit9 == SDL_SCANCODE_9 && key::Digit0 == SDL_SCANCODE_0);
static_assert(key::Enter == SDL_SCANCODE_RETURN && key::Escape == SDL_SCANCODE_ESCAPE);
static_assert(key::Backspace == SDL_SCANCODE_BACKSPACE && key::Tab == SDL_SCANCODE_TAB);
static_assert(key::Space == SDL_SCANCODE_SPACE && key::Slash == SDL_SCANCODE_SLASH);
static_assert(key::F1 == SDL_SCANCODE_F1 && key::F3 == SDL_SCANCODE_F3 && key::F12 == SDL_SCANCODE_F12);
static_assert(key::Delete == SDL_SCANCODE_DELETE && key::NumpadEnter == SDL_SCANCODE_KP_ENTER);
static_assert(key::ArrowRight == SDL_SCANCODE_RIGHT && key::ArrowLeft == SDL_SCANCODE_LEFT);
static_assert(key::ArrowDown == SDL_SCANCODE_DOWN && key::ArrowUp == SDL_SCANCODE_UP);
static_assert(key::ControlLeft == SDL_SCANCODE_LCTRL && key::ShiftLeft == SDL_SCANCODE_LSHIFT);
static_assert(key::AltLeft == SDL_SCANCODE_LALT && key::SuperLeft == SDL_SCANCODE_LGUI);
static_assert(key::ControlRight == SDL_SCANCODE_RCTRL && key::ShiftRight == SDL_SCANCODE_RSHIFT);
static_assert(key::AltRight == SDL_SCANCODE_RALT && key::SuperRight == SDL_SCANCODE_RGUI);

std::optional<int> hotbar_digit(uint8_t code) {
    // The digit codes are consecutive: Digit3 is 32, so 32 - 30 + 1 = 3. Digit0 is 39, just past
    // the range.
    if (code >= key::Digit1 && code <= key::Digit9) return code - key::Digit1 + 1;
    return std::nullopt;
}

std::optional<uint8_t> key_code_from_scancode(int scancode) {
    // Without the upper bound the cast would wrap, and scancode 260 would pass for 4, the A key.
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode > 255) return std::nullopt;
    return static_cast<uint8_t>(scancode);
}

}  // namespace quervel
