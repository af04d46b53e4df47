// An in-process WebSocket server for the room's tests: a test opens connections, hands them
// frames and reads what the room sent. A connection can stop reading, so its send queue only
// grows, as a peer that never reads makes it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/json.hpp"
#include "core/value.hpp"
#include "engine/websocket_server.hpp"

namespace vortana::test {

class FakeConnection final : public WebSocketConnection {
  public:
    WebSocketState state_now = WebSocketState::open;
    std::vector<WebSocketPacket> inbox;
    std::vector<std::string> sent;
    // While false, everything sent stays queued (buffered_amount grows) and no frame is dropped
    // until the queue limits.
    bool reading = true;
    std::size_t queued = 0;
    std::size_t max_queued = 524288;
    // Frames sent since the server's last poll; with a limit, frames past it are dropped as a
    // real queue of that many frames drops them (0: no limit).
    std::size_t unflushed = 0;
    std::size_t max_unflushed = 0;
    std::size_t dropped = 0;
    int code = 1006;
    std::string reason;
    bool close_requested = false;

    WebSocketState state() const override { return state_now; }
    std::vector<WebSocketPacket> take_frames() override { return std::exchange(inbox, {}); }
    bool send_text(std::string text) override {
        if (state_now != WebSocketState::open) return false;
        if (max_unflushed > 0 && unflushed >= max_unflushed) {
            ++dropped;
            return false;
        }
        ++unflushed;
        if (!reading) {
            if (queued + text.size() > max_queued) return false;
            queued += text.size();
        }
        sent.push_back(std::move(text));
        return true;
    }
    std::size_t buffered_amount() const override { return queued; }
    int close_code() const override { return code; }
    std::string close_reason() const override { return reason; }
    void close(int c, std::string_view r) override {
        if (state_now == WebSocketState::closing || state_now == WebSocketState::closed) return;
        close_requested = true;
        code = c;
        reason = std::string(r);
        state_now = WebSocketState::closing;
    }

    // The peer's side.
    void push_text(std::string text) {
        const std::size_t n = text.size();
        inbox.push_back({std::move(text), n, false});
    }
    void push(const Dict& message) { push_text(to_json(message)); }
    // The peer went away.
    void drop() { state_now = WebSocketState::closed; }
    // Every message sent so far of that type, parsed.
    std::vector<Dict> of_type(std::string_view type) const {
        std::vector<Dict> out;
        for (const std::string& text : sent) {
            const JsonResult r = parse_json(text);
            const Dict* d = r.value.dict_ptr();
            if (d && get_string_view(*d, "type", "") == type) out.push_back(*d);
        }
        return out;
    }
    std::size_t count(std::string_view type) const { return of_type(type).size(); }
    Dict last(std::string_view type) const {
        const auto all = of_type(type);
        return all.empty() ? Dict{} : all.back();
    }
};

class FakeWebSocketServer final : public WebSocketServer {
  public:
    bool refuse_listen = false;
    std::uint16_t port = 0;
    int polls = 0;

    bool listen(std::string_view, std::uint16_t p, std::string* error) override {
        if (refuse_listen) {
            if (error) *error = "address in use";
            return false;
        }
        port = p;
        return true;
    }
    // A closing handshake finishes at the next poll, as a well-behaved peer answers it.
    void poll() override {
        ++polls;
        for (const auto& c : all) {
            if (c->state_now == WebSocketState::closing) c->state_now = WebSocketState::closed;
            c->unflushed = 0;
        }
    }
    std::vector<std::shared_ptr<WebSocketConnection>> accept() override {
        return std::exchange(waiting, {});
    }

    std::shared_ptr<FakeConnection> connect() {
        auto c = std::make_shared<FakeConnection>();
        all.push_back(c);
        waiting.push_back(c);
        return c;
    }

    std::vector<std::shared_ptr<FakeConnection>> all;
    std::vector<std::shared_ptr<WebSocketConnection>> waiting;
};

}  // namespace vortana::test
