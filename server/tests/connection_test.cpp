#include "server/net/connection.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "common/tests/eventually.h"
#include "server/tests/net_client.h"

namespace quervel {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::kPatience;
using testing::NetClient;

TEST(ClosingSender, DroppingTheLastCopyClosesTheChannel) {
    auto channel = make_channel<ServerMessage>();
    auto sender = closing_sender(channel);
    auto copy = sender;
    EXPECT_TRUE(sender->send(server_msg::SetTime{0.5f}));
    sender.reset();
    EXPECT_FALSE(channel->closed());
    copy.reset();
    EXPECT_TRUE(channel->closed());
    EXPECT_TRUE(channel->try_receive());  // what was queued is still delivered
}

// The accept thread over a loopback listener, with the event channel in the test's hands.
class AcceptLoop : public ::testing::Test {
protected:
    void start(size_t limit = 80, std::chrono::milliseconds hello_deadline = 10s) {
        auto l = listen_tcp(testing::loopback(0));
        ASSERT_TRUE(l);
        port = l->local_address()->port();
        ASSERT_TRUE(l->set_nonblocking(true));
        connections->hello_deadline = hello_deadline;
        thread = std::thread(accept_loop, std::move(*l), events, stop, connections, limit);
    }
    void TearDown() override {
        stop->store(true);
        if (thread.joinable()) thread.join();
        events->close();
        while (events->try_receive()) {
        }
        close_waiting_connections(*connections);
        EXPECT_TRUE(wait_for_connections(*connections, kPatience));
    }
    std::optional<ServerEvent> next_event(std::chrono::milliseconds timeout = kPatience) {
        return events->receive_for(timeout);
    }
    JoinEvent expect_join() {
        auto e = next_event();
        EXPECT_TRUE(e && std::holds_alternative<JoinEvent>(*e));
        if (!e || !std::holds_alternative<JoinEvent>(*e)) return {};
        return std::get<JoinEvent>(std::move(*e));
    }
    size_t saying_hello(const SocketAddress& from) {
        std::lock_guard lock(connections->mutex);
        const auto it = connections->saying_hello.find(source_of(from));
        return it == connections->saying_hello.end() ? 0 : it->second;
    }
    size_t live_connections() {
        std::lock_guard lock(connections->mutex);
        return connections->connection_threads;
    }

    ChannelPtr<ServerEvent> events = make_channel<ServerEvent>();
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Connections> connections = std::make_shared<Connections>();
    std::thread thread;
    uint16_t port = 0;
};

TEST_F(AcceptLoop, JoinMessagesRepliesAndLeave) {
    start();
    auto a = NetClient::to(port);
    ASSERT_TRUE(a.hello(" Ana Bel! ", PROTOCOL_VERSION, "secret", "tok"));
    JoinEvent join = expect_join();
    EXPECT_EQ(join.client_id, 1u);
    EXPECT_EQ(join.name, "AnaBel");
    EXPECT_EQ(join.password, "secret");
    EXPECT_EQ(join.token, "tok");

    auto b = NetClient::to(port);
    ASSERT_TRUE(b.hello("Bob"));
    JoinEvent bob = expect_join();
    EXPECT_EQ(bob.client_id, 2u);

    // Frames after the hello become messages, a second hello included.
    ASSERT_TRUE(a.send(client_msg::Chat{"salut"}));
    ASSERT_TRUE(a.hello("encore"));
    for (ClientMessage expected : {ClientMessage(client_msg::Chat{"salut"}), ClientMessage(client_msg::Hello{
                                                                                  PROTOCOL_VERSION, "encore", "", ""})}) {
        auto e = next_event();
        ASSERT_TRUE(e && std::holds_alternative<MessageEvent>(*e));
        EXPECT_EQ(std::get<MessageEvent>(*e).client_id, 1u);
        EXPECT_EQ(std::get<MessageEvent>(*e).message, expected);
    }

    // A burst through the reply channel arrives in order.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(join.reply->send(server_msg::Chat{"", std::to_string(i)}));
    for (int i = 0; i < 100; ++i) {
        auto m = a.read();
        ASSERT_TRUE(m);
        EXPECT_EQ(*m, ServerMessage(server_msg::Chat{"", std::to_string(i)}));
    }

    // Dropping the reply sends what is queued, closes the stream and brings a leave.
    ASSERT_TRUE(join.reply->send(server_msg::Disconnect{"Au revoir"}));
    join.reply.reset();
    auto last = a.read();
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, ServerMessage(server_msg::Disconnect{"Au revoir"}));
    EXPECT_TRUE(a.closed_within(kPatience));
    auto leave = next_event();
    ASSERT_TRUE(leave && std::holds_alternative<LeaveEvent>(*leave));
    EXPECT_EQ(std::get<LeaveEvent>(*leave).client_id, 1u);

