#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ui/font.h"
#include "client/ui/icons.h"
#include "client/ui/logo.h"
#include "client/ui/ui_batch.h"

namespace quervel {
namespace {

struct Rect {
    float x0, y0, x1, y1;
    friend bool operator==(const Rect&, const Rect&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}

size_t quad_count(const UiBatch& b) { return b.vertices.size() / 4; }

// The corners of quad q, read as a rectangle from its first and third vertices.
Rect rect_of(const UiBatch& b, size_t q) {
    const UiVertex& tl = b.vertices[4 * q];
    const UiVertex& br = b.vertices[4 * q + 2];
    return {tl.pos[0], tl.pos[1], br.pos[0], br.pos[1]};
}

Rgba colour_of(const UiBatch& b, size_t q) {
    const float* c = b.vertices[4 * q].color;
    return {c[0], c[1], c[2], c[3]};
}

std::vector<Rect> rects(const UiBatch& b) {
    std::vector<Rect> out;
    for (size_t q = 0; q < quad_count(b); ++q) out.push_back(rect_of(b, q));
    return out;
}

UiBatch text(std::string_view s, float x = 0, float y = 0, float scale = 1) {
    UiBatch b;
    draw_text(b, x, y, scale, s, kWhite);
    return b;
}

TEST(UiBatch, PushQuadAppendsVerticesAndIndices) {
    UiBatch b;
    const std::array<UiPoint, 4> pos{{{1, 2}, {3, 2}, {3, 4}, {1, 4}}};
    const std::array<UiPoint, 4> uv{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    push_quad(b, pos, uv, 7, {0.1f, 0.2f, 0.3f, 0.4f});
    push_quad(b, pos, uv, -1, kWhite);
    ASSERT_EQ(b.vertices.size(), 8u);
    EXPECT_EQ(b.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(b.vertices[k].pos[0], pos[k].x);
        EXPECT_EQ(b.vertices[k].pos[1], pos[k].y);
        EXPECT_EQ(b.vertices[k].uv[0], uv[k].x);
        EXPECT_EQ(b.vertices[k].uv[1], uv[k].y);
        EXPECT_EQ(b.vertices[k].layer, 7);
        EXPECT_EQ(b.vertices[k].color[3], 0.4f);
        EXPECT_EQ(b.vertices[4 + k].layer, -1);
    }
    static_assert(sizeof(UiVertex) == 36);
}

TEST(UiBatch, OutlineIsFourFlatBars) {
    UiBatch b;
    draw_outline(b, 10, 20, 100, 50, 3, kWhite);
    EXPECT_EQ(rects(b), (std::vector<Rect>{{10, 20, 110, 23}, {10, 67, 110, 70}, {10, 23, 13, 67}, {107, 23, 110, 67}}));
    for (const UiVertex& v : b.vertices) {
        EXPECT_EQ(v.layer, -1);
        EXPECT_EQ(v.uv[0], 0.0f);
        EXPECT_EQ(v.uv[1], 0.0f);
    }
}

TEST(Font, EmptyAndBlankTextDrawNothing) {
    EXPECT_TRUE(text("").vertices.empty());
    EXPECT_TRUE(text("   ").vertices.empty());
    EXPECT_EQ(text_width("   ", 2), 36.0f);
    EXPECT_EQ(text_width("", 2), 0.0f);
}

TEST(Font, OneQuadPerRunOfPixels) {
    // E: 1F 10 10 1E 10 10 1F, one run per row; the top bar is one quad of five pixels.
    const UiBatch e = text("E", 10, 20, 2);
    ASSERT_EQ(quad_count(e), 7u);
    EXPECT_EQ(rect_of(e, 0), (Rect{10, 20, 20, 22}));
    EXPECT_EQ(rect_of(e, 3), (Rect{10, 26, 18, 28}));
    // The second character starts 6 font pixels on.
    const UiBatch ee = text("EE", 10, 20, 2);
    ASSERT_EQ(quad_count(ee), 14u);
    EXPECT_EQ(rect_of(ee, 7), (Rect{22, 20, 32, 22}));
    // M's rows 11 and 1B are two runs each.
    const UiBatch m = text("M");
    EXPECT_EQ(rect_of(m, 1), (Rect{4, 0, 5, 1}));
    EXPECT_EQ(rect_of(m, 2), (Rect{0, 1, 2, 2}));
    EXPECT_EQ(rect_of(m, 3), (Rect{3, 1, 5, 2}));
}

TEST(Font, AccentsCedillaAndReplacements) {
    // é: the body of e and one accent pixel at column 3, one font pixel above the text.
    const UiBatch e_acute = text("é");
    const UiBatch e = text("e");
    ASSERT_EQ(quad_count(e_acute), quad_count(e) + 1);
    EXPECT_EQ(rect_of(e_acute, 0), (Rect{3, -1, 4, 0}));
    // î: the bar of three pixels, and no dot.
    const std::vector<Rect> i_circ = rects(text("î"));
    EXPECT_EQ(i_circ.front(), (Rect{1, -1, 4, 0}));
    for (const Rect& r : i_circ) EXPECT_NE(r.y0, 0.0f) << r;
    EXPECT_EQ(rects(text("ï")).front(), (Rect{1, -1, 2, 0}));
    // Ç: C with one pixel below the line.
    const std::vector<Rect> c_cedilla = rects(text("Ç"));
    EXPECT_EQ(c_cedilla.back(), (Rect{2, 7, 3, 8}));
    struct Same {
        std::string drawn, as;
    };
    for (const Same& s : {Same{"Ë", "E"}, Same{"Ü", "U"}, Same{"œ", "o"}, Same{"×", "x"}, Same{"«", "\""},
                          Same{"—", "-"}, Same{"’", "'"}, Same{"…", "."}, Same{"\n", "?"}, Same{"€", "?"}})
        EXPECT_EQ(rects(text(s.drawn)), rects(text(s.as))) << s.drawn;
    // Ä is drawn with the circumflex, as the list says.
    EXPECT_EQ(rects(text("Ä")).front(), (Rect{1, -1, 4, 0}));
    EXPECT_EQ(rects(text("·")), (std::vector<Rect>{{2, 3, 3, 4}}));
}

TEST(Font, DescendersSitLower) {
    struct Case {
        std::string letter;
        Rect last;
    };
    for (const Case& c : {Case{"g", {1, 7, 4, 8}}, Case{"p", {0, 7, 1, 8}}, Case{"q", {4, 7, 5, 8}}, Case{"y", {1, 7, 4, 8}}}) {
        const std::vector<Rect> r = rects(text(c.letter));
        EXPECT_EQ(r.back(), c.last) << c.letter;
        EXPECT_EQ(r.front().y0, 2.0f) << c.letter;  // rows 1 and 2 are empty
    }
}

TEST(Font, CopyrightIsSevenWideAndAdvancesEight) {
    const std::vector<Rect> c = rects(text("©"));
    // Row 3 is 4D = 1001101 over seven pixels: three runs.
    std::vector<Rect> row3;
    for (const Rect& r : c)
        if (r.y0 == 2.0f) row3.push_back(r);
    EXPECT_EQ(row3, (std::vector<Rect>{{0, 2, 1, 3}, {3, 2, 5, 3}, {6, 2, 7, 3}}));
    const std::vector<Rect> after = rects(text("©E"));
    EXPECT_EQ(after[c.size()], (Rect{8, 0, 13, 1}));
    EXPECT_EQ(text_width("©E", 1), 14.0f);
}

TEST(Font, IllFormedUtf8DrawsQuestionMarks) {
    const std::vector<Rect> q = rects(text("?"));
    struct Case {
        std::string bytes;
        size_t marks;
    };
    for (const Case& c : {Case{"\xC3", 1}, Case{"\xFF", 1}, Case{"\xE2\x82", 1}, Case{"\xC0\xAF", 2}, Case{"\xED\xA0\x80", 3}}) {
        const UiBatch b = text(c.bytes);
        EXPECT_EQ(quad_count(b), q.size() * c.marks) << c.marks;
        EXPECT_EQ(text_width(c.bytes, 1), 6.0f * static_cast<float>(c.marks));
    }
    // A truncated sequence at the end costs only itself.
    const std::string tail = std::string("a") + "\xE2\x82";
    EXPECT_EQ(quad_count(text(tail)), quad_count(text("a?")));
}

TEST(Font, CentredTextWithShadow) {
    UiBatch b;
    draw_text_centered(b, 100, 50, 2, "AB", {1, 1, 1, 0.8f});
    const UiBatch plain = text("AB", 88, 50, 2);
    ASSERT_EQ(quad_count(b), 2 * quad_count(plain));
    const size_t half = quad_count(plain);
    for (size_t q = 0; q < half; ++q) {
        const Rect shadow = rect_of(b, q), front = rect_of(b, half + q), want = rect_of(plain, q);
        EXPECT_EQ(front, want);
        EXPECT_EQ(shadow, (Rect{want.x0 + 2, want.y0 + 2, want.x1 + 2, want.y1 + 2}));
        const Rgba sc = colour_of(b, q);
        EXPECT_EQ(sc.r, 0.0f);
        EXPECT_FLOAT_EQ(sc.a, 0.55f * 0.8f);
        EXPECT_EQ(colour_of(b, half + q).a, 0.8f);
    }
    // The first column of A starts 12 pixels left of the centre.
    EXPECT_EQ(rect_of(b, half).x0, 88.0f + 2.0f);  // A's top row 0E starts at column 1
}

TEST(Font, GlyphsPastTheEdgesAreNotEmitted) {
    // A text that fits draws exactly as without limits.
    UiBatch fits;
    fits.text_left = 0;
    fits.text_right = 200;
    draw_text(fits, 10, 5, 2, "Réapparaître", kWhite);
    EXPECT_EQ(rects(fits), rects(text("Réapparaître", 10, 5, 2)));

    // E advances 12 pixels at scale 2: the glyph starting at 12 is drawn (it crosses 20), the
    // one at 24 and everything after are not; on the left the glyph ending at -1 is skipped.
    struct Case {
        float x, left, right;
        size_t glyphs;
    };
    for (const Case& c : {Case{0, 0, 20, 2}, Case{0, 0, 24, 2}, Case{0, 0, 24.5f, 3}, Case{-13, 0, 1e9f, 4},
                          Case{-12, 0, 1e9f, 4}, Case{-11, 0, 1e9f, 5}}) {
        UiBatch b;
        b.text_left = c.left;
        b.text_right = c.right;
        draw_text(b, c.x, 0, 2, "EEEEE", kWhite);
        EXPECT_EQ(quad_count(b), 7 * c.glyphs) << c.x << " " << c.right;
    }

    // Skipping on the left keeps every later glyph where it would be, across accents and runs.
    struct Skip {
        std::string whole;
        float x;
        std::string rest;
        float rest_x;
    };
    for (const Skip& k : {Skip{"abcdéfgh", -25, "éfgh", -1}, Skip{"éééééE", -30, "E", 0},
                          Skip{"©©ab", -16, "ab", 0}, Skip{"0123456789abcdefghij", -61, "abcdefghij", -1}}) {
        UiBatch b;
        b.text_left = 0;
        draw_text(b, k.x, 0, 1, k.whole, kWhite);
        EXPECT_EQ(rects(b), rects(text(k.rest, k.rest_x, 0, 1))) << k.whole;
    }

    // A megabyte of text, plain or centred far off to the left, costs only what the window shows.
    auto window = [] {
        UiBatch b;
        b.text_left = 0;
        b.text_right = 1280;
        return b;
    };
    const std::string huge(1 << 20, 'E');
    UiBatch plain = window();
    draw_text(plain, 14, 100, 2, huge, kWhite);
    EXPECT_EQ(quad_count(plain), 7u * 106);
    UiBatch centred = window();
    draw_text_centered(centred, 640, 100, 2, huge, kWhite);
    EXPECT_LE(quad_count(centred), 2 * 7u * 108);
    EXPECT_GT(quad_count(centred), 0u);

    // A box's edge holds while its clip lives, then the window's again.
    UiBatch boxed = window();
    {
        TextClip clip(boxed, 30);
        EXPECT_EQ(boxed.text_right, 30.0f);
        TextClip wider(boxed, 2000);
        EXPECT_EQ(boxed.text_right, 30.0f);
    }
    EXPECT_EQ(boxed.text_right, 1280.0f);
}

TEST(Font, WrapBreaksAtSpacesAndCutsOnlyOverlongWords) {
    // At scale 1 a character advances 6; a row of n characters has ink 6n - 1 wide.
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", 60, {}},
        {"   ", 60, {}},
        {"un deux", 60, {"un deux"}},
        // "un deux trois" is 78 wide: the break drops its space; leading spaces go too.
        {"  un deux trois", 60, {"un deux", "trois"}},
        // Exactly ten characters fill 59 of 59: they fit; an eleventh does not.
        {"abcdefghij", 59, {"abcdefghij"}},
        {"abcdefghijk", 59, {"abcdefghij", "k"}},
        // A word longer than a row is cut where the row is full, and only then.
        {"ab abcdefghijklmnop cd", 59, {"ab", "abcdefghij", "klmnop cd"}},
        // Accented letters count as one character; © advances 8, so three have ink 23 wide.
        {"éèêàùç éèêàùç", 47, {"éèêàùç", "éèêàùç"}},
        {"©©© ab", 23, {"©©©", "ab"}},
        {"©©© ab", 22, {"©©", "©", "ab"}},
        // A row too narrow for any character still takes one at a time.
        {"abc", 2, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string_view> rows = wrap_text(c.text, 1, c.width);
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.end()), c.rows) << c.text;
        for (std::string_view row : rows) EXPECT_LE(text_width(row, 1) - 1, std::max(c.width, 5.0f)) << row;
    }
    // At scale 2 the same rows need twice the room.
    EXPECT_EQ(wrap_text("un deux trois", 2, 2 * 59).size(), 2u);
    // A megabyte without a space costs only the rows asked for.
    const std::string huge(1 << 20, 'W');
    const std::vector<std::string_view> first = wrap_text(huge, 2, 758, 8);
    ASSERT_EQ(first.size(), 8u);
    for (std::string_view row : first) EXPECT_EQ(row.size(), 63u);
}

TEST(Font, TheTextLogHoldsEachTextsBox) {
    UiBatch b;
    std::vector<TextBox> log;
    b.text_log = &log;
    draw_text(b, 10, 20, 2, "abc", kWhite);
    draw_text(b, 0, 0, 2, "   ", kWhite);  // nothing drawn, nothing logged
    b.text_right = 30;
    draw_text(b, 10, 40, 2, " abcdef", kWhite);
    b.text_right = 1000;
    draw_text(b, 0, 60, 2, "ég", kWhite);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FLOAT_EQ(log[2].y0, 58);
    EXPECT_FLOAT_EQ(log[2].y1, 76);
    // From the first glyph's left to the last one's ink, from its highest lit row to its lowest:
    // b's top row to the body's bottom; "é" and "g" add the accent and descender rows.
    EXPECT_EQ(log[0].text, "abc");
    EXPECT_FLOAT_EQ(log[0].x0, 10);
    EXPECT_FLOAT_EQ(log[0].x1, 10 + 36 - 2);
    EXPECT_FLOAT_EQ(log[0].y0, 20);
    EXPECT_FLOAT_EQ(log[0].y1, 34);
    EXPECT_FLOAT_EQ(log[0].scale, 2);
    // A clipped text logs what it drew: the blank at 10 is no ink, a at 22 starts before the edge
    // at 30 and is drawn, b at 34 is past it.
    EXPECT_FLOAT_EQ(log[1].x0, 22);
    EXPECT_FLOAT_EQ(log[1].x1, 22 + 12 - 2);
}

TEST(Icons, FlatAndIsometric) {
    struct Case {
        Block kind;
        float half;
    };
    for (const Case& c : {Case{Block::TallGrass, 10}, Case{Block::Torch, 10}, Case{Block::Shears, 12}, Case{Block::Stick, 12}}) {
        UiBatch b;
        draw_block_icon(b, 50, 60, 20, c.kind);
        ASSERT_EQ(quad_count(b), 1u) << block_enum_name(c.kind);
        EXPECT_EQ(rect_of(b, 0), (Rect{50 - c.half, 60 - c.half, 50 + c.half, 60 + c.half})) << block_enum_name(c.kind);
        EXPECT_EQ(b.vertices[0].layer, static_cast<int32_t>(block_tile(c.kind, 2)));
        EXPECT_EQ(b.vertices[1].uv[0], 1.0f);
        EXPECT_EQ(b.vertices[1].uv[1], 0.0f);
    }
    UiBatch b;
    draw_block_icon(b, 50, 60, 20, Block::Furnace);
    ASSERT_EQ(quad_count(b), 3u);
    const float want[3][4][2] = {{{50, 50}, {60, 55}, {50, 60}, {40, 55}},
                                 {{40, 55}, {50, 60}, {50, 70}, {40, 65}},
                                 {{50, 60}, {60, 55}, {60, 65}, {50, 70}}};
    const int32_t tiles[3] = {4, 31, 32};  // top, front, side
    const float shade[3] = {1.0f, 0.78f, 0.6f};
    for (int q = 0; q < 3; ++q) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(b.vertices[4 * q + k].pos[0], want[q][k][0]);
            EXPECT_EQ(b.vertices[4 * q + k].pos[1], want[q][k][1]);
        }
        EXPECT_EQ(b.vertices[4 * q].layer, tiles[q]);
        EXPECT_EQ(b.vertices[4 * q].color[0], shade[q]);
    }
}

