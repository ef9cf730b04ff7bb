// The title logo: letter cells and caps, drawn as shadows, border, depth, brick faces and mortar.
#include "client/ui/logo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace quervel {
namespace {

// Turns the word into a list of cells read from text patterns, then pushes them from back to
// front: shadows, border, depth steps, brick faces, and finally mortar and light edges. Positions
// stay in cell units, with caps at negative y, until a pass scales them and adds the origin. Later
// passes cover earlier ones, so their order matters.
constexpr std::string_view kWord = "QUERVEL";
constexpr int kLetterWidth = 6, kLetterRows = 7;
constexpr int32_t kBrickTile = 21;

using Pattern = std::array<std::string_view, kLetterRows>;
struct Letter {
    char letter;
    Pattern rows;
};
// Kept apart from the table because it is both the entry for E and the fallback of pattern_of.
constexpr Pattern kE = {"######", "##....", "##....", "#####.", "##....", "##....", "######"};
constexpr Letter kLetters[] = {
    {'Q', {".####.", "##..##", "##..##", "##..##", "##.###", "##..##", ".###.#"}},
    {'U', {"##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."}},
    {'E', kE},
    {'R', {"#####.", "##..##", "##..##", "#####.", "##.##.", "##..##", "##..##"}},
    {'V', {"##..##", "##..##", "##..##", "##..##", "##..##", ".####.", "..##.."}},
    {'L', {"##....", "##....", "##....", "##....", "##....", "##....", "######"}},
};

// A letter without a pattern of its own is drawn as E.
const Pattern& pattern_of(char c) {
    for (const Letter& l : kLetters)
        if (l.letter == c) return l.rows;
    return kE;
}

// In cell units.
struct LogoCell {
    float x, y, w, h;
};

}  // namespace

