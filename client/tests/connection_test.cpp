/*
 * Drives the client's connection over real loopback sockets, with the server's side scripted by
 * hand through Peer in three tests and a real in-process server in the last one. What a test puts
 * in `outgoing` is read back on the peer as decoded frames, and what the peer writes comes out of
 * `incoming`, which drain() empties. The client connects before the peer accepts, which works
 * because the kernel completes the handshake for a listening socket. The remaining tests cover how
 * an address is completed, refused or reached, without exchanging messages.
 */
#include "client/net/connection.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/tests/eventually.h"
#include "common/tests/refusing_port.h"
#include "server/server.h"
#include "server/tests/temp_dir.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::kPatience;

// A loopback listener that plays the server's side of one connection by hand.
struct Peer {
    Socket listener;
    uint16_t port = 0;
    Socket conn;

    // Port 0 lets the kernel pick a free port, which is then read back for address(). The listener
    // is non-blocking so that accept() can poll it instead of hanging a test when no client comes.
    Peer() {
        auto l = listen_tcp(ipv4_address(0x7F000001, 0));
        EXPECT_TRUE(l) << l.error();
        listener = std::move(*l);
        port = listener.local_address()->port();
        (void)listener.set_nonblocking(true);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }

    // Polls until a connection is there: `a` tells whether the call worked, `*a` whether it
    // brought a connection. The ASSERT only leaves this helper, so the calling test goes on after
    // a failure.
    void accept() {
        testing::eventually([&] {
            auto a = accept_connection(listener);
            if (a && *a) conn = std::move((*a)->socket);
            return conn.valid();
        });
        ASSERT_TRUE(conn.valid());
    }
    // The reader lives for one call only, so bytes it buffered beyond the frame would be lost to
    // the next read().
    std::expected<ClientMessage, ProtocolError> read() {
        BufferedReader r(conn.fd(), 1);  // unbuffered, so nothing is read past one frame
        return read_client_message(r);
    }
    // Bypasses the message encoder, so malformed and cut frames can be put on the wire.
    void send_raw(std::span<const uint8_t> bytes) { ASSERT_TRUE(send_all(conn.fd(), bytes.data(), bytes.size())); }
    // The writer is local to the call, so the flush is what puts the frame on the socket before
    // the writer goes away.
    void send(const ServerMessage& m) {
        BufferedWriter w(conn.fd(), 1 << 16);
        ASSERT_TRUE(write_server_message(w, m));
        ASSERT_TRUE(w.flush());
    }
};

