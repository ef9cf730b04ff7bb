// The heads-up display and every panel rendered off screen over a grass floor, each checked for
// being drawn where its layout says, and kept under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/game/inventory/inventory_layout.h"
#include "client/hud/hud.h"
#include "client/render/frame.h"
#include "client/render/renderer.h"
#include "client/shot/png.h"
#include "client/tests/game_fixtures.h"
#include "client/tests/gl_fixture.h"
#include "client/tests/grass_floor.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;

// Renders the overlay and its panels through the real renderer, saves the pictures and checks a
// few of their pixels. Setup builds the renderer, the floor and a filled session, then keeps one
// picture of the world without overlay. A test adjusts the session and calls `picture`, which
// draws the overlay into a batch, renders it from the same camera and writes a PNG. The pixels are
// then compared with the bare world and sampled along the expected frame. Position, yaw and pitch
// must stay as setup left them, or changes in the world would count as overlay.
constexpr uint32_t kWidth = 1280, kHeight = 720;

class HudPictures : public testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip raised in the base setup only leaves the base function, so this one has to return
        // by itself before it touches the device.
        if (IsSkipped()) return;
        // The renderer is optional because it can only be built once the device exists. It gets
        // the same format as the target below, since a pipeline's colour format must match its
        // attachment.
        renderer.emplace(create_renderer(device, queue, gpu::TextureFormat::Rgba8UnormSrgb));
        target = device.create_texture({.label = "capture",
                                        .width = kWidth,
                                        .height = kHeight,
                                        .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                        .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        testing::lay_grass_floor(*renderer);
        fill_session();
        // Taken last: it needs the floor already uploaded and the camera that `fill_session`
        // places.
        world = render(nullptr);
    }

    // A player some way into a game: a full hotbar, a bag, the chat, a boss and a friend in view.
    void fill_session() {
        s.welcomed = s.movement_enabled = true;
        // The grass blocks lie at y = 63, so their tops, and the player's feet, are at 64.
        s.position = {0.5f, 64, 6.5f};
        s.yaw = 0.3f;
        s.pitch = -0.15f;
        s.level = 12;
        s.xp = 140;
        s.health = 15;
        s.quest = 7;
        s.player_name = "Odile";
        const ItemStack hotbar[] = {{Block::TideSword, 1, 40, 1}, {Block::IronPickaxe, 1, 120, 0}, {Block::Torch, 23},
                                    {Block::OakPlanks, 64},       {Block::Apple, 5},                {Block::Furnace, 1},
                                    {Block::Cobblestone, 37},     {Block::Coal, 12},                {Block::Bread, 3}};
        // The first nine inventory slots are the hotbar; the indices from 10 up fill the bag.
        for (int i = 0; i < 9; ++i) s.inventory[i] = hotbar[i];
        s.inventory[10] = ItemStack{Block::IronArmor, 1};
        s.inventory[12] = ItemStack{Block::IronIngot, 7};
        s.inventory[13] = ItemStack{Block::RuneSharp, 2};
        s.inventory[20] = ItemStack{Block::OakLog, 16};
        s.inventory[27] = ItemStack{Block::Stick, 9};
        s.hotbar_slot = 0;
        // Colours the samples in diagonal bands seven steps wide, so that a shifted or turned
        // picture is easy to notice. Sample 50 is column 1, row 1, so f = 2/7.
        for (int i = 0; i < 49 * 49; ++i) {
            const float f = static_cast<float>((i % 49 + i / 49) % 7) / 7;
            s.minimap.push_back({0.25f + 0.2f * f, 0.55f - 0.1f * f, 0.2f, 1});
        }
        s.minimap_centre = {0, 64, 6};
        for (int i = 0; i < 113 * 113; ++i) {
            const int x = i % 113, z = i / 113;
            // A round lake centred on sample (30, 80), with a radius of about 17 samples (the root
            // of 300).
            const bool water = (x - 30) * (x - 30) + (z - 80) * (z - 80) < 300;
            s.map_image.push_back(water ? Rgba{0.15f, 0.3f, 0.7f, 1} : Rgba{0.3f + 0.002f * x, 0.55f, 0.25f + 0.001f * z, 1});
        }
        s.map_centre = {0, 64, 6};
        s.mobs[1].kind = MobKind::Zombie;
        s.mobs[1].position = {12, 64, -4};
        s.mobs[2].kind = MobKind::Cow;
        s.mobs[2].position = {-8, 64, 16};
        s.players[7].name = "Bertille";
        s.players[7].position = s.players[7].target_position = {-3, 64, -6};
        // A fixed instant rather than the real clock, so that fades and animation come out the
        // same on each run. It must be set before the boss and the chat, whose ages are counted
        // back from it: both are recent enough to show.
        now = s.started + 3s;
        s.boss = {MobKind::Watcher, 140, 200, now - 500ms};
        for (const char* line : {"Bienvenue sur Quervel !", "<Bertille> on se retrouve à la tour ?", "<Odile> j'arrive"})
            s.chat.push_back({line, now - 2s});
        s.hover_text = "Clic droit : ouvrir";
        s.breaking = {true, {0, 63, 2}, 0.4f};
    }

    // With a null batch only the world is drawn, which gives the reference picture. A failed frame
    // is reported, but the texture is still read back.
    std::vector<uint8_t> render(const UiBatch* batch) {
        FrameInputs in;
        in.camera = {s.position[0], s.position[1] + kEyeHeight, s.position[2]};
        in.yaw = s.yaw;
        in.pitch = s.pitch;
        in.time_of_day = 0.4f;
        in.ui_batch = batch;
        EXPECT_TRUE(render_frame(*renderer, device.default_view(target), kWidth, kHeight, in).has_value());
        return read_back(target);
    }

    // Draws at scale 1 and at the fixed `now`, then saves the picture before any check on it, so
    // that a failing picture can be looked at too.
    std::vector<uint8_t> picture(const std::string& name) {
        UiBatch batch;
        draw_hud_at(s, batch, kWidth, kHeight, 1, now);
        const std::vector<uint8_t> px = render(&batch);
        const std::filesystem::path folder = std::filesystem::path(QUERVEL_BINARY_DIR) / "pictures";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(write_png_rgba(folder / ("hud_" + name + ".png"), kWidth, kHeight, px).has_value());
        return px;
    }

    // The share of pixels that the overlay changed.
    float changed(const std::vector<uint8_t>& px) const {
        size_t n = 0;
        // Steps by four bytes, one pixel at a time, and compares red, green and blue but not
        // alpha. A difference of 1 or 2 is taken as rounding.
        for (size_t i = 0; i < px.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(px[i + c] - world[i + c]) > 2) {
                    ++n;
                    // Leaves the channel loop, so a pixel counts once however many of its channels
                    // differ.
                    break;
                }
        return static_cast<float>(n) / (kWidth * kHeight);
    }

    // The warm tan of the panels' edges, far from sky, grass and the dark veil.
    static bool edge_coloured(const std::vector<uint8_t>& px, float x, float y) {
        // Rows are packed without padding, four bytes a pixel, and the fractions are cut off. The
        // point (1119.5, 47.25) is column 1119 of row 47: (47 × 1280 + 1119) × 4 = 245116.
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        // Greys fail because their channels are equal, and greens fail when their red is low. The
        // sums are done in int, so adding 25 cannot wrap round a byte.
        return px[i] > 170 && px[i] > px[i + 2] + 25 && px[i + 1] > px[i + 2];
    }

    // The edge along the left of the frame, and nothing of it just outside.
    void expect_frame(const std::vector<uint8_t>& px, float x, float y, float h, float thickness) {
        // Three heights are sampled, so a frame that is too short or stands too low misses at
        // least one of them.
        for (float t : {0.25f, 0.5f, 0.75f}) {
            EXPECT_TRUE(edge_coloured(px, x + thickness / 2, y + h * t)) << x << " " << y + h * t;
            EXPECT_FALSE(edge_coloured(px, x - 3, y + h * t)) << x - 3 << " " << y + h * t;
        }
    }

    testing::LinkedSession linked;
    // Refers into `linked`, which therefore has to be declared first.
    GameSession& s = linked.session;
    Instant now;
    std::optional<Renderer> renderer;
    gpu::Texture target;
    std::vector<uint8_t> world;  // the floor and sky without the overlay
};

