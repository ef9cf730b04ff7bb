// Fuzzes section blob decoding; a blob that decodes must survive encoding and decoding again.
#include <cstdlib>

#include "common/chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quervel;
    auto decoded = decode_chunk(std::span<const uint8_t>(data, size));
    if (!decoded) return 0;
    if (decoded->non_air != count_non_air(decoded->chunk)) std::abort();
    auto again = decode_chunk(encode_chunk(decoded->chunk));
    if (!again || again->chunk != decoded->chunk || again->non_air != decoded->non_air) std::abort();
    return 0;
}
