// A room connection for pictures and screens that need one standing: open at once, taking
// every frame and bringing none.
#pragma once

#include <string>
#include <vector>

#include "engine/websocket.hpp"

namespace vortana::test {

class OpenWebSocket final : public WebSocketClient {
  public:
    bool connect(const std::string&) override { return true; }
    void poll() override {}
    WebSocketState state() const override { return WebSocketState::open; }
    bool send_text(const std::string&) override { return true; }
    std::vector<WebSocketPacket> take_packets() override { return {}; }
    void close(int, const std::string&) override {}
    int close_code() const override { return 1000; }
    std::string close_reason() const override { return {}; }
};

}  // namespace vortana::test