    // The client closing its end is a leave too.
    b.socket.close();
    leave = next_event();
    ASSERT_TRUE(leave && std::holds_alternative<LeaveEvent>(*leave));
    EXPECT_EQ(std::get<LeaveEvent>(*leave).client_id, 2u);
}

TEST_F(AcceptLoop, OtherProtocolVersionGetsOneRefusalThenTheEnd) {
    start();
    auto c = NetClient::to(port);
    ASSERT_TRUE(c.hello("Ana", 6));
    auto m = c.read();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, ServerMessage(server_msg::Disconnect{"Version incompatible (serveur 7, client 6)"}));
    auto after = c.read();
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().kind, IoErrorKind::UnexpectedEof);
    EXPECT_FALSE(next_event(200ms));
}

TEST_F(AcceptLoop, BadFirstFramesCloseSilentlyAndHarmNoOne) {
    start();
    auto good = NetClient::to(port);
    ASSERT_TRUE(good.hello("Ana"));
    JoinEvent join = expect_join();

    std::vector<uint8_t> too_long = {0x01, 0x00, 0x10, 0x00};  // 1 MiB + 1
    std::vector<uint8_t> bad_tag = {0x01, 0x00, 0x00, 0x00, 0x7f};
    std::vector<uint8_t> chat_frame = new_frame();
    encode_client_message(client_msg::Chat{"bonjour"}, chat_frame);
    const uint32_t body = static_cast<uint32_t>(chat_frame.size() - 4);
    for (int i = 0; i < 4; ++i) chat_frame[i] = static_cast<uint8_t>(body >> (8 * i));
    for (const auto& bytes : {too_long, bad_tag, chat_frame}) {
        auto c = NetClient::to(port);
        ASSERT_TRUE(c.send_raw(bytes));
        auto answer = c.read();
        EXPECT_FALSE(answer);
    }
    EXPECT_FALSE(next_event(200ms));

    ASSERT_TRUE(good.send(client_msg::Chat{"toujours là"}));
    auto e = next_event();
    ASSERT_TRUE(e && std::holds_alternative<MessageEvent>(*e));
    ASSERT_TRUE(join.reply->send(server_msg::SetTime{0.25f}));
    auto m = good.read();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, ServerMessage(server_msg::SetTime{0.25f}));
}

TEST_F(AcceptLoop, HelloHasOneDeadlineButAJoinedPlayerMayIdle) {
    start(80, 400ms);
    auto idle = NetClient::to(port);
    ASSERT_TRUE(idle.hello("Ana"));
    JoinEvent join = expect_join();

    // One byte every 100 ms never lets a single read wait 400 ms, yet the hello is cut. The frame
    // announced is longer than the drip, so only the deadline can end it: a deadline per read
    // would let it drip for the whole minute.
    auto drip = NetClient::to(port);
    const std::array<uint8_t, 4> length{0x00, 0x10, 0x00, 0x00};  // 4 KiB
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    bool cut = false;
    for (size_t i = 0; !cut && std::chrono::steady_clock::now() < give_up; ++i) {
        const uint8_t byte = i < length.size() ? length[i] : 0x00;
        cut = !send_all(drip.socket.fd(), &byte, 1) || drip.closed_within(100ms);
    }
    EXPECT_TRUE(cut);

    // A silent client is cut the same way, with no answer.
    auto silent = NetClient::to(port);
    EXPECT_TRUE(silent.closed_within(kPatience));
    EXPECT_FALSE(next_event(100ms));

    // Long after the hello deadline, the joined client is still served.
    ASSERT_TRUE(join.reply->send(server_msg::SetTime{0.5f}));
    auto m = idle.read();
    ASSERT_TRUE(m);
    ASSERT_TRUE(idle.send(client_msg::Chat{"encore là"}));
    auto e = next_event();
    ASSERT_TRUE(e && std::holds_alternative<MessageEvent>(*e));
}

