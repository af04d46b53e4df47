/*
 * Runs game rooms on servers allocated from an Agones fleet, using the Kubernetes REST API. start
 * obtains a server and waits until its port accepts connections; stop deletes it. poll_exit
 * answers from a cached list that refresh_states renews, and uses allocated_at_ to tell a vanished
 * server from one too new to be listed. Requests pass through call, which adds the credential and
 * sorts out errors, and then through the KubeCall given at construction. mutex_ guards the cache
 * and the allocation times and is not held during a request, so a slow API does not block other
 * threads on it.
 */
#include "agones_launcher.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "engine/net/curl_http.hpp"

namespace vortana::services_host {

namespace {

// A refused connection returns at once, so without this pause the wait in start would spin.
constexpr auto PROBE_STEP = std::chrono::milliseconds(50);

// Token files may end in a newline, which must not get into the Authorization header.
std::string trimmed(std::string text) {
    const auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && space(text.back())) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && space(text[start])) {
        ++start;
    }
    return text.substr(start);
}

// True once something accepts a TCP connection at host:port: the room has read its
// configuration and listens.
bool accepts_connection(const std::string& host, int port) {
    // The address family stays unspecified, so IPv4 and IPv6 results are both tried until one
    // connects.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        // A connect that hangs (a dropped SYN) gives up within a probe or two.
        timeval wait{0, 200'000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

}  // namespace

// Turns the callback-driven HTTP client into a blocking call. Each call makes its own client, so
// calls share only the captured settings, which they do not change.
KubeCall curl_kube_call(std::string ca_file, bool allow_plain_http) {
    return [ca_file = std::move(ca_file), allow_plain_http](const KubeRequest& kube) {
        vortana::HttpRequest request;
        // Any method other than POST or DELETE is sent as GET.
        request.method = kube.method == "POST"     ? HttpMethod::post
                         : kube.method == "DELETE" ? HttpMethod::delete_
                                                   : HttpMethod::get;
        request.url = kube.url;
        request.headers = kube.headers;
        request.body = kube.body;
        request.timeout_ms = kube.timeout_ms;
        // 1,048,576 bytes. The list of GameServers is the reply that grows with the number of
        // rooms.
        request.body_limit = 1 << 20;
        CurlHttpClient client(HttpTransportSettings{ca_file, allow_plain_http});
        std::optional<HttpReply> reply;
        // The callback writes to a local by reference, which holds because the loop below does not
        // leave before the reply is set.
        client.start(std::move(request), [&reply](HttpReply r) { reply = std::move(r); });
        // The request's own time-out ends the loop.
        while (!reply) {
            client.wait(100);
            client.poll();
        }
        return KubeReply{reply->ok() ? "" : http_error_name(reply->error), reply->status,
                         std::move(reply->body)};
    };
}

// Unset and empty variables keep the defaults of AgonesSettings. `error` is written without a null
// check, so the caller must pass a string.
std::optional<AgonesSettings> agones_settings_from_env(std::string* error) {
    AgonesSettings s;
    const auto take = [](const char* name, std::string& into) {
        if (const char* v = std::getenv(name); v && *v) {
            into = v;
        }
    };
    take("VORTANA_AGONES_API", s.api_url);
    take("VORTANA_AGONES_NAMESPACE", s.name_space);
    take("VORTANA_AGONES_FLEET", s.fleet);
    take("VORTANA_AGONES_TOKEN_FILE", s.token_file);
    take("VORTANA_AGONES_CA_FILE", s.ca_file);
    std::string port;
    take("VORTANA_AGONES_ROOM_PORT", port);
    if (!port.empty()) {
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), s.room_port);
        // The whole text must be consumed: "7777x" parses as 7777 but stops at the x and is
        // refused, and 70000 fails the range.
        if (ec != std::errc() || end != port.data() + port.size() || s.room_port < 1 ||
            s.room_port > 65535) {
            *error = "VORTANA_AGONES_ROOM_PORT must be a port number";
            return std::nullopt;
        }
    }
    // Names go into API paths: only what Kubernetes allows in a name (no "/", "?" or "..").
    const auto dns_label = [](const std::string& n) {
        return !n.empty() && n.size() <= 63 &&
               n.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
    };
    if (!dns_label(s.name_space) || !dns_label(s.fleet)) {
        *error = "VORTANA_AGONES_NAMESPACE and VORTANA_AGONES_FLEET must be Kubernetes names";
        return std::nullopt;
    }
    // Each request carries the bearer token, which plain HTTP would send readable over the
    // network.
    if (!s.api_url.starts_with("https://")) {
        *error = "VORTANA_AGONES_API must be an https:// address";
        return std::nullopt;
    }
    return s;
}