// Prefixes the body with its length as four little-endian bytes: the body {31} becomes 1, 0, 0, 0,
// 31. The length is always right, so a refusal of such a frame has to come from its body.
std::vector<uint8_t> frame_of(const std::vector<uint8_t>& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    std::vector<uint8_t> f(4 + body.size());
    for (size_t i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(n >> (8 * i));
    for (size_t i = 0; i < body.size(); ++i) f[4 + i] = body[i];
    return f;
}

// Everything the reader delivers until it closes `incoming`.
std::vector<ServerMessage> drain(Connection& c) {
    // An empty result ends the loop. Silence for kPatience would end it too, so the callers also
    // check that the connection really is over.
    std::vector<ServerMessage> got;
    while (auto m = c.incoming->receive_for(kPatience)) got.push_back(std::move(*m));
    return got;
}

TEST(Connection, TheHelloLeavesFirstAndTheJoinSequenceArrives) {
    Peer peer;
    auto c = connect_to_server(peer.address(), "Ombrel", "mdp", "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(c) << c.error();
    // Both messages are queued before the peer has accepted, and the hello must still be the first
    // frame it reads.
    c->outgoing->send(client_msg::Chat{"salut"});
    c->outgoing->send(client_msg::Move{1, 2, 3, 0, 0, false});
    peer.accept();

    auto hello = peer.read();
    ASSERT_TRUE(hello);
    ASSERT_TRUE(std::holds_alternative<client_msg::Hello>(*hello));
    const auto& h = std::get<client_msg::Hello>(*hello);
    EXPECT_EQ(h.version, 7u);
    EXPECT_EQ(h.name, "Ombrel");
    EXPECT_EQ(h.password, "mdp");
    EXPECT_EQ(h.token, "0123456789abcdef0123456789abcdef");
    auto chat = peer.read();
    ASSERT_TRUE(chat);
    EXPECT_EQ(std::get<client_msg::Chat>(*chat).text, "salut");
    ASSERT_TRUE(peer.read());

    peer.send(server_msg::Welcome{4, 0.5f, 70, 0.5f, GameMode::Creative, 0.25f, 8, "Bienvenue"});
    peer.send(server_msg::Inventory{std::vector<Slot>(36)});
    peer.send(server_msg::SetLevel{3, 40});
    peer.send(server_msg::SetHealth{20});
    // The peer is still open, so the connection must not count as lost yet; the same call has to
    // answer true once the peer has closed and the queue is drained.
    EXPECT_FALSE(check_connection_lost(*c));
    peer.conn.close();

    const auto got = drain(*c);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(std::get<server_msg::Welcome>(got[0]).motd, "Bienvenue");
    EXPECT_EQ(std::get<server_msg::Inventory>(got[1]).slots.size(), 36u);
    EXPECT_TRUE(std::holds_alternative<server_msg::SetLevel>(got[2]));
    EXPECT_TRUE(std::holds_alternative<server_msg::SetHealth>(got[3]));
    EXPECT_TRUE(check_connection_lost(*c));
    EXPECT_EQ(kConnectionLostText, "Connexion au serveur perdue");
}

TEST(Connection, TheReaderStopsOnARefusedFrameAfterDeliveringTheGoodOnes) {
    std::vector<uint8_t> huge_chat;  // a body of exactly the limit is still read
    // The text is five bytes short of 1,048,576, which leaves room for the tag and the two text
    // lengths. The first case below announces 0x00100001, or 1,048,577 bytes, one more than that.
    encode_server_message(server_msg::Chat{"", std::string(1'048'571, 'a')}, huge_chat);
    ASSERT_EQ(huge_chat.size(), kMaxFrameBody);

    // close: the peer then ends its side, as only the end of the stream reveals a cut frame.
    struct Case { const char* what; std::vector<uint8_t> bytes; bool close = false; };
    // Cases built with frame_of fail in the body: the long varint still continues after five
    // bytes, the slot count reads as 4,294,967,295, and 0xC3 needs a continuation byte that 0x28
    // is not. The bare ones fail on the prefix or on missing bytes: "GET " read as a length is
    // 542,393,671, far above the limit.
    const Case cases[] = {
        {"length above the limit", {0x01, 0x00, 0x10, 0x00}},
        {"empty body", {0, 0, 0, 0}},
        {"tag 31", frame_of({31})},
        {"block 158", frame_of({3, 0, 0, 0, 158, 1})},
        {"mob kind 26", frame_of({15, 1, 26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bad boolean", frame_of({18, 1, 2})},
        {"long varint", frame_of({5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {"text past the body", frame_of({1, 10, 'a'})},
        {"bad utf-8", frame_of({1, 2, 0xC3, 0x28})},
        {"huge slot count", frame_of({11, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0})},
        {"truncated body", {9, 0, 0, 0, 9, 0}, true},
        {"truncated length", {9, 0}, true},
        {"garbage", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}},
    };
    for (const auto& c : cases) {
        // Each case needs its own connection, since a refused frame ends the reader for good.
        Peer peer;
        auto conn = connect_to_server(peer.address(), "a", "", "");
        ASSERT_TRUE(conn) << conn.error();
        peer.accept();
        peer.send(server_msg::SetTime{0.5f});
        peer.send_raw(frame_of(huge_chat));
        peer.send_raw(c.bytes);
        // Otherwise the peer stays open: only the refusal may end the reader.
        if (c.close) ::shutdown(peer.conn.fd(), SHUT_WR);
        const auto got = drain(*conn);
        // Exactly the two good frames sent ahead of the bad bytes: fewer would mean the refusal
        // discarded them, more that the bad frame was accepted.
        ASSERT_EQ(got.size(), 2u) << c.what;
        EXPECT_TRUE(std::holds_alternative<server_msg::SetTime>(got[0])) << c.what;
        EXPECT_EQ(std::get<server_msg::Chat>(got[1]).text.size(), 1'048'571u) << c.what;
        // Tells a closed queue from a drain() that merely ran out of patience.
        EXPECT_TRUE(conn->incoming->finished()) << c.what;
        EXPECT_TRUE(check_connection_lost(*conn)) << c.what;
    }
}

TEST(Connection, DroppingItWritesEverythingQueuedThenShutsDown) {
    Peer peer;
    {
        auto c = connect_to_server(peer.address(), "a", "", "");
        ASSERT_TRUE(c);
        // The connection is destroyed at the end of this scope, before the peer has accepted or
        // read anything, so the 2000 messages must outlast their owner's scope.
        for (int i = 0; i < 2000; ++i) c->outgoing->send(client_msg::Chat{std::to_string(i)});
    }
    peer.accept();
    // Consumes the hello, which comes before the queued chats.
    ASSERT_TRUE(peer.read());
    for (int i = 0; i < 2000; ++i) {
        auto m = peer.read();
        ASSERT_TRUE(m) << i;
        ASSERT_EQ(std::get<client_msg::Chat>(*m).text, std::to_string(i));
    }
    // A clean end right after the last chat shows that the stream was shut down after the queue
    // was written, and that nothing extra followed.
    auto end = peer.read();
    ASSERT_FALSE(end);
    EXPECT_EQ(end.error().kind, IoErrorKind::UnexpectedEof);
}

TEST(Connection, TheDefaultPortGoesOnlyOnAnAddressWithoutAColon) {
    EXPECT_EQ(with_default_port("localhost"), "localhost:25770");
    EXPECT_EQ(with_default_port("exemple.fr:1234"), "exemple.fr:1234");
    // A bare IPv6 literal contains colons, so it is left without a port; AddressErrors shows that
    // connecting to it is then refused as invalid.
    EXPECT_EQ(with_default_port("::1"), "::1");
    EXPECT_EQ(with_default_port("[::1]:5"), "[::1]:5");
}

TEST(Connection, AddressErrors) {
    // Has to live through the whole loop, as its port is the one expected to refuse. The port
    // 99999 fails earlier, at parsing, because ports end at 65535.
    const testing::RefusingPort nobody;
    struct Case { std::string address; std::string prefix; };
    const Case cases[] = {
        {"::1", "Adresse invalide : "},
        {"127.0.0.1:" + std::to_string(nobody.port()), "Connexion impossible : "},
        {"127.0.0.1:99999", "Adresse invalide : "},
    };
    for (const auto& c : cases) {
        auto conn = connect_to_server(c.address, "a", "", "");
        ASSERT_FALSE(conn) << c.address;
        EXPECT_TRUE(conn.error().starts_with(c.prefix)) << c.address << ": " << conn.error();
    }
}

TEST(Connection, ABracketedIpv6LiteralWithAPortConnects) {
    auto l = listen_tcp(*parse_socket_address("[::1]:0"));
    // A machine without IPv6 loopback skips the test instead of failing it.
    if (!l) GTEST_SKIP() << "no IPv6 loopback: " << l.error();
    const uint16_t port = l->local_address()->port();
    auto c = connect_to_server("[::1]:" + std::to_string(port), "a", "", "");
    EXPECT_TRUE(c) << c.error();
}

TEST(Connection, AgainstTheInProcessServer) {
    testing::TempDir dir;
    ServerConfig config = server_config_default();
    config.world = dir.path / "monde";
    config.bind_addr = ipv4_address(0x7F000001, 0);
    config.seed = 42;
    auto server = start_server(std::move(config));
    ASSERT_TRUE(server) << server.error();

    ::testing::internal::CaptureStdout();
    auto c = connect_to_server(server->local_addr().to_string(), "Ombrel", "", "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(c) << c.error();
    auto first = c->incoming->receive_for(kPatience);
    // Kept as a flag and asserted only at the end, so that the server is stopped and the captured
    // output collected even when no welcome came.
    const bool joined = first && std::holds_alternative<server_msg::Welcome>(*first);
    std::vector<ServerMessage> sequence;
    if (joined) {
        // Takes the five messages that follow the welcome; their order is checked below, after the
        // server has stopped.
        for (int i = 0; i < 5; ++i) {
            if (auto m = c->incoming->receive_for(kPatience)) sequence.push_back(std::move(*m));
        }
    }
    stop_server(std::move(*server));
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The server took our first frame as a hello with the right version.
    EXPECT_NE(out.find("[serveur] connexion de Ombrel (127.0.0.1:"), std::string::npos) << out;

    // Stopping the server ends the stream; the game then sees the connection lost.
    while (c->incoming->receive_for(kPatience)) {
    }
    EXPECT_TRUE(check_connection_lost(*c));
    ASSERT_TRUE(joined) << "no welcome from the server";
    ASSERT_EQ(sequence.size(), 5u);
    EXPECT_TRUE(std::holds_alternative<server_msg::Inventory>(sequence[0]));
    EXPECT_TRUE(std::holds_alternative<server_msg::SetLevel>(sequence[1]));
    EXPECT_TRUE(std::holds_alternative<server_msg::SetHealth>(sequence[2]));
    EXPECT_TRUE(std::holds_alternative<server_msg::SetQuest>(sequence[3]));
    EXPECT_TRUE(std::holds_alternative<server_msg::SetWeather>(sequence[4]));
}

}  // namespace
}  // namespace quervel