TEST_F(AcceptLoop, AClientThatStopsReadingIsDropped) {
    connections->send_timeout = 300ms;
    start();
    auto stuck = NetClient::to(port);
    ASSERT_TRUE(stuck.hello("Ana"));
    JoinEvent join = expect_join();
    // Some 24 MB, more than the loopback buffers hold, and the client reads none of it.
    const std::string text(60'000, 'x');
    for (int i = 0; i < 400; ++i) {
        if (!join.reply->send(server_msg::Chat{"", text})) break;
    }
    auto leave = next_event();
    ASSERT_TRUE(leave && std::holds_alternative<LeaveEvent>(*leave));
    EXPECT_FALSE(join.reply->send(server_msg::SetTime{0.5f}));  // the writer has gone
}

TEST_F(AcceptLoop, ConnectionsOverTheLimitAreClosedAtOnce) {
    // A hello deadline far beyond the test: a close can only be the refusal.
    start(3, 1h);
    std::vector<NetClient> held;
    for (int i = 0; i < 3; ++i) held.push_back(NetClient::to(port));
    ASSERT_TRUE(eventually([&] { return live_connections() == 3; }));

    auto extra = NetClient::to(port);
    EXPECT_TRUE(extra.closed_within(kPatience));

    // Freed slots are taken again, and the refused connection used up no client id.
    held.clear();
    ASSERT_TRUE(eventually([&] { return live_connections() == 0; }));
    auto late = NetClient::to(port);
    ASSERT_TRUE(late.hello("Zoé"));
    EXPECT_EQ(expect_join().client_id, 4u);
}

TEST_F(AcceptLoop, IdleSocketsFromOneAddressLeaveRoomForOthers) {
    const size_t limit = 24;  // as for four players
    start(limit, 500ms);
    // 127.0.0.1 keeps 40 sockets open without a word, and reopens each one the server cuts.
    std::atomic<size_t> reopened = 0;
    std::jthread hostile([&](std::stop_token stop) {
        std::vector<NetClient> idle;
        for (int i = 0; i < 40; ++i) idle.push_back(NetClient::to(port));
        while (!stop.stop_requested()) {
            for (NetClient& c : idle) {
                if (!c.closed_within(0ms)) continue;
                c = NetClient::to(port);
                ++reopened;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    ASSERT_TRUE(eventually([&] { return saying_hello(testing::loopback(0)) >= hello_share(limit); }));
    ASSERT_EQ(saying_hello(testing::loopback(0)), hello_share(limit));

    // 127.0.0.2 joins every time, and the idle address never holds more than its share.
    for (int attempt = 0; attempt < 8; ++attempt) {
        SCOPED_TRACE(attempt);
        auto honest = NetClient::from(0x7f000002, port);
        ASSERT_TRUE(honest.hello("Zoé"));
        auto e = next_event();
        ASSERT_TRUE(e && std::holds_alternative<JoinEvent>(*e));
        EXPECT_LE(saying_hello(testing::loopback(0)), hello_share(limit));
        std::get<JoinEvent>(*e).reply.reset();
        EXPECT_TRUE(honest.closed_within(kPatience));
        auto leave = next_event();
        ASSERT_TRUE(leave && std::holds_alternative<LeaveEvent>(*leave));
        std::this_thread::sleep_for(50ms);
    }
    // The idle ones are cut at their deadline and come back, however fast the joins went.
    EXPECT_TRUE(eventually([&] { return reopened.load() > 0; }));
    hostile.request_stop();
    hostile.join();
}

TEST(HelloShare, AQuarterOfTheLimitAndAtLeastFour) {
    EXPECT_EQ(hello_share(80), 20u);
    EXPECT_EQ(hello_share(24), 6u);
    EXPECT_EQ(hello_share(18), 4u);
    EXPECT_EQ(hello_share(3), 4u);  // under the limit itself then
    EXPECT_EQ(source_of(testing::loopback(1)), source_of(testing::loopback(2)));
    EXPECT_NE(source_of(testing::loopback(1)), source_of(ipv4_address(0x7f000002, 1)));
    auto mapped = parse_socket_address("[::ffff:127.0.0.1]:5");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(source_of(*mapped), source_of(testing::loopback(1)));
}

TEST_F(AcceptLoop, ClosingCutsClientsStillSayingHelloAndLaterOnes) {
    start();
    auto waiting = NetClient::to(port);
    ASSERT_TRUE(eventually([&] { return live_connections() == 1; }));
    close_waiting_connections(*connections);
    EXPECT_TRUE(waiting.closed_within(kPatience));
    auto later = NetClient::to(port);
    EXPECT_TRUE(later.closed_within(kPatience));
}

}  // namespace
}  // namespace quervel
