/*
 * Accepts WebSocket peers on a listening socket and hands them out as connections whose messages
 * are collected by polling. listen() arms the first accept and poll() runs whatever handlers are
 * ready; a new peer waits in `accepted` until accept() takes it, perhaps with its handshake still
 * under way. In a connection, reads chain from read_done() back to read_next(), writes drain a
 * queue one frame at a time, and two timers watch for silence and for a close that gets no answer.
 * The ways a link can end meet in finish(). Pending operations hold a shared_ptr to their
 * connection, which keeps it alive until they complete.
 */
#include "engine/net/beast_websocket_server.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

namespace vortana {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = boost::beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// The WebSocket standard reserves 1006 for a link that ended without a close frame; it is reported
// locally and must not be sent in one.
constexpr int ABNORMAL_CLOSE = 1006;

// The timers take the clock's own integer duration, to which a floating-point one does not convert
// implicitly; the cast drops any fraction finer than a clock tick.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
}
// Bytes asked of the socket per read.
constexpr std::size_t READ_PIECE = 16384;

class BeastConnection final : public WebSocketConnection,
                              public std::enable_shared_from_this<BeastConnection> {
  public:
    BeastConnection(std::shared_ptr<asio::io_context> io, tcp::socket socket,
                    const WebSocketLimits& limits)
        : io_(std::move(io)),
          ws_(std::move(socket)),
          limits_(limits),
          heartbeat_(ws_.get_executor()),
          close_timer_(ws_.get_executor()) {}

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object.
    void start() {
        ws_.auto_fragment(false);
        // Our own reads cap a message (Beast would fail a long one by its header with 1009,
        // before the room can close it with its own reason); 0 lifts Beast's cap.
        ws_.read_message_max(0);
        // A pong counts as a sign of life, so an idle peer passes the heartbeat. Beast calls this
        // from inside a read, whose handler already holds the connection; a shared_ptr captured
        // here would make the connection own itself.
        ws_.control_callback([this](ws::frame_type, beast::string_view) { heard_ = true; });
        ws_.async_accept([self = shared_from_this()](error_code ec) { self->accepted(ec); });
    }

    WebSocketState state() const override { return state_; }

    std::vector<WebSocketPacket> take_frames() override { return std::exchange(frames_, {}); }

    bool send_text(std::string text) override {
        if (state_ != WebSocketState::open) return false;
        // The frame being written stays at the front of the queue and counts towards both limits:
        // with outbound_frames at 2, one frame in flight and one waiting make the next send return
        // false.
        if (queue_.size() >= limits_.outbound_frames ||
            queued_bytes_ + text.size() > limits_.outbound_bytes)
            return false;
        queued_bytes_ += text.size();
        queue_.push_back(std::move(text));
        write_next();
        return true;
    }

    std::size_t buffered_amount() const override { return queued_bytes_; }

    void close(int code, std::string_view reason) override {
        if (state_ == WebSocketState::closing || state_ == WebSocketState::closed) return;
        code_ = code;
        // A control frame carries at most 125 bytes and the code takes two of them, which leaves
        // 123 for the reason.
        reason_ = std::string(reason.substr(0, 123));
        // Before the handshake is done no close frame can be sent, so the socket is simply closed.
        if (state_ == WebSocketState::connecting) {
            finish(code, reason_);
            return;
        }
        state_ = WebSocketState::closing;
        // Whatever waits to be sent is dropped; the close goes out next.
        drop_unsent();
        // A peer that does not answer the close is cut off after the grace time, with our own code
        // and reason. If its close frame comes first, read_done() records the peer's instead.
        close_timer_.expires_after(seconds(limits_.close_grace_seconds));
        close_timer_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->finish(self->code_, self->reason_);
        });
        ws_.async_close(ws::close_reason(static_cast<ws::close_code>(code), reason_),
                        [self = shared_from_this()](error_code) { self->close_sent_ = true; });
    }

    int close_code() const override { return code_; }
    std::string close_reason() const override { return reason_; }

    // Ends the link at once (the server going away).
    void abort() { finish(ABNORMAL_CLOSE, ""); }

  private:
    void accepted(error_code ec) {
        // close() or abort() may have ended the connection while the handshake was pending.
        if (state_ != WebSocketState::connecting) return;
        if (ec) {
            finish(ABNORMAL_CLOSE, "");
            return;
        }
        state_ = WebSocketState::open;
        read_next();
        arm_heartbeat();
    }

    void read_next() {
        // The piece is read straight into message_, so the buffer must stay untouched until
        // read_done() commits the bytes that came.
        auto space = message_.prepare(READ_PIECE);
        ws_.async_read_some(space, [self = shared_from_this()](error_code ec, std::size_t n) {
            self->read_done(ec, n);
        });
    }

    void read_done(error_code ec, std::size_t n) {
        if (ec) {
            if (ec == ws::error::closed) {
                const ws::close_reason& got = ws_.reason();
                finish(got.code, std::string(got.reason.data(), got.reason.size()));
            } else if (state_ == WebSocketState::closing) {
                finish(code_, reason_);
            } else {
                finish(ABNORMAL_CLOSE, "");
            }
            return;
        }
        heard_ = true;
        message_.commit(n);
        message_bytes_ += n;
        // Checked per piece, so memory stays bounded however long the message is. With a limit of
        // 20000 and full reads, the first 16384 bytes pass and the second piece makes 32768, which
        // is the size reported. As no read follows, heard_ is not set again and the heartbeat ends
        // the link if nobody closes it sooner.
        if (message_bytes_ > limits_.inbound_bytes) {
            // Too long to keep: its length is reported and nothing more is read from this peer.
            frames_.push_back({std::string(), message_bytes_, true});
            message_.consume(message_.size());
            return;
        }
        if (ws_.is_message_done()) {
            frames_.push_back({beast::buffers_to_string(message_.data()), message_bytes_, false});
            message_.consume(message_.size());
            message_bytes_ = 0;
        }
        // Reading goes on while closing, since the peer's close frame arrives through a read.
        if (state_ == WebSocketState::open || state_ == WebSocketState::closing) read_next();
    }

    void write_next() {
        // Beast allows one write at a time. A call during a write does nothing, because
        // write_done() calls here again for the next frame.
        if (writing_ || queue_.empty() || state_ != WebSocketState::open) return;
        writing_ = true;
        ws_.text(true);
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](error_code ec, std::size_t) {
                            self->write_done(ec);
                        });
    }

    void write_done(error_code ec) {
        writing_ = false;
        // finish() may have emptied the queue while this write was still pending.
        if (!queue_.empty()) {
            queued_bytes_ -= std::min(queued_bytes_, queue_.front().size());
            queue_.pop_front();
        }
        if (ec) {
            if (state_ == WebSocketState::open) finish(ABNORMAL_CLOSE, "");
            return;
        }
        write_next();
    }

    void drop_unsent() {
        // The frame being written stays until its write ends; the rest go.
        while (queue_.size() > (writing_ ? 1U : 0U)) {
            queued_bytes_ -= std::min(queued_bytes_, queue_.back().size());
            queue_.pop_back();
        }
    }

    void arm_heartbeat() {
        heartbeat_.expires_after(seconds(limits_.heartbeat_seconds));
        heartbeat_.async_wait([self = shared_from_this()](error_code ec) {
            if (!ec) self->beat();
        });
    }

    // A peer has to be silent for one whole period between beats. With a period of 10 s and the
    // last sound at 12 s, the beat at 20 s clears heard_ and pings, and the one at 30 s ends the
    // link. ping_unanswered_ stays set after the first beat, so it spares just that one, when no
    // ping has gone out yet.
    void beat() {
        if (state_ != WebSocketState::open) return;
        if (ping_unanswered_ && !heard_) {
            // Nothing came back since the last ping: the peer is gone.
            finish(ABNORMAL_CLOSE, "");
            return;
        }
        heard_ = false;
        ping_unanswered_ = true;
        // Beast allows one ping at a time; if the last is still being sent, this beat goes without
        // a new one.
        if (!pinging_) {
            pinging_ = true;
            ws_.async_ping({}, [self = shared_from_this()](error_code) { self->pinging_ = false; });
        }
        arm_heartbeat();
    }

    // The first call wins: later ones leave the code and reason alone. Closing the socket makes
    // pending operations complete with an error, and their handlers run in a later poll. frames_
    // is kept, so messages that arrived before the end can still be taken.
    void finish(int code, std::string reason) {
        if (state_ == WebSocketState::closed) return;
        state_ = WebSocketState::closed;
        code_ = code;
        reason_ = std::move(reason);
        queue_.clear();
        queued_bytes_ = 0;
        heartbeat_.cancel();
        close_timer_.cancel();
        error_code ignored;
        beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).close(ignored);
    }

    // Kept alive while the connection lives, so the room may drop it after the server.
    std::shared_ptr<asio::io_context> io_;
    ws::stream<tcp::socket> ws_;
    WebSocketLimits limits_;
    asio::steady_timer heartbeat_;
    asio::steady_timer close_timer_;
    WebSocketState state_ = WebSocketState::connecting;
    std::vector<WebSocketPacket> frames_;
    beast::flat_buffer message_;
    std::size_t message_bytes_ = 0;
    // A deque, because the write in flight points into the front string: adding or removing at the
    // back leaves that string where it is, while a growing vector would move it.
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;
    bool writing_ = false;
    bool pinging_ = false;
    bool ping_unanswered_ = false;
    bool heard_ = false;
    bool close_sent_ = false;
    int code_ = ABNORMAL_CLOSE;
    std::string reason_;
};

}  // namespace

