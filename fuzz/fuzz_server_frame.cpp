// Fuzzes reading server frames, as the client's reader thread does.
#include "common/protocol/server_message.h"
#include "fuzz/frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quervel;
    fuzz_frames(data, size, read_server_message, encode_server_message, decode_server_message);
    return 0;
}
