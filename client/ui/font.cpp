// The bitmap font: glyph rows, the accented and replaced characters, and quads per run of lit pixels.
#include "client/ui/font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/util/utf8.h"

namespace quervel {
namespace {

// Rows of 0x20..0x7E, top to bottom; bit 4 is the leftmost pixel.
constexpr uint8_t kGlyphs[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},  // '!'
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00},  // '"'
    {0x0A, 0x1F, 0x0A, 0x0A, 0x1F, 0x0A, 0x00},  // '#'
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04},  // '$'
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},  // '%'
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D},  // '&'
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // "'"
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02},  // '('
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},  // ')'
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00},  // '*'
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},  // '+'
    {0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x08},  // ','
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},  // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04},  // '.'
    {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10},  // '/'
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // '0'
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // '1'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // '2'
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // '3'
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // '4'
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // '5'
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // '6'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // '7'
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // '8'
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // '9'
    {0x00, 0x00, 0x04, 0x00, 0x00, 0x04, 0x00},  // ':'
    {0x00, 0x00, 0x04, 0x00, 0x04, 0x04, 0x08},  // ';'
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02},  // '<'
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},  // '='
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08},  // '>'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},  // '?'
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E},  // '@'
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // 'A'
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // 'B'
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // 'C'
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},  // 'D'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // 'E'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // 'F'
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // 'G'
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // 'H'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 'I'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // 'J'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // 'L'
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // 'M'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // 'N'
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // 'O'
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // 'P'
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // 'Q'
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // 'R'
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // 'S'
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // 'T'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // 'U'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // 'V'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // 'W'
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // 'X'
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},  // 'Y'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // 'Z'
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},  // '['
    {0x10, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01},  // '\\'
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},  // ']'
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00},  // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},  // '_'
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},  // '`'
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // 'a'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},  // 'b'
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // 'c'
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // 'd'
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // 'e'
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // 'f'
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 'g'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // 'h'
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // 'i'
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // 'j'
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // 'k'
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 'l'
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // 'm'
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // 'n'
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // 'o'
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // 'p'
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},  // 'q'
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // 'r'
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},  // 's'
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // 't'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // 'u'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // 'v'
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // 'w'
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // 'x'
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // 'y'
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // 'z'
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},  // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // '|'
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},  // '}'
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},  // '~'
};

constexpr char32_t kCopyright = 0xA9;
constexpr uint8_t kCopyrightRows[7] = {0x1C, 0x22, 0x4D, 0x51, 0x4D, 0x22, 0x1C};  // bit 6 leftmost

constexpr uint8_t kGrave = 0x08, kAcute = 0x02, kCircumflex = 0x0E, kDiaeresis = 0x0A;

// Row 0 is the accent row above the text, rows 1-7 the body, row 8 the descender row.
struct Cell {
    std::array<uint8_t, 9> rows{};
    int width = 5;  // pixels in a row; the leftmost is bit width - 1
};

Cell body_of(char base) {
    Cell cell;
    for (int r = 0; r < 7; ++r) cell.rows[1 + r] = kGlyphs[base - 0x20][r];
    return cell;
}

Cell accented(char base, uint8_t mark) {
    Cell cell = body_of(base);
    if (base == 'i') cell.rows[1] = 0;  // the mark replaces the dot
    cell.rows[0] = mark;
    return cell;
}

struct Accent {
    char32_t code;
    char base;
    uint8_t mark;
};
constexpr Accent kAccents[] = {
    {U'à', 'a', kGrave},      {U'è', 'e', kGrave},      {U'ù', 'u', kGrave},      {U'À', 'A', kGrave},
    {U'È', 'E', kGrave},      {U'é', 'e', kAcute},      {U'É', 'E', kAcute},      {U'â', 'a', kCircumflex},
    {U'ê', 'e', kCircumflex}, {U'î', 'i', kCircumflex}, {U'ô', 'o', kCircumflex}, {U'û', 'u', kCircumflex},
    {U'Â', 'A', kCircumflex}, {U'Ê', 'E', kCircumflex}, {U'Ä', 'A', kCircumflex}, {U'ä', 'a', kDiaeresis},
    {U'ë', 'e', kDiaeresis},  {U'ï', 'i', kDiaeresis},  {U'ö', 'o', kDiaeresis},  {U'ü', 'u', kDiaeresis},
};

