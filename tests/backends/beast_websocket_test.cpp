// The WebSocket client transport against a TLS WebSocket echo server in this process, with
// throwaway certificate authorities: only the configured authority and the right host name
// open a connection; frames, oversized frames and the peer's close come through as sent.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/beast_websocket.hpp"
#include "support/test_pki.hpp"

namespace vortana {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Accepts one connection on 127.0.0.1 and echoes its text frames; "big:N" answers with a frame
// of N bytes, "close" closes with 1008 "reconnected".
class EchoServer {
  public:
    // No certificate: a plain ws:// server.
    EchoServer(const std::string& cert, const std::string& key) : tls_(asio::ssl::context::tls_server) {
        plain_ = cert.empty();
        if (!plain_) {
            tls_.use_certificate_chain_file(cert);
            tls_.use_private_key_file(key, asio::ssl::context::pem);
        }
        // Port 0 asks the system for a free port, so servers in tests running side by side do not
        // collide.
        const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(at.protocol());
        acceptor_.bind(at);
        acceptor_.listen();
        // Read before the thread starts and not changed afterwards, so port() needs no lock.
        port_ = acceptor_.local_endpoint().port();
        // Started last, when the members serve() uses are set. The socket is already listening, so
        // a client may connect at once and wait in the backlog until accept is reached.
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdown wakes a serve() still blocked in accept, which on Linux closing the descriptor
    // alone does not do. The join comes before the members the thread uses are destroyed. The
    // tests declare their client after the server, so the client is gone by the time this runs.
    ~EchoServer() {
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        boost::system::error_code ignored;
        acceptor_.close(ignored);
        thread_.join();
    }
    int port() const { return port_; }
    // Written by the server's thread before it answers the handshake, so a test may read it once
    // the client is open.
    std::string target;  // the request target the handshake asked for

  private:
    // Runs on the server's thread and takes a single connection, so a test needs a new server for
    // each client that gets through. The calls are synchronous, which is why nothing runs io_.
    void serve() {
        boost::system::error_code ec;
        tcp::socket socket(io_);
        acceptor_.accept(socket, ec);
        if (ec) return;
        if (plain_) {
            websocket::stream<tcp::socket> ws(std::move(socket));
            echo(ws);
            return;
        }
        websocket::stream<beast::ssl_stream<tcp::socket>> ws(std::move(socket), tls_);
        // TLS has to be up before the WebSocket upgrade is read. A client that rejects the
        // certificate ends the session here or at the first read in echo, and the thread returns
        // either way.
        ws.next_layer().handshake(asio::ssl::stream_base::server, ec);
        if (ec) return;
        echo(ws);
    }
    template <class WS>
    void echo(WS& ws) {
        boost::system::error_code ec;
        beast::http::request<beast::http::string_body> request;
        beast::flat_buffer buffer;
        // The upgrade request is read by hand, not by accept, so that its target can be kept for
        // the test; accept then answers the request already parsed.
        beast::http::read(ws.next_layer(), buffer, request, ec);
        if (ec) return;
        target = std::string(request.target());
        ws.accept(request, ec);
        for (; !ec;) {
            // A fresh buffer for each message, since read appends and the text must hold this
            // message alone.
            beast::flat_buffer message;
            ws.read(message, ec);
            if (ec) return;
            const std::string text = beast::buffers_to_string(message.data());
            if (text == "close") {
                // policy_error is 1008, the code the tests expect from the client's close_code().
                ws.close(websocket::close_reason(websocket::close_code::policy_error, "reconnected"),
                         ec);
                // Wait for the client's answer to the close.
                beast::flat_buffer rest;
                ws.read(rest, ec);
                return;
            }
            ws.text(true);
            if (text.starts_with("big:")) {
                // "big:250000" without its first four characters is "250000", so 250000 bytes of x
                // go back in one message.
                ws.write(asio::buffer(std::string(std::stoul(text.substr(4)), 'x')), ec);
            } else {
                ws.write(asio::buffer(text), ec);
            }
        }
    }

    asio::io_context io_;
    asio::ssl::context tls_;
    // Built from io_, so it has to stay declared below it.
    tcp::acceptor acceptor_{io_};
    int port_ = 0;
    bool plain_ = false;
    std::thread thread_;
};

class BeastWebSocketTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("vortana-wss-" + std::to_string(::getpid()));
        // Made once for the whole suite and shared by its tests, which only read the files.
        pki_ = test::make_test_pki(dir_);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    // A failed assertion in SetUp keeps the test body from running, so missing certificates are
    // reported once, not as a string of TLS failures.
    void SetUp() override { ASSERT_TRUE(pki_.ok) << "openssl could not make the certificates"; }

