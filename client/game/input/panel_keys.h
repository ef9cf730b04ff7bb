// Opening and closing the in-game panels, by their typed letters and Escape.
#pragma once
#include <cstdint>
#include <string_view>

namespace quervel {

struct GameSession;
struct FrameInput;

// Shows a panel with nothing carried, and clicks; the pointer is left alone.
void open_panel(GameSession& session, uint8_t panel);
// Back to the game: no panel, nothing carried, no container shown. Sends nothing.
void close_panel(GameSession& session);
// Whether some character of the text, with only A-Z lower-cased, is the letter.
bool text_has_letter(std::string_view text, char letter);
// The letter that closes a panel: "gjbcm" for the guide to the map, "b" for the others.
char panel_letter(uint8_t panel);
// With no panel open: a letter opens its panel, T, Enter or "/" the chat. With one open: its
// letter or Escape closes it, and clicks go to the slots.
void panel_keys(GameSession& session, const FrameInput& input, bool input_active);

}  // namespace quervel
