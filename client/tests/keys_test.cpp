// The key codes: SDL scancodes below 256 name a key, the rest are ignored.
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "client/platform/keys.h"

namespace quervel {
namespace {

TEST(Keys, ScancodesBecomeKeyCodes) {
    struct Case {
        int scancode;
        std::optional<uint8_t> code;
    };
    // Out-of-range numbers must be refused rather than cut down to a byte: SDL numbers AUDIONEXT
    // 258, which would wrap to 2, and -4 would wrap to 252, both of which could pass for real
    // keys. SDL_SCANCODE_UNKNOWN is 0 and fits a byte, yet it names no key either.
    const Case cases[] = {
        {SDL_SCANCODE_W, key::W},
        {SDL_SCANCODE_ESCAPE, key::Escape},
        {SDL_SCANCODE_KP_ENTER, key::NumpadEnter},
        {SDL_SCANCODE_BACKSPACE, key::Backspace},
        {SDL_SCANCODE_1, key::Digit1},
        {SDL_SCANCODE_UP, key::ArrowUp},
        {SDL_SCANCODE_RGUI, key::SuperRight},
        {SDL_SCANCODE_F3, key::F3},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},
        {SDL_SCANCODE_AUDIONEXT, std::nullopt},  // numbered above 255
        {-4, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(key_code_from_scancode(c.scancode), c.code) << c.scancode;
}

TEST(Keys, OnlyTheTopRowDigitsOneToNineAreHotbarDigits) {
    EXPECT_EQ(hotbar_digit(key::Digit1), 1);
    EXPECT_EQ(hotbar_digit(key::Digit9), 9);
    EXPECT_EQ(hotbar_digit(key::Digit0), std::nullopt);
    EXPECT_EQ(hotbar_digit(key::A), std::nullopt);
    // The keypad's 1 has its own scancode, so it is not taken for the top row's.
    EXPECT_EQ(hotbar_digit(SDL_SCANCODE_KP_1), std::nullopt);
}

}  // namespace
}  // namespace quervel