    // Polls until `done` or five seconds passed.
    static bool pump(WebSocketClient& c, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Checked before the first poll, so a condition that already holds returns without
        // polling.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            c.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Static because the suite's setup runs before any fixture object exists.
    static inline std::filesystem::path dir_;
    static inline test::TestPki pki_;
};

TEST_F(BeastWebSocketTest, OnlyTheConfiguredAuthorityAndTheRightHostNameOpen) {
    struct Row {
        const char* name;
        // Picks the certificate the server presents; the next flag picks the authority file the
        // client is given.
        bool right_name;
        bool right_authority;
        const char* host;
        bool opens;
    };
    const std::vector<Row> rows = {
        {"right name and authority", true, true, "localhost", true},
        {"an address literal in the certificate", true, true, "127.0.0.1", true},
        {"a certificate for another host", false, true, "localhost", false},
        {"another authority", true, false, "localhost", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row, as each accepts one connection.
        EchoServer server(row.right_name ? pki_.server_cert : pki_.wrong_name_cert,
                          row.right_name ? pki_.server_key : pki_.wrong_name_key);
        BeastWebSocketClient client(
            WebSocketOptions{},
            WebSocketTlsSettings{.ca_file = row.right_authority ? pki_.ca : pki_.other_ca});
        // Starting succeeds even in the rows that must fail: certificates are judged during the
        // handshake, so the refusal shows later, through polling.
        ASSERT_TRUE(client.connect(std::string("wss://") + row.host + ":" +
                                   std::to_string(server.port()) + "/vortana/ws/ROOM1?x=1"));
        EXPECT_EQ(client.state(), WebSocketState::connecting);
        ASSERT_TRUE(pump(client, [&] { return client.state() != WebSocketState::connecting; }));
        if (!row.opens) {
            EXPECT_EQ(client.state(), WebSocketState::closed);
            // A wrong host name and an unknown authority give the same failure text.
            EXPECT_EQ(client.failure(), "tls");
            EXPECT_FALSE(client.send_text("hello"));
            continue;
        }
        ASSERT_EQ(client.state(), WebSocketState::open);
        // The query string must reach the server along with the path.
        EXPECT_EQ(server.target, "/vortana/ws/ROOM1?x=1");
        ASSERT_TRUE(client.send_text(R"({"type":"hello"})"));
        std::vector<WebSocketPacket> got;
        ASSERT_TRUE(pump(client, [&] {
            for (WebSocketPacket& p : client.take_packets())
                got.push_back(std::move(p));
            return !got.empty();
        }));
        EXPECT_EQ(got[0].text, R"({"type":"hello"})");
        client.close(1000, "leave");
        // The server's pending read takes the close and Beast replies to it, which lets the client
        // go from closing to closed.
        EXPECT_TRUE(pump(client, [&] { return client.state() == WebSocketState::closed; }));
        EXPECT_EQ(client.close_code(), 1000);
    }
}

TEST_F(BeastWebSocketTest, OversizedFramesAreSkippedAndThePeersCloseIsReported) {
    EchoServer server(pki_.server_cert, pki_.server_key);
    WebSocketOptions options;
    // Set so that the first reply below, 100000 bytes, fills the limit exactly and the second,
    // 250000 bytes, goes past it.
    options.inbound_buffer = 100'000;
    BeastWebSocketClient client(options, WebSocketTlsSettings{.ca_file = pki_.ca});
    ASSERT_TRUE(client.connect("wss://localhost:" + std::to_string(server.port()) + "/vortana/ws/"));
    ASSERT_TRUE(pump(client, [&] { return client.state() == WebSocketState::open; }));
    // The outbound buffer refuses a frame that does not fit, and sends the rest.
    EXPECT_FALSE(client.send_text(std::string(options.outbound_buffer + 1, 'y')));
    ASSERT_TRUE(client.send_text("big:100000"));
    ASSERT_TRUE(client.send_text("big:250000"));
    // Sent behind the oversized reply to show that skipping a message leaves the stream in step
    // for the next one.
    ASSERT_TRUE(client.send_text("after"));
    std::vector<WebSocketPacket> got;
    ASSERT_TRUE(pump(client, [&] {
        for (WebSocketPacket& p : client.take_packets())
            got.push_back(std::move(p));
        return got.size() >= 3;
    }));
    EXPECT_FALSE(got[0].too_large);
    EXPECT_EQ(got[0].text.size(), 100'000U);
    EXPECT_TRUE(got[1].too_large);
    EXPECT_TRUE(got[1].text.empty());
    // The text is dropped but the real length is still reported.
    EXPECT_EQ(got[1].size, 250'000U);
    EXPECT_EQ(got[2].text, "after");
    EXPECT_EQ(client.state(), WebSocketState::open);

    ASSERT_TRUE(client.send_text("close"));
    ASSERT_TRUE(pump(client, [&] { return client.state() == WebSocketState::closed; }));
    EXPECT_EQ(client.close_code(), 1008);
    EXPECT_EQ(client.close_reason(), "reconnected");
}

TEST_F(BeastWebSocketTest, PlainConnectionsOpenOnlyToALoopbackAddressWhenAllowed) {
    // One server for the whole test, and it accepts a single connection. The refused cases aimed
    // at its port must therefore never connect, or the last client would find it used up.
    EchoServer server("", "");
    const std::string port = std::to_string(server.port());
    struct Case {
        bool allowed;
        std::string url;
        bool starts;
    };
    // Each case breaks one condition: plain connections not allowed, a host name, an address
    // outside loopback, and the wildcard address.
    for (const Case& c : {Case{false, "ws://127.0.0.1:" + port + "/", false},
                          Case{true, "ws://localhost:" + port + "/", false},  // a name, not a literal
                          Case{true, "ws://10.20.30.40:" + port + "/", false},
                          Case{true, "ws://0.0.0.0:" + port + "/", false}}) {
        BeastWebSocketClient client({}, WebSocketTlsSettings{.ca_file = "", .clock = nullptr, .loopback_plain = c.allowed});
        EXPECT_EQ(client.connect(c.url), c.starts) << c.url;
        // A refused connect leaves the client closed, never connecting.
        EXPECT_EQ(client.state(), WebSocketState::closed) << c.url;
    }
    BeastWebSocketClient client({}, WebSocketTlsSettings{.ca_file = "", .clock = nullptr, .loopback_plain = true});
    // The permission and a literal loopback address together are what opens a plain connection.
    ASSERT_TRUE(client.connect("ws://127.0.0.1:" + port + "/vortana/ws/LOCAL"));
    ASSERT_TRUE(pump(client, [&] { return client.state() == WebSocketState::open; }));
    EXPECT_EQ(server.target, "/vortana/ws/LOCAL");
    ASSERT_TRUE(client.send_text("hello"));
    std::vector<WebSocketPacket> got;
    ASSERT_TRUE(pump(client, [&] {
        for (WebSocketPacket& p : client.take_packets())
            got.push_back(std::move(p));
        return !got.empty();
    }));
    EXPECT_EQ(got[0].text, "hello");
    ASSERT_TRUE(client.send_text("close"));
    ASSERT_TRUE(pump(client, [&] { return client.state() == WebSocketState::closed; }));
    EXPECT_EQ(client.close_code(), 1008);
    EXPECT_EQ(client.close_reason(), "reconnected");
}

TEST(WebSocketAddressTest, OnlyPlainAddressesParse) {
    struct Row {
        const char* url;
        bool ok;
        const char* host;
        // Kept as text, with the scheme's default when the address names none: 443 for wss, 80 for
        // ws.
        const char* port;
        const char* target;
    };
    // An address without a path gets the target "/", and an IPv6 host loses its brackets. Port 0
    // and 99999 fall outside 1 to 65535. Spaces and line breaks are refused because the target
    // goes into the request line of the handshake, where they would split it.
    const std::vector<Row> rows = {
        {"wss://example.test/vortana/ws/A", true, "example.test", "443", "/vortana/ws/A"},
        {"wss://example.test:8443", true, "example.test", "8443", "/"},
        {"wss://[::1]:9/x?y=1", true, "::1", "9", "/x?y=1"},
        {"ws://h/x", true, "h", "80", "/x"},
        {"https://example.test/", false, "", "", ""},
        {"wss://user@example.test/", false, "", "", ""},
        {"wss://exa mple.test/", false, "", "", ""},
        {"wss://example.test:0/", false, "", "", ""},
        {"wss://example.test:99999/", false, "", "", ""},
        {"wss://example.test/a b", false, "", "", ""},
        {"wss://example.test/a#frag", false, "", "", ""},
        {"wss://example.test/a\r\nHost: x", false, "", "", ""},
        {"wss:///path", false, "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        WebSocketAddress a;
        ASSERT_EQ(parse_websocket_address(row.url, a), row.ok);
        // For a refused address the parsed fields are not looked at.
        if (!row.ok) continue;
        EXPECT_EQ(a.host, row.host);
        EXPECT_EQ(a.port, row.port);
        EXPECT_EQ(a.target, row.target);
    }
}

}  // namespace
}  // namespace vortana