struct Replacement {
    char32_t code;
    char glyph;
};
constexpr Replacement kReplacements[] = {
    {U'Ë', 'E'}, {U'Î', 'I'}, {U'Ï', 'I'},    {U'Ô', 'O'},    {U'Ö', 'O'},    {U'Ù', 'U'},     {U'Û', 'U'},
    {U'Ü', 'U'}, {U'œ', 'o'}, {U'×', 'x'},    {U'«', '"'},    {U'»', '"'},    {U'\u2013', '-'}, {U'\u2014', '-'},
    {U'’', '\''}, {U'…', '.'},
};

// Letters whose own glyphs reach below the line: rows 1 to 8.
struct Descender {
    char letter;
    uint8_t rows[8];
};
constexpr Descender kDescenders[] = {
    {'g', {0x00, 0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x13, 0x0F, 0x01, 0x01}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
};

Cell cell_of(char32_t c) {
    if (c == kCopyright) {
        Cell cell;
        for (int r = 0; r < 7; ++r) cell.rows[1 + r] = kCopyrightRows[r];
        cell.width = 7;
        return cell;
    }
    for (const Descender& d : kDescenders)
        if (c == static_cast<char32_t>(d.letter)) {
            Cell cell;
            for (int r = 0; r < 8; ++r) cell.rows[1 + r] = d.rows[r];
            return cell;
        }
    if (c == U'·') {
        Cell cell;
        cell.rows[4] = 0x04;
        return cell;
    }
    for (const Accent& a : kAccents)
        if (c == a.code) return accented(a.base, a.mark);
    for (const Replacement& r : kReplacements)
        if (c == r.code) return body_of(r.glyph);
    if (c == U'Ç' || c == U'ç') {
        Cell cell = body_of(c == U'Ç' ? 'C' : 'c');
        cell.rows[8] = 0x04;
        return cell;
    }
    if (c >= 0x20 && c <= 0x7E) return body_of(static_cast<char>(c));
    return body_of('?');
}

// Font pixels to the next character.
int advance_of(char32_t c) { return c == kCopyright ? 8 : 6; }

// The character at byte i, moving i past it; an ill-formed sequence is one U+FFFD, drawn as ?.
char32_t next_char(std::string_view text, size_t& i) {
    const UChar32 c = next_utf8_char(text, i);
    return c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c);
}

// How many single-byte characters start at byte i, at most `most`.
size_t ascii_run(std::string_view text, size_t i, size_t most) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const size_t end = i + std::min(most, text.size() - i);
    size_t k = i;
    // Eight bytes at a time while none has its high bit set.
    for (uint64_t word; k + 8 <= end; k += 8) {
        std::memcpy(&word, s + k, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (k < end && s[k] < 0x80) ++k;
    return k - i;
}

}  // namespace

