// The room's Beast WebSocket server on 127.0.0.1 against a real client on a thread of its own:
// frames both ways, the close with code and reason, oversized messages, a peer that never
// reads (the send queue drops, it never blocks), a peer that vanishes, the heartbeat and a
// port that is taken.
#include "engine/net/beast_websocket_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

namespace vortana {
namespace {

namespace asio = boost::asio;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Runs the server on the test's thread and a blocking Beast client on a second thread. The fixture
// listens on a port the system picks, the client connects to it, and a polling loop drives the
// server and collects accepted connections until a condition holds. Clients that must stay
// connected without reading wait on an atomic flag, which the test sets when it is finished with
// them. Teardown joins the client before it destroys the server, so that flag has to be set by
// then.
constexpr WebSocketLimits ROOM{65536, 524288, 32, 15.0, 0.3};

class BeastServer : public ::testing::Test {
  protected:
    void start(WebSocketLimits limits = ROOM) {
        server = std::make_unique<BeastWebSocketServer>(limits);
        std::string why;
        // Port 0 lets the system choose a free port; the real number is read back below for the
        // client to use.
        ASSERT_TRUE(server->listen("127.0.0.1", 0, &why)) << why;
        port = server->local_port();
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        // The client thread uses this fixture's members, and destroying a std::thread that is
        // still joinable would terminate the program.
        if (client.joinable()) client.join();
        server.reset();
    }

    // Polls until the condition holds; false after the deadline.
    bool until(const std::function<bool()>& done, double seconds = 10.0) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            server->poll();
            // Holding the shared pointers keeps the connections alive, and peers[0] is the first
            // client accepted.
            for (auto& c : server->accept())
                peers.push_back(c);
            // Checked after the poll and the accept, so the condition sees what this round brought
            // in.
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool opened() {
        return until([this] { return !peers.empty() && peers[0]->state() == WebSocketState::open; });
    }

    // A client that connects, runs the body and leaves.
    void run_client(std::function<void(ws::stream<tcp::socket>&)> body, int receive_buffer = 0) {
        // The body is moved into the thread because run_client returns while the client is still
        // running.
        client = std::thread([this, body = std::move(body), receive_buffer] {
            try {
                asio::io_context io;
                ws::stream<tcp::socket> c(io);
                // Opened by hand so that the receive buffer can be set before connect; TCP settles
                // its window scaling during the connection handshake.
                c.next_layer().open(tcp::v4());
                if (receive_buffer > 0)
                    c.next_layer().set_option(asio::socket_base::receive_buffer_size(receive_buffer));
                c.next_layer().connect({asio::ip::make_address("127.0.0.1"), port});
                c.handshake("127.0.0.1", "/");
                body(c);
            } catch (const std::exception& e) {
                client_error = e.what();
            }
            client_done = true;
        });
    }

