// The room service with rooms on Agones: a fake Kubernetes API over TLS (it checks the bearer
// token and the allocation's shape, and answers as the API server does) and a plain listening
// socket standing in for the allocated room's port. No cluster, no room process.
#include "agones_launcher.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "account_store.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "room_service.hpp"
#include "room_store.hpp"
#include "support/fault_server.hpp"
#include "support/quiet_log.hpp"
#include "support/temp_folder.hpp"
#include "support/test_pki.hpp"

namespace vortana::services_host {
namespace {

// The one bearer token the fake API accepts. SetUp writes it to the token file, and the refusal
// test searches the log lines for it.
constexpr const char* TOKEN = "eyJhbGciOi.fake-service-account-token";
// The "games" segment has to match settings_.name_space, because the fake server answers by path.
constexpr const char* ALLOCATIONS =
    "/apis/allocation.agones.dev/v1/namespaces/games/gameserverallocations";
constexpr const char* GAMESERVERS = "/apis/agones.dev/v1/namespaces/games/gameservers";
constexpr const char* SERVER_NAME = "vortana-room-x7k2p";

// A port that accepts connections, as an allocated room's does once it has read its config.
class Listener {
  public:
    // sin_port stays 0, so the kernel picks a free port and getsockname reads it back. Nothing
    // ever calls accept: the kernel completes connections into the listen backlog by itself, which
    // is enough for a connect to succeed. If a step fails, port_ stays 0.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), size) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
            port_ = ntohs(a.sin_port);
        }
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// What the fake API server answers with.
struct Cluster {
    // Taken by the handlers while they answer and by the test bodies while they change the fields
    // below, so a reply is built from one consistent state.
    std::mutex mutex;
    std::string allocation_state = "Allocated";
    int room_port = 0;
    // The state reported for the one game server; "" means it no longer exists, giving an empty
    // list and a 404 on its own path.
    std::string server_state = "Allocated";
    int allocations = 0;
};

test::FaultScript json_reply(int status, const Dict& body) {
    test::FaultScript s = test::FaultScript::text(to_json(body), status);
    s.headers.emplace_back("Content-Type", "application/json");
    return s;
}

// The code goes out twice, as the HTTP status and inside the Status object, so the two cannot
// disagree.
test::FaultScript kube_status(int code, const std::string& reason) {
    return json_reply(code, Dict{{"kind", "Status"},
                                 {"apiVersion", "v1"},
                                 {"status", "Failure"},
                                 {"reason", reason},
                                 {"code", code}});
}

// The allocation's shape as the API server requires it, and the fleet selector and the
// room's annotation as the room needs them; "" when it holds.
std::string allocation_fault(const std::string& body) {
    const JsonResult parsed = parse_json(body);
    if (!parsed.ok() || !parsed.value.is_dict()) {
        return "not a JSON object";
    }
    const Dict a = parsed.value.as_dict();
    if (get_string(a, "apiVersion", "") != "allocation.agones.dev/v1" ||
        get_string(a, "kind", "") != "GameServerAllocation") {
        return "wrong kind";
    }
    const Dict spec = get_dict(a, "spec");
    const Array selectors = get_array(spec, "selectors");
    // The size is tested first, so selectors[0] exists when it is read. A second selector is
    // refused too.
    if (selectors.size() != 1 ||
        get_string(get_dict(selectors[0].as_dict(), "matchLabels"), "agones.dev/fleet", "") !=
            "rooms") {
        return "no selector on the fleet";
    }
    const Dict metadata = get_dict(spec, "metadata");
    // The annotation must hold a valid room code and the label must repeat it exactly. The label
    // matters because the launcher's later list and delete calls select servers by it.
    const std::string code =
        get_string(get_dict(metadata, "annotations"), "vortana.org/room", "");
    if (!room_code_of(code) ||
        get_string(get_dict(metadata, "labels"), "vortana.org/room", "") != code) {
        return "no room code";
    }
    return "";
}

class AgonesLauncherTest : public test::TempFolderTest {
  protected:
    // Builds the world from the outside in: certificates, API server and its handlers, token file,
    // stores and users, settings, and the service last, since it is built from all of these. A
    // failed ASSERT here makes GoogleTest skip the test body but still run TearDown.
    void SetUp() override {
        TempFolderTest::SetUp();
        pki_ = test::make_test_pki(at("pki"));
        ASSERT_TRUE(pki_.ok) << "openssl could not make the test certificates";
        server_ = std::make_unique<test::FaultServer>(
            test::TlsFiles{pki_.server_cert, pki_.server_key});
        cluster_.room_port = room_.port();
        // An exact match on the whole header. write_token ends the file with a newline, so a
        // client that sent the file's content untrimmed would get 401. The handlers capture this
        // lambda by value because they outlive SetUp.
        const auto authorised = [](const test::RecordedRequest& r) {
            const auto it = r.headers.find("authorization");
            return it != r.headers.end() && it->second == std::string("Bearer ") + TOKEN;
        };
        server_->respond(ALLOCATIONS, [this, authorised](const test::RecordedRequest& r) {
            if (!authorised(r)) {
                return kube_status(401, "Unauthorized");
            }
            // A malformed allocation gets 422 and hands out no server, so a wrong request body
            // shows up in the tests as a failed room start.
            if (r.method != "POST" || allocation_fault(r.body) != "") {
                return kube_status(422, "Invalid");
            }
            std::lock_guard lock(cluster_.mutex);
            ++cluster_.allocations;
            // Without an allocation the status holds the state alone: no name, address or ports.
            // The HTTP code is 201 either way, so a client has to read the state to tell success
            // from a full fleet.
            Dict status{{"state", cluster_.allocation_state}};
            if (cluster_.allocation_state == "Allocated") {
                status = Dict{{"state", "Allocated"},
                              {"gameServerName", SERVER_NAME},
                              {"ports", Array{Dict{{"name", "default"},
                                                   {"port", cluster_.room_port}}}},
                              {"address", "127.0.0.1"},
                              {"nodeName", "node-1"}};
            }
            return json_reply(201, Dict{{"apiVersion", "allocation.agones.dev/v1"},
                                        {"kind", "GameServerAllocation"},
                                        {"status", status}});
        });
        // The collection path serves two verbs: GET lists the servers, while the DELETE that
        // sweeps by label gets an empty list. A DELETE leaves cluster_ untouched, so the tests
        // judge deletions by the recorded requests.
        server_->respond(GAMESERVERS, [this, authorised](const test::RecordedRequest& r) {
            if (!authorised(r)) {
                return kube_status(401, "Unauthorized");
            }
            Array items;
            std::lock_guard lock(cluster_.mutex);
            if (r.method == "GET" && !cluster_.server_state.empty()) {
                items.push_back(Dict{{"metadata", Dict{{"name", SERVER_NAME}}},
                                     {"status", Dict{{"state", cluster_.server_state}}}});
            }
            return json_reply(200, Dict{{"kind", "GameServerList"}, {"items", items}});
        });
        server_->respond(std::string(GAMESERVERS) + "/" + SERVER_NAME,
                         [this, authorised](const test::RecordedRequest& r) {
                             if (!authorised(r)) {
                                 return kube_status(401, "Unauthorized");
                             }
                             std::lock_guard lock(cluster_.mutex);
                             if (cluster_.server_state.empty()) {
                                 return kube_status(404, "NotFound");
                             }
                             return json_reply(
                                 200, Dict{{"kind", "GameServer"},
                                           {"status", Dict{{"state", cluster_.server_state}}}});
                         });
        write_token(TOKEN);

        std::string error;
        accounts_ = AccountStore::open(at("services.sqlite3"), &error);
        ASSERT_TRUE(accounts_) << error;
        // Both stores open the same database file, so the rooms and the accounts of their players
        // live side by side.
        store_ = RoomStore::open(at("services.sqlite3"), &error);
        ASSERT_TRUE(store_) << error;
        for (const char* name : {"ayla", "bora"}) {
            std::int64_t id = 0;
            ASSERT_EQ(accounts_->create_account(name, name, "hash", 0, &id), CreateResult::created);
            users_.push_back(SessionUser{id, name});
        }
        settings_.api_url = server_->url("");
        settings_.name_space = "games";
        settings_.fleet = "rooms";
        settings_.token_file = at("token");
        settings_.ca_file = pki_.ca;
        settings_.call_timeout_ms = 5000;
        // The tests change the server's state and poll at once. With no interval between lists, a
        // poll need not wait before it can see the new state.
        settings_.list_every = std::chrono::milliseconds(0);
        config_.rooms_dir = at("rooms");
        config_.ready_timeout = std::chrono::milliseconds(3000);
        make_service();
    }
    void TearDown() override {
        // The service holds a raw pointer to the launcher and the launcher calls the API server,
        // so they go in that order: each is destroyed while what it depends on still exists.
        service_.reset();
        launcher_.reset();
        server_.reset();
        TempFolderTest::TearDown();
    }