TEST(Icons, ItemStacks) {
    auto draw = [](ItemStack s) {
        UiBatch b;
        draw_item_stack(b, 100, 100, 40, s, 2);
        return b;
    };
    // Count 1: the icon alone (a cube, 24 pixels).
    EXPECT_EQ(quad_count(draw({Block::Stone, 1, 0, 0})), 3u);
    // Count 100: three digits at text scale 4, right-aligned, shadow first.
    UiBatch hundred = draw({Block::Stone, 100, 0, 0});
    const size_t digits = quad_count(text("100"));
    ASSERT_EQ(quad_count(hundred), 3 + 2 * digits);
    const float x = 100 + 0.44f * 40 - 18 * 4, y = 100 + 0.42f * 40 - 24;
    EXPECT_EQ(rects(hundred)[3 + digits], rects(text("100", x, y, 4)).front());
    EXPECT_EQ(rects(hundred)[3], rects(text("100", x + 4, y + 4, 4)).front());
    EXPECT_EQ(colour_of(hundred, 3).a, 0.55f);

    struct Wear {
        Block item;
        uint16_t wear;
        bool bar;
        float fill;  // the fill's width over 0.7 s
    };
    for (const Wear& w : {Wear{Block::WoodPickaxe, 0, false, 0}, Wear{Block::WoodPickaxe, 15, true, 0.75f},
                          Wear{Block::WoodPickaxe, 60, true, 0}, Wear{Block::WoodPickaxe, 65535, true, 0},
                          Wear{Block::Apple, 30, false, 0}, Wear{Block::IronArmor, 30, false, 0}}) {
        const UiBatch b = draw({w.item, 1, w.wear, 0});
        const size_t icon = icon_is_flat(w.item) ? 1 : 3;
        ASSERT_EQ(quad_count(b), icon + (w.bar ? 2 : 0)) << block_enum_name(w.item) << " " << w.wear;
        if (!w.bar) continue;
        const Rect back = rect_of(b, icon), fill = rect_of(b, icon + 1);
        EXPECT_EQ(back, (Rect{100 - 14, 100 + 0.36f * 40, 100 - 14 + 28, 100 + 0.36f * 40 + 4}));
        EXPECT_FLOAT_EQ(fill.x1 - fill.x0, 28 * w.fill);
        const Rgba c = colour_of(b, icon + 1);
        EXPECT_FLOAT_EQ(c.r, 1 - w.fill);
        EXPECT_FLOAT_EQ(c.g, w.fill);
        EXPECT_GE(c.r, 0.0f);
        EXPECT_LE(c.r, 1.0f);
    }
    // A rune is a small square at the top left; a stored rune of 5 or more is none.
    const UiBatch runed = draw({Block::WoodSword, 1, 0, 2});
    ASSERT_EQ(quad_count(runed), 2u);
    EXPECT_EQ(rect_of(runed, 1), (Rect{100 - 0.42f * 40, 100 - 0.42f * 40, 100 - 0.42f * 40 + 10, 100 - 0.42f * 40 + 10}));
    EXPECT_EQ(quad_count(draw({Block::WoodSword, 1, 0, 7})), 1u);
}

TEST(Logo, HeightAndPlacement) {
    struct Case {
        float cell, height;
    };
    for (const Case& c : {Case{10, 75.5f}, Case{2, 16}}) {
        UiBatch b;
        EXPECT_EQ(draw_logo(b, 400, 30, c.cell), c.height);
        ASSERT_FALSE(b.vertices.empty());
        // The brick faces: 48 columns centred on 400, the letters' top at 30, caps above it.
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (const UiVertex& v : b.vertices) {
            if (v.layer != 21) continue;
            left = std::min(left, v.pos[0]);
            right = std::max(right, v.pos[0]);
            top = std::min(top, v.pos[1]);
            bottom = std::max(bottom, v.pos[1]);
        }
        EXPECT_EQ(left, 400 - 24 * c.cell);
        EXPECT_EQ(right, 400 + 24 * c.cell);
        EXPECT_FLOAT_EQ(top, 30 - 0.55f * c.cell);
        EXPECT_EQ(bottom, 30 + 7 * c.cell);
        EXPECT_EQ(b.indices.size() * 4, b.vertices.size() * 6);
    }
}

}  // namespace
}  // namespace quervel
