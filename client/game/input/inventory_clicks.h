// Clicks on an open inventory screen: picking up, putting down, splitting, crafting and throwing out.
#pragma once
#include <cstdint>

namespace quervel {

struct GameSession;
struct FrameInput;

// One left or right click at the pointer, against the open panel's layout.
void inventory_clicks(GameSession& session, const FrameInput& input);
// Throws up to n items of an inventory slot the way the player looks; the message carries n as
// asked. Nothing happens for an empty or missing slot.
void drop_from_slot(GameSession& session, uint32_t slot, uint8_t n);

}  // namespace quervel
