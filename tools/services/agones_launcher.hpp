// Rooms as Agones GameServers on Kubernetes: each start is a GameServerAllocation from the
// room fleet through the Kubernetes API, annotated with the room's code; the allocated server's
// `vortana-room` reads that annotation through its local SDK and then the room's configuration
// from the rooms folder that the services and the fleet share. The service-account token is read
// from its file on every call (it is rotated) and never logged.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.hpp"
#include "room_launcher.hpp"

namespace vortana::services_host {

// The annotation (and label) that names the allocated server's room.
inline constexpr std::string_view ROOM_CODE_ANNOTATION = "vortana.org/room";

struct AgonesSettings {
    std::string api_url = "https://kubernetes.default.svc";
    std::string name_space = "default";
    std::string fleet = "vortana-room";
    std::string token_file = "/var/run/secrets/kubernetes.io/serviceaccount/token";
    // The cluster's certificate authority, the only one trusted for the API server.
    std::string ca_file = "/var/run/secrets/kubernetes.io/serviceaccount/ca.crt";
    // The container port every GameServer's room listens on; its configuration names it.
    int room_port = 7654;
    std::int64_t call_timeout_ms = 10'000;
    // The watch lists the rooms' GameServers at most this often.
    std::chrono::milliseconds list_every{1000};
};

struct KubeRequest {
    std::string method;  // GET, POST or DELETE
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::int64_t timeout_ms = 10'000;
};

struct KubeReply {
    std::string failure;  // why no whole reply came (connect, tls, timeout …); empty when one did
    int status = 0;
    std::string body;
};

// One blocking call to the API server; the calling thread waits for the reply.
using KubeCall = std::function<KubeReply(const KubeRequest&)>;

// Over the engine's libcurl transport, trusting only `ca_file` (plain http:// when allowed,
// for tests only).
KubeCall curl_kube_call(std::string ca_file, bool allow_plain_http = false);

// A fleet's settings from the environment (VORTANA_AGONES_API, _NAMESPACE, _FLEET, _TOKEN_FILE,
// _CA_FILE, _ROOM_PORT); none with a reason when one is malformed.
std::optional<AgonesSettings> agones_settings_from_env(std::string* error);

class AgonesRoomLauncher final : public RoomLauncher {
  public:
    AgonesRoomLauncher(AgonesSettings settings, KubeCall call);
    std::optional<int> config_port(const std::vector<int>& taken) override;
    LaunchResult start(const RoomStart& room) override;
    // A server missing from a list asked after its allocation has ended; Unhealthy or Error
    // counts as a crash. Out of reach or refused: taken as living.
    std::optional<RoomExit> poll_exit(const RoomPlace& place) override;
    // Kubernetes ends the pod in its own time (the fleet's grace period): `stop` deletes the
    // GameServer and returns.
    void request_stop(const RoomPlace& place) override;
    void stop(const RoomPlace& place, std::chrono::milliseconds grace) override;
    // Rooms under Agones record no process id: a room's earlier server is ended by its next
    // start instead.
    void end_stray(pid_t pid, const std::string& config_path,
                   std::chrono::milliseconds grace) override;

  private:
    struct Reply {
        int status = 0;  // 0: no reply (the reason is in `why`)
        Value body;
        std::string why;
    };
    Reply call(std::string_view method, const std::string& path, std::string body);
    std::string gameservers_path() const;
    // The states of the rooms' GameServers, from one list call a second at most however
    // many rooms are watched.
    void refresh_states();

    AgonesSettings settings_;
    KubeCall call_;
    std::mutex mutex_;
    std::map<std::string, std::string> states_;  // GameServer name -> status.state
    std::map<std::string, std::chrono::steady_clock::time_point> allocated_at_;
    std::chrono::steady_clock::time_point listed_at_{};  // when the last good list was asked
    std::chrono::steady_clock::time_point asked_at_{};
    bool listed_ = false;
};

}  // namespace vortana::services_host
