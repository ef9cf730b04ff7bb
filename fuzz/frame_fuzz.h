// Shared body of the frame fuzzers: read every frame of the input as a stream, and
// check that whatever decodes encodes to bytes that decode to the same bytes again.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/protocol/frame.h"

namespace quervel {

template <typename Read, typename Encode, typename Decode>
void fuzz_frames(const uint8_t* data, size_t size, Read read, Encode encode, Decode decode) {
    const int fd = ::memfd_create("frames", MFD_CLOEXEC);
    if (fd < 0) return;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    {
        BufferedReader reader(fd, 4096);
        for (;;) {
            auto message = read(reader);
            if (!message) break;
            std::vector<uint8_t> once, twice;
            encode(*message, once);
            auto again = decode(once);
            if (!again) std::abort();
            encode(*again, twice);
            if (once != twice) std::abort();
        }
    }
    ::close(fd);
}

}  // namespace quervel
