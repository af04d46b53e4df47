/*
 * Drives a real HttpServer over loopback TCP with hand-written request text, then checks the raw
 * replies, the captured log lines and the account rows. The fixture builds a store in a temporary
 * folder, a ServiceApp with one registered account and a server whose run loop has its own thread,
 * while the test thread plays the client. A request travels from the socket through the server's
 * handler lambda into ServiceApp::handle, and the reply returns the same way. The log text is
 * shared between threads and guarded by a mutex, and teardown has to end the server thread before
 * anything it uses goes away.
 */
#include "http_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "core/json.hpp"
#include "core/log.hpp"
#include "service_app.hpp"
#include "support/temp_folder.hpp"

namespace vortana::services_host {
namespace {

// A plain loopback socket that writes raw request text and reads whatever comes back.
class RawClient {
  public:
    explicit RawClient(unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Kept for the test to assert, since gtest's fatal assertions return from the function and
        // so cannot be used in a constructor.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // After five seconds of silence recv fails, so a server that never answers gives a failed
        // expectation instead of a hung test.
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawClient() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const std::string& text) {
        for (std::size_t sent = 0; sent < text.size();) {
            // The server may close while the client is still writing. MSG_NOSIGNAL turns that into
            // an error return, where SIGPIPE would end the whole test process.
            const ssize_t n = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            // Giving up quietly is right here: a refused request can break the write while its
            // reply is already waiting to be read.
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    // Reads one response with a Content-Length body.
    std::string response() {
        std::string data;
        char chunk[4096];
        while (true) {
            const auto end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                const auto at = data.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the line end. A reply
                // without the header counts as having an empty body.
                const std::size_t length =
                    at == std::string::npos ? 0 : std::stoul(data.substr(at + 16));
                // With the blank line at offset 80 and a length of 20, this waits for 104 bytes.
                // Anything received beyond that is dropped, so send the next request only after
                // reading this response.
                if (data.size() >= end + 4 + length) {
                    return data.substr(0, end + 4 + length);
                }
            }
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            // On a close, an error or the timeout the caller gets whatever arrived, possibly
            // nothing.
            if (n <= 0) {
                return data;
            }
            data.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// The extra text goes in verbatim among the headers, so each line in it must bring its own line
// ending.
std::string post(const std::string& target, const std::string& body,
                 const std::string& extra = {}) {
    return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
           extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpServerTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // Installed before the server exists, so its first lines are caught too. The view is
        // copied into log_ under the lock because the server thread writes here while the test
        // reads.
        previous_sink_ = set_log_sink([this](LogLevel, std::string_view line) {
            std::lock_guard lock(log_mutex_);
            log_ += std::string(line) + "\n";
        });
        std::string error;
        store_ = AccountStore::open(at("services.sqlite3"), &error);
        ServiceConfig config;
        config.hash_cost = TEST_COST;
        app_ = std::make_unique<ServiceApp>(*store_, config, SystemClock::instance());
        ASSERT_EQ(app_->register_account("Ayla", "secret-horse-42").error, "");
        server_ = std::make_unique<HttpServer>(
            ServerOptions{}, [this](const HttpRequest& r) { return app_->handle(r); });
        // Listening comes before the thread starts, so a failure is reported here and the port is
        // settled before a client asks for it.
        ASSERT_TRUE(server_->listen(&error)) << error;
        thread_ = std::thread([this] { server_->run(); });
    }
    void TearDown() override {
        // The order matters: stop() lets run() return, join() waits for that, and only then may
        // the server be destroyed. The sink is put back last because its lambda points at this
        // fixture.
        server_->stop();
        thread_.join();
        server_.reset();
        set_log_sink(previous_sink_);
        TempFolderTest::TearDown();
    }
    std::string log() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    LogSink previous_sink_;
    std::mutex log_mutex_;
    std::string log_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<ServiceApp> app_;
    std::unique_ptr<HttpServer> server_;
    std::thread thread_;
};

TEST_F(HttpServerTest, KeepAliveExchangesLogNoSecrets) {
    RawClient client(server_->port());
    ASSERT_TRUE(client.connected());
    client.send(post("/api/index.php?action=login",
                     R"({"username": "Ayla", "password": "secret-horse-42"})"));
    const std::string first = client.response();
    ASSERT_NE(first.find("HTTP/1.1 200"), std::string::npos) << first;
    const std::string body = first.substr(first.find("\r\n\r\n") + 4);
    const std::string token = get_string(parse_json(body).value.as_dict(), "token", "");
    ASSERT_EQ(token.size(), 64u);

    // The same connection serves the next call.
    client.send("GET /api/index.php?action=me HTTP/1.1\r\nHost: localhost\r\nX-VG-Session: " +
                token + "\r\n\r\n");
    const std::string second = client.response();
    EXPECT_NE(second.find("HTTP/1.1 200"), std::string::npos) << second;
    EXPECT_NE(second.find("\"username\":\"Ayla\""), std::string::npos);

    const std::string lines = log();
    // Finding these two lines first proves the log was captured; without that, the absence checks
    // below would pass on an empty log.
    EXPECT_NE(lines.find("POST /api/index.php action=login 200"), std::string::npos) << lines;
    EXPECT_NE(lines.find("GET /api/index.php action=me 200"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("secret-horse-42"), std::string::npos);
    EXPECT_EQ(lines.find(token), std::string::npos);
    EXPECT_EQ(lines.find("Ayla"), std::string::npos);
}

TEST_F(HttpServerTest, OversizedAndBrokenRequestsAreAnsweredAndClosed) {
    {
        // Refused on its announced length, before the body is read.
        RawClient client(server_->port());
        // Only 12 bytes of the announced 70000 are sent, so a server that waited for the whole
        // body would leave the client to time out with an empty reply.
        client.send(
            "POST /api/index.php?action=register HTTP/1.1\r\nHost: localhost\r\n"
            "Content-Type: application/json\r\nContent-Length: 70000\r\n\r\n{\"username\":");
        const std::string reply = client.response();
        EXPECT_NE(reply.find("HTTP/1.1 413"), std::string::npos) << reply;
        EXPECT_NE(reply.find("\"error\":\"body_too_large\""), std::string::npos);
    }
    {
        // A chunked body that grows past the cap.
        RawClient client(server_->port());
        client.send(
            "POST /api/index.php?action=register HTTP/1.1\r\nHost: localhost\r\n"
            "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // 16384 is hexadecimal 4000, the size line of each chunk. Five chunks make 81920 bytes,
        // and no closing zero chunk follows, so the refusal has to come before the body ends.
        const std::string chunk(16384, 'x');
        for (int i = 0; i < 5; ++i) {
            client.send("4000\r\n" + chunk + "\r\n");
        }
        EXPECT_NE(client.response().find("HTTP/1.1 413"), std::string::npos);
    }
    {
        RawClient client(server_->port());
        client.send("NOT HTTP AT ALL\r\n\r\n");
        EXPECT_NE(client.response().find("HTTP/1.1 400"), std::string::npos);
    }
    // The one row is the account from SetUp; the refused register calls added none.
    EXPECT_EQ(store_->count_rows("accounts"), 1);
}

}  // namespace
}  // namespace vortana::services_host
