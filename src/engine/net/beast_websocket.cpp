/*
 * Runs a single client WebSocket connection, over TLS or, where allowed, in plain text to a
 * loopback address. `connect` starts a chain of asynchronous steps (resolve, connect, TLS,
 * upgrade), after which a read loop fills a packet queue and a write loop drains an outgoing one.
 * Completion handlers run inside `poll()`, so nothing advances unless the owner calls it
 * regularly. The state in `Impl` has no locks, so all calls on an object belong on one thread. A
 * handler may still run after the connection was closed, which is why each step checks the state
 * first.
 */
#include "engine/net/beast_websocket.hpp"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <charconv>
#include <deque>
#include <optional>
#include <utility>

#include "core/clock.hpp"

namespace vortana {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Frames are read in pieces of this size, so one that outgrows the inbound buffer is dropped
// as it arrives instead of being held whole.
constexpr std::size_t READ_PIECE = 65'536;
// A frame past this many bytes fails the connection outright.
constexpr std::size_t HARD_FRAME_LIMIT_FACTOR = 16;
// A WebSocket control frame holds at most 125 bytes, and the close code takes two of them.
constexpr std::size_t MAX_CLOSE_REASON = 123;
// The code reported when no close frame arrived. It is a local value that the protocol forbids on
// the wire.
constexpr int ABNORMAL_CLOSE = 1006;

// Plain ASCII ranges, independent of the locale. A name with other letters has to come in its
// ASCII-encoded form.
bool host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

bool target_char(char c) {
    // Visible ASCII without the fragment mark; no spaces or controls reach the request line.
    return c > 0x20 && c < 0x7f && c != '#';
}

}  // namespace

// Fills a local address first and assigns `out` at the very end, so a refused URL leaves the
// caller's value untouched.
bool parse_websocket_address(const std::string& url, WebSocketAddress& out) {
    std::string_view rest = url;
    WebSocketAddress a;
    if (rest.starts_with("wss://")) {
        a.secure = true;
        rest.remove_prefix(6);
    } else if (rest.starts_with("ws://")) {
        rest.remove_prefix(5);
    } else {
        return false;
    }
    // The authority ends at the first slash or question mark. With neither, the whole rest is the
    // authority and the target becomes "/".
    const std::size_t slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    std::string_view target = slash == std::string_view::npos ? "/" : rest.substr(slash);
    // An @ would mean user information before the host, which is refused rather than ignored.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    std::string_view port;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // The host is stored without its brackets, as the resolver and the certificate check want
        // it; `upgrade` puts them back for the Host header.
        a.host = std::string(authority.substr(1, close - 1));
        boost::system::error_code ec;
        asio::ip::make_address_v6(a.host, ec);
        if (ec) return false;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
    } else {
        // Splits at the first colon, so an IPv6 address without brackets fails: either the host is
        // empty or the port is not a number.
        const std::size_t colon = authority.find(':');
        std::string_view host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        if (host.empty()) return false;
        for (const char c : host)
            if (!host_char(c)) return false;
        a.host = std::string(host);
    }
    // Also covers a colon with nothing after it, which gets the scheme's default port.
    if (port.empty()) {
        a.port = a.secure ? "443" : "80";
    } else {
        int number = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // The end check refuses trailing characters such as "80x". Printing the number again
        // normalises it: "0443" becomes "443", which the default-port test in `upgrade` relies on.
        if (ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535)
            return false;
        a.port = std::to_string(number);
    }
    // A query directly after the host has no path to start the request line with, so it is
    // refused.
    if (target.front() == '?') return false;
    for (const char c : target)
        if (!target_char(c)) return false;
    a.target = std::string(target);
    out = std::move(a);
    return true;
}

// Everything a connection needs, in one object. The handlers capture a bare `this`, which holds
// because the context that runs them is a member and goes away with it.
struct BeastWebSocketClient::Impl {
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
    using PlainStream = websocket::stream<beast::tcp_stream>;

    // One queue entry, either a text or a ping. A ping has no text and adds nothing to the byte
    // count.
    struct Outgoing {
        std::string text;
        bool ping = false;
    };