    void make_service() {
        // The old service must go before launcher_ is replaced, or it would be left with a
        // dangling pointer. Call this again after changing settings_ or config_; the stores and
        // the clock carry over, so rooms already recorded stay visible to the new service.
        service_.reset();
        launcher_ = std::make_unique<AgonesRoomLauncher>(settings_, curl_kube_call(settings_.ca_file));
        service_ = std::make_unique<RoomService>(*store_, config_, clock_, launcher_.get());
    }
    void write_token(const std::string& token) {
        // The temporary stream is closed at the end of the statement, so the full token is on disk
        // before the next request. Truncating leaves nothing of a longer earlier token.
        std::ofstream(at("token"), std::ios::trunc) << token << "\n";
    }
    // Asks for a two-slot room without bots. The HTTP status goes out through the pointer and the
    // parsed body is returned, for refusals as well as successes.
    Dict create(const SessionUser& user, int* status) {
        const HttpResponse r = service_->create(
            user, Dict{{"version", std::string(GAME_VERSION)}, {"slots", 2}, {"bots", 0}});
        *status = r.status;
        return parse_json(r.body).value.as_dict();
    }
    std::vector<test::RecordedRequest> calls(const std::string& method,
                                             const std::string& path) const {
        std::vector<test::RecordedRequest> out;
        // One path can receive several verbs, so the method has to be filtered here. The query is
        // recorded apart from the path, which is why sweeps and plain lists are both found under
        // GAMESERVERS.
        for (const auto& r : server_->requests_to(path)) {
            if (r.method == method) {
                out.push_back(r);
            }
        }
        return out;
    }

