// The pause menu over a running game: three centred buttons computed from the window size.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "client/ui/ui_batch.h"

namespace quervel {

enum class PauseButton : uint8_t { Resume = 0, Settings = 1, QuitToTitle = 2 };

inline constexpr float kPauseButtonWidth = 360.0f, kPauseButtonHeight = 46.0f;  // times the scale

// Tops at 0.42 h, then 58 s and 116 s lower.
float pause_button_top(PauseButton button, float height, float scale);

// Whether the cursor lies on a button of that size centred across the window, bounds included.
bool hit_centered_button(std::array<float, 2> cursor, float window_width, float width, float height, float top);

// The button under the cursor, tested in order.
std::optional<PauseButton> pause_button_at(std::array<float, 2> cursor, float width, float height, float scale);

// "Pause" and the three buttons, lit under the cursor.
void draw_pause_menu(UiBatch& batch, float width, float height, float scale, std::array<float, 2> cursor);

}  // namespace quervel