float draw_logo(UiBatch& batch, float centre_x, float top_y, float cell) {
    const int letters = static_cast<int>(kWord.size());
    // One empty column separates neighbouring letters and none follows the last: 7 x 6 + 6 = 48
    // columns.
    const int columns = letters * kLetterWidth + (letters - 1);
    const float x0 = centre_x - static_cast<float>(columns) * cell / 2.0f, y0 = top_y;

    std::vector<LogoCell> cells, caps;
    // Lets the mortar pass look up neighbours without searching `cells`; caps are not recorded
    // here.
    std::vector<std::array<bool, kLetterRows>> filled(static_cast<size_t>(columns));  // letter cells by column
    for (int n = 0; n < letters; ++n) {
        const int o = n * (kLetterWidth + 1);
        const Pattern& p = pattern_of(kWord[n]);
        for (int r = 0; r < kLetterRows; ++r)
            for (int k = 0; k < kLetterWidth; ++k)
                if (p[r][k] == '#') {
                    cells.push_back({static_cast<float>(o + k), static_cast<float>(r), 1, 1});
                    filled[o + k][r] = true;
                }
        // Caps on the top row: both ends of every run, and its middle when the run is long.
        for (int l = 0; l < kLetterWidth;) {
            if (p[0][l] != '#') {
                ++l;
                continue;
            }
            int m = l;
            while (m + 1 < kLetterWidth && p[0][m + 1] == '#') ++m;
            std::vector<float> at{static_cast<float>(l), static_cast<float>(m)};
            // A top row of six filled cells gets caps at 0, 5 and 2.5, one of four only at its
            // ends. The half column is why cells hold floats.
            if (m - l >= 4) at.push_back(static_cast<float>(l + m) / 2.0f);
            for (float a : at) caps.push_back({static_cast<float>(o) + a, -0.55f, 1, 0.55f});
            l = m + 1;
        }
    }
    std::vector<LogoCell> all = cells;
    all.insert(all.end(), caps.begin(), caps.end());
    // The range tests must come before the lookup: callers ask for column -1, and anything outside
    // counts as empty.
    auto letter_cell = [&](int x, int y) { return x >= 0 && x < columns && y >= 0 && y < kLetterRows && filled[x][y]; };

    const float d = std::max(0.55f * cell, 2.0f);
    // Rounding up keeps the depth steps at most one pixel apart on each axis: cell 10 gives d =
    // 5.5 and 6 steps.
    const int n = static_cast<int>(std::ceil(d));
    // The pixel minimums keep border, edges and mortar from vanishing when the logo is small.
    const float a = std::max(0.14f * cell, 1.5f), hl = std::max(0.1f * cell, 1.0f), t = std::max(0.08f * cell, 1.0f);
    const Rgba brown{0.45f, 0.3f, 0.19f, 1}, light{1, 0.98f, 0.9f, 0.55f};

    // One flat rectangle per cell: moved by (dx, dy), grown by g on every side and extended by e right and down.
    auto layer = [&](float dx, float dy, float g, float e, Rgba colour) {
        for (const LogoCell& c : all) {
            const float x = x0 + c.x * cell + dx, y = y0 + c.y * cell + dy;
            push_flat_rect(batch, x - g, y - g, x + c.w * cell + g + e, y + c.h * cell + g + e, colour);
        }
    };
    layer(d + 0.3f * cell, d + 0.5f * cell, 0.5f * cell, 0, {0, 0, 0, 0.1f});
    layer(d + 0.3f * cell, d + 0.5f * cell, 0.25f * cell, 0, {0, 0, 0, 0.16f});
    // Extending by d makes the border enclose the depth steps as well as the face.
    layer(0, 0, a, d, {0.16f, 0.07f, 0.04f, 1});
    // Farthest and darkest first, so that each nearer, lighter step covers the one behind it.
    for (int k = n; k >= 1; --k) {
        const float f = static_cast<float>(k) / static_cast<float>(n);
        layer(d * f, d * f, 0, 0, {0.62f - 0.22f * f, 0.25f - 0.09f * f, 0.16f - 0.06f * f, 1});
    }
    // The face: the brick tile spans two cells.
    for (const LogoCell& c : all) {
        const float x = x0 + c.x * cell, y = y0 + c.y * cell;
        // The second fmod brings negative positions into [0, 2). A cap at y = -0.55 becomes 1.45,
        // so v runs from 0.725 to 1 and the brick continues unbroken into row 0.
        const float u = std::fmod(std::fmod(c.x, 2.0f) + 2.0f, 2.0f) / 2.0f, v = std::fmod(std::fmod(c.y, 2.0f) + 2.0f, 2.0f) / 2.0f;
        // Darkens downwards, from 1 on the caps to about 0.77 on the last row.
        const float g = 1.0f - 0.035f * (c.y + 0.55f);
        push_quad(batch, {{{x, y}, {x + c.w * cell, y}, {x + c.w * cell, y + c.h * cell}, {x, y + c.h * cell}}},
                  {{{u, v}, {u + c.w / 2.0f, v}, {u + c.w / 2.0f, v + c.h / 2.0f}, {u, v + c.h / 2.0f}}}, kBrickTile,
                  {g, 0.92f * g, 0.78f * g, 1});
    }
    // Mortar between bricks and a light edge on top.
    for (const LogoCell& c : cells) {
        // These casts are exact because letter cells sit on whole columns and rows; caps do not,
        // hence their own loop.
        const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
        const float x = x0 + c.x * cell, y = y0 + c.y * cell;
        if (cy > 0 && cy % 2 == 0 && letter_cell(cx, cy - 1)) push_flat_rect(batch, x, y - t / 2, x + cell, y + t / 2, brown);
        // Joints shift by one column every two rows: even columns in rows 0 and 1, odd ones in
        // rows 2 and 3. A filled left neighbour is required, so no joint lies on a letter's outer
        // edge.
        if ((cx + cy / 2) % 2 == 0 && letter_cell(cx - 1, cy)) push_flat_rect(batch, x - t / 2, y, x + t / 2, y + cell, brown);
        if (cy == 0 || !letter_cell(cx, cy - 1)) push_flat_rect(batch, x, y, x + cell, y + hl, light);
    }
    for (const LogoCell& c : caps) {
        const float x = x0 + c.x * cell, y = y0 + c.y * cell;
        push_flat_rect(batch, x, y, x + c.w * cell, y + hl, light);
        // Centred on the line where the cap meets row 0.
        push_flat_rect(batch, x, y + c.h * cell - t / 2, x + c.w * cell, y + c.h * cell + t / 2, brown);
    }
    // Height below top_y without border or shadow; the caps rise a further 0.55 cell above top_y.
    // The 7 must follow kLetterRows.
    return 7.0f * cell + d;
}

}  // namespace quervel
