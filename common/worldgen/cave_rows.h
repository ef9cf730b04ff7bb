// The cave test for whole columns of a section: the rows of a column share their lattice cells, so
// the corner hashes are looked up once and the rows are blended side by side.
#pragma once
#include <array>
#include <cstdint>

#include "common/worldgen/noise.h"

namespace quervel {

// One noise's y positions for the 16 rows of a section, laid out for loading 8 rows at once.
struct CaveRowsY {
    std::array<NoiseAxis, 16> axis;
    alignas(64) std::array<double, 16> frac, frac_less_one, fade;
    std::array<bool, 2> one_cell;  // the 8 rows of each half lie in one lattice cell
};

// The lattice positions of the three cave noises along the 16 blocks of each axis of one section.
struct CaveField {
    const WorldGen* gen = nullptr;
    std::array<NoiseAxis, 16> tx, tz;      // tunnels: x/48, (y/32), z/48
    std::array<NoiseAxis, 16> cx, cz;      // chambers: x/70, (y/40), z/70
    CaveRowsY ty, cy;
    std::array<double, 16> chamber_limit;  // the chamber threshold of each row
};

CaveField cave_field(const WorldGen& gen, int32_t x0, int32_t y0, int32_t z0);

// Bit ly is set when the block at row ly of column (lx, lz) is a cave, for every row whose bit is
// set in `rows`; the other bits mean nothing. The same answer as overworld_block's cave test, on
// whichever vector code is chosen (vector_isa.h).
uint16_t cave_rows(const CaveField& field, int lx, int lz, uint16_t rows);

}  // namespace quervel
