// One menu frame's keys, typed text, wheel and click, against what the previous frame drew.
#pragma once
#include <chrono>
#include <optional>

#include "client/input/frame_input.h"
#include "client/menu/menu_state.h"

namespace quervel {

// Two clicks on the same world row closer than this open it.
inline constexpr std::chrono::milliseconds kDoubleClick{400};

// Runs once per menu frame, before drawing; `now` times the double click.
MenuAction handle_menu_input(MenuState& menu, const std::optional<MenuHit>& hit, const FrameInput& input,
                             std::chrono::steady_clock::time_point now);

}  // namespace quervel