    Impl(WebSocketOptions o, WebSocketTlsSettings s)
        : options(o),
          settings(std::move(s)),
          clock(settings.clock ? settings.clock : &SystemClock::instance()) {}

    ~Impl() {
        // Pending handlers are dropped with the context, never run: nothing is left to call.
        close_socket();
    }

    WebSocketOptions options;
    WebSocketTlsSettings settings;
    // Not owned: a clock passed in the settings must outlive the client.
    const Clock* clock;
    // Takes the errors of closing and cancelling a socket. Nothing reads it; passing it selects
    // the overloads that do not throw.
    boost::system::error_code ignored;
    // Declared before the stream so that it outlives it.
    asio::io_context io;
    std::optional<asio::ssl::context> tls;
    std::optional<tcp::resolver> resolver;
    std::optional<Stream> stream;
    // A plain ws:// connection to a loopback address, when the settings allow one.
    std::optional<PlainStream> plain;
    WebSocketAddress address;

    WebSocketState state = WebSocketState::closed;
    int code = ABNORMAL_CLOSE;
    std::string reason;
    std::string failure;

    beast::flat_buffer incoming;
    // Bytes of the current message so far, counting those already thrown away, so a dropped packet
    // still reports its full size.
    std::size_t frame_bytes = 0;
    bool dropping_frame = false;
    // Beast allows one outstanding read and one outstanding write per stream; this flag and
    // `writing` keep to that.
    bool reading = false;
    std::vector<WebSocketPacket> packets;

    std::deque<Outgoing> outgoing;
    // Text bytes in the queue, including the message being written.
    std::size_t outgoing_bytes = 0;
    bool writing = false;
    std::int64_t last_ping_ms = 0;
    // A close asked for while messages were still queued. `write_more` starts it once the queue is
    // empty, and `send_text` refuses new text meanwhile.
    std::optional<std::pair<int, std::string>> close_after_writes;

    // True as soon as a stream object exists, before anything is connected, and still true after
    // the close, since neither stream is reset.
    bool connected_once() const { return stream || plain; }
    // Runs f on the connection's WebSocket stream, whichever kind it is.
    template <class F>
    void with_stream(F&& f) {
        if (stream) f(*stream);
        else if (plain) f(*plain);
    }
    void close_socket() {
        // Closes the TCP socket with no closing handshake. Pending operations then finish with an
        // error, and their handlers run in a later `poll()`.
        with_stream([this](auto& s) { beast::get_lowest_layer(s).socket().close(ignored); });
    }

    void fail(const char* why) {
        // Must come before the state changes. The first reason wins, and failures after opening
        // are not recorded here.
        if (state == WebSocketState::connecting && failure.empty()) failure = why;
        state = WebSocketState::closed;
        close_socket();
    }

    template <class S>
    void configure(S& s) {
        // Two limits work together. A message over `inbound_buffer` is dropped but the connection
        // goes on; one over this larger limit makes the read fail. A buffer of 65,536 bytes gives
        // 16 · 65,536 + 65,536 = 1,114,112.
        s.read_message_max(options.inbound_buffer * HARD_FRAME_LIMIT_FACTOR + READ_PIECE);
        s.auto_fragment(false);
        // The protocol's own timers decide when a connection is dead.
        websocket::stream_base::timeout none{};
        none.handshake_timeout = websocket::stream_base::none();
        none.idle_timeout = websocket::stream_base::none();
        none.keep_alive_pings = false;
        s.set_option(none);
    }

    void resolve() {
        state = WebSocketState::connecting;
        // Kept as a member because destroying a resolver cancels its lookup.
        resolver.emplace(io);
        resolver->async_resolve(address.host, address.port,
                                [this](boost::system::error_code e, tcp::resolver::results_type r) {
                                    on_resolve(e, std::move(r));
                                });
    }

