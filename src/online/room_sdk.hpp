// The room's side of Agones: the SDK sidecar's local REST endpoints. Ready once the room can be
// allocated, Health every two seconds, Shutdown when the room ends, and the allocated server's
// room code from its annotations. Failures are logged and never end the room. Every call goes
// through the injected transport, and the injected clock decides when the next one is due.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "engine/http.hpp"

namespace vortana {

class RoomSdk {
  public:
    // Set by Agones in every GameServer container; without it there is no SDK and no calls.
    static constexpr const char* PORT_SETTING = "AGONES_SDK_HTTP_PORT";
    static constexpr std::int64_t HEALTH_EVERY_MS = 2000;
    static constexpr std::int64_t ALLOCATION_POLL_MS = 1000;
    // Written on the GameServer by the room service's allocation.
    static constexpr std::string_view ROOM_ANNOTATION = "vortana.org/room";

    // The SDK's port from the setting's text; none when unset, empty or not a port.
    static std::optional<int> port_of(const char* setting);

    RoomSdk(HttpClient& http, const Clock& clock, int port);
    ~RoomSdk();
    RoomSdk(const RoomSdk&) = delete;
    RoomSdk& operator=(const RoomSdk&) = delete;

    // Once: later calls send nothing.
    void ready();
    void shutdown();
    // Sends Health when due (never after shutdown), asks for the GameServer while waiting for
    // an allocation, and runs the transport's callbacks. Call once a frame.
    void tick();
    // From now on, tick asks the SDK for the GameServer until it is allocated to a room.
    void wait_for_allocation();
    // The room code of the allocation, once seen.
    const std::optional<std::string>& allocated_room() const { return room_; }
    // No call of ours is in flight (so the program may end without cutting Shutdown off).
    bool idle() const { return pending_.empty(); }

  private:
    void start(HttpRequest request, std::function<void(const HttpReply&)> done);
    void post(const char* path);
    void ask_gameserver();
    void on_gameserver(const HttpReply& reply);
    std::string url(std::string_view path) const;

    HttpClient& http_;
    const Clock& clock_;
    int port_;
    bool ready_sent_ = false;
    bool shutdown_sent_ = false;
    bool waiting_ = false;
    bool asking_ = false;
    bool health_failing_ = false;
    std::int64_t next_health_ms_;
    std::int64_t next_ask_ms_ = 0;
    std::vector<HttpRequestId> pending_;
    std::optional<std::string> room_;
};

}  // namespace vortana