    std::unique_ptr<BeastWebSocketServer> server;
    std::uint16_t port = 0;
    std::vector<std::shared_ptr<WebSocketConnection>> peers;
    std::thread client;
    std::atomic<bool> client_done{false};
    // Atomic because the test's thread sets it while the client's thread spins on it.
    std::atomic<bool> release{false};
    // A plain string written by the client's thread, so it is read after the join.
    std::string client_error;
};

TEST_F(BeastServer, TextFramesBothWaysAndACloseWithCodeAndReason) {
    start();
    std::string echoed;
    int seen_code = 0;
    std::string seen_reason;
    run_client([&](ws::stream<tcp::socket>& c) {
        c.text(true);
        c.write(asio::buffer(std::string(R"({"type":"hello"})")));
        // Well under the 65536 inbound bytes of ROOM, so it must arrive as an ordinary frame.
        c.write(asio::buffer(std::string(20000, 'z')));
        boost::beast::flat_buffer in;
        c.read(in);
        echoed = boost::beast::buffers_to_string(in.data());
        // Reads on until the server's close arrives; Beast answers it.
        boost::system::error_code ec;
        for (;;) {
            // Beast appends to the buffer, so the previous message is dropped before the next
            // read.
            in.consume(in.size());
            c.read(in, ec);
            if (ec) break;
        }
        // Beast fills in the reason when a read meets the close frame, so it is taken after the
        // loop ends.
        seen_code = c.reason().code;
        seen_reason = std::string(c.reason().reason.data(), c.reason().reason.size());
    });
    ASSERT_TRUE(opened());
    std::vector<WebSocketPacket> got;
    // The two frames may arrive in different polls, so they are gathered across rounds.
    ASSERT_TRUE(until([&] {
        for (auto& f : peers[0]->take_frames())
            got.push_back(std::move(f));
        return got.size() == 2;
    }));
    EXPECT_EQ(got[0].text, R"({"type":"hello"})");
    EXPECT_EQ(got[1].size, 20000U);
    EXPECT_FALSE(got[1].too_large);
    EXPECT_TRUE(peers[0]->send_text(R"({"type":"welcome"})"));
    // Closing right after the send checks the order too: the welcome queued first must still reach
    // the client, which the echoed text shows below.
    peers[0]->close(1008, "timeout");
    EXPECT_EQ(peers[0]->state(), WebSocketState::closing);
    EXPECT_FALSE(peers[0]->send_text("late"));
    ASSERT_TRUE(until([&] { return peers[0]->state() == WebSocketState::closed; }));
    EXPECT_EQ(peers[0]->close_code(), 1008);
    EXPECT_EQ(peers[0]->close_reason(), "timeout");
    // The join makes the strings and the code written by the client's thread visible here.
    client.join();
    EXPECT_EQ(client_error, "");
    EXPECT_EQ(echoed, R"({"type":"welcome"})");
    EXPECT_EQ(seen_code, 1008);
    EXPECT_EQ(seen_reason, "timeout");
}

TEST_F(BeastServer, AMessagePastTheInboundBufferArrivesAsOversized) {
  // 200000 and 16 << 20 = 16777216 bytes, both past the 65536 inbound bytes.
  for (const std::size_t size : {std::size_t{200000}, std::size_t{16} << 20}) {
    SCOPED_TRACE(size);
    // In the second round the old client leaves its loop because release is already true. Only
    // after this join may release be reset, and peers is emptied so that peers[0] is the new
    // connection.
    if (client.joinable()) client.join();
    peers.clear();
    release = false;
    start();
    run_client([&, size](ws::stream<tcp::socket>& c) {
        c.text(true);
        // One frame whose header announces the whole length, and a fragmented message.
        c.auto_fragment(false);
        boost::system::error_code ec;
        // The error code keeps a failed write from throwing, so the client stays connected in its
        // wait loop instead of leaving early.
        c.write(asio::buffer(std::string(size, 'q')), ec);
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(opened());
    std::vector<WebSocketPacket> got;
    ASSERT_TRUE(until([&] {
        for (auto& f : peers[0]->take_frames())
            got.push_back(std::move(f));
        return !got.empty();
    }));
    EXPECT_TRUE(got[0].too_large);
    EXPECT_GT(got[0].size, ROOM.inbound_bytes);
    EXPECT_TRUE(got[0].text.empty());
    // The room's own close still reaches the peer.
    peers[0]->close(1008, "size");
    // The client is not reading and so sends no close reply; the server has to reach closed
    // without one.
    EXPECT_TRUE(until([&] { return peers[0]->state() == WebSocketState::closed; }));
    release = true;
  }
}

// The peer never reads: the room keeps queueing until a limit and then drops, never waiting.
TEST_F(BeastServer, ASendQueueAtItsLimitsDropsAndNeverBlocks) {
    start();
    run_client(
        [&](ws::stream<tcp::socket>&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        4096);
    ASSERT_TRUE(opened());
    // Five such frames, 500000 bytes, fit in the 524288 outbound bytes and a sixth does not, so
    // the drop comes once the socket stops taking data.
    const std::string frame(100000, 's');
    int accepted = 0;
    bool dropped = false;
    const auto began = Clock::now();
    for (int i = 0; i < 2000 && !dropped; ++i) {
        if (peers[0]->send_text(frame))
            ++accepted;
        else
            dropped = true;
        // Holds after a refused frame as well: a drop must leave the queue within its limit.
        EXPECT_LE(peers[0]->buffered_amount(), ROOM.outbound_bytes);
        server->poll();
    }
    EXPECT_TRUE(dropped);
    EXPECT_GT(accepted, 0);
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(peers[0]->state(), WebSocketState::open);
    // Small frames stop at the frame count.
    std::size_t small = 0;
    while (peers[0]->send_text("x") && small < 100)
        ++small;
    // The large frames still queued occupy some of the 32 places, so fewer than 32 small ones fit.
    // Nothing polls during that loop, so the queue cannot drain meanwhile.
    EXPECT_LT(small, ROOM.outbound_frames);
    release = true;
}

TEST_F(BeastServer, APeerThatVanishesEndsAsAbnormal) {
    start();
    // Closes the TCP socket without a WebSocket close frame, which is what 1006 reports; that code
    // is never sent on the wire.
    run_client([&](ws::stream<tcp::socket>& c) { c.next_layer().close(); });
    // Waits for closed directly, as the open state may be over before a round gets to see it.
    ASSERT_TRUE(
        until([&] { return !peers.empty() && peers[0]->state() == WebSocketState::closed; }));
    EXPECT_EQ(peers[0]->close_code(), 1006);
}

TEST_F(BeastServer, TheHeartbeatDropsAPeerThatNeverAnswers) {
    start(WebSocketLimits{65536, 524288, 32, 0.2, 0.3});
    // Beast answers pings from inside a read, and this client never reads, so no pong goes back.
    run_client([&](ws::stream<tcp::socket>&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(opened());
    ASSERT_TRUE(until([&] { return peers[0]->state() == WebSocketState::closed; }, 5.0));
    EXPECT_EQ(peers[0]->close_code(), 1006);
    release = true;
}

TEST_F(BeastServer, APeerThatReadsAnswersTheHeartbeatAndStays) {
    start(WebSocketLimits{65536, 524288, 32, 0.2, 0.3});
    run_client([&](ws::stream<tcp::socket>& c) {
        boost::beast::flat_buffer in;
        boost::system::error_code ec;
        c.read(in, ec);  // answers pings until the server's close
    });
    ASSERT_TRUE(opened());
    // The condition never holds, so this simply polls for one second, long enough for several
    // intervals of 0.2 seconds; the false result is expected.
    until([] { return false; }, 1.0);
    EXPECT_EQ(peers[0]->state(), WebSocketState::open);
    // The close also ends the client's read, which lets its thread finish before teardown joins
    // it.
    peers[0]->close(1000, "done");
    ASSERT_TRUE(until([&] { return peers[0]->state() == WebSocketState::closed; }));
}

TEST_F(BeastServer, APortInUseCannotBeListenedOn) {
    start();
    BeastWebSocketServer second(ROOM);
    std::string why;
    // The fixture's server is still listening on this port.
    EXPECT_FALSE(second.listen("127.0.0.1", port, &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace vortana
