/*
 * Talks to the Agones sidecar over local HTTP without blocking the room's frame. The tick method
 * is the motor: it sends what is due and then polls the transport, whose callbacks update the
 * shared flags. Each call passes through start, which tracks its id in pending_ for idle and the
 * destructor. Allocation polling begins with wait_for_allocation and ends when a valid room code
 * is stored or shutdown is called.
 */
#include "online/room_sdk.hpp"

#include <charconv>
#include <cstring>
#include <memory>

#include "core/json.hpp"
#include "core/log.hpp"

namespace vortana {

namespace {

// Longer than ALLOCATION_POLL_MS, so a slow /gameserver call can still be open when the next is
// due; asking_ keeps a second from starting.
constexpr std::int64_t CALL_TIMEOUT_MS = 1500;
constexpr std::size_t REPLY_LIMIT = 256 * 1024;

bool room_code_shape(std::string_view code) {
    // The alphabet leaves out I, O, 0 and 1: "ABC234" passes and "ABC123" does not.
    constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    return code.size() == 6 && code.find_first_not_of(alphabet) == std::string_view::npos;
}

bool answered(const HttpReply& reply) {
    return reply.ok() && reply.status >= 200 && reply.status <= 299;
}

// Describes a transport error by name and anything else by its status. A /gameserver reply with an
// unusable body can therefore be logged as "status 200".
std::string failure_of(const HttpReply& reply) {
    return reply.ok() ? "status " + std::to_string(reply.status)
                      : std::string(http_error_name(reply.error));
}

}  // namespace

std::optional<int> RoomSdk::port_of(const char* setting) {
    if (!setting || !*setting) {
        return std::nullopt;
    }
    int port = 0;
    const char* end = setting + std::strlen(setting);
    const auto [at, ec] = std::from_chars(setting, end, port);
    // The number must use up the whole text, so "8080x" is refused, like 0 and 65536.
    if (ec != std::errc() || at != end || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

RoomSdk::RoomSdk(HttpClient& http, const Clock& clock, int port)
    : http_(http),
      clock_(clock),
      port_(port),
      next_health_ms_(clock.ticks_msec() + HEALTH_EVERY_MS) {}

RoomSdk::~RoomSdk() {
    // Their callbacks name this object.
    for (const HttpRequestId id : pending_) {
        http_.cancel(id);
    }
}

void RoomSdk::start(HttpRequest request, std::function<void(const HttpReply&)> done) {
    // The id is known only once start returns; a transport may end the call before that.
    auto id = std::make_shared<HttpRequestId>(0);
    const HttpRequestId started =
        http_.start(std::move(request), [this, id, done = std::move(done)](HttpReply reply) {
            // The id leaves pending_ before done runs, so done sees its own call as finished.
            std::erase(pending_, *id);
            done(reply);
        });
    *id = started;
    pending_.push_back(started);
}

std::string RoomSdk::url(std::string_view path) const {
    return "http://localhost:" + std::to_string(port_) + std::string(path);
}

// The callback keeps the path pointer, not a copy, so pass a string that outlives the call, such
// as a literal.
void RoomSdk::post(const char* path) {
    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = url(path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = "{}";
    request.timeout_ms = CALL_TIMEOUT_MS;
    request.body_limit = REPLY_LIMIT;
    const bool health = std::strcmp(path, "/health") == 0;
    start(std::move(request), [this, path, health](const HttpReply& reply) {
        const bool ok = answered(reply);
        if (health) {
            // One line when Health starts failing and one when it answers again, not one
            // every two seconds.
            if (!ok && !health_failing_) {
                log_warning(std::string("Agones SDK: health failed (") + failure_of(reply) + ")");
            } else if (ok && health_failing_) {
                log_info("Agones SDK: health answers again");
            }
            // Remembers the last outcome, so the replies ok, fail, fail, ok log one warning and
            // one recovery.
            health_failing_ = !ok;
        } else if (!ok) {
            log_warning(std::string("Agones SDK: ") + path + " failed (" + failure_of(reply) +
                        ")");
        }
    });
}

void RoomSdk::ready() {
    if (!ready_sent_) {
        // Set when the call is sent, not when it is answered: a failed Ready is logged and not
        // repeated.
        ready_sent_ = true;
        post("/ready");
    }
}

void RoomSdk::shutdown() {
    if (!shutdown_sent_) {
        shutdown_sent_ = true;
        // Stops further asking and makes on_gameserver ignore a reply still on its way.
        waiting_ = false;
        post("/shutdown");
    }
}

// Does nothing lasting once a room is known. Otherwise the first question goes out on the next
// tick, without waiting a poll period.
void RoomSdk::wait_for_allocation() {
    waiting_ = !room_;
    next_ask_ms_ = clock_.ticks_msec();
}

void RoomSdk::ask_gameserver() {
    HttpRequest request;
    request.url = url("/gameserver");
    request.timeout_ms = CALL_TIMEOUT_MS;
    request.body_limit = REPLY_LIMIT;
    asking_ = true;
    start(std::move(request), [this](const HttpReply& reply) {
        asking_ = false;
        on_gameserver(reply);
    });
}

void RoomSdk::on_gameserver(const HttpReply& reply) {
    // A shutdown may have come while the call was open; its answer must not set a room any more.
    if (!waiting_) {
        return;
    }
    const auto body = answered(reply) ? json_object_reply(reply) : std::nullopt;
    if (!body) {
        log_warning("Agones SDK: /gameserver failed (" + failure_of(reply) + ")");
        return;
    }
    const Dict server = body->as_dict();
    // Returning with waiting_ still true is what makes tick ask again, here as after a failed call
    // or a bad code.
    if (get_string(get_dict(server, "status"), "state", "") != "Allocated") {
        return;
    }
    // The gateway writes object_meta; accept the API's spelling as well.
    Dict meta = get_dict(server, "object_meta");
    if (meta.empty()) {
        meta = get_dict(server, "objectMeta");
    }
    const std::string code = get_string(get_dict(meta, "annotations"), "vortana.org/room", "");
    if (!room_code_shape(code)) {
        log_warning("Agones SDK: allocated without a room code");
        return;
    }
    room_ = code;
    waiting_ = false;
}

void RoomSdk::tick() {
    const std::int64_t now = clock_.ticks_msec();
    if (!shutdown_sent_ && now >= next_health_ms_) {
        post("/health");
        // Due again two seconds on, however late this one went out.
        next_health_ms_ = now + HEALTH_EVERY_MS;
    }
    if (waiting_ && !asking_ && now >= next_ask_ms_) {
        next_ask_ms_ = now + ALLOCATION_POLL_MS;
        ask_gameserver();
    }
    // Runs even after shutdown, since the Shutdown reply has to be handled before idle can turn
    // true.
    http_.poll();
}

}  // namespace vortana