struct BeastWebSocketServer::Impl {
    explicit Impl(WebSocketLimits l)
        : limits(l), io(std::make_shared<asio::io_context>()), acceptor(*io) {}

    void accept_next() {
        acceptor.async_accept([this](error_code ec, tcp::socket socket) {
            // Closing the acceptor also completes the pending accept; returning here keeps the
            // destructor's last poll from arming another.
            if (!acceptor.is_open()) return;
            if (!ec) {
                auto peer = std::make_shared<BeastConnection>(io, std::move(socket), limits);
                peer->start();
                live.push_back(peer);
                accepted.push_back(std::move(peer));
            }
            accept_next();
        });
    }

    WebSocketLimits limits;
    std::shared_ptr<asio::io_context> io;
    tcp::acceptor acceptor;
    std::vector<std::shared_ptr<WebSocketConnection>> accepted;
    // Every connection made, so shutting down can end the ones still open.
    std::vector<std::weak_ptr<BeastConnection>> live;
};

BeastWebSocketServer::BeastWebSocketServer(WebSocketLimits limits)
    : impl_(std::make_unique<Impl>(limits)) {}

BeastWebSocketServer::~BeastWebSocketServer() {
    error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->accepted.clear();
    for (const auto& weak : impl_->live)
        if (auto peer = weak.lock()) peer->abort();
    // Lets the aborted operations end, so no handler outlives the connections it holds.
    impl_->io->restart();
    // A pending handler holds its connection, which holds the io_context, which holds the handler;
    // running the handlers breaks that cycle.
    impl_->io->poll();
}