AgonesRoomLauncher::AgonesRoomLauncher(AgonesSettings settings, KubeCall call)
    : settings_(std::move(settings)), call_(std::move(call)) {}

std::string AgonesRoomLauncher::gameservers_path() const {
    return "/apis/agones.dev/v1/namespaces/" + settings_.name_space + "/gameservers";
}

// `why` stays empty only for a 2xx answer. Status and body are filled in for error answers too, so
// that stop can recognise a 404.
AgonesRoomLauncher::Reply AgonesRoomLauncher::call(std::string_view method,
                                                   const std::string& path, std::string body) {
    Reply out;
    // Read anew for each call, because Kubernetes replaces service-account tokens while the
    // process runs.
    const auto token = read_file(settings_.token_file);
    if (!token || trimmed(*token).empty()) {
        out.why = "no service-account token in its file";
        return out;
    }
    KubeRequest request;
    request.method = std::string(method);
    request.url = settings_.api_url + path;
    request.headers = {{"Authorization", "Bearer " + trimmed(*token)},
                       {"Accept", "application/json"}};
    if (method == "POST") {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = std::move(body);
    }
    request.timeout_ms = settings_.call_timeout_ms;
    const KubeReply reply = call_(request);
    if (!reply.failure.empty()) {
        out.why = "the Kubernetes API is out of reach (" + reply.failure + ")";
        return out;
    }
    out.status = reply.status;
    // An empty or non-JSON body becomes an empty Dict, so callers can look up fields without
    // checking and get their defaults.
    if (const JsonResult parsed = parse_json(reply.body); parsed.ok() && parsed.value.is_dict()) {
        out.body = parsed.value;
    } else {
        out.body = Dict{};
    }
    if (reply.status == 401 || reply.status == 403) {
        out.why = "the Kubernetes API refused the service's credential (" +
                  std::to_string(reply.status) + ")";
    } else if (reply.status < 200 || reply.status > 299) {
        out.why = "the Kubernetes API answered " + std::to_string(reply.status);
    }
    return out;
}

// Every room is configured with the same port, whatever the argument holds. The port to connect to
// is a different matter: start takes it from the allocation reply.
std::optional<int> AgonesRoomLauncher::config_port(const std::vector<int>&) {
    return settings_.room_port;
}

LaunchResult AgonesRoomLauncher::start(const RoomStart& room) {
    // The code goes unescaped into a query string and a label value, so it must be valid in both.
    // The %3D is an encoded "=", making the selector "label=code".
    const std::string code(room.code);
    // One room, one server: a server an earlier run of the services left to this room is
    // ended first, so two never write one checkpoint.
    call("DELETE",
         gameservers_path() + "?labelSelector=" + std::string(ROOM_CODE_ANNOTATION) + "%3D" + code,
         "");
    // As a label, this pair is what the DELETE above and the listing in refresh_states select by;
    // a server without it would look vanished to poll_exit.
    Dict tag;
    tag.insert_or_assign(std::string(ROOM_CODE_ANNOTATION), code);
    const Dict allocation{
        {"apiVersion", "allocation.agones.dev/v1"},
        {"kind", "GameServerAllocation"},
        {"spec", Dict{{"selectors", Array{Dict{{"matchLabels",
                                                Dict{{"agones.dev/fleet", settings_.fleet}}}}}},
                      {"metadata", Dict{{"labels", tag}, {"annotations", tag}}}}}};
    const Reply reply = call("POST",
                             "/apis/allocation.agones.dev/v1/namespaces/" + settings_.name_space +
                                 "/gameserverallocations",
                             to_json(allocation));
    if (!reply.why.empty()) {
        return {LaunchOutcome::failed, {}, reply.why};
    }
    const Dict status = get_dict(reply.body.as_dict(), "status");
    const std::string state = get_string(status, "state", "");
    // Both states come in a successful answer, so `why` is empty for them. They get their own
    // outcome to set a full or busy fleet apart from an error.
    if (state == "UnAllocated" || state == "Contention") {
        return {LaunchOutcome::no_capacity, {}, "the fleet answered " + state};
    }
    RoomPlace place;
    place.pid = 0;
    place.host = get_string(status, "address", "");
    place.server = get_string(status, "gameServerName", "");
    const Array ports = get_array(status, "ports");
    // Only the first listed port is used; a missing one becomes 0 and is refused below.
    place.port = ports.empty() ? 0 : static_cast<int>(get_int(ports[0].as_dict(), "port", 0));
    if (state != "Allocated" || place.host.empty() || place.server.empty() || place.port <= 0 ||
        place.port > 65535) {
        // A reply that names a server has taken it from the fleet, so it is given back; otherwise
        // it would stay allocated with no room using it.
        if (!place.server.empty()) {
            stop(place, std::chrono::milliseconds(0));
        }
        return {LaunchOutcome::failed, {}, "the allocation is not usable (state " + state + ")"};
    }
    const auto until = std::chrono::steady_clock::now() + room.ready_timeout;
    while (!accepts_connection(place.host, place.port)) {
        // Checked after a failed probe, so even a zero timeout gets one attempt.
        if (std::chrono::steady_clock::now() >= until) {
            stop(place, std::chrono::milliseconds(0));
            return {LaunchOutcome::failed, {}, place.server + " did not listen in time"};
        }
        std::this_thread::sleep_for(PROBE_STEP);
    }
    std::lock_guard lock(mutex_);
    // poll_exit compares this time with listed_at_ to avoid reporting a new room as gone.
    allocated_at_[place.server] = std::chrono::steady_clock::now();
    return {LaunchOutcome::ready, place, ""};
}

