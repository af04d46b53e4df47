// A WebSocket server as the room process uses it, headless: a listener that hands over the
// connections it accepts, and per connection the whole frames that arrived, a bounded send
// queue that drops instead of blocking, and the close with a code and a reason. The Beast
// backend is engine/net; tests use an in-process fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/websocket.hpp"

namespace vortana {

// What one connection holds back and how often it proves the link alive.
struct WebSocketLimits {
    // A message longer than this is not kept; it arrives as a `too_large` packet.
    std::size_t inbound_bytes = 65536;
    // Frames that would take the send queue past either limit are dropped.
    std::size_t outbound_bytes = 524288;
    std::size_t outbound_frames = 32;
    // A ping every this many seconds; a ping left unanswered until the next one drops the link.
    double heartbeat_seconds = 15.0;
    // A closing handshake the peer leaves unanswered ends the link after this long.
    double close_grace_seconds = 5.0;
};

class WebSocketConnection {
  public:
    virtual ~WebSocketConnection() = default;
    virtual WebSocketState state() const = 0;
    // The messages that arrived since the last call, in order (`WebSocketPacket`, shared with
    // the client's connection: a message past the inbound limit comes as `too_large`, with
    // the bytes that arrived of it).
    virtual std::vector<WebSocketPacket> take_frames() = 0;
    // Queues one text frame. False, queueing nothing, when the connection is not open or the
    // frame would pass a queue limit. Never blocks.
    virtual bool send_text(std::string text) = 0;
    // Bytes queued and not yet handed to the network.
    virtual std::size_t buffered_amount() const = 0;
    // Starts the closing handshake; nothing when already closing or closed.
    virtual void close(int code, std::string_view reason) = 0;
    // Once closed: the code and reason the peer answered with, else the ones this side sent;
    // 1006 and an empty reason when the link broke without a close.
    virtual int close_code() const = 0;
    virtual std::string close_reason() const = 0;
};

class WebSocketServer {
  public:
    virtual ~WebSocketServer() = default;
    // False, with the cause in error, when the address cannot be listened on.
    virtual bool listen(std::string_view address, std::uint16_t port, std::string* error) = 0;
    // Moves every connection's network work on. Never blocks.
    virtual void poll() = 0;
    // The connections accepted since the last call (their handshake may still be running).
    virtual std::vector<std::shared_ptr<WebSocketConnection>> accept() = 0;
};

}  // namespace vortana