    test::TestPki pki_;
    std::unique_ptr<test::FaultServer> server_;
    Listener room_;
    Cluster cluster_;
    AgonesSettings settings_;
    RoomServiceConfig config_;
    ManualClock clock_{0, 1'800'000'000.0};
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<RoomStore> store_;
    std::vector<SessionUser> users_;
    std::unique_ptr<AgonesRoomLauncher> launcher_;
    std::unique_ptr<RoomService> service_;
};

TEST_F(AgonesLauncherTest, AnAllocatedServerIsTheRoomsAddressUntilItFailsAndIsAllocatedAgain) {
    int status = 0;
    const Dict reply = create(users_[0], &status);
    ASSERT_EQ(status, 200) << to_json(reply);
    const std::string code = get_string(reply, "code", "");
    EXPECT_EQ(get_string(reply, "ws", ""), "wss://localhost:8443/vortana/ws/" + code);

    // The allocation named the fleet and carried the room's code; the configuration the room
    // reads from the shared folder names the container port, not the node's.
    const auto allocations = calls("POST", ALLOCATIONS);
    ASSERT_EQ(allocations.size(), 1u);
    const Dict spec = get_dict(parse_json(allocations[0].body).value.as_dict(), "spec");
    EXPECT_EQ(get_string(get_dict(get_dict(spec, "metadata"), "annotations"), "vortana.org/room", ""),
              code);
    const Dict config = parse_json(*read_file(service_->config_path(code))).value.as_dict();
    EXPECT_EQ(get_int(config, "port", 0), settings_.room_port);
    EXPECT_EQ(get_dict(config, "tickets").size(), 1u);

    // A server of an earlier run for this code was ended before the allocation.
    const auto sweeps = calls("DELETE", GAMESERVERS);
    ASSERT_EQ(sweeps.size(), 1u);
    // %3D is an encoded "=", so the sweep selects only servers labelled with this very code and
    // leaves other rooms alone.
    EXPECT_EQ(sweeps[0].query, "labelSelector=vortana.org/room%3D" + code);

    const auto place = service_->place_for_address("/vortana/ws/" + code);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->host, "127.0.0.1");
    EXPECT_EQ(place->port, room_.port());
    EXPECT_EQ(place->server, SERVER_NAME);

    // A second player joins the running room: no second allocation.
    const HttpResponse join =
        service_->join(users_[1], Dict{{"version", std::string(GAME_VERSION)}, {"code", code}});
    EXPECT_EQ(join.status, 200) << join.body;
    EXPECT_EQ(calls("POST", ALLOCATIONS).size(), 1u);

