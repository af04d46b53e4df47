// The WebSocket client connection the online client codes against, headless: text frames,
// bounded buffers, ready states and the close that ended it. The TLS backend is engine/net;
// tests drive the online client through a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vortana {

enum class WebSocketState { connecting, open, closing, closed };

struct WebSocketOptions {
    // The largest text frame taken in; a larger one is skipped and reported as `too_large`.
    std::size_t inbound_buffer = 1'048'576;
    // Bytes waiting to be written; a send that would go past it is refused.
    std::size_t outbound_buffer = 65'536;
    // Frames received and not yet taken; reading pauses while this many wait.
    std::size_t max_queued_packets = 64;
    // A protocol-level ping while open, so the connection is known alive on both ends.
    std::int64_t heartbeat_ms = 15'000;
};

struct WebSocketPacket {
    std::string text;
    // The frame's size in bytes; for a skipped frame the bytes that arrived of it.
    std::size_t size = 0;
    // Larger than the inbound buffer: `text` is empty and the frame was dropped unread.
    bool too_large = false;
};

class WebSocketClient {
  public:
    virtual ~WebSocketClient() = default;
    // Starts connecting to a ws:// or wss:// address; false when that cannot even start (a
    // malformed or refused address). The connection then moves on in poll().
    virtual bool connect(const std::string& url) = 0;
    // Moves the connection on without blocking; frames that arrived wait in take_packets().
    virtual void poll() = 0;
    virtual WebSocketState state() const = 0;
    // One text frame; false (and nothing sent) unless open and within the outbound buffer.
    virtual bool send_text(const std::string& text) = 0;
    // The frames received since the last call, oldest first.
    virtual std::vector<WebSocketPacket> take_packets() = 0;
    // Starts the closing handshake (code 1000 to 4999; reason at most 123 bytes); a
    // connection not open yet is simply dropped.
    virtual void close(int code, const std::string& reason) = 0;
    // What ended the connection: the peer's close frame, or 1006 with an empty reason when
    // it broke off without one. Meaningful once closed.
    virtual int close_code() const = 0;
    virtual std::string close_reason() const = 0;
};

using WebSocketFactory = std::function<std::unique_ptr<WebSocketClient>(const WebSocketOptions&)>;

// What a browser page may hand its WebSocket, which throws (and so ends the program) on
// anything else: a ws:// or wss:// address with a host and without spaces, controls or a
// fragment; close codes 1000 and 3000..4999 (any other becomes 1000); a reason of at most 123
// bytes, cut between UTF-8 characters.
bool page_socket_address(std::string_view url);
int page_close_code(int code);
std::string page_close_reason(std::string_view reason);

}  // namespace vortana
