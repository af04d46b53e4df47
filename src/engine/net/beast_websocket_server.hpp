// The WebSocket server of the room process on Boost.Beast over Asio: one io_context polled once
// per frame on the main thread, so every handler runs inside poll() and nothing needs a lock.
#pragma once

#include <memory>

#include "engine/websocket_server.hpp"

namespace vortana {

class BeastWebSocketServer final : public WebSocketServer {
  public:
    explicit BeastWebSocketServer(WebSocketLimits limits);
    ~BeastWebSocketServer() override;
    BeastWebSocketServer(const BeastWebSocketServer&) = delete;
    BeastWebSocketServer& operator=(const BeastWebSocketServer&) = delete;

    // Binds with SO_REUSEADDR, so a restarted room takes its port back at once.
    bool listen(std::string_view address, std::uint16_t port, std::string* error) override;
    void poll() override;
    std::vector<std::shared_ptr<WebSocketConnection>> accept() override;
    // The port listened on (the one the system chose for port 0); 0 before listen.
    std::uint16_t local_port() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vortana
