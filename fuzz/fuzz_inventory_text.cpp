// Fuzzes the ".inv" reader; whatever inventory it reads must write back and read again the same.
#include <cstdlib>
#include <string_view>

#include "common/inventory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quervel;
    const Inventory read = inventory_from_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (inventory_from_text(inventory_to_text(read)) != read) std::abort();
    return 0;
}
