/*
 * Sends framed messages through a real socket pair and checks what the reading end makes of them.
 * Bytes go in at one end, through a buffered writer or raw, and come out of the other through a
 * buffered reader that yields a message or a typed error. Where an end of stream is expected, the
 * sending side flushes first and shuts down after. Messages too large for the socket's own buffer
 * are written from a second thread, since one thread doing both would block.
 */
#include "common/protocol/frame.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/net/socket.h"
#include "common/protocol/client_message.h"
#include "common/protocol/server_message.h"
#include "common/tests/eventually.h"

namespace quervel {
namespace {

using Bytes = std::vector<uint8_t>;

// Owns both descriptors, while readers and writers get only the raw number. Declare the pair first
// in a test, so that it is destroyed after them and after any thread that uses it.
struct SocketPair {
    Socket a, b;
    SocketPair() {
        int fds[2];
        // EXPECT, because the ASSERT macros return from the function and do not compile in a
        // constructor.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a = Socket(fds[0]);
        b = Socket(fds[1]);
        // A reader that waited for a body it should have refused fails instead of hanging.
        (void)b.set_receive_timeout(testing::kPatience);
    }
};

// Lowest byte first: 258 gives 02 01 00 00.
Bytes length_prefix(uint32_t n) { return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}; }

void send_raw(const Socket& s, const Bytes& bytes) { ASSERT_TRUE(send_all(s.fd(), bytes.data(), bytes.size())); }

TEST(Frame, MessagesCrossASocketBetweenThreads) {
    SocketPair p;
    std::vector<ServerMessage> sent;
    Chunk stone;
    stone.blocks.fill(Block::Stone);
    for (int i = 0; i < 200; ++i) {
        sent.push_back(server_msg::MobMoved{uint32_t(i), float(i), 64.0f, -float(i), 0.5f});
        sent.push_back(server_msg::ChunkData{{i, -3, -i}, encode_chunk(stone)});
        sent.push_back(server_msg::Chat{"Zoé", std::string(size_t(i) * 40, 'x')});
    }
    // The chat texts alone add up to 796000 bytes, so the writer runs beside the reader. The
    // jthread joins before the list and the sockets it refers to are destroyed.
    std::jthread writer([&] {
        BufferedWriter w(p.a.fd(), 65536);
        for (const auto& m : sent) ASSERT_TRUE(write_server_message(w, m).has_value());
        ASSERT_TRUE(w.flush().has_value());
        p.a.shutdown_both();
    });
    BufferedReader r(p.b.fd(), 8192);
    for (const auto& want : sent) {
        auto got = read_server_message(r);
        ASSERT_TRUE(got.has_value()) << got.error().text;
        EXPECT_EQ(*got, want);
    }
    auto end = read_server_message(r);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind, IoErrorKind::UnexpectedEof);
}

TEST(Frame, BodyLimit) {
    SocketPair p;
    std::jthread writer([&] {
        Bytes frame = length_prefix(kMaxFrameBody);
        frame.resize(4 + kMaxFrameBody, 0xAB);
        send_raw(p.a, frame);
        // Only the length of the next frame: its body never comes.
        send_raw(p.a, length_prefix(kMaxFrameBody + 1));
    });
    BufferedReader r(p.b.fd(), 8192);
    auto largest = read_frame(r);
    ASSERT_TRUE(largest.has_value()) << largest.error().text;
    EXPECT_EQ(largest->size(), kMaxFrameBody);
    EXPECT_EQ(largest->back(), 0xAB);

    // The socket stays open and silent after the four length bytes, so the refusal has to come
    // from the length alone.
    auto refused = read_frame(r);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, IoErrorKind::InvalidData);
    EXPECT_EQ(refused.error().text, "trame trop grande");
    EXPECT_FALSE(refused.error().codec.has_value());
}

TEST(Frame, EmptyAndBrokenFrames) {
    SocketPair p;
    Bytes stream = length_prefix(0);
    Bytes eat;
    encode_client_message(client_msg::Eat{2}, eat);
    Bytes framed = length_prefix(uint32_t(eat.size()));
    framed.insert(framed.end(), eat.begin(), eat.end());
    stream.insert(stream.end(), framed.begin(), framed.end());
    stream.insert(stream.end(), {0x05, 0x00, 0x00, 0x00, 0x04});  // a body cut by the end of the stream
    send_raw(p.a, stream);
    p.a.shutdown_both();

    BufferedReader r(p.b.fd(), 3);  // smaller than a frame: reads cross buffer refills
    auto empty = read_client_message(r);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().kind, IoErrorKind::InvalidData);
    // A zero length is a complete frame whose body lacks even a tag, hence a codec error; the cut
    // frame further down is a failure of the stream and reports UnexpectedEof instead.
    EXPECT_EQ(empty.error().codec, CodecError::UnexpectedEnd);
    // Exactly the four length bytes were taken: the next frame reads whole.
    auto next = read_client_message(r);
    ASSERT_TRUE(next.has_value()) << next.error().text;
    EXPECT_EQ(*next, ClientMessage(client_msg::Eat{2}));
    auto cut = read_client_message(r);
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().kind, IoErrorKind::UnexpectedEof);
}

TEST(Frame, WritesToAClosedPeerFailWithoutSignal) {
    SocketPair p;
    p.b.close();
    // The buffer is smaller than one message, so the writes reach the socket inside the loop. The
    // default SIGPIPE would end the whole test process, so getting as far as the checks is part of
    // the result.
    BufferedWriter w(p.a.fd(), 16);
    std::expected<void, ProtocolError> r;
    for (int i = 0; i < 4 && r; ++i) r = write_server_message(w, server_msg::Disconnect{std::string(100, 'x')});
    if (r) r = w.flush();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, IoErrorKind::Os);
    EXPECT_EQ(r.error().os_error, EPIPE);
}

TEST(Frame, DroppingTheWriterFlushes) {
    SocketPair p;
    {
        BufferedWriter w(p.a.fd(), 65536);
        ASSERT_TRUE(write_client_message(w, client_msg::Respawn{}).has_value());
    }
    // Must follow the inner scope: the writer's destructor is what sends the small message, and
    // after the shutdown nothing more could be sent.
    p.a.shutdown_both();
    BufferedReader r(p.b.fd(), 64);
    auto got = read_client_message(r);
    ASSERT_TRUE(got.has_value()) << got.error().text;
    EXPECT_EQ(got->index(), 11u);
}

}  // namespace
}  // namespace quervel
