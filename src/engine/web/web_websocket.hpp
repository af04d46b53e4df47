// The WebSocketClient of web builds: the browser's WebSocket, which verifies the TLS peer and
// answers the server's pings itself. Frames arrive between frames and wait for take_packets().
#pragma once

#include <string>
#include <vector>

#include "engine/websocket.hpp"

namespace vortana {

class BrowserWebSocketClient final : public WebSocketClient {
  public:
    explicit BrowserWebSocketClient(WebSocketOptions options);
    ~BrowserWebSocketClient() override;
    BrowserWebSocketClient(const BrowserWebSocketClient&) = delete;
    BrowserWebSocketClient& operator=(const BrowserWebSocketClient&) = delete;

    bool connect(const std::string& url) override;
    void poll() override;
    WebSocketState state() const override { return state_; }
    bool send_text(const std::string& text) override;
    std::vector<WebSocketPacket> take_packets() override;
    void close(int code, const std::string& reason) override;
    int close_code() const override { return close_code_; }
    std::string close_reason() const override { return close_reason_; }

  private:
    void release();

    WebSocketOptions options_;
    int socket_ = 0;  // EMSCRIPTEN_WEBSOCKET_T; 0 for none
    WebSocketState state_ = WebSocketState::closed;
    std::vector<WebSocketPacket> packets_;
    int close_code_ = 1006;
    std::string close_reason_;
};

WebSocketFactory browser_websocket_factory();

}  // namespace vortana