    bool start_plain() {
        boost::system::error_code ec;
        const asio::ip::address literal = asio::ip::make_address(address.host, ec);
        // Takes numeric addresses alone. A name such as localhost is refused, as it would have to
        // be looked up and could lead elsewhere.
        if (ec || !literal.is_loopback()) return false;
        plain.emplace(io);
        configure(*plain);
        resolve();
        return true;
    }

    bool start(const std::string& url) {
        if (!parse_websocket_address(url, address)) return false;
        if (!address.secure) return settings.loopback_plain && start_plain();
        tls.emplace(asio::ssl::context::tls_client);
        tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1);
        tls->set_verify_mode(asio::ssl::verify_peer);
        boost::system::error_code ec;
        // A given CA file replaces the system's certificate store; the two are not combined.
        if (settings.ca_file.empty())
            tls->set_default_verify_paths(ec);
        else
            tls->load_verify_file(settings.ca_file, ec);
        if (ec) return false;
        stream.emplace(io, *tls);
        auto& ssl = stream->next_layer();
        // An error here means the host is a name, not an address, so the test below sends SNI
        // exactly when `literal` is set.
        boost::system::error_code literal;
        asio::ip::make_address(address.host, literal);
        // SNI names a host, never an address literal.
        // (SSL_set_tlsext_host_name is this call behind a C cast.)
        if (literal && SSL_ctrl(ssl.native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME,
                                TLSEXT_NAMETYPE_host_name, address.host.data()) != 1)
            return false;
        // `verify_peer` checks that the chain leads to a trusted root; this adds that the
        // certificate was issued for this host. Without it, a valid certificate for any other host
        // would pass.
        ssl.set_verify_callback(asio::ssl::host_name_verification(address.host));
        configure(*stream);
        resolve();
        return true;
    }

    void on_resolve(boost::system::error_code ec, tcp::resolver::results_type results) {
        // `close()` may have ended the attempt while the lookup ran; going on would reopen a
        // socket the caller gave up.
        if (state != WebSocketState::connecting) return;
        if (ec) return fail("resolve");
        with_stream([&](auto& s) {
            // Tries the resolved endpoints in turn until one accepts, so the error below means
            // that none did.
            beast::get_lowest_layer(s).async_connect(
                results, [this](boost::system::error_code e, const tcp::endpoint&) {
                    if (state != WebSocketState::connecting) return;
                    if (e) return fail("connect");
                    if (plain) return upgrade();
                    stream->next_layer().async_handshake(
                        asio::ssl::stream_base::client,
                        [this](boost::system::error_code h) { on_tls(h); });
                });
        });
    }

    void on_tls(boost::system::error_code ec) {
        if (state != WebSocketState::connecting) return;
        if (ec) return fail("tls");
        upgrade();
    }

    void upgrade() {
        // The Host header names the port when it is not the scheme's default: "example" on port
        // 8443 over TLS becomes "example:8443", on 443 just "example".
        const bool default_port = address.port == (address.secure ? "443" : "80");
        std::string host = address.host.find(':') != std::string::npos
                               ? "[" + address.host + "]"
                               : address.host;
        if (!default_port) host += ":" + address.port;
        with_stream([&](auto& s) {
            s.async_handshake(host, address.target, [this](boost::system::error_code e) {
                if (state != WebSocketState::connecting) return;
                if (e) return fail("handshake");
                state = WebSocketState::open;
                // Counts the heartbeat from the moment of opening, so the first ping is due one
                // full interval later.
                last_ping_ms = clock->ticks_msec();
                read_more();
                write_more();
            });
        });
    }

    void read_more() {
        if (reading || !connected_once() || state == WebSocketState::closed) return;
        // A full queue pauses reading, and TCP then slows the sender down. `take_packets` resumes
        // it. Beast answers pings and notices close frames during reads, so that waits too.
        if (packets.size() >= options.max_queued_packets) return;
        reading = true;
        with_stream([this](auto& s) {
            s.async_read_some(incoming, READ_PIECE,
                              [this](boost::system::error_code ec, std::size_t n) { on_read(ec, n); });
        });
    }

    void on_read(boost::system::error_code ec, std::size_t n) {
        reading = false;
        if (ec) {
            if (state == WebSocketState::closed) return;  // our own close finished first
            // The peer's close frame arrived, so its code and reason are reported. If the
            // connection broke instead, the code is 1006, unless our own close was under way; then
            // the values set by `start_close` stay.
            if (ec == websocket::error::closed) {
                with_stream([this](auto& s) {
                    code = s.reason().code;
                    reason = std::string(s.reason().reason.c_str());
                });
            } else if (state != WebSocketState::closing) {
                code = ABNORMAL_CLOSE;
                reason.clear();
            }
            state = WebSocketState::closed;
            close_socket();
            return;
        }
        // A message can take several reads. With a buffer of 100 and pieces of 80 and 50 bytes,
        // the first is held, the second brings the count to 130, both are discarded, and the
        // packet reports size 130, `too_large` and no text. Exactly 100 bytes still fits.
        frame_bytes += n;
        if (frame_bytes > options.inbound_buffer) {
            dropping_frame = true;
            incoming.consume(incoming.size());
        }
        bool done = false;
        with_stream([&](auto& s) { done = s.is_message_done(); });
        if (done) {
            WebSocketPacket p;
            p.size = frame_bytes;
            p.too_large = dropping_frame;
            if (!dropping_frame) p.text = beast::buffers_to_string(incoming.data());
            incoming.consume(incoming.size());
            packets.push_back(std::move(p));
            frame_bytes = 0;
            dropping_frame = false;
        }
        read_more();
    }

    void write_more() {
        // Nothing is written once closing has begun, because no data frame may follow the close
        // frame.
        if (writing || !connected_once() || state != WebSocketState::open) return;
        if (outgoing.empty()) {
            // The queue has drained, so a postponed close can go out behind the last message.
            if (close_after_writes) {
                auto [c, r] = std::move(*close_after_writes);
                close_after_writes.reset();
                start_close(c, r);
            }
            return;
        }
        writing = true;
        with_stream([this](auto& s) {
            if (outgoing.front().ping) {
                s.async_ping({}, [this](boost::system::error_code ec) { on_written(ec, 0); });
                return;
            }
            s.text(true);
            // The buffer refers to the queued string without copying it, so the entry stays at the
            // front until `on_written`. A deque keeps references to its elements valid while
            // `send_text` appends more.
            s.async_write(asio::buffer(outgoing.front().text),
                          [this](boost::system::error_code ec, std::size_t) {
                              on_written(ec, outgoing.front().text.size());
                          });
        });
    }

    void on_written(boost::system::error_code ec, std::size_t bytes) {
        writing = false;
        if (!outgoing.empty()) outgoing.pop_front();
        // The minimum keeps the unsigned count from wrapping below zero.
        outgoing_bytes -= std::min(outgoing_bytes, bytes);
        if (ec) {
            // The read side reports how the connection ended.
            if (state == WebSocketState::open)
                with_stream([this](auto& s) { beast::get_lowest_layer(s).socket().cancel(ignored); });
            // Stops the write loop. The cancelled read ends in `on_read`, which sets the closed
            // state.
            return;
        }
        write_more();
    }

    void start_close(int c, const std::string& r) {
        state = WebSocketState::closing;
        // Records the requested values first; the peer's answer replaces them if it carries a
        // code. The reason is kept whole here and cut for the wire alone.
        code = c;
        reason = r;
        websocket::close_reason why(static_cast<websocket::close_code>(c));
        why.reason = r.substr(0, MAX_CLOSE_REASON);
        with_stream([&](auto& s) {
            s.async_close(why, [this, &s](boost::system::error_code ec) {
                if (!ec && s.reason().code != websocket::close_code::none) {
                    code = s.reason().code;
                    reason = std::string(s.reason().reason.c_str());
                }
                // `on_read` may have seen the end of the connection first, in which case there is
                // nothing left to do.
                if (state == WebSocketState::closing) {
                    state = WebSocketState::closed;
                    close_socket();
                }
            });
        });
    }
};

