// Reading the heads-up display's batch back: rectangles by place and colour, texts by their quads.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/hud/hud.h"
#include "client/tests/game_fixtures.h"
#include "client/ui/font.h"
#include "client/ui/ui_batch.h"

namespace quervel::testing {

struct Quad {
    float x0, y0, x1, y1;  // first and third corners
    Rgba colour;
    int32_t layer;
};

inline size_t quad_count(const UiBatch& b) { return b.vertices.size() / 4; }

inline Quad quad_at(const UiBatch& b, size_t q) {
    const UiVertex& a = b.vertices[4 * q];
    const UiVertex& c = b.vertices[4 * q + 2];
    return {a.pos[0], a.pos[1], c.pos[0], c.pos[1], {a.color[0], a.color[1], a.color[2], a.color[3]}, a.layer};
}

inline bool near(float a, float b) { return std::abs(a - b) <= 1e-3f * std::max(1.0f, std::abs(a)); }
inline bool same_colour(Rgba a, Rgba b) { return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a); }

// Indices of the flat rectangles from (x0, y0) to (x1, y1) in that colour.
inline std::vector<size_t> find_rects(const UiBatch& b, float x0, float y0, float x1, float y1, Rgba colour) {
    std::vector<size_t> out;
    for (size_t q = 0; q < quad_count(b); ++q) {
        const Quad k = quad_at(b, q);
        if (near(k.x0, x0) && near(k.y0, y0) && near(k.x1, x1) && near(k.y1, y1) && same_colour(k.colour, colour))
            out.push_back(q);
    }
    return out;
}
inline bool has_rect(const UiBatch& b, float x0, float y0, float x1, float y1, Rgba colour) {
    return !find_rects(b, x0, y0, x1, y1, colour).empty();
}

// Quads in a colour, wherever they are.
inline std::vector<size_t> quads_coloured(const UiBatch& b, Rgba colour) {
    std::vector<size_t> out;
    for (size_t q = 0; q < quad_count(b); ++q)
        if (same_colour(quad_at(b, q).colour, colour)) out.push_back(q);
    return out;
}

// Where the quads of `piece` stand as one unbroken run in `whole`; none when they do not.
inline std::optional<size_t> find_run(const UiBatch& whole, const UiBatch& piece) {
    const size_t n = quad_count(piece);
    if (n == 0) return std::nullopt;
    for (size_t start = 0; start + n <= quad_count(whole); ++start) {
        bool all = true;
        for (size_t q = 0; q < n && all; ++q) {
            const Quad a = quad_at(whole, start + q), p = quad_at(piece, q);
            all = near(a.x0, p.x0) && near(a.y0, p.y0) && near(a.x1, p.x1) && near(a.y1, p.y1) &&
                  same_colour(a.colour, p.colour);
        }
        if (all) return start;
    }
    return std::nullopt;
}

inline UiBatch text_batch(float x, float y, float scale, std::string_view text, Rgba colour) {
    UiBatch b;
    draw_text(b, x, y, scale, text, colour);
    return b;
}

// The text drawn at (x, y), in its colour.
inline bool has_text(const UiBatch& b, float x, float y, float scale, std::string_view text, Rgba colour = kWhite) {
    return find_run(b, text_batch(x, y, scale, text, colour)).has_value();
}

// The text with its shadow one font pixel down and right at 0.55 of its alpha.
inline bool has_shadowed_text(const UiBatch& b, float x, float y, float scale, std::string_view text, Rgba colour) {
    UiBatch both = text_batch(x + scale, y + scale, scale, text, {0, 0, 0, 0.55f * colour.a});
    draw_text(both, x, y, scale, text, colour);
    return find_run(b, both).has_value();
}

inline bool has_centred_text(const UiBatch& b, float centre_x, float y, float scale, std::string_view text,
                             Rgba colour = kWhite) {
    UiBatch piece;
    draw_text_centered(piece, centre_x, y, scale, text, colour);
    return find_run(b, piece).has_value();
}

// The texts a batch logged, each with its shadow (the same text, scale and size one font pixel
// right and down) folded into its box.
inline std::vector<TextBox> texts_with_shadows(const std::vector<TextBox>& log) {
    std::vector<int> shadow_of(log.size(), -1);
    for (size_t i = 0; i < log.size(); ++i)
        for (size_t j = 0; j < log.size(); ++j) {
            const TextBox &t = log[i], &d = log[j];
            if (j != i && shadow_of[j] < 0 && d.text == t.text && near(d.scale, t.scale) &&
                near(d.x0, t.x0 + t.scale) && near(d.y0, t.y0 + t.scale) && near(d.x1, t.x1 + t.scale)) {
                shadow_of[j] = static_cast<int>(i);
                break;
            }
        }
    std::vector<TextBox> out;
    for (size_t i = 0; i < log.size(); ++i) {
        if (shadow_of[i] >= 0) continue;
        TextBox t = log[i];
        for (size_t j = 0; j < log.size(); ++j)
            if (shadow_of[j] == static_cast<int>(i)) {
                t.x1 = std::max(t.x1, log[j].x1);
                t.y1 = std::max(t.y1, log[j].y1);
            }
        out.push_back(std::move(t));
    }
    return out;
}

// Two boxes share some area (edges that touch do not count).
inline bool overlap(float ax0, float ay0, float ax1, float ay1, float bx0, float by0, float bx1, float by1) {
    constexpr float e = 1e-3f;
    return ax0 < bx1 - e && bx0 < ax1 - e && ay0 < by1 - e && by0 < ay1 - e;
}
inline bool overlap(const TextBox& a, const TextBox& b) {
    return overlap(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1);
}

inline ClientMob mob_at(MobKind kind, Vec3f position) {
    ClientMob m;
    m.kind = kind;
    m.position = m.target_position = position;
    return m;
}

inline RemotePlayer player_at(std::string name, Vec3f position) {
    RemotePlayer p;
    p.name = std::move(name);
    p.position = p.target_position = position;
    return p;
}

// A session that has arrived in the world: moving, welcomed, drawn at 1280 × 720.
struct HudSession : LinkedSession {
    HudSession() {
        session.welcomed = true;
        session.movement_enabled = true;
    }
    UiBatch draw(float w = 1280, float h = 720, float u = 1) { return draw_at(session.started, w, h, u); }
    UiBatch draw_at(Instant now, float w = 1280, float h = 720, float u = 1) {
        UiBatch b;
        draw_hud_at(session, b, w, h, u, now);
        return b;
    }
    // The texts drawn, shadows folded in, and the batch beside them.
    std::vector<TextBox> texts_at(Instant now, float w, float h, UiBatch& b) {
        std::vector<TextBox> log;
        b.text_log = &log;
        draw_hud_at(session, b, w, h, 1, now);
        b.text_log = nullptr;
        return texts_with_shadows(log);
    }
};

}  // namespace quervel::testing
