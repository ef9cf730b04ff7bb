// The character sheet with its figure and values, the quest journal's rows and the map panel.
#include "client/hud/info_panels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "client/hud/hud_draw.h"
#include "client/hud/markers.h"
#include "client/hud/panels.h"
#include "client/ui/font.h"
#include "client/ui/icons.h"
#include "common/combat_table.h"
#include "common/mob_kind.h"
#include "common/quest.h"
#include "common/rune.h"
#include "common/util/numeric.h"

namespace quervel {
namespace {

constexpr Rgba kPanelEdge{0.86f, 0.74f, 0.55f, 0.9f};
constexpr Rgba kHeading{1, 0.93f, 0.8f, 1};
constexpr Rgba kHelp{1, 1, 1, 0.75f};
constexpr uint8_t kMaxLevelShown = 50;
constexpr int kMapSide = 113;
constexpr float kRealmEdge = 30500;

constexpr Rgba kSkin{0.86f, 0.68f, 0.52f, 1};
constexpr Rgba kHair{0.3f, 0.2f, 0.14f, 1};
constexpr Rgba kEyes{0.1f, 0.08f, 0.08f, 1};
constexpr Rgba kLegs{0.22f, 0.24f, 0.34f, 1};
constexpr Rgba kShoes{0.14f, 0.1f, 0.08f, 1};

// The figure's torso and arms wear the best armour in the bag.
Rgba body_colour(std::optional<Block> armour) {
    if (!armour) return {0.25f, 0.45f, 0.62f, 1};
    switch (*armour) {
        case Block::LeatherArmor: return {0.6f, 0.38f, 0.21f, 1};
        case Block::IronArmor: return {0.8f, 0.82f, 0.85f, 1};
        case Block::AstralArmor: return {0.55f, 0.86f, 0.94f, 1};
        default: return {0.42f, 0.88f, 0.82f, 1};  // tide armour
    }
}

void draw_figure(UiBatch& b, float ox, float oy, float u, Rgba body) {
    struct Part {
        float x, y, w, h;
        Rgba colour;
    };
    const Part parts[] = {
        {2, 0, 4, 4, kSkin},      {2, 0, 4, 1, kHair},      {2.5f, 2, 1, 1, kEyes},   {4.5f, 2, 1, 1, kEyes},
        {2, 4, 4, 6, body},       {0.5f, 4, 1.5f, 5, body}, {6, 4, 1.5f, 5, body},    {0.5f, 9, 1.5f, 1, kSkin},
        {6, 9, 1.5f, 1, kSkin},   {2, 10, 1.8f, 6, kLegs},  {4.2f, 10, 1.8f, 6, kLegs}, {2, 15, 1.8f, 1, kShoes},
        {4.2f, 15, 1.8f, 1, kShoes},
    };
    const float k = 12 * u;
    for (const Part& p : parts) push_flat_rect(b, ox + p.x * k, oy + p.y * k, ox + (p.x + p.w) * k, oy + (p.y + p.h) * k, p.colour);
}

// The sheet is 700u wide and, with its help line, takes 428u below its top, centred or 8u from
// the window's top: it needs H ≥ 456u. A smaller window gets the whole sheet at the largest
// quarter step of the unit that fits.
float sheet_unit(float W, float H, float u) {
    const float fit = std::min(W / 700, H / 456);
    if (fit >= u) return u;
    return std::max(0.25f, std::floor(4 * fit) / 4);
}

}  // namespace

void draw_character_sheet(const GameSession& s, UiBatch& b, float W, float H, float scale) {
    const float u = sheet_unit(W, H, scale);
    const float x = (W - 700 * u) / 2, y = std::max(8 * u, (H - 400 * u) / 2);
    push_flat_rect(b, x, y, x + 700 * u, y + 400 * u, {0.16f, 0.13f, 0.12f, 0.97f});
    draw_outline(b, x, y, 700 * u, 400 * u, 3 * u, kPanelEdge);
    shadowed_text(b, x + 20 * u, y + 16 * u, 3 * u, s.player_name, kHeading);

    const std::optional<Block> armour = best_armour(s.inventory);
    draw_figure(b, x + 40 * u, y + 70 * u, u, body_colour(armour));
    const Slot& held = s.inventory[s.hotbar_slot % kHotbarSlots];
    if (held) {
        ItemStack one = *held;
        one.count = 1;
        draw_item_stack(b, x + 40 * u + 12 * u * 8.3f, y + 70 * u + 12 * u * 9.5f, 48 * u, one, u);
    }

    shadowed_text(b, x + 190 * u, y + 62 * u, 2.5f * u, fmt::format("Niveau {}", s.level), {0.65f, 1, 0.45f, 1});
    push_flat_rect(b, x + 190 * u, y + 88 * u, x + 680 * u, y + 98 * u, {0, 0, 0, 0.6f});
    const uint32_t need = uint32_t{s.level} * 20 + 25;
    const bool top_level = s.level >= kMaxLevelShown;
    const float fill = top_level ? 1.0f : std::min(1.0f, static_cast<float>(s.xp) / static_cast<float>(need));
    push_flat_rect(b, x + 190 * u, y + 88 * u, x + 190 * u + 490 * u * fill, y + 98 * u, {0.45f, 0.85f, 0.3f, 1});
    shadowed_text(b, x + 190 * u, y + 106 * u, 1.5f * u,
                  top_level ? std::string("Niveau maximum atteint") : fmt::format("{} / {} XP", s.xp, need),
                  {1, 1, 1, 0.8f});

    const int level_bonus = s.level / 5;
    int damage = level_bonus + weapon_damage(held ? std::optional<Block>(held->item) : std::nullopt);
    if (held && stack_rune(*held) == 1) damage += damage / 2;
    const uint8_t rune = held ? stack_rune(*held) : 0;
    const std::string rows[7][2] = {
        {"Vie", fmt::format("{} / {}", s.health, max_health(s.level))},
        {"Dégâts en main", fmt::format("{} (dont +{} de niveau)", damage, level_bonus)},
        {"Protection", armour ? fmt::format("{} % avec {}", armour_percent(*armour), block_name(*armour))
                              : std::string("aucune cuirasse")},
        {"Objet en main", held ? std::string(block_name(held->item)) : std::string("rien")},
        {"Rune", rune != 0 ? std::string(rune_effect_text(rune)) : std::string("aucune")},
        {"Quêtes", fmt::format("{} / {}", std::min<size_t>(s.quest, kQuestCount), kQuestCount)},
        {"Mode", s.mode == GameMode::Creative ? "Créatif" : "Survie"},
    };
    for (int i = 0; i < 7; ++i) {
        const float row_y = y + 134 * u + 26 * u * static_cast<float>(i);
        shadowed_text(b, x + 190 * u, row_y, 2 * u, rows[i][0], {1, 0.85f, 0.6f, 1});
        shadowed_text(b, x + 386 * u, row_y, 2 * u, rows[i][1], kWhite);
    }
    draw_text_centered(b, W / 2, y + 410 * u, 2 * u, "C ou Échap : fermer", kHelp);
}

namespace {

// A journal hint's rows: one row at 1.5u where it fits, else one row at the largest smaller
// scale down to 1u, else wrapped at 1u into the rows that the quest's row holds, clear of the
// next quest's accents with 10 font pixels between rows; on a low window 9, where accents touch.
struct HintRows {
    float scale = 0, pitch = 0;
    std::vector<std::string_view> rows;
};

constexpr float kHintMargin = 8;  // u kept clear of the frame's right edge

HintRows fit_hint(std::string_view hint, float width, float row, float u) {
    for (const float scale : {1.5f * u, 1.25f * u, u})
        if (text_width(hint, scale) <= width) return {scale, scale, {hint}};
    // A row's ink with its shadow is 9 font pixels deep; the next quest's accents rise 2u.
    struct Spacing {
        float pitch, depth;
    };
    HintRows fitted{u, 0, {}};
    for (const Spacing spacing : {Spacing{10, 11}, Spacing{9, 9}}) {
        const float room = row - spacing.depth * u;
        const size_t most = room < 0 ? 1 : 1 + static_cast<size_t>(room / (spacing.pitch * u));
        fitted.pitch = spacing.pitch * u;
        fitted.rows = wrap_text(hint, u, width, most + 1);
        if (fitted.rows.size() <= most) return fitted;
        fitted.rows.pop_back();
    }
    // The last resort: the last row holds the rest, cut at the frame.
    const char* from = fitted.rows.back().data();
    fitted.rows.back() = std::string_view(from, static_cast<size_t>(hint.data() + hint.size() - from));
    return fitted;
}

}  // namespace

void draw_quest_journal(const GameSession& s, UiBatch& b, const InventoryLayout& layout, float W, float u) {
    const float x = layout.x, y = layout.y, row = layout.slot_size;
    push_flat_rect(b, x, y, x + layout.width, y + layout.height, {0.16f, 0.13f, 0.12f, 0.96f});
    draw_outline(b, x, y, layout.width, layout.height, 3 * u, kPanelEdge);
    shadowed_text(b, x + 18 * u, y + 14 * u, 2.5f * u, "Journal de quêtes", kHeading);
    // Whatever still does not fit stops at the frame's edge.
    const TextClip clip(b, x + layout.width);
    // Hints start at 230u, or where the widest title shown ends ("La Mère des Marées" is longer).
    float hint_x = 230 * u;
    for (size_t j = 0; j < kQuestCount && j <= s.quest; ++j)
        hint_x = std::max(hint_x, 38 * u + text_width(QUESTS[j].title, 2 * u));
    const float hint_width = layout.width - hint_x - kHintMargin * u;
    for (size_t j = 0; j < kQuestCount; ++j) {
        const float top = y + 46 * u + static_cast<float>(j) * row;
        const bool done = j < s.quest, current = j == s.quest;
        const std::string_view marker = done ? "+" : current ? ">" : "-";
        const Rgba colour = done ? Rgba{0.6f, 0.9f, 0.55f, 0.9f} : current ? Rgba{1, 0.88f, 0.6f, 1} : Rgba{1, 1, 1, 0.4f};
        shadowed_text(b, x + 18 * u, top, 2 * u, marker, colour);
        const bool known = j <= s.quest;
        shadowed_text(b, x + 38 * u, top, 2 * u, known ? QUESTS[j].title : "???", colour);
        if (!known) continue;
        const HintRows hint = fit_hint(QUESTS[j].instruction, hint_width, row, u);
        for (size_t r = 0; r < hint.rows.size(); ++r)
            shadowed_text(b, x + hint_x, top + static_cast<float>(r) * hint.pitch, hint.scale,
                          hint.rows[r], {colour.r, colour.g, colour.b, colour.a * 0.85f});
    }
    draw_help(b, layout, W, u);
}

void draw_map_panel(const GameSession& s, UiBatch& b, float W, float H, float u) {
    const float c = std::max(1.0f, std::floor(std::min(H - 130 * u, W - 40 * u) / kMapSide));
    const float S = kMapSide * c, L = (W - S) / 2, T = 10 * u;
    push_flat_rect(b, L - 4 * u, 6 * u, L + S + 4 * u, S + 14 * u, {0.86f, 0.74f, 0.55f, 1});
    const size_t samples = std::min<size_t>(s.map_image.size(), kMapSide * kMapSide);
    for (size_t n = 0; n < samples; ++n) {
        const float px = L + c * static_cast<float>(n % kMapSide), py = T + c * static_cast<float>(n / kMapSide);
        push_flat_rect(b, px, py, px + c, py + c, s.map_image[n]);
    }

    // Three blocks a sample; markers beyond the picture's edge are left out.
    const float cx = static_cast<float>(s.map_centre.x), cz = static_cast<float>(s.map_centre.z);
    auto mapped = [&](const Vec3f& p) -> std::optional<UiPoint> {
        const float dx = (p[0] - cx) / 3 * c, dz = (p[2] - cz) / 3 * c;
        if (!(std::abs(dx) < S / 2 && std::abs(dz) < S / 2)) return std::nullopt;
        return UiPoint{L + S / 2 + dx, T + S / 2 + dz};
    };
    for (const auto& [id, mob] : s.mobs) {
        if (mob.died_at) continue;
        if (auto p = mapped(mob.position)) {
            const MobMarker m = mob_marker(mob.kind);
            push_centred_square(b, p->x, p->y, 2 * m.half_size * u, m.colour);
        }
    }
    for (const auto& [id, player] : s.players)
        if (auto p = mapped(player.position)) {
            push_centred_square(b, p->x, p->y, 6 * u, {0.3f, 0.7f, 1, 1});
            draw_text_centered(b, p->x, p->y - 18 * u, 1.5f * u, player.name, kWhite);
        }
    if (auto p = mapped(s.position)) draw_player_arrow(b, p->x, p->y, 9 * u, s.yaw);

    draw_text_centered(b, L + S / 2, 14 * u, 2 * u, "N", kWhite);
    const float x = s.position[0];
    const std::string_view region = x >= kRealmEdge ? "Terres Pâles" : x <= -kRealmEdge ? "Récif englouti" : "Monde";
    const std::string footer =
        fmt::format("{} · {} {} {} · rouge : ennemis, blanc : animaux, vert : villageois · M ou Échap : fermer", region,
                    saturating_cast<int32_t>(s.position[0]), saturating_cast<int32_t>(s.position[1]),
                    saturating_cast<int32_t>(s.position[2]));
    // A window narrower than the footer gets it in rows, 16.5u apart (the map leaves 110u below it).
    float row_y = S + 20 * u;
    for (std::string_view row : wrap_text(footer, 1.5f * u, W - 16 * u)) {
        draw_text_centered(b, W / 2, row_y, 1.5f * u, row, {1, 1, 1, 0.85f});
        row_y += 16.5f * u;
    }
}

}  // namespace quervel