BeastWebSocketClient::BeastWebSocketClient(WebSocketOptions options, WebSocketTlsSettings settings)
    : impl_(std::make_unique<Impl>(options, std::move(settings))) {}

// Defined here because destroying `impl_` needs the complete `Impl`.
BeastWebSocketClient::~BeastWebSocketClient() = default;

// True means that the attempt has started, not that the connection is open; the outcome shows
// later in `state()` and `failure()`. A URL that does not parse creates no stream, so the object
// can be tried again.
bool BeastWebSocketClient::connect(const std::string& url) {
    if (impl_->connected_once()) return false;  // one connection per object
    if (impl_->start(url)) return true;
    impl_->state = WebSocketState::closed;
    return false;
}

void BeastWebSocketClient::poll() {
    Impl& i = *impl_;
    if (!i.connected_once()) return;
    // Runs the handlers that are ready and returns without waiting. A context that runs out of
    // work stops, and without `restart()` later polls would do nothing.
    i.io.poll();
    i.io.restart();
    if (i.state == WebSocketState::open && i.options.heartbeat_ms > 0 &&
        i.clock->ticks_msec() - i.last_ping_ms >= i.options.heartbeat_ms) {
        // Set to the present time rather than advanced by one interval, so a long gap between
        // polls yields one ping, not a burst. The ping waits behind queued texts, and the second
        // poll lets it start in this call.
        i.last_ping_ms = i.clock->ticks_msec();
        i.outgoing.push_back({{}, true});
        i.write_more();
        i.io.poll();
        i.io.restart();
    }
}

