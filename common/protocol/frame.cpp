// Frame reading and writing over sockets and other descriptors.
#include "common/protocol/frame.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/core.h>

#include "common/net/socket.h"

namespace quervel {

namespace {

// Moves length-prefixed frames through user-space buffers over a descriptor. read_frame takes four
// length bytes and then the body through read_exact, which refills its buffer by read_some;
// write_frame patches the length into a finished frame and passes it to write_all, which buffers
// it or sends it by send_now. Failures come back as ProtocolError values, split into system
// errors, bad data and an early end of stream. A read failure can leave a frame half consumed, so
// the stream cannot be resumed at a frame boundary afterwards.
ProtocolError os_error(int err) {
    return ProtocolError{IoErrorKind::Os, std::nullopt, err, std::strerror(err)};
}

ProtocolError invalid_data(std::string text) {
    return ProtocolError{IoErrorKind::InvalidData, std::nullopt, 0, std::move(text)};
}

}  // namespace

ProtocolError codec_error(CodecError error) {
    return ProtocolError{IoErrorKind::InvalidData, error, 0,
                         fmt::format("message invalide : {}", codec_error_text(error))};
}

BufferedReader::BufferedReader(int fd, size_t capacity) : fd_(fd), buffer_(std::max<size_t>(capacity, 1)) {}

// Returns after one successful read, which may give fewer bytes than asked for; 0 means the end of
// the stream when `into` is not empty.
std::expected<size_t, ProtocolError> BufferedReader::read_some(std::span<uint8_t> into) {
    for (;;) {
        const ssize_t n = ::read(fd_, into.data(), into.size());
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return std::unexpected(os_error(errno));
    }
}

std::expected<void, ProtocolError> BufferedReader::read_exact(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        if (begin_ == end_) {
            const size_t wanted = out.size() - done;
            // A request at least as large as the buffer goes straight into the caller's memory.
            std::span<uint8_t> target = wanted >= buffer_.size() ? out.subspan(done) : std::span<uint8_t>(buffer_);
            auto n = read_some(target);
            if (!n) return std::unexpected(n.error());
            if (*n == 0)
                return std::unexpected(ProtocolError{IoErrorKind::UnexpectedEof, std::nullopt, 0, "fin de flux inattendue"});
            // Bytes read straight into `out` need no copy, and begin_ and end_ stay equal, so the
            // buffer still counts as empty.
            if (target.data() != buffer_.data()) {
                done += *n;
                continue;
            }
            begin_ = 0;
            end_ = *n;
        }
        const size_t k = std::min(end_ - begin_, out.size() - done);
        std::memcpy(out.data() + done, buffer_.data() + begin_, k);
        begin_ += k;
        done += k;
    }
    return {};
}

BufferedWriter::BufferedWriter(int fd, size_t capacity) : fd_(fd), capacity_(std::max<size_t>(capacity, 1)) {
    buffer_.reserve(capacity_);
}

BufferedWriter::~BufferedWriter() {
    // After a failed send part of a frame may already be out, and more bytes would land in the
    // middle of it.
    if (!failed_) (void)flush();
}

std::expected<void, ProtocolError> BufferedWriter::send_now(std::span<const uint8_t> bytes) {
    if (send_all(fd_, bytes.data(), bytes.size())) return {};
    failed_ = true;
    return std::unexpected(os_error(errno));
}

std::expected<void, ProtocolError> BufferedWriter::write_all(std::span<const uint8_t> bytes) {
    // Older bytes leave first, which keeps the order: with capacity 8192 and 8000 held, a write of
    // 300 flushes the 8000 and then buffers the 300. A write of 8192 or more also finds the buffer
    // empty and goes out directly.
    if (buffer_.size() + bytes.size() > capacity_) {
        if (auto r = flush(); !r) return r;
    }
    if (bytes.size() >= capacity_) return send_now(bytes);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
}

std::expected<void, ProtocolError> BufferedWriter::flush() {
    if (buffer_.empty()) return {};
    auto r = send_now(buffer_);
    // Cleared even when the send failed, so a later flush never repeats bytes that may have been
    // sent in part.
    buffer_.clear();
    return r;
}

std::expected<std::vector<uint8_t>, ProtocolError> read_frame(BufferedReader& reader) {
    uint8_t head[4];
    if (auto r = reader.read_exact(head); !r) return std::unexpected(r.error());
    // Lowest byte first: 2C 01 00 00 is 300.
    const uint32_t n = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    if (n > kMaxFrameBody) return std::unexpected(invalid_data(std::string(kFrameTooLargeText)));
    // The body grows a step at a time as it arrives: a length alone must not buy a peer a
    // megabyte of memory.
    std::vector<uint8_t> body;
    // With a step of 16384, a body of 40000 grows to 16384, 32768 and 40000; a length of 0 reads
    // nothing and gives an empty body.
    while (body.size() < n) {
        const size_t done = body.size();
        const size_t step = std::min<size_t>(n - done, kFrameReadStep);
        body.resize(done + step);
        if (auto r = reader.read_exact(std::span(body).subspan(done)); !r) return std::unexpected(r.error());
    }
    return body;
}

std::expected<void, ProtocolError> write_frame(BufferedWriter& writer, std::vector<uint8_t>& frame) {
    if (frame.size() < 4) return std::unexpected(invalid_data("trame sans longueur"));
    const size_t body = frame.size() - 4;
    // A body the length field cannot express would desynchronise the stream.
    if (body > std::numeric_limits<uint32_t>::max()) return std::unexpected(invalid_data(std::string(kFrameTooLargeText)));
    for (int i = 0; i < 4; ++i) frame[static_cast<size_t>(i)] = static_cast<uint8_t>(body >> (8 * i));
    return writer.write_all(frame);
}

}  // namespace quervel