bool BeastWebSocketServer::listen(std::string_view address, std::uint16_t port,
                                  std::string* error) {
    error_code ec;
    const auto ip = asio::ip::make_address(std::string(address), ec);
    const tcp::endpoint endpoint(ip, port);
    // After the first failure the remaining steps are skipped, so ec still names the step that
    // failed. The address can only be reused if the option is set before bind.
    if (!ec) impl_->acceptor.open(endpoint.protocol(), ec);
    if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl_->acceptor.bind(endpoint, ec);
    if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        if (error) *error = ec.message();
        error_code ignored;
        impl_->acceptor.close(ignored);
        return false;
    }
    impl_->accept_next();
    return true;
}

void BeastWebSocketServer::poll() {
    impl_->io->poll();
    // An io_context that runs out of work stops, and later polls would return without running
    // anything. This happens when polling before listen().
    if (impl_->io->stopped()) impl_->io->restart();
    std::erase_if(impl_->live, [](const auto& weak) { return weak.expired(); });
}

std::uint16_t BeastWebSocketServer::local_port() const {
    error_code ec;
    const tcp::endpoint at = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : at.port();
}

std::vector<std::shared_ptr<WebSocketConnection>> BeastWebSocketServer::accept() {
    return std::exchange(impl_->accepted, {});
}

}  // namespace vortana
