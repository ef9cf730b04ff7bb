/*
 * Clicks the settings panel at computed pixel positions and checks the values, the returned flags
 * and the file written. One draw call both lays out the panel and handles the click, so each
 * simulated click is a single draw with the button down. The point helpers repeat the panel's
 * layout for one fixed window and must follow it if it moves. A DataHome comes first in each test,
 * since a click that changes a setting saves at once.
 */
#include "client/shell/settings_panel.h"

#include <gtest/gtest.h>

#include "client/tests/data_home.h"
#include "client/tests/files.h"

namespace quervel {
namespace {

using testing::DataHome;

// Window 1280 x 720 at scale 1: x0 = 360, y0 = 190; row i's top is 216 + 50 i.
constexpr float kW = 1280, kH = 720;
// 360 is the panel's left edge and 320 the button's offset in it; 20 and 22 lead inside the
// button. Row 1 gives (700, 288).
UiPoint minus_of(int row) { return {360 + 320 + 20, 216 + 50.0f * static_cast<float>(row) + 22}; }
UiPoint plus_of(int row) { return {360 + 518 + 20, 216 + 50.0f * static_cast<float>(row) + 22}; }
constexpr UiPoint kBack{640, 190 + 284 + 22};

SettingsPanelResult click_at(Settings& s, UiPoint p) {
    UiBatch batch;
    return draw_settings_panel(s, batch, kW, kH, 1.0f, p, true);
}

TEST(SettingsPanel, ClicksStepClampAndSave) {
    DataHome home;
    Settings s;
    // With a token present, load_settings has no reason to make one and rewrite the file.
    s.token = "0123456789abcdef0123456789abcdef";
    std::vector<std::string_view> shown;
    // Quality starts at 2 and goes 1, 0, 0. The third click is clamped yet still reports a change.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(click_at(s, minus_of(0)).changed);
        shown.push_back(quality_label(s.quality));
    }
    EXPECT_EQ(shown, (std::vector<std::string_view>{"Moyenne", "Basse", "Basse"}));

    s.view_distance = 20;
    // Removed so that only the next click can bring the file back.
    std::filesystem::remove(home.data() / "settings.txt");
    const auto r = click_at(s, plus_of(1));
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.back);
    EXPECT_EQ(s.view_distance, 20u);
    EXPECT_EQ(load_settings().view_distance, 20u);  // saved even though nothing moved

    struct Case { UiPoint at; uint32_t Settings::*field; uint32_t expected; };
    // The clicks act on the same Settings in turn, so music goes from 50 to 60 and then 70. View
    // distance moves by 2, volume and music by 10.
    const Case cases[] = {
        {minus_of(1), &Settings::view_distance, 18},
        {plus_of(2), &Settings::sensitivity, 110},
        {minus_of(3), &Settings::volume, 70},
        {plus_of(4), &Settings::music, 60},
        // The button's edge still counts.
        {{360 + 518, 216 + 50 * 4 + 2}, &Settings::music, 70},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(click_at(s, c.at).changed);
        EXPECT_EQ(s.*c.field, c.expected);
    }
    EXPECT_EQ(testing::read_all(home.data() / "settings.txt"), settings_text(s));
}

TEST(SettingsPanel, BackHoverAndNoClick) {
    DataHome home;
    Settings s;
    const auto back = click_at(s, kBack);
    EXPECT_TRUE(back.back);
    EXPECT_FALSE(back.changed);

    UiBatch batch;
    // The final false means no click: the pointer only hovers, so nothing may change and no file
    // may appear.
    const auto idle = draw_settings_panel(s, batch, kW, kH, 1.0f, plus_of(0), false);
    EXPECT_FALSE(idle.changed || idle.back);
    EXPECT_FALSE(std::filesystem::exists(home.data() / "settings.txt"));
    // The hovered "+" of the first row is filled in the highlight colour.
    bool highlighted = false;
    for (const auto& v : batch.vertices) {
        // (878, 218) is the button's top left corner, 360 + 518 and 216 + 2. At scale 1 these are
        // whole numbers, so exact comparison holds.
        if (v.layer == kFlatLayer && v.pos[0] == 878 && v.pos[1] == 218 && v.color[0] == 0.9f && v.color[1] == 0.45f)
            highlighted = true;
    }
    EXPECT_TRUE(highlighted);
}

}  // namespace
}  // namespace quervel