    // Agones marks the server unhealthy: the watch takes it for a crash and allocates anew.
    {
        std::lock_guard lock(cluster_.mutex);
        cluster_.server_state = "Unhealthy";
    }
    service_->supervise();
    EXPECT_EQ(calls("POST", ALLOCATIONS).size(), 2u);

    // One list call per watch, whatever the number of rooms.
    const auto lists = calls("GET", GAMESERVERS);
    ASSERT_FALSE(lists.empty());
    // A bare label key matches every server that carries the label, whatever its value, so one
    // request covers all rooms.
    EXPECT_EQ(lists.back().query, "labelSelector=vortana.org/room");

    // Ending the service deletes the server it holds.
    {
        std::lock_guard lock(cluster_.mutex);
        cluster_.server_state = "Allocated";
    }
    service_->stop_all();
    // The count spans the whole test, so it also shows that the unhealthy server was not deleted
    // by name when its room was allocated anew.
    EXPECT_EQ(calls("DELETE", std::string(GAMESERVERS) + "/" + SERVER_NAME).size(), 1u);
}

TEST_F(AgonesLauncherTest, TheGameServersStateIsTheRoomsLife) {
    // Drives the launcher directly, without the room service. The outcome can be ready because the
    // allocation points at room_, which accepts connections.
    const LaunchResult started = launcher_->start(RoomStart{"K7M2QX", "", "", 7654,
                                                            std::chrono::milliseconds(3000)});
    ASSERT_EQ(started.outcome, LaunchOutcome::ready) << started.why;
    struct Case {
        std::string state;  // "" for a server no longer listed
        std::optional<RoomExit> exit;
    };
    // Allocated and Reserved mean the room is running, so there is no exit. Unhealthy and Error
    // read as a crash, code 1; Shutdown and a server missing from the list read as a normal end,
    // code 0. No state yields a signal.
    const std::vector<Case> cases = {
        {"Allocated", std::nullopt}, {"Reserved", std::nullopt}, {"Unhealthy", RoomExit{1, 0}},
        {"Error", RoomExit{1, 0}},   {"Shutdown", RoomExit{0, 0}}, {"", RoomExit{0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        {
            std::lock_guard lock(cluster_.mutex);
            cluster_.server_state = c.state;
        }
        const auto exit = launcher_->poll_exit(started.place);
        // Must be an ASSERT: if only the launcher reported an exit, the reads of c.exit below
        // would dereference an empty optional.
        ASSERT_EQ(exit.has_value(), c.exit.has_value());
        if (exit) {
            EXPECT_EQ(exit->code, c.exit->code);
            EXPECT_EQ(exit->signal, c.exit->signal);
        }
    }
    // A list the API refuses changes nothing: the last good one stands.
    {
        std::lock_guard lock(cluster_.mutex);
        cluster_.server_state = "Allocated";
    }
    // The loop ended with the server gone. This poll fetches a good list that says Allocated, and
    // that is the list the refused call below has to fall back on.
    EXPECT_FALSE(launcher_->poll_exit(started.place));
    // The launcher is not rebuilt, so this also requires it to pick up a changed token file. With
    // the old token the list would succeed, show Unhealthy and report an exit; with "revoked" it
    // gets 401 and Allocated stands.
    write_token("revoked");
    {
        std::lock_guard lock(cluster_.mutex);
        cluster_.server_state = "Unhealthy";
    }
    const test::QuietLog quiet;
    EXPECT_FALSE(launcher_->poll_exit(started.place));
}

TEST_F(AgonesLauncherTest, RefusalsReachTheCallerAsClearErrorsAndNeverLogTheToken) {
    struct Case {
        const char* name;
        std::string allocation_state;
        std::string token;
        bool other_ca;
        bool room_listens;
        int status;
        const char* error;
        bool server_deleted;  // an allocated server that is of no use is given back
    };
    // The rows fail at successive stages: the allocation is answered but empty, the request gets
    // 401, the TLS handshake fails before any request arrives, and the allocated port refuses
    // connections. Only the last has a server to give back.
    const std::vector<Case> cases = {
        {"fleet full", "UnAllocated", TOKEN, false, true, 503, "server_full", false},
        {"bad token", "Allocated", "not-the-token", false, true, 503, "room_unavailable", false},
        {"API certificate from another authority", "Allocated", TOKEN, true, true, 503,
         "room_unavailable", false},
        {"allocated room never listens", "Allocated", TOKEN, false, false, 503,
         "room_unavailable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines;
        // The sink refers to lines, which lives for one case, so the previous sink is put back
        // before the case ends. Each line is copied, since a string_view need not outlive the
        // call.
        const LogSink previous =
            set_log_sink([&lines](LogLevel, std::string_view line) { lines.emplace_back(line); });
        {
            std::lock_guard lock(cluster_.mutex);
            cluster_.allocation_state = c.allocation_state;
            // Port 1 stands for a room that never opens its port; nothing is expected to listen
            // there on the loopback address.
            cluster_.room_port = c.room_listens ? room_.port() : 1;
        }
        write_token(c.token);
        settings_.ca_file = c.other_ca ? pki_.other_ca : pki_.ca;
        // Short, so that the case whose room never listens gives up after 300 ms instead of three
        // seconds.
        config_.ready_timeout = std::chrono::milliseconds(300);
        make_service();
        // The fake server keeps its record across cases, so only the difference belongs to this
        // one.
        const std::size_t deletes_before =
            calls("DELETE", std::string(GAMESERVERS) + "/" + SERVER_NAME).size();

        int status = 0;
        const Dict reply = create(users_[0], &status);
        set_log_sink(previous);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(get_string(reply, "error", ""), c.error);
        EXPECT_EQ(reply.find("ticket"), nullptr);
        EXPECT_EQ(calls("DELETE", std::string(GAMESERVERS) + "/" + SERVER_NAME).size() -
                      deletes_before,
                  c.server_deleted ? 1u : 0u);
        for (const std::string& line : lines) {
            // The two checks differ only in the bad-token case, where the token in the file is not
            // TOKEN. A token must stay out of the log whether or not the API accepts it.
            EXPECT_EQ(line.find(c.token), std::string::npos) << line;
            EXPECT_EQ(line.find(TOKEN), std::string::npos) << line;
        }
        // The failed room is closed, so the creator may try again.
        EXPECT_TRUE(store_->live_rooms_of(users_[0].id, false).empty());
    }
}

TEST(AgonesSettings, TheEnvironmentNamesTheFleetAndOnlySafeNamesReachThePaths) {
    struct Case {
        const char* name_space;
        const char* api;
        const char* port;
        bool ok;
    };
    // The namespace becomes part of the URL path, so "../secrets" and "games?x=1", which would
    // change the path or start a query, are refused. Plain http is refused because the bearer
    // token would travel unencrypted. "76x" must not pass as 76, and 0 is no usable port.
    const std::vector<Case> cases = {
        {"games", "https://10.0.0.1:6443", "7654", true},
        {"../secrets", "https://10.0.0.1", "7654", false},
        {"games?x=1", "https://10.0.0.1", "7654", false},
        {"games", "http://10.0.0.1", "7654", false},
        {"games", "https://10.0.0.1", "76x", false},
        {"games", "https://10.0.0.1", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name_space) + " " + c.api + " " + c.port);
        ::setenv("VORTANA_AGONES_NAMESPACE", c.name_space, 1);
        ::setenv("VORTANA_AGONES_API", c.api, 1);
        ::setenv("VORTANA_AGONES_ROOM_PORT", c.port, 1);
        std::string error;
        const auto settings = agones_settings_from_env(&error);
        // EXPECT rather than ASSERT: a failing case does not leave the function early, so the
        // variables are still unset at the end. They belong to the whole process and would
        // otherwise reach later tests.
        EXPECT_EQ(settings.has_value(), c.ok) << error;
        if (settings) {
            EXPECT_EQ(settings->name_space, c.name_space);
            EXPECT_EQ(settings->api_url, c.api);
            // The test sets neither a fleet nor a token file, so these two are the defaults.
            EXPECT_EQ(settings->fleet, "vortana-room");
            EXPECT_EQ(settings->token_file, "/var/run/secrets/kubernetes.io/serviceaccount/token");
        }
    }
    ::unsetenv("VORTANA_AGONES_NAMESPACE");
    ::unsetenv("VORTANA_AGONES_API");
    ::unsetenv("VORTANA_AGONES_ROOM_PORT");
}

}  // namespace
}  // namespace vortana::services_host
