// Length-prefixed frames over a file descriptor, through buffered readers and writers.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/protocol/wire.h"

namespace quervel {

// The largest body a reader accepts; writers apply no limit of their own.
inline constexpr uint32_t kMaxFrameBody = 1'048'576;
inline constexpr std::string_view kFrameTooLargeText = "trame trop grande";
// How much of a body is made room for before its bytes have come.
inline constexpr size_t kFrameReadStep = 16 * 1024;

enum class IoErrorKind : uint8_t {
    UnexpectedEof,  // the stream ended inside a length or a body
    InvalidData,    // a length above the limit, or a body that did not decode
    Os,             // the system call failed (os_error holds errno)
};

struct ProtocolError {
    IoErrorKind kind = IoErrorKind::Os;
    std::optional<CodecError> codec;  // set for a body that did not decode
    int os_error = 0;
    std::string text;
};

// An invalid-data error carrying the decoding failure.
ProtocolError codec_error(CodecError error);

// Reads from a descriptor it does not own; EINTR is retried.
class BufferedReader {
public:
    BufferedReader(int fd, size_t capacity);
    // Fills all of `out` or fails; an end of stream before that is UnexpectedEof.
    std::expected<void, ProtocolError> read_exact(std::span<uint8_t> out);

private:
    std::expected<size_t, ProtocolError> read_some(std::span<uint8_t> into);

    int fd_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
};

// Writes to a socket it does not own (MSG_NOSIGNAL, EINTR retried). Dropping it flushes
// what it holds as far as possible unless a write has already failed.
class BufferedWriter {
public:
    BufferedWriter(int fd, size_t capacity);
    ~BufferedWriter();
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    std::expected<void, ProtocolError> write_all(std::span<const uint8_t> bytes);
    std::expected<void, ProtocolError> flush();

private:
    std::expected<void, ProtocolError> send_now(std::span<const uint8_t> bytes);

    int fd_;
    size_t capacity_;
    std::vector<uint8_t> buffer_;
    bool failed_ = false;
};

// Four length bytes, the limit checked before any body byte is read, then the body.
std::expected<std::vector<uint8_t>, ProtocolError> read_frame(BufferedReader& reader);

// A frame under construction: four placeholder bytes, then the encoder appends the body.
inline std::vector<uint8_t> new_frame() { return std::vector<uint8_t>(4); }

// Fills in the length of a frame from `new_frame` and hands the whole frame to the
// writer in one write.
std::expected<void, ProtocolError> write_frame(BufferedWriter& writer, std::vector<uint8_t>& frame);

}  // namespace quervel
