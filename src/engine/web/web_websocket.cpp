/*
 * Runs one browser WebSocket at a time behind the engine's client interface. Emscripten calls the
 * lambdas set in connect() with the object as user data; they write state_, the close fields and
 * packets_, which callers read between events through state(), take_packets() and close_code().
 * Once the close event has come, the handle stays until poll() releases it, and connect() refuses
 * a new address until then. socket_ above 0 means that a handle is held and must be deleted.
 */
#include "engine/web/web_websocket.hpp"

#include <emscripten/websocket.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace vortana {

namespace {

constexpr int ABNORMAL_CLOSE = 1006;

}  // namespace

BrowserWebSocketClient::BrowserWebSocketClient(WebSocketOptions options)
    : options_(std::move(options)) {}

BrowserWebSocketClient::~BrowserWebSocketClient() {
    if (socket_ > 0 && state_ != WebSocketState::closed)
        emscripten_websocket_close(socket_, 1001, "going away");
    release();
}

// Deletes the handle and resets socket_, so a second call does nothing. state_, the close code and
// queued packets are left as they are and can still be read.
void BrowserWebSocketClient::release() {
    if (socket_ <= 0) return;
    // No callback may reach this object once it lets go of the socket.
    emscripten_websocket_set_onopen_callback(socket_, nullptr, nullptr);
    emscripten_websocket_set_onmessage_callback(socket_, nullptr, nullptr);
    emscripten_websocket_set_onerror_callback(socket_, nullptr, nullptr);
    emscripten_websocket_set_onclose_callback(socket_, nullptr, nullptr);
    emscripten_websocket_delete(socket_);
    socket_ = 0;
}

bool BrowserWebSocketClient::connect(const std::string& url) {
    if (socket_ > 0 || !page_socket_address(url)) return false;
    EmscriptenWebSocketCreateAttributes attrs;
    emscripten_websocket_init_create_attributes(&attrs);
    attrs.url = url.c_str();
    attrs.protocols = nullptr;
    attrs.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attrs);
    if (socket <= 0) return false;
    socket_ = socket;
    state_ = WebSocketState::connecting;
    // 1006 stands until a close event brings a code, so a dropped attempt also reports it.
    close_code_ = ABNORMAL_CLOSE;
    close_reason_.clear();
    packets_.clear();

    emscripten_websocket_set_onopen_callback(
        socket_, this, [](int, const EmscriptenWebSocketOpenEvent*, void* user) -> EM_BOOL {
            auto& self = *static_cast<BrowserWebSocketClient*>(user);
            if (self.state_ == WebSocketState::connecting) self.state_ = WebSocketState::open;
            return EM_TRUE;
        });
    emscripten_websocket_set_onmessage_callback(
        socket_, this, [](int, const EmscriptenWebSocketMessageEvent* e, void* user) -> EM_BOOL {
            auto& self = *static_cast<BrowserWebSocketClient*>(user);
            std::size_t size = e->numBytes;
            // Text comes with a terminating NUL the frame did not have.
            if (e->isText && size > 0 && e->data[size - 1] == 0) --size;
            WebSocketPacket packet;
            packet.size = size;
            // With inbound_buffer at 1048576, a frame of 1048576 bytes is kept and one of 1048577
            // leaves only its size and the flag.
            if (size > self.options_.inbound_buffer) {
                packet.too_large = true;
            } else {
                packet.text.assign(reinterpret_cast<const char*>(e->data), size);
            }
            self.packets_.push_back(std::move(packet));
            return EM_TRUE;
        });
    emscripten_websocket_set_onerror_callback(
        socket_, this, [](int, const EmscriptenWebSocketErrorEvent*, void*) -> EM_BOOL {
            // A close event always follows with the code.
            return EM_TRUE;
        });
    emscripten_websocket_set_onclose_callback(
        socket_, this, [](int, const EmscriptenWebSocketCloseEvent* e, void* user) -> EM_BOOL {
            auto& self = *static_cast<BrowserWebSocketClient*>(user);
            self.state_ = WebSocketState::closed;
            self.close_code_ = e->code != 0 ? e->code : ABNORMAL_CLOSE;
            self.close_reason_ = e->reason;
            return EM_TRUE;
        });
    return true;
}

// Releasing here rather than in the close callback keeps the handle from being deleted while its
// own event is still being delivered.
void BrowserWebSocketClient::poll() {
    // The browser moves the connection on by itself; its events have already been taken in.
    if (state_ == WebSocketState::closed) release();
}

bool BrowserWebSocketClient::send_text(const std::string& text) {
    if (state_ != WebSocketState::open || socket_ <= 0) return false;
    unsigned long long buffered = 0;
    if (emscripten_websocket_get_buffered_amount(socket_, &buffered) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    // Counts what the browser still holds: with a limit of 65536 and 65000 bytes waiting, 536 more
    // pass and 537 are refused.
    if (buffered + text.size() > options_.outbound_buffer) return false;
    return emscripten_websocket_send_utf8_text(socket_, text.c_str()) == EMSCRIPTEN_RESULT_SUCCESS;
}

std::vector<WebSocketPacket> BrowserWebSocketClient::take_packets() {
    std::vector<WebSocketPacket> out;
    out.swap(packets_);
    return out;
}

void BrowserWebSocketClient::close(int code, const std::string& reason) {
    if (socket_ <= 0 || state_ == WebSocketState::closed || state_ == WebSocketState::closing)
        return;
    if (state_ == WebSocketState::connecting) {
        // Dropped: nothing of it is left to wait for.
        emscripten_websocket_close(socket_, 1000, "");
        // Releasing cuts the callbacks, so no close event will come to set the state; it has to be
        // set by hand.
        release();
        state_ = WebSocketState::closed;
        return;
    }
    const int sent = page_close_code(code);
    const std::string cut = page_close_reason(reason);
    // Set before the browser is asked, so send_text() refuses from here on; the close event later
    // makes it closed.
    state_ = WebSocketState::closing;
    emscripten_websocket_close(socket_, static_cast<unsigned short>(sent), cut.c_str());
}

WebSocketFactory browser_websocket_factory() {
    return [](const WebSocketOptions& options) -> std::unique_ptr<WebSocketClient> {
        return std::make_unique<BrowserWebSocketClient>(options);
    };
}

}  // namespace vortana
