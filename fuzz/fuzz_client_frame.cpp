// Fuzzes reading client frames, as the server's connection thread does.
#include "common/protocol/client_message.h"
#include "fuzz/frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quervel;
    fuzz_frames(data, size, read_client_message, encode_client_message, decode_client_message);
    return 0;
}
