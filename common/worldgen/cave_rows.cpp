// Cave noise for several rows at a time: every operation is the one perlin3 does, in the same order,
// so the vector code gives the same bits as one block at a time (no fused multiply-add anywhere).
#include "common/worldgen/cave_rows.h"

#include <algorithm>
#include <cstring>

#include "common/util/numeric.h"
#include "common/util/vector_isa.h"

QUERVEL_VECTOR_KERNELS_NO_ABI_WARNING

namespace quervel {

namespace {

// W rows side by side, W as wide as the vector unit.
template <int W>
struct RowsOf {
    typedef double Rows __attribute__((vector_size(8 * W)));
    typedef uint64_t Bits __attribute__((vector_size(8 * W)));
};

template <typename Rows>
using BitsOf = typename RowsOf<sizeof(Rows) / sizeof(double)>::Bits;

constexpr uint64_t kSign = 0x8000000000000000ull;
constexpr uint64_t kAll = ~0ull;

// grad3 of a hash h, rewritten as K + B with K from the column's x and z offsets (a, c) and B from
// the row's y offset b: B = ((b ^ b_sign) & b_keep) | b_pad. Where grad3 has no b term, B is -0.0,
// which leaves K unchanged; where it has no a or no c term, that term is -0.0 likewise. Addition
// commutes exactly, so the terms may be taken in either order.
struct GradForm {
    uint64_t a_sign, a_keep, c_sign, c_keep, b_sign, b_keep;
};

constexpr std::array<GradForm, 16> kGradForms = [] {
    std::array<GradForm, 16> t{};
    for (int h = 0; h < 16; ++h) {
        const uint64_t s1 = (h & 1) ? kSign : 0, s2 = (h & 2) ? kSign : 0;
        if (h < 4) t[h] = {s1, kAll, 0, 0, s2, kAll};                          // ±a ± b
        else if (h < 8) t[h] = {s1, kAll, s2, kAll, 0, 0};                     // ±a ± c
        else if (h == 12 || h == 14) t[h] = {s2, kAll, 0, 0, s1, kAll};        // ±b ± a
        else t[h] = {0, 0, s2, kAll, s1, kAll};                                // ±b ± c
    }
    return t;
}();

inline uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline double double_of(uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// One corner of a cell for a column: K and the masks that turn a row's y offset into B.
struct Corner {
    double k;
    uint64_t b_sign, b_keep, b_pad;
};

[[gnu::always_inline]] inline Corner corner(int hash, double a, double c) {
    const GradForm& f = kGradForms[hash & 15];
    const double ka = double_of(((bits_of(a) ^ f.a_sign) & f.a_keep) | (~f.a_keep & kSign));
    const double kc = double_of(((bits_of(c) ^ f.c_sign) & f.c_keep) | (~f.c_keep & kSign));
    return {ka + kc, f.b_sign, f.b_keep, ~f.b_keep & kSign};
}

template <typename Rows>
[[gnu::always_inline]] inline Rows grad_rows(const Corner& c, Rows b) {
    using Bits = BitsOf<Rows>;
    const Bits g = (((Bits)b ^ c.b_sign) & c.b_keep) | c.b_pad;
    return c.k + (Rows)g;
}

template <typename Rows, typename T>
[[gnu::always_inline]] inline Rows lerp_rows(T t, Rows a, Rows b) { return a + (b - a) * t; }

template <typename Rows>
[[gnu::always_inline]] inline Rows load_rows(const double* p) {
    Rows r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

// The eight corners of the cell (X, Y, Z) for the column's x and z fractions.
[[gnu::always_inline]] inline std::array<Corner, 8> cell_corners(const PermTable& P, const NoiseAxis& ax, int Y,
                                                                 const NoiseAxis& az) {
    const int X = ax.cell, Z = az.cell;
    const double x = ax.frac, z = az.frac;
    const int A = P[X] + Y, AA = P[A] + Z, AB = P[A + 1] + Z;
    const int B = P[X + 1] + Y, BA = P[B] + Z, BB = P[B + 1] + Z;
    return {corner(P[AA], x, z),         corner(P[BA], x - 1, z),         corner(P[AB], x, z),
            corner(P[BB], x - 1, z),     corner(P[AA + 1], x, z - 1),     corner(P[BA + 1], x - 1, z - 1),
            corner(P[AB + 1], x, z - 1), corner(P[BB + 1], x - 1, z - 1)};
}

// perlin3 for the W rows from `first`: the blend order of perlin3, x first, then y, then z.
template <int W>
[[gnu::always_inline]] inline void blend_rows(const std::array<Corner, 8>& c, const NoiseAxis& ax,
                                              const NoiseAxis& az, const CaveRowsY& y, int first, double* out) {
    using Rows = typename RowsOf<W>::Rows;
    const Rows b0 = load_rows<Rows>(y.frac.data() + first), b1 = load_rows<Rows>(y.frac_less_one.data() + first);
    const Rows v = load_rows<Rows>(y.fade.data() + first);
    const double u = ax.fade, w = az.fade;
    const Rows r = lerp_rows(w,
                             lerp_rows(v, lerp_rows(u, grad_rows(c[0], b0), grad_rows(c[1], b0)),
                                       lerp_rows(u, grad_rows(c[2], b1), grad_rows(c[3], b1))),
                             lerp_rows(v, lerp_rows(u, grad_rows(c[4], b0), grad_rows(c[5], b0)),
                                       lerp_rows(u, grad_rows(c[6], b1), grad_rows(c[7], b1))));
    std::memcpy(out + first, &r, sizeof r);
}

// perlin3 at the column's rows for the halves asked; a half whose rows span two cells (which the
// cave scales never give) is sampled one row at a time.
template <int W>
[[gnu::always_inline]] inline void noise_rows(const PermTable& P, const NoiseAxis& ax, const NoiseAxis& az,
                                              const CaveRowsY& y, const bool need[2], double out[16]) {
    int corners_cell = -1;
    std::array<Corner, 8> corners;
    for (int half = 0; half < 2; ++half) {
        if (!need[half]) continue;
        if (!y.one_cell[half]) {
            for (int i = 8 * half; i < 8 * half + 8; ++i) out[i] = perlin3(P, ax, y.axis[i], az);
            continue;
        }
        const int cell = y.axis[8 * half].cell;
        if (cell != corners_cell) corners = cell_corners(P, ax, cell, az), corners_cell = cell;
        for (int first = 8 * half; first < 8 * half + 8; first += W) blend_rows<W>(corners, ax, az, y, first, out);
    }
}

template <int W>
[[gnu::always_inline]] inline uint16_t cave_rows_body(const CaveField& f, int lx, int lz, uint16_t rows) {
    const bool need[2] = {(rows & 0x00ffu) != 0, (rows & 0xff00u) != 0};
    alignas(64) double p[16], q[16], k[16];
    const auto& T = f.gen->overworld;
    noise_rows<W>(T[5], f.tx[lx], f.tz[lz], f.ty, need, p);
    using Rows = typename RowsOf<W>::Rows;
    using Mask = decltype(Rows{} < Rows{});
    // p² at or above the limit keeps p² + q² there too: q is needed only where p is near 0.
    bool need_q[2] = {false, false};
    for (int half = 0; half < 2; ++half) {
        if (!need[half]) continue;
        Mask near{};
        for (int first = 8 * half; first < 8 * half + 8; first += W) {
            const Rows P = load_rows<Rows>(p + first);
            near |= P * P < 0.0045;
        }
        for (int i = 0; i < W; ++i) need_q[half] |= near[i] != 0;
    }
    noise_rows<W>(T[6], f.tx[lx], f.tz[lz], f.ty, need_q, q);
    noise_rows<W>(T[7], f.cx[lx], f.cz[lz], f.cy, need, k);
    alignas(64) int64_t cave[16] = {};
    for (int half = 0; half < 2; ++half) {
        if (!need[half]) continue;
        for (int first = 8 * half; first < 8 * half + 8; first += W) {
            Mask m = load_rows<Rows>(k + first) > load_rows<Rows>(f.chamber_limit.data() + first);
            if (need_q[half]) {
                const Rows P = load_rows<Rows>(p + first), Q = load_rows<Rows>(q + first);
                m |= P * P + Q * Q < 0.0045;
            }
            std::memcpy(cave + first, &m, sizeof m);
        }
    }
    uint16_t out = 0;
    for (int i = 0; i < 16; ++i) out |= static_cast<uint16_t>((cave[i] & 1) << i);
    return out;
}

uint16_t cave_rows_portable(const CaveField& f, int lx, int lz, uint16_t rows) {
    return cave_rows_body<2>(f, lx, lz, rows);
}

[[gnu::target("avx2")]] uint16_t cave_rows_avx2(const CaveField& f, int lx, int lz, uint16_t rows) {
    return cave_rows_body<4>(f, lx, lz, rows);
}

[[gnu::target("avx512f")]] uint16_t cave_rows_avx512(const CaveField& f, int lx, int lz, uint16_t rows) {
    return cave_rows_body<8>(f, lx, lz, rows);
}

}  // namespace

CaveField cave_field(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0) {
    CaveField f;
    f.gen = &gen;
    for (int i = 0; i < 16; ++i) {
        const double X = wrap_add(x0, i), Y = wrap_add(y0, i), Z = wrap_add(z0, i);
        f.tx[i] = noise_axis(X / 48), f.ty.axis[i] = noise_axis(Y / 32), f.tz[i] = noise_axis(Z / 48);
        f.cx[i] = noise_axis(X / 70), f.cy.axis[i] = noise_axis(Y / 40), f.cz[i] = noise_axis(Z / 70);
        // Chambers grow more frequent with depth down to y = 12.
        f.chamber_limit[i] = 0.42 - std::min(0.25, std::max(0.0, (32 - Y) / 80));
    }
    for (CaveRowsY* y : {&f.ty, &f.cy}) {
        for (int i = 0; i < 16; ++i) {
            y->frac[i] = y->axis[i].frac;
            y->frac_less_one[i] = y->axis[i].frac - 1;
            y->fade[i] = y->axis[i].fade;
        }
        for (int half = 0; half < 2; ++half) {
            const auto first = y->axis.begin() + 8 * half;
            y->one_cell[half] = std::all_of(first, first + 8, [&](const NoiseAxis& a) { return a.cell == first->cell; });
        }
    }
    return f;
}

uint16_t cave_rows(const CaveField& field, int lx, int lz, uint16_t rows) {
    switch (current_vector_isa()) {
        case VectorIsa::Avx512: return cave_rows_avx512(field, lx, lz, rows);
        case VectorIsa::Avx2: return cave_rows_avx2(field, lx, lz, rows);
        case VectorIsa::Portable: break;
    }
    return cave_rows_portable(field, lx, lz, rows);
}

}  // namespace quervel
