// The room protocol between the client and the room process: its version, limits, close
// reasons and refusal notes, how one incoming frame is read, and the messages the room sends.
// Both ends use these so the wire stays one definition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/translation.hpp"
#include "core/value.hpp"
#include "engine/websocket_server.hpp"

namespace vortana::room_protocol {

inline constexpr std::string_view VERSION = "0.21.0";

// Every close by the room: policy violation, with a reason cut to this length.
inline constexpr int CLOSE_CODE = 1008;
inline constexpr std::size_t MAX_REASON = 100;

inline constexpr std::size_t MAX_FRAME_BYTES = 16384;
inline constexpr std::size_t TICKET_LENGTH = 64;
// Commands counted in one window beyond this get the rate refusal (the 32nd and later).
inline constexpr std::int64_t RATE_LIMIT = 30;
inline constexpr double RATE_WINDOW = 1.0;

inline constexpr double ADMISSION_SECONDS = 15.0;
inline constexpr double UNACKED_SECONDS = 60.0;
// A connection is present for its team while its last frame is younger than this.
inline constexpr double PRESENT_SECONDS = 2.0;
inline constexpr double BROADCAST_SECONDS = 0.1;
inline constexpr double DISK_SECONDS = 15.0;
// Run time after which a room with no connection left ends.
inline constexpr double IDLE_EXIT_SECONDS = 10800.0;
// Publication waits while more than this is queued to a connection.
inline constexpr std::size_t PUBLISH_HOLD_BYTES = 131072;

// The match's fixed step: at most this much frame time counts, in steps of STEP.
inline constexpr double STEP = 0.05;
inline constexpr double MAX_FRAME_TIME = 0.25;
inline constexpr double MAX_FPS = 60.0;

// The ports a room may listen on; the operator's setting VORTANA_ROOM_PORTS ("LOW-HIGH")
// gives another range for tests and larger hosts.
struct PortRange {
    std::int64_t low = 28501;
    std::int64_t high = 28504;
    bool contains(std::int64_t port) const { return port >= low && port <= high; }
};
inline constexpr const char* PORTS_SETTING = "VORTANA_ROOM_PORTS";
// "LOW-HIGH" (or one port) of whole numbers within 1 to 65535, LOW not above HIGH; none
// otherwise.
std::optional<PortRange> parse_port_range(std::string_view text);

// The room's side of every connection.
inline constexpr WebSocketLimits LIMITS{65536, 524288, 32, 15.0, 5.0};

// Close reasons.
namespace reason {
inline constexpr std::string_view version = "version";
inline constexpr std::string_view ticket = "ticket";
inline constexpr std::string_view expired = "expired";
inline constexpr std::string_view started = "started";
inline constexpr std::string_view full = "full";
inline constexpr std::string_view reconnected = "reconnected";
inline constexpr std::string_view auth = "auth";
inline constexpr std::string_view timeout = "timeout";
inline constexpr std::string_view size = "size";
inline constexpr std::string_view format = "format";
}  // namespace reason

// Refusals, translated in the room's current language when sent.
inline constexpr const char* RATE_NOTE =
    N_("Çok hızlı emir verildi. Bir saniye bekleyip tekrar deneyin.");
inline constexpr const char* PLANET_NOTE =
    N_("Gezegen görünümü değişiyor. Güncel görüntü açılınca emri tekrar verin.");
inline constexpr const char* VIEW_REFUSED =
    N_("Bu gezegende nüfusunuz veya geminiz yok.");

// One frame read: the message, or the close reason it earns ("size" or "format").
struct Incoming {
    Dict message;
    std::string_view error;
    bool ok() const { return error.empty(); }
};
Incoming read_frame(const WebSocketPacket& frame);

// The message's `type`, empty when it has none or it is not text.
std::string_view type_of(const Dict& message);

// Characters (code points) of valid UTF-8 text, as ticket lengths are counted.
std::size_t character_count(std::string_view text);

// The reason as sent: at most MAX_REASON bytes, never splitting a UTF-8 sequence.
std::string cut_reason(std::string_view reason);

// Messages of the room.
Dict welcome(bool owner, bool started, std::int64_t sequence, const Array& members);
Dict lobby(bool owner, const Array& members);
Dict pong();
Dict refusal(std::int64_t sequence, std::string note);
Dict command_result(std::int64_t sequence, bool ok, const Dict& reply, std::string note,
                    double server_ms);
Dict view_result(bool ok, std::int64_t planet);
Dict view_refused(std::int64_t planet, std::string reason_text);
Dict landing_preview(std::int64_t target, Dict record);
Dict save_leave_result(bool ok, bool paused);

}  // namespace vortana::room_protocol