WebSocketState BeastWebSocketClient::state() const {
    return impl_->state;
}

// True means queued, not delivered. Both limits count the message being written: with an
// `outbound_buffer` of 100 and 60 bytes pending, 40 more are accepted and 41 refused.
bool BeastWebSocketClient::send_text(const std::string& text) {
    Impl& i = *impl_;
    if (i.state != WebSocketState::open || i.close_after_writes) return false;
    if (i.outgoing.size() >= i.options.max_queued_packets ||
        i.outgoing_bytes + text.size() > i.options.outbound_buffer)
        return false;
    i.outgoing.push_back({text, false});
    i.outgoing_bytes += text.size();
    i.write_more();
    return true;
}

std::vector<WebSocketPacket> BeastWebSocketClient::take_packets() {
    std::vector<WebSocketPacket> out;
    // The swap must come before `read_more`, which would otherwise still see a full queue and stay
    // paused. Packets received before a close can still be taken afterwards.
    out.swap(impl_->packets);
    impl_->read_more();
    return out;
}

void BeastWebSocketClient::close(int code, const std::string& reason) {
    Impl& i = *impl_;
    // There is no open connection to say goodbye on yet, so the attempt is simply dropped, with
    // "closed" as the failure.
    if (i.state == WebSocketState::connecting) {
        i.code = code;
        i.reason = reason;
        i.fail("closed");
        return;
    }
    if (i.state != WebSocketState::open || i.close_after_writes) return;
    // Out-of-range codes become 1000, a normal close.
    if (code < 1000 || code > 4999) code = 1000;
    // Texts already accepted go out before the close frame.
    if (i.writing || !i.outgoing.empty()) {
        i.close_after_writes.emplace(code, reason);
        return;
    }
    i.start_close(code, reason);
}

// Stays 1006 until a close sets another value, so an attempt that failed by itself reports 1006 as
// well.
int BeastWebSocketClient::close_code() const {
    return impl_->code;
}

std::string BeastWebSocketClient::close_reason() const {
    return impl_->reason;
}

std::string BeastWebSocketClient::failure() const {
    return impl_->failure;
}

WebSocketFactory beast_websocket_factory(WebSocketTlsSettings settings) {
    // Captures the settings by value, so the factory does not depend on the caller's object. Each
    // client gets its own copy, but a clock pointer in it is shared by them all.
    return [settings](const WebSocketOptions& options) -> std::unique_ptr<WebSocketClient> {
        return std::make_unique<BeastWebSocketClient>(options, settings);
    };
}

}  // namespace vortana