TEST_F(HudPictures, InPlay) {
    const std::vector<uint8_t> px = picture("play");
    // Five per cent of the picture is 46,080 pixels.
    EXPECT_GT(changed(px), 0.05f);
    // The minimap's tan frame, left of its well.
    expect_frame(px, 1280 - 147 - 12 - 3, 9, 153, 3);
}

TEST_F(HudPictures, EveryPanel) {
    struct Panel {
        std::string name;
        uint8_t panel;
        GameMode mode;
        std::optional<uint8_t> container;  // kind: 0 chest, 1 furnace
    };
    const Panel list[] = {{"sac", panels::Bag, GameMode::Survival, {}},
                          {"catalogue", panels::Bag, GameMode::Creative, {}},
                          {"etabli", panels::CraftingTable, GameMode::Survival, {}},
                          {"villageois", panels::Trade, GameMode::Survival, {}},
                          {"coffre", panels::Container, GameMode::Survival, 0},
                          {"four", panels::Container, GameMode::Survival, 1},
                          {"guide", panels::Guide, GameMode::Survival, {}},
                          {"journal", panels::Journal, GameMode::Survival, {}},
                          {"runes", panels::Runes, GameMode::Survival, {}},
                          {"personnage", panels::Sheet, GameMode::Survival, {}},
                          {"carte", panels::Map, GameMode::Survival, {}}};
    for (const Panel& p : list) {
        s.panel_open = true;
        s.panel = p.panel;
        s.mode = p.mode;
        // The session is reused from panel to panel, so the slots of an earlier container are
        // dropped first.
        s.container_slots.reset();
        if (p.container) {
            s.container_kind = *p.container;
            // A furnace has three slots, filled below with ore, coal and ingots; a chest has 27.
            s.container_slots = std::vector<Slot>(*p.container == 1 ? 3 : 27);
            if (*p.container == 1) {
                (*s.container_slots)[0] = ItemStack{Block::IronOre, 4};
                (*s.container_slots)[1] = ItemStack{Block::Coal, 6};
                (*s.container_slots)[2] = ItemStack{Block::IronIngot, 2};
                s.container_progress = 0.6f;
                s.container_burn = 0.7f;
            } else {
                (*s.container_slots)[4] = ItemStack{Block::Bread, 8};
                (*s.container_slots)[20] = ItemStack{Block::GoldOre, 3};
            }
        }
        // The pointer over the first entry, so that a tooltip shows too.
        s.screen_size = {kWidth, kHeight};
        // The layout is computed from the session alone, so size and scale go in first. They match
        // what `picture` draws with, which makes the layout's frame comparable with the pixels.
        s.ui_scale = 1;
        const InventoryLayout layout = inventory_layout(s);
        s.mouse = layout.entries.empty() ? std::array<float, 2>{5, 5}
                                         : std::array<float, 2>{layout.entries[5].x + 10, layout.entries[5].y + 10};
        const std::vector<uint8_t> px = picture(p.name);
        EXPECT_GT(changed(px), 0.2f) << p.name;
        // Names the panel in failures reported from inside `expect_frame`.
        SCOPED_TRACE(p.name);
        // The character sheet and the map have frames of their own, while the others follow the
        // layout. The sheet is 700 × 400 and centred, so its corner is (290, 160). The map is 565
        // wide with an edge of 4 around it: x = 357.5 - 4 = 353.5 and height 565 + 8 = 573.
        switch (p.panel) {
            case panels::Sheet: expect_frame(px, (kWidth - 700) / 2.0f, (kHeight - 400) / 2.0f, 400, 3); break;
            case panels::Map: expect_frame(px, (kWidth - 565) / 2.0f - 4, 6, 573, 4); break;
            default: expect_frame(px, layout.x, layout.y, layout.height, 3);
        }
    }
}

}  // namespace
}  // namespace quervel
