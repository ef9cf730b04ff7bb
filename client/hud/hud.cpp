// The heads-up display, step by step in drawing order: later quads cover earlier ones.
#include "client/hud/hud.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <fmt/core.h>

#include "client/game/client_world.h"
#include "client/hud/hud_draw.h"
#include "client/hud/markers.h"
#include "client/hud/panels.h"
#include "client/ui/font.h"
#include "client/world_view/entity_geometry.h"
#include "client/ui/icons.h"
#include "common/mob_kind.h"
#include "common/quest.h"
#include "common/util/numeric.h"
#include "common/version.h"

namespace quervel {
namespace {

constexpr std::string_view kConnecting = "Connexion au serveur…";
constexpr std::string_view kLoading = "Chargement du monde…";
constexpr std::string_view kAllQuestsDone = "Toutes les quêtes sont accomplies !";
constexpr std::string_view kYouDied = "Tu es mort !";
constexpr std::string_view kInventoryKept = "Ton inventaire est conservé.";
constexpr std::string_view kRespawn = "Réapparaître";

// Odd, so that one cell, column 24 of row 24, lies exactly in the middle.
constexpr int kMinimapSide = 49;
constexpr float kBossBarShown = 1.5f;     // seconds after the last boss status
constexpr float kChatFade = 10.0f;        // seconds a closed chat's line stays
constexpr float kNameTagRange = 64.0f;    // blocks from the own feet
constexpr float kFocal = 1.428148f;       // 1 / tan(35°): the 70° vertical field of view
constexpr float kNameTagHeight = 2.15f;   // above the feet
constexpr size_t kChatLinesClosed = 8, kChatLinesOpen = 14;

// ".##.##.", "#######", "#######", ".#####.", "..###..", "...#...".
constexpr uint8_t kHeart[6] = {0b0110110, 0b1111111, 0b1111111, 0b0111110, 0b0011100, 0b0001000};

// What the drawing steps of one frame share. `boss_shown`, `quest_top` and `top_block` carry
// layout from earlier steps to later ones: the boss bar moves the hover hint down, the minimap
// places the quest line, and the chat reads the final `top_block`. Reordering the steps changes
// the layout as well as what covers what.
struct Hud {
    GameSession& s;
    UiBatch& b;
    // Window size in pixels and the UI scale; lengths below are written as multiples of `u`, with
    // y growing downwards.
    float W, H, u;
    Instant now;
    float t;  // seconds since the session started
    bool boss_shown = false;
    float quest_top = 0;  // y_q
    float top_block = 0;  // the lowest edge of the texts along the top, which the chat stays below

