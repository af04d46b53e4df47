// The WebSocketClient over Boost.Beast with OpenSSL: wss:// only (plain loopback only when the
// settings ask for it), the peer's certificate and host name always verified (SNI sent), polled
// once per frame on the main thread; the timers of the protocol above it rule, Beast keeps none
// of its own.
#pragma once

#include <memory>
#include <string>

#include "engine/websocket.hpp"

namespace vortana {

class Clock;

struct WebSocketTlsSettings {
    // The certificate authorities trusted, a PEM file; empty for the system's. When set, only
    // this file is trusted (the same setting as the service calls' transport).
    std::string ca_file;
    // Null: the system clock (for the heartbeat).
    const Clock* clock = nullptr;
    // Also plain ws:// to a loopback address literal (127.0.0.1, ::1), nothing else: the QA
    // client's local room page. Off everywhere else, where every connection is wss://.
    bool loopback_plain = false;
};

class BeastWebSocketClient final : public WebSocketClient {
  public:
    BeastWebSocketClient(WebSocketOptions options, WebSocketTlsSettings settings);
    ~BeastWebSocketClient() override;
    BeastWebSocketClient(const BeastWebSocketClient&) = delete;
    BeastWebSocketClient& operator=(const BeastWebSocketClient&) = delete;

    bool connect(const std::string& url) override;
    void poll() override;
    WebSocketState state() const override;
    bool send_text(const std::string& text) override;
    std::vector<WebSocketPacket> take_packets() override;
    void close(int code, const std::string& reason) override;
    int close_code() const override;
    std::string close_reason() const override;

    // Why the last connection failed before it opened ("tls", "connect", "handshake", ...);
    // empty otherwise. For logs and tests.
    std::string failure() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

WebSocketFactory beast_websocket_factory(WebSocketTlsSettings settings);

// The parts of a ws:// or wss:// address; false for anything else (user info, a fragment, a
// host with characters outside letters, digits, '.', '-' and a bracketed IPv6 literal, a port
// outside 1..65535).
struct WebSocketAddress {
    bool secure = false;
    std::string host;  // without brackets
    std::string port;
    std::string target;  // path and query, "/" at least
};
bool parse_websocket_address(const std::string& url, WebSocketAddress& out);

}  // namespace vortana
