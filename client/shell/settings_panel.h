// The settings panel: five values changed with "-" and "+" buttons, and "Retour".
#pragma once
#include <cstdint>
#include <string_view>

#include "client/shell/settings.h"
#include "client/ui/ui_batch.h"

namespace quervel {

struct SettingsPanelResult {
    bool changed = false;  // a "-" or "+" was clicked; the settings are then saved at once
    bool back = false;     // "Retour" was clicked
};

// "Basse", "Moyenne" or "Haute".
std::string_view quality_label(uint8_t quality);

// Draws the panel for window size (width, height) at interface scale s and applies this
// frame's click at the cursor to `settings`.
SettingsPanelResult draw_settings_panel(Settings& settings, UiBatch& batch, float width, float height, float s,
                                        UiPoint cursor, bool click);

}  // namespace quervel