    void rect(float x0, float y0, float x1, float y1, Rgba c) { push_flat_rect(b, x0, y0, x1, y1, c); }
    void whole_window(Rgba c) { rect(0, 0, W, H, c); }
};

// A slot number past the hotbar wraps round instead of reading another part of the inventory.
std::optional<ItemStack> held_stack(const GameSession& s) { return s.inventory[s.hotbar_slot % kHotbarSlots]; }

void loading_screen(Hud& h) {
    const float u = h.u;
    h.whole_window({0.05f, 0.07f, 0.1f, 0.85f});
    draw_text_centered(h.b, h.W / 2, h.H / 2 - 10 * u, 3 * u, h.s.welcomed ? kLoading : kConnecting, kWhite);
    draw_text_centered(h.b, h.W / 2, h.H / 2 + 25 * u, 2 * u, fmt::format("{} chunks reçus", h.s.world.sections.size()),
                       {0.7f, 0.75f, 0.8f, 1});
}

void hurt_flash(Hud& h) {
    const float k = h.s.knockback_timer, e = 60 * h.u, W = h.W, H = h.H;
    // Written as a negation so that a NaN timer draws nothing either.
    if (!(k > 0)) return;
    // The opacity equals the timer: 0.45 at 0.45, then 0.2 at 0.2, down to nothing.
    const Rgba c{0.8f, 0, 0, k / 0.45f * 0.45f};
    h.rect(0, 0, W, e, c);
    h.rect(0, H - e, W, H, c);
    // The side bands start below the top one and stop above the bottom one; overlapping
    // translucent corners would look darker.
    h.rect(0, e, e, H - e, c);
    h.rect(W - e, e, W, H - e, c);
}

void held_item(Hud& h) {
    const std::optional<ItemStack> held = held_stack(h.s);
    if (!held) return;
    // Half a sine wave takes the item out and back: `s` is 0 at swing 0, 1 at 0.5 and 0 again at
    // 1. At the peak it sits 60u further left and 50u higher.
    const float u = h.u, s = std::sin(h.s.swing * std::numbers::pi_v<float>);
    const float cx = h.W - 150 * u - 60 * u * s, cy = h.H - 120 * u - 50 * u * s;
    if (!icon_is_flat(held->item)) {
        draw_block_icon(h.b, cx, cy + 30 * u, 130 * u, held->item);
        return;
    }
    // Flat icons also tilt, from -0.15 radians at rest to -1.05 at the peak; with y pointing down,
    // a negative angle turns counter-clockwise. Block icons only move.
    const float a = -0.9f * s - 0.15f, ca = std::cos(a), sa = std::sin(a), r = 75 * u;
    auto corner = [&](float dx, float dy) { return UiPoint{cx + dx * ca - dy * sa, cy + dx * sa + dy * ca}; };
    push_quad(h.b, {corner(-r, -r), corner(r, -r), corner(r, r), corner(-r, r)}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
              static_cast<int32_t>(block_tile(held->item, 2)), kWhite);
}

void boss_bar(Hud& h) {
    const BossBar& boss = h.s.boss;
    // A maximum of 0 would divide by nothing: no bar, as for a dead boss.
    if (!boss.updated || seconds_since(*boss.updated, h.now) >= kBossBarShown || boss.health == 0 ||
        boss.max_health == 0)
        return;
    h.boss_shown = true;
    const float u = h.u, c = h.W / 2;
    // 52u is the lower edge of the bar drawn below.
    h.top_block = std::max(h.top_block, 52 * u);
    draw_text_centered(h.b, c, 14 * u, 2.5f * u, mob_display_name(boss.kind), {0.86f, 0.72f, 1, 1});
    h.rect(c - 262 * u, 32 * u, c + 262 * u, 52 * u, {0, 0, 0, 0.7f});
    // Clamped because health may exceed the maximum. With 150 of 200 the fill is 0.75, or 390u of
    // the 520u.
    const float fill = std::clamp(static_cast<float>(boss.health) / static_cast<float>(boss.max_health), 0.0f, 1.0f);
    h.rect(c - 260 * u, 34 * u, c - 260 * u + 520 * u * fill, 50 * u, {0.55f, 0.24f, 0.92f, 1});
}

void lightning_flash(Hud& h) {
    if (h.s.flash > 0) h.whole_window({0.9f, 0.93f, 1, 0.7f * h.s.flash});
}

void minimap(Hud& h) {
    // Set before the early return, so that the quest line moves up to the window's top when no map
    // is drawn.
    h.quest_top = 8 * h.u;
    if (h.s.panel_open || h.s.minimap.empty()) return;
    const float u = h.u;
    // A cell is a whole number of pixels and at least one, so cells meet without gaps or blurred
    // edges: scale 1 gives 3 pixels and a side of 147, scale 1.5 gives 5.
    const float c = std::max(1.0f, std::round(3 * u));
    const float side = kMinimapSide * c;
    const float left = h.W - side - 12 * u, top = 12 * u;
    h.rect(left - 3 * u, 9 * u, left + side + 3 * u, 15 * u + side, {0.86f, 0.74f, 0.55f, 0.9f});
    h.rect(left, top, left + side, top + side, {0.04f, 0.04f, 0.07f, 1});
    // A short picture leaves the dark background showing in the remaining cells, and samples
    // beyond the grid are ignored.
    const size_t samples = std::min<size_t>(h.s.minimap.size(), kMinimapSide * kMinimapSide);
    for (size_t i = 0; i < samples; ++i) {
        // Samples run row by row: number 50 falls in column 1 of row 1.
        const float x = left + static_cast<float>(i % kMinimapSide) * c, y = top + static_cast<float>(i / kMinimapSide) * c;
        h.rect(x, y, x + c, y + c, h.s.minimap[i]);
    }
    const float cx = left + 24.5f * c, cy = top + 24.5f * c, reach = 24.5f * c;
    const float mx = static_cast<float>(h.s.minimap_centre.x), mz = static_cast<float>(h.s.minimap_centre.z);
    // Two blocks a cell; markers beyond the picture's edge are left out.
    auto mapped = [&](const Vec3f& p) -> std::optional<UiPoint> {
        // With 3-pixel cells, a marker 10 blocks along +x lands 15 pixels right of the centre; +z
        // goes down, so -z is up. The reach of 24.5 cells is 49 blocks each way.
        const float dx = (p[0] - mx) * 0.5f * c, dz = (p[2] - mz) * 0.5f * c;
        if (!(std::abs(dx) < reach && std::abs(dz) < reach)) return std::nullopt;
        return UiPoint{cx + dx, cy + dz};
    };
    for (const auto& [id, mob] : h.s.mobs) {
        // Dead mobs can remain in the list after `died_at` is set, but get no marker.
        if (mob.died_at) continue;
        if (auto p = mapped(mob.position)) {
            const MobMarker m = mob_marker(mob.kind);
            push_centred_square(h.b, p->x, p->y, 2 * m.half_size * u, m.colour);
        }
    }
    for (const auto& [id, player] : h.s.players)
        if (auto p = mapped(player.position)) push_centred_square(h.b, p->x, p->y, 5 * u, {0.3f, 0.7f, 1, 1});
    // Drawn after the mobs and other players, so the own arrow stays visible on top of them.
    if (auto p = mapped(h.s.position)) draw_player_arrow(h.b, p->x, p->y, 7 * u, h.s.yaw);

    shadowed_text(h.b, cx - 3 * u, 14 * u, 1.5f * u, "N", {1, 1, 1, 0.9f});
    const std::string where =
        fmt::format("{} {} {}", saturating_cast<int32_t>(h.s.position[0]), saturating_cast<int32_t>(h.s.position[1]),
                    saturating_cast<int32_t>(h.s.position[2]));
    shadowed_text(h.b, left + side - text_width(where, 1.5f * u), top + side + 7 * u, 1.5f * u, where,
                  {1, 1, 1, 0.85f});
    // Leaves room for the coordinates written just under the map.
    h.quest_top = top + side + 24 * u;
}

void hover_hint(Hud& h) {
    if (!h.s.hover_text || h.s.panel_open || h.s.death_text) return;
    // With a boss bar, whose lower edge is at 52u, the hint starts 10u beneath it. This relies on
    // boss_bar having run already in this frame.
    const float u = h.u, top = h.boss_shown ? 62 * u : 12 * u;
    const float w = text_width(*h.s.hover_text, 2 * u);
    h.rect(h.W / 2 - w / 2 - 8 * u, top, h.W / 2 + w / 2 + 8 * u, top + 24 * u, {0, 0, 0, 0.55f});
    h.top_block = std::max(h.top_block, top + 24 * u);
    draw_text_centered(h.b, h.W / 2, top + 7 * u, 2 * u, *h.s.hover_text, kWhite);
}

void quest_line(Hud& h) {
    if (h.s.panel_open) return;
    const float u = h.u, y = h.quest_top;
    const Rgba title_colour{1, 0.88f, 0.6f, 1};
    // A quest number at or past the count means that everything is done, and the test also keeps
    // the index into QUESTS in range.
    if (h.s.quest >= kQuestCount) {
        h.top_block = std::max(h.top_block, y + 24 * u);
        shadowed_text(h.b, h.W - 14 * u - text_width(kAllQuestsDone, 2 * u), y + 6 * u, 2 * u, kAllQuestsDone,
                      title_colour);
        return;
    }
    const Quest& q = QUESTS[h.s.quest];
    // The longer of the two texts sets the box's width. They share a left edge at `t`, and the
    // longer one ends 22u from the window's edge, 14u inside the box.
    const float b = std::max(text_width(q.title, 2 * u), text_width(q.instruction, 1.5f * u));
    const float t = h.W - b - 22 * u;
    h.rect(t - 8 * u, y, h.W - 8 * u, y + 40 * u, {0, 0, 0, 0.42f});
    h.top_block = std::max(h.top_block, y + 40 * u);
    shadowed_text(h.b, t, y + 6 * u, 2 * u, q.title, title_colour);
    shadowed_text(h.b, t, y + 24 * u, 1.5f * u, q.instruction, {1, 1, 1, 0.8f});
}

void bow_charge(Hud& h) {
    const float b = h.s.bow_charge, u = h.u, cx = h.W / 2, cy = h.H / 2;
    if (!(b > 0)) return;
    h.rect(cx - 30 * u, cy + 24 * u, cx + 30 * u, cy + 29 * u, {0, 0, 0, 0.5f});
    // The bar grows from the left: half a charge fills 30u of 60u. It turns from yellow to white
    // at full charge.
    h.rect(cx - 30 * u, cy + 24 * u, cx - 30 * u + 60 * u * b, cy + 29 * u, b >= 1 ? kWhite : Rgba{1, 0.8f, 0.3f, 0.9f});
}

void crosshair(Hud& h) {
    const float u = h.u, k = std::floor(std::max(u, 1.0f)), cx = h.W / 2, cy = h.H / 2;
    const Rgba c{1, 1, 1, 0.8f};
    h.rect(cx - 9 * u, cy - k, cx + 9 * u, cy + k, c);
    h.rect(cx - k, cy - 9 * u, cx + k, cy + 9 * u, c);
}

void digging(Hud& h) {
    if (!h.s.breaking.active) return;
    const float p = h.s.breaking.progress, u = h.u, cx = h.W / 2, cy = h.H / 2;
    // This bar ends 20u below the centre and the bow's begins at 24u, so the two never overlap.
    h.rect(cx - 20 * u, cy + 16 * u, cx + 20 * u, cy + 20 * u, {0, 0, 0, 0.5f});
    h.rect(cx - 20 * u, cy + 16 * u, cx - 20 * u + 40 * u * p, cy + 20 * u, {1, 1, 1, 0.9f});
}

struct Hotbar {
    float x0, y0;
};

// The bar is 450u wide and centred, with its top 60u above the window's bottom. A 1280 by 720
// window at scale 1 puts it at (415, 660).
Hotbar hotbar_place(const Hud& h) { return {h.W / 2 - 225 * h.u, h.H - 60 * h.u}; }

void hotbar(Hud& h, Hotbar bar) {
    const float u = h.u, x0 = bar.x0, y0 = bar.y0;
    h.rect(x0 - 3 * u, y0 - 3 * u, x0 + 453 * u, y0 + 53 * u, {0.08f, 0.08f, 0.1f, 0.55f});
    for (int i = 0; i < kHotbarSlots; ++i) {
        const float x = x0 + 50 * u * static_cast<float>(i);
        h.rect(x + 2 * u, y0 + 2 * u, x + 48 * u, y0 + 48 * u, {1, 1, 1, 0.08f});
        if (const Slot& slot = h.s.inventory[i]) draw_item_stack(h.b, x + 25 * u, y0 + 25 * u, 50 * u, *slot, u);
        if (i == h.s.hotbar_slot) draw_outline(h.b, x - u, y0 - u, 52 * u, 52 * u, 3 * u, {1, 0.95f, 0.8f, 1});
    }
}

// Heart rows: ten hearts, and one more for every second level up to twenty more.
int heart_count(const GameSession& s) { return max_health(s.level) / 2; }
// Rounds up, so a partly filled row counts: 10 hearts take one row, 11 take two.
int heart_rows(const GameSession& s) { return (heart_count(s) + 9) / 10; }

// The held item's name: above the hotbar in Creative, above the hearts in Survival.
float held_name_y(const Hud& h, Hotbar bar) {
    // Each heart row lifts the name by 16u, slightly more than the 15u between rows, so it stays
    // clear of them. One row puts it 56u above the bar, two rows 72u. The chat uses the same
    // height for its lower limit.
    return h.s.mode == GameMode::Creative ? bar.y0 - 22 * h.u
                                          : bar.y0 - 40 * h.u - 16 * h.u * static_cast<float>(heart_rows(h.s));
}

void held_name(Hud& h, Hotbar bar) {
    const std::optional<ItemStack> held = held_stack(h.s);
    if (!held || h.s.panel_open) return;
    draw_text_centered(h.b, h.W / 2, held_name_y(h, bar), 2 * h.u, block_name(held->item), kWhite);
}

void hearts(Hud& h, Hotbar bar) {
    const float u = h.u;
    const int health = h.s.health;
    for (int i = 0, n = heart_count(h.s); i < n; ++i) {
        // A heart stands for two points. At health 5, hearts 0 and 1 are full, heart 2 is half
        // because 5 is 2 * 2 + 1, and the rest are empty.
        const bool full = health >= 2 * i + 2, half = health == 2 * i + 1;
        // At 4 points or fewer the filled hearts shake. Adding the index shifts the phase so that
        // they do not move as one, and rounding keeps them on whole pixels.
        const float jitter = health <= 4 && (full || half) ? std::round(std::sin(30 * h.t + static_cast<float>(i)) * u) : 0;
        const float x = bar.x0 + 17 * u * static_cast<float>(i % 10);
        // Rows stack upwards, with the first ten hearts nearest the hotbar.
        const float y = bar.y0 - 32 * u - 15 * u * static_cast<float>(i / 10) + jitter;
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 7; ++col) {
                // Bit 6 is the leftmost of the seven columns, hence the shift by 6 - col.
                if (!(kHeart[row] >> (6 - col) & 1)) continue;
                Rgba c{0.86f, 0.12f, 0.14f, 1};
                // A half heart is lit in columns 0 to 3 and dark from column 4 on.
                if (!(full || half) || (half && col >= 4))
                    c = {0.12f, 0.08f, 0.08f, 0.75f};
                else if (col == 1 && row == 1)
                    c = {1, 0.75f, 0.75f, 1};
                const float px = x + 2 * u * static_cast<float>(col), py = y + 2 * u * static_cast<float>(row);
                h.rect(px, py, px + 2 * u, py + 2 * u, c);
            }
    }
}

void mode_block(Hud& h, Hotbar bar) {
    const float u = h.u;
    if (h.s.mode == GameMode::Survival) {
        const float x0 = bar.x0, y0 = bar.y0;
        h.rect(x0, y0 - 12 * u, x0 + 450 * u, y0 - 6 * u, {0, 0, 0, 0.6f});
        // Points needed for the next level: level 3 needs 85, so 34 points fill 0.4 of the bar, or
        // 180u of 450u. The fill stops at full when xp runs ahead of the level.
        const float need = static_cast<float>(h.s.level) * 20 + 25;
        const float fill = std::min(1.0f, static_cast<float>(h.s.xp) / need);
        h.rect(x0, y0 - 12 * u, x0 + 450 * u * fill, y0 - 6 * u, {0.45f, 0.85f, 0.3f, 1});
        draw_text_centered(h.b, h.W / 2, y0 - 28 * u, 2 * u, std::to_string(h.s.level), {0.65f, 1, 0.45f, 1});
        hearts(h, bar);
    }
    const std::string_view label = h.s.mode == GameMode::Survival ? "Survie"
                                   : h.s.flying                   ? "Créatif · vol"
                                                                  : "Créatif";
    shadowed_text(h.b, bar.x0 + 464 * u, bar.y0 + 18 * u, 2 * u, label, {1, 1, 1, 0.7f});
}

Vec3f sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Projects each player's tag point onto the window by hand, using the camera's forward, right and
// up vectors. The results are window pixels, so tags are ordinary quads with a size that does not
// shrink with distance.
void name_tags(Hud& h) {
    if (h.s.players.empty()) return;
    const float u = h.u, yaw = h.s.yaw, pitch = h.s.pitch;
    const Vec3f& own = h.s.position;
    const Vec3f eye{own[0], own[1] + kEyeHeight, own[2]};
    // At yaw 0 and pitch 0 this is (0, 0, -1), and a positive pitch looks up. The right vector
    // then comes out as +x.
    const Vec3f f{-std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
    Vec3f r = cross(f, {0, 1, 0});
    const float rl = std::sqrt(dot(r, r));
    // The cross product's length is the cosine of the pitch, so it nears 0 when looking straight
    // up or down; the test prevents a division by zero.
    if (rl > 0) r = {r[0] / rl, r[1] / rl, r[2] / rl};
    const Vec3f up = cross(r, f);
    const float aspect = h.W / h.H;
    for (const auto& [id, player] : h.s.players) {
        const Vec3f& p = player.position;
        const Vec3f d = sub({p[0], p[1] + kNameTagHeight, p[2]}, eye);
        // Depth along the view direction, the divisor of the perspective.
        const float w = dot(d, f);
        const Vec3f apart = sub(p, own);
        // Points behind the eye would project mirrored, and those almost level with it would blow
        // up in the division. Distance is compared squared, which spares a root, and the negations
        // also drop NaN positions.
        if (!(w > 0.1f) || !(dot(apart, apart) <= kNameTagRange * kNameTagRange)) continue;
        // A point 35° above the view axis has ny = 1, the window's upper edge. Dividing nx by the
        // aspect ratio keeps both axes at the same scale.
        const float nx = dot(d, r) * kFocal / aspect / w, ny = dot(d, up) * kFocal / w;
        // The margin past 1 keeps a tag whose centre has just left the window while part of its
        // text may still show.
        if (!(std::abs(nx) <= 1.1f && std::abs(ny) <= 1.1f)) continue;
        // The vertical axis flips here: ny = 1 becomes pixel 0 and ny = -1 becomes H.
        const float sx = (nx + 1) / 2 * h.W, sy = (1 - ny) / 2 * h.H;
        const float wn = text_width(player.name, 2 * u);
        h.rect(sx - wn / 2 - 4 * u, sy - 4 * u, sx + wn / 2 + 4 * u, sy + 18 * u, {0, 0, 0, 0.4f});
        draw_text(h.b, sx - wn / 2, sy, 2 * u, player.name, kWhite);
    }
}

// The chat stands above everything around the hotbar: its lowest row ends 4u above the held
// item's name (whose accent row is 2u above its y), wherever that name is in this mode, held or
// not; its rows stop below the texts along the top. A line wider than the box takes more rows,
// and the limits count rows: a line is shown whole, or as its first rows when it alone is more
// than the box holds, or not at all.
void chat(Hud& h, Hotbar bar) {
    const float u = h.u, right = 8 * u + 0.6f * h.W, row = 22 * u;
    const float bottom = held_name_y(h, bar) - 6 * u;
    const float width = right - 6 * u - 14 * u;  // the text's room: from 14u to 6u inside the edge
    // Named, so that it lives until the function returns; a temporary would be gone before the
    // first text is drawn.
    const TextClip clip(h.b, right);
    // An engaged but empty line still counts as an open chat.
    const bool open = h.s.chat_line.has_value();
    float y = bottom - row;  // the top of the lowest row
    if (open) {
        h.rect(8 * u, y, right, bottom, {0, 0, 0, 0.6f});
        // A line longer than the box shows its last row, where the typing goes on.
        std::string_view tail = *h.s.chat_line;
        if (text_width(tail, 2 * u) - 2 * u > width) {
            const std::vector<std::string_view> rows = wrap_text(tail, 2 * u, width);
            tail = rows.empty() ? std::string_view() : rows.back();  // empty: only spaces
        }
        // The caret is on for the first half of each second and off for the second.
        const bool caret = static_cast<int64_t>(std::floor(2 * h.t)) % 2 == 0;
        draw_text(h.b, 14 * u, y + 5 * u, 2 * u, caret ? std::string(tail) + "_" : std::string(tail), kWhite);
        y -= row + 4 * u;
    }
    const float top = h.top_block + 4 * u;
    // Counts the rows whose top edge is not above `top`: with y = 300, top = 230 and 22-pixel
    // rows, 70 / 22 gives 3, plus 1 makes 4, at 300, 278, 256 and 234. The case y < top comes
    // first, as a negative value must not be converted to size_t.
    const size_t room = y < top ? 0 : static_cast<size_t>(std::floor((y - top) / row)) + 1;
    size_t left = std::min(open ? kChatLinesOpen : kChatLinesClosed, room);
    // Goes from the newest line back, filling the box upwards.
    for (auto line = h.s.chat.rbegin(); line != h.s.chat.rend() && left > 0; ++line) {
        float a = 1;
        if (!open) {
            const float age = seconds_since(line->arrived, h.now);
            // Lines further back arrived earlier, so the first expired one ends the loop.
            if (age > kChatFade) break;
            // Fully opaque up to 9 seconds, then fading over the last one: an age of 9.6 gives
            // 0.4.
            a = std::min(1.0f, std::max(0.0f, kChatFade - age));
        }
        // One row more than fits is enough to tell that a line is too long, without wrapping the
        // whole of a huge message.
        std::vector<std::string_view> rows = wrap_text(line->text, 2 * u, width, left + 1);
        if (rows.size() > left) {
            // Only the newest line may be cut to its first rows; an older one that does not fit
            // ends the list, so no fragment appears above whole lines.
            if (line != h.s.chat.rbegin()) break;
            rows.resize(left);
        }
        // Last row first, because y moves upwards after each one.
        for (auto r = rows.rbegin(); r != rows.rend(); ++r, y -= row) {
            h.rect(8 * u, y, right, y + row, {0, 0, 0, 0.35f * a});
            draw_text(h.b, 14 * u, y + 5 * u, 2 * u, *r, {1, 1, 1, a});
        }
        // Cannot go below zero, since rows beyond `left` were cut or ended the loop above.
        left -= rows.size();
    }
}

void death_screen(Hud& h) {
    if (!h.s.death_text) return;
    const float u = h.u, W = h.W, H = h.H, c = W / 2;
    h.whole_window({0.45f, 0.02f, 0.02f, 0.55f});
    draw_text_centered(h.b, c, 0.3f * H, 5 * u, kYouDied, kWhite);
    draw_text_centered(h.b, c, 0.3f * H + 60 * u, 2.5f * u, *h.s.death_text, {1, 0.9f, 0.85f, 0.95f});
    draw_text_centered(h.b, c, 0.3f * H + 92 * u, 2 * u, kInventoryKept, {1, 1, 1, 0.7f});
    const float x = c - 160 * u, y = 0.55f * H, w = 320 * u, bh = 46 * u;
    const float mx = h.s.mouse[0], my = h.s.mouse[1];
    // The mouse is compared in the same window pixels as the drawing, edges included.
    const bool over = mx >= x && mx <= x + w && my >= y && my <= y + bh;
    h.rect(x, y, x + w, y + bh, over ? Rgba{0.9f, 0.45f, 0.3f, 1} : Rgba{0.78f, 0.36f, 0.24f, 0.95f});
    draw_text_centered(h.b, c, y + 15 * u, 2.5f * u, kRespawn, kWhite);
    // Hands the session the rectangle just drawn, so the button's recorded place follows the
    // window's size and scale.
    h.s.respawn_button = {x, y, w, bh};
}

// Six rows 20u apart from 10u, each 18u with its shadow.
float debug_lines_bottom(float u) { return 10 * u + 20 * u * 5 + 18 * u; }

void debug_lines(Hud& h) {
    if (!h.s.show_debug) return;
    const GameSession& s = h.s;
    const Vec3f& p = s.position;
    // Rounds down before dividing, so negative positions land in the right chunk: -0.5 becomes -1
    // and then chunk -1, where truncation would give 0.
    auto chunk = [](float v) { return floor_div(saturating_cast<int32_t>(std::floor(v)), 16); };
    // Adding a day before the remainder keeps a slightly negative time in range. A time of 0.3125
    // gives 7.5 hours, shown as 07:30.
    const float hours = std::fmod(s.time_of_day * 24 + 24, 24.0f);
    const float whole = std::floor(hours);
    const std::string aimed =
        s.target_block == kEmptySlotByte
            ? std::string("Visé : rien")
            : fmt::format("Visé : {} ({} {} {})", block_name(block_from_byte(s.target_block)), s.target.x, s.target.y,
                          s.target.z);
    // The count of six is also built into the loop below and into debug_lines_bottom; a new line
    // has to change all three.
    const std::string lines[6] = {
        fmt::format("Quervel {} · {} i/s", kQuervelVersion, s.fps),
        fmt::format("Position {:.1f} {:.1f} {:.1f}", p[0], p[1], p[2]),
        fmt::format("Chunk {} {} {}", chunk(p[0]), chunk(p[1]), chunk(p[2])),
        fmt::format("Chunks {} · maillages en attente {}", s.world.sections.size(), count_meshable_sections(s.world)),
        fmt::format("Heure {:02}:{:02} · joueurs {}", saturating_cast<int32_t>(whole),
                    saturating_cast<int32_t>(std::floor((hours - whole) * 60)), s.players.size() + 1),
        aimed,
    };
    for (int k = 0; k < 6; ++k)
        shadowed_text(h.b, 10 * h.u, 10 * h.u + 20 * h.u * static_cast<float>(k), 2 * h.u, lines[k], kWhite);
}

}  // namespace

// Reads the clock once, so every timer in the frame sees the same instant; draw_hud_at takes that
// instant from its caller.
void draw_hud(GameSession& session, UiBatch& batch, float width, float height, float scale) {
    draw_hud_at(session, batch, width, height, scale, Clock::now());
}

void draw_hud_at(GameSession& session, UiBatch& batch, float width, float height, float scale, Instant now) {
    // Stored even when the HUD is hidden, so the session's size and scale stay current.
    session.screen_size = {width, height};
    session.ui_scale = scale;
    if (session.hide_hud) return;
    // Nothing of a text past the window's edges is drawn, however long a server made it.
    batch.text_left = 0;
    batch.text_right = width;

    Hud h{session, batch, width, height, scale, now, seconds_since(session.started, now)};
    // Until movement is enabled the loading screen replaces the whole HUD, debug lines included.
    if (!session.movement_enabled) {
        loading_screen(h);
        return;
    }
    hurt_flash(h);
    held_item(h);
    boss_bar(h);
    lightning_flash(h);
    minimap(h);
    hover_hint(h);
    quest_line(h);
    bow_charge(h);
    crosshair(h);
    digging(h);
    // The debug lines are drawn last but must be accounted for here, before the chat works out how
    // many rows it has.
    if (session.show_debug) h.top_block = std::max(h.top_block, debug_lines_bottom(scale));
    // An open panel has the screen to itself: the hotbar, its surroundings and the chat, which its
    // frame and help line would cover, wait until it closes.
    const Hotbar bar = hotbar_place(h);
    if (!session.panel_open) {
        hotbar(h, bar);
        held_name(h, bar);
        mode_block(h, bar);
    }
    name_tags(h);
    if (session.panel_open)
        draw_open_panel(session, batch, width, height, scale);
    else
        chat(h, bar);
    // Comes after the panel and the chat so that it tints them too; only the debug lines stay
    // readable above it.
    death_screen(h);
    debug_lines(h);
}

}  // namespace quervel
