// A plain (unencrypted) WebSocket client over loopback for tests that talk to a real room
// program, polled like the real client: one read always pending, writes queued one after
// another. Only tests use it; the game's own client speaks wss:// only.
#pragma once

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/beast_websocket.hpp"
#include "engine/websocket.hpp"

namespace vortana::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Plain WebSocket over loopback, polled like the real client: one read always pending, writes
// queued one after another.
class PlainWebSocket final : public WebSocketClient {
  public:
    ~PlainWebSocket() override {
        beast::error_code ec;
        stream_.next_layer().close(ec);
        io_.restart();
        io_.poll();
    }

    bool connect(const std::string& url) override {
        WebSocketAddress a;
        if (!parse_websocket_address(url, a)) return false;
        try {
            tcp::resolver resolver(io_);
            asio::connect(stream_.next_layer(), resolver.resolve(a.host, a.port));
            stream_.handshake(a.host, a.target);
        } catch (const std::exception&) {
            return false;
        }
        stream_.text(true);
        ready_ = WebSocketState::open;
        read_next();
        return true;
    }
    void poll() override {
        io_.restart();
        io_.poll();
    }
    WebSocketState state() const override { return ready_; }
    bool send_text(const std::string& text) override {
        if (ready_ != WebSocketState::open) return false;
        out_.push_back(text);
        if (out_.size() == 1) write_next();
        return true;
    }
    std::vector<WebSocketPacket> take_packets() override { return std::exchange(inbox_, {}); }
    void close(int code, const std::string& reason) override {
        if (ready_ != WebSocketState::open) return;
        ready_ = WebSocketState::closing;
        stream_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                            [this](beast::error_code) { ready_ = WebSocketState::closed; });
    }
    int close_code() const override { return stream_.reason().code; }
    std::string close_reason() const override { return std::string(stream_.reason().reason.data(), stream_.reason().reason.size()); }

  private:
    void read_next() {
        stream_.async_read(in_, [this](beast::error_code ec, std::size_t) {
            if (ec) {
                ready_ = WebSocketState::closed;
                return;
            }
            std::string text = beast::buffers_to_string(in_.data());
            in_.consume(in_.size());
            inbox_.push_back({text, text.size(), false});
            read_next();
        });
    }
    void write_next() {
        stream_.async_write(asio::buffer(out_.front()), [this](beast::error_code ec, std::size_t) {
            out_.pop_front();
            if (!ec && !out_.empty()) write_next();
        });
    }

    asio::io_context io_;
    websocket::stream<tcp::socket> stream_{io_};
    beast::flat_buffer in_;
    std::deque<std::string> out_;
    std::vector<WebSocketPacket> inbox_;
    WebSocketState ready_ = WebSocketState::closed;
};

// A port nothing listens on just now.
inline int free_loopback_port() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

}  // namespace vortana::test