void draw_text(UiBatch& batch, float x, float y, float scale, std::string_view text, Rgba colour) {
    const size_t length = text.size();
    const float plain = 6 * scale;
    // The span of the glyphs drawn with lit pixels and of their lit rows, for the text log.
    float first = std::numeric_limits<float>::quiet_NaN(), last = first;
    int top_row = 9, bottom_row = -1;
    const auto log = [&] {
        if (batch.text_log && !std::isnan(first))
            batch.text_log->push_back({first, y + static_cast<float>(top_row - 1) * scale, last - scale,
                                       y + static_cast<float>(bottom_row) * scale, scale, std::string(text)});
    };
    for (size_t i = 0; i < length;) {
        if (x >= batch.text_right) return log();
        // Plain characters wholly left of the window are passed over a run at a time.
        if (plain > 0 && x + plain <= batch.text_left) {
            const float fit = std::floor((batch.text_left - x) / plain);
            const size_t run = ascii_run(text, i, fit < static_cast<float>(length) ? static_cast<size_t>(fit) : length);
            if (run > 0) {
                x += static_cast<float>(run) * plain;
                i += run;
                continue;
            }
        }
        const char32_t c = next_char(text, i);
        const float next = x + static_cast<float>(advance_of(c)) * scale;
        if (next <= batch.text_left) {
            x = next;
            continue;
        }
        const Cell cell = cell_of(c);
        if (batch.text_log)
            for (int k = 0; k < 9; ++k)
                if (cell.rows[k] != 0) {
                    if (std::isnan(first)) first = x;
                    last = next;
                    top_row = std::min(top_row, k);
                    bottom_row = std::max(bottom_row, k);
                }
        for (int k = 0; k < 9; ++k) {
            const uint8_t row = cell.rows[k];
            const float top = y + static_cast<float>(k - 1) * scale, bottom = y + static_cast<float>(k) * scale;
            for (int l = 0; l < cell.width;) {
                if (!(row >> (cell.width - 1 - l) & 1)) {
                    ++l;
                    continue;
                }
                int r = l;
                while (r < cell.width && (row >> (cell.width - 1 - r) & 1)) ++r;
                push_flat_rect(batch, x + static_cast<float>(l) * scale, top, x + static_cast<float>(r) * scale, bottom, colour);
                l = r;
            }
        }
        x = next;
    }
    log();
}

float text_width(std::string_view text, float scale) {
    int64_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t run = ascii_run(text, i, text.size());
        units += 6 * static_cast<int64_t>(run);
        i += run;
        if (i < text.size()) units += advance_of(next_char(text, i));
    }
    return static_cast<float>(units) * scale;
}

std::vector<std::string_view> wrap_text(std::string_view text, float scale, float width, size_t most_rows) {
    const size_t length = text.size();
    // A row fits when its ink does: the blank column after its last glyph may stick out.
    const float room = width + scale;
    constexpr size_t kNone = std::string_view::npos;
    std::vector<std::string_view> rows;
    size_t i = 0;
    while (i < length && rows.size() < most_rows) {
        while (i < length && text[i] == ' ') ++i;
        if (i == length) break;
        const size_t start = i;
        size_t end = i;  // end of the last whole word that fits
        float used = 0;  // width from start to end
        for (;;) {
            // The spaces before the next word, then the word.
            size_t k = end;
            float w = used;
            while (k < length && text[k] == ' ') {
                ++k;
                w += 6 * scale;
            }
            size_t fit_end = kNone;  // where a word too long for any row is cut
            while (k < length && text[k] != ' ') {
                size_t next = k;
                const char32_t c = next_char(text, next);
                const float after = w + static_cast<float>(advance_of(c)) * scale;
                if (after > room) {
                    fit_end = k;  // the rest of the word does not matter: it goes to another row
                    break;
                }
                w = after;
                k = next;
            }
            if (end == start && fit_end != kNone) {
                // The first word alone is too wide: cut it where the row is full, one character at least.
                if (fit_end == start) next_char(text, fit_end);
                end = fit_end;
                break;
            }
            if (end != start && fit_end != kNone) break;
            end = k;
            used = w;
            if (k == length) break;
        }
        rows.push_back(text.substr(start, end - start));
        i = end;
    }
    return rows;
}

void draw_text_centered(UiBatch& batch, float centre_x, float y, float scale, std::string_view text, Rgba colour) {
    const float x = centre_x - text_width(text, scale) / 2.0f;
    draw_text(batch, x + scale, y + scale, scale, text, {0, 0, 0, 0.55f * colour.a});
    draw_text(batch, x, y, scale, text, colour);
}

}  // namespace quervel
