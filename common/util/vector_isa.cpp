// The vector code chosen once at start from the CPU's features.
#include "common/util/vector_isa.h"

#include <algorithm>
#include <atomic>

namespace quervel {

namespace {

// Probes the CPU once for a fixed ceiling and keeps beside it an adjustable level, which cave_rows
// reads on each call.
const VectorIsa kWidest = [] {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (!avx2) return VectorIsa::Portable;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return VectorIsa::Avx512;
    return VectorIsa::Avx2;
}();

// Must stay below kWidest, since initialisation follows the order of definition.
std::atomic<VectorIsa> chosen{kWidest};

}  // namespace

VectorIsa widest_vector_isa() { return kWidest; }
VectorIsa current_vector_isa() { return chosen.load(std::memory_order_relaxed); }
// Replaces any earlier limit, so passing Avx512 restores the ceiling: on an Avx2 CPU the min gives
// Avx2.
void limit_vector_isa(VectorIsa most) { chosen.store(std::min(most, kWidest), std::memory_order_relaxed); }

}  // namespace quervel
