// The window's events as the application sees them.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

namespace quervel {

namespace app_event {
// An identified physical key went down (possibly a repeat) or up.
struct Key {
    uint8_t code = 0;
    bool pressed = false;
    bool repeat = false;
    // When it happened, which may be well before the frame that reads it; the epoch when unknown.
    std::chrono::steady_clock::time_point at{};
};
// Text that key presses produced, repeats included.
struct Text {
    std::string text;
};
struct Resized {
    uint32_t width = 0, height = 0;  // pixels
};
struct CloseRequested {};
struct FocusGained {};
struct FocusLost {};
struct CursorMoved {
    float x = 0, y = 0;  // window pixels
};
// Vertical wheel movement, in lines or in pixels.
struct Wheel {
    float amount = 0;
    bool pixels = false;
};
enum class Button : uint8_t { Left, Right, Other };
struct MouseButton {
    Button button = Button::Other;
    bool pressed = false;
};
// Raw device motion, for looking around.
struct MouseMotion {
    double dx = 0, dy = 0;
};
// An audio output device went away (the audio library has no stream error of its own).
struct AudioDeviceRemoved {
    uint32_t device = 0;
};
}  // namespace app_event

using AppEvent = std::variant<app_event::Key, app_event::Text, app_event::Resized, app_event::CloseRequested,
                              app_event::FocusGained, app_event::FocusLost, app_event::CursorMoved, app_event::Wheel,
                              app_event::MouseButton, app_event::MouseMotion, app_event::AudioDeviceRemoved>;

}  // namespace quervel