void AgonesRoomLauncher::refresh_states() {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        // One list serves all rooms: with a list_every of 5 s, a hundred rooms polled each second
        // cost one request per 5 s. Until a first list has arrived there is no such limit and each
        // poll asks.
        if (listed_ && now - asked_at_ < settings_.list_every) {
            return;
        }
        // Set before the request, so threads polling meanwhile use the old list instead of asking
        // again.
        asked_at_ = now;
    }
    const Reply reply = call(
        "GET", gameservers_path() + "?labelSelector=" + std::string(ROOM_CODE_ANNOTATION), "");
    // The previous list stays in place, so an API failure is not mistaken for all rooms having
    // ended.
    if (reply.status < 200 || reply.status > 299) {
        log_warning("GameServers not listed: " + reply.why);
        return;
    }
    std::map<std::string, std::string> states;
    for (const Value& item : get_array(reply.body.as_dict(), "items")) {
        const Dict server = item.as_dict();
        states[get_string(get_dict(server, "metadata"), "name", "")] =
            get_string(get_dict(server, "status"), "state", "");
    }
    std::lock_guard lock(mutex_);
    states_ = std::move(states);
    // The time of asking, not of the answer. If the list is asked for at 10.0, a server recorded
    // at 10.2 and the answer read at 10.4, the server may be absent from it; 10.2 is not before
    // 10.0, so poll_exit still counts it as running.
    listed_at_ = now;
    listed_ = true;
}

std::optional<RoomExit> AgonesRoomLauncher::poll_exit(const RoomPlace& place) {
    refresh_states();
    std::lock_guard lock(mutex_);
    // Without any list nothing is known, and the room counts as running.
    if (!listed_) {
        return std::nullopt;
    }
    const auto found = states_.find(place.server);
    if (found == states_.end()) {
        // A server with no recorded time, such as one allocated by an earlier run, counts as ended
        // once it is absent from the list.
        const auto allocated = allocated_at_.find(place.server);
        if (allocated != allocated_at_.end() && allocated->second >= listed_at_) {
            return std::nullopt;  // allocated after the list was asked for
        }
        allocated_at_.erase(place.server);
        return RoomExit{0, 0};
    }
    if (found->second == "Shutdown") {
        return RoomExit{0, 0};
    }
    // The list gives no process exit code, so these failure states are reported as 1 and an
    // orderly end as 0.
    if (found->second == "Unhealthy" || found->second == "Error") {
        return RoomExit{1, 0};
    }
    // Any other state, Allocated among them, means the room is still running.
    return std::nullopt;
}

// Sends nothing to the room; ending it is left to stop.
void AgonesRoomLauncher::request_stop(const RoomPlace&) {}

void AgonesRoomLauncher::stop(const RoomPlace& place, std::chrono::milliseconds) {
    // With an empty name the path would address the whole GameServer collection instead of one
    // server.
    if (place.server.empty()) {
        return;
    }
    const Reply reply =
        call("DELETE", gameservers_path() + "/" + place.server, "");
    // A 404 means the server is already gone, which is the result wanted.
    if (!reply.why.empty() && reply.status != 404) {
        log_warning("GameServer " + place.server + " not deleted: " + reply.why);
    }
    std::lock_guard lock(mutex_);
    allocated_at_.erase(place.server);
}

// Nothing to do by process id here: start removes a room's leftover servers by their label.
void AgonesRoomLauncher::end_stray(pid_t, const std::string&, std::chrono::milliseconds) {}

}  // namespace vortana::services_host
