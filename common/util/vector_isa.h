// Which vector code world generation, section decoding and meshing run: the widest that the CPU has, unless limited (by
// tests, which check that every choice gives the same bytes).
#pragma once
#include <cstdint>

namespace quervel {

// Each level holds everything below it: Avx2 also means BMI1, BMI2 and POPCNT (as every CPU with
// AVX2 has), Avx512 means AVX-512 F and BW.
enum class VectorIsa : uint8_t { Portable, Avx2, Avx512 };

VectorIsa widest_vector_isa();
VectorIsa current_vector_isa();
void limit_vector_isa(VectorIsa most);

// Vectors never cross a call that is not inlined, so their calling convention does not matter.
#define QUERVEL_VECTOR_KERNELS_NO_ABI_WARNING _Pragma("GCC diagnostic ignored \"-Wpsabi\"")

}  // namespace quervel
