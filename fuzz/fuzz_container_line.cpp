// Fuzzes "containers.txt" line by line; every container read must write back and read again the same.
#include <bit>
#include <cstdlib>
#include <string_view>

#include "common/container.h"
#include "server/world/world_text.h"

namespace {

bool same_container(const quervel::PlacedContainer& a, const quervel::PlacedContainer& b) {
    // Floats bit for bit: a -0 or a rounding would be a change too.
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    const auto &x = a.container, &y = b.container;
    return a.pos == b.pos && x.kind == y.kind && x.slots == y.slots && bits(x.burn_left) == bits(y.burn_left) &&
           bits(x.burn_total) == bits(y.burn_total) && bits(x.cook_progress) == bits(y.cook_progress);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quervel;
    for_each_line(std::string_view(reinterpret_cast<const char*>(data), size), [](std::string_view line) {
        const auto read = container_from_text(line);
        if (!read) return;
        const auto& p = read->pos;
        const auto again = container_from_text(container_to_text(p.x, p.y, p.z, read->container));
        if (!again || !same_container(*read, *again)) std::abort();
    });
    return 0;
}
