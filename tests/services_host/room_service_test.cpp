// The room service through the services' routes, with the fake room (tests/support/fake_room.py)
// as the room process: real processes, ports, files and the database; wall time only where a
// process must start.
#include "room_service.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "core/files.hpp"
#include "core/json.hpp"
#include "core/sha256.hpp"
#include "room_process.hpp"
#include "service_app.hpp"
#include "support/temp_folder.hpp"

namespace vortana::services_host {
namespace {

// Free ports in a row, away from the range that room tests use and below the system's range of
// ephemeral ports, where other tests' outgoing connections could take one meanwhile.
int free_port_run(int count) {
    // The process id picks the starting point, so test processes running side by side tend to
    // probe different ports. Process 4321 gives 321 * 4 = 1284 and starts at 21284; with a count
    // of 3 the next try is 21287. The ports are probed, not reserved.
    for (int base = 20000 + (::getpid() % 2000) * 4; base + count <= 28400; base += count) {
        bool all = true;
        for (int p = base; p < base + count; ++p) {
            all = all && port_free(p);
        }
        if (all) {
            return base;
        }
    }
    // Zero means no run was free; SetUp asserts a positive base, so a test stops there.
    return 0;
}

struct Reply {
    int status = 0;
    Dict body;
    std::string error() const { return get_string(body, "error", "<none>"); }
};

// Calls go straight into ServiceApp::handle without a socket, while the rooms behind them are real
// child processes. Nothing here supervises in the background: a test calls supervise() itself when
// the service should look at its rooms.
class RoomServiceTest : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        ::unsetenv("FAKE_ROOM_MODE");
        std::string error;
        accounts_ = AccountStore::open(at("services.sqlite3"), &error);
        ASSERT_TRUE(accounts_) << error;
        // Both stores open the same database file, so accounts and rooms sit side by side in it.
        rooms_store_ = RoomStore::open(at("services.sqlite3"), &error);
        ASSERT_TRUE(rooms_store_) << error;
        const int base = free_port_run(3);
        ASSERT_GT(base, 0);
        room_config_.rooms_dir = at("rooms");
        room_config_.room_binary = FAKE_ROOM;
        // The range is inclusive, so three ports allow three running rooms. The test of an
        // exhausted range counts on exactly that number.
        room_config_.port_low = base;
        room_config_.port_high = base + 2;
        room_config_.ready_timeout = std::chrono::milliseconds(10000);
        room_config_.stop_grace = std::chrono::milliseconds(2000);
        rebuild();
        for (const char* name : {"Ayla", "Bora", "Cem", "Deniz"}) {
            ASSERT_EQ(app_->register_account(name, "correct horse").error, "");
            tokens_[name] = login(name);
        }
    }
    void TearDown() override {
        // The app holds a pointer to the service, so it has to go first.
        app_.reset();
        service_.reset();
        ::unsetenv("FAKE_ROOM_MODE");
        TempFolderTest::TearDown();
    }

    // Replaces the service and the app so that a changed room_config_ takes effect. The stores and
    // tokens_ stay, and sessions opened earlier keep working. The old app goes before the old
    // service because it points to it.
    void rebuild() {
        app_.reset();
        service_.reset();
        service_ = std::make_unique<RoomService>(*rooms_store_, room_config_, clock_);
        ServiceConfig config;
        config.hash_cost = TEST_COST;
        app_ = std::make_unique<ServiceApp>(*accounts_, config, clock_, service_.get());
    }

    // Signs in through the same handler as a client would. A failed login gives an empty token.
    std::string login(const std::string& name) {
        HttpRequest r{"POST",
                      "/api/index.php?action=login",
                      {{"content-type", "application/json"}},
                      to_json(Dict{{"username", name}, {"password", "correct horse"}}),
                      "127.0.0.1"};
        return get_string(parse_json(app_->handle(r).body).value.as_dict(), "token", "");
    }

    // Sends one request as the named account. An empty name leaves out the session header, and a
    // name missing from tokens_ throws. The body is used for POST alone.
    Reply call(const std::string& who, const std::string& method, const std::string& action,
               const Dict& body = {}) {
        HttpRequest r;
        r.method = method;
        r.target = "/vortana/service/" + action;
        r.peer = "127.0.0.1";
        r.headers = {{"content-type", "application/json"}, {"x-vg-client", "vortana"}};
        if (!who.empty()) {
            r.headers.emplace_back("x-vg-session", tokens_.at(who));
        }
        if (method == "POST") {
            // A copy, so adding the version does not touch the caller's Dict. A body that brings
            // its own version keeps it, which is how the tests send an old or malformed one.
            Dict payload = body.duplicate();
            if (!payload.has("version")) {
                payload.set("version", "0.21.0");
            }
            r.body = to_json(payload);
        }
        const HttpResponse raw = app_->handle(r);
        return Reply{raw.status, parse_json(raw.body).value.as_dict()};
    }
    Reply create(const std::string& who, int slots = 2, int bots = 1, bool coop = false) {
        return call(who, "POST", "create",
                    Dict{{"slots", slots}, {"bots", bots}, {"cooperative", coop}});
    }
    Reply join(const std::string& who, const std::string& code) {
        return call(who, "POST", "join", Dict{{"code", code}});
    }

    // Reads the file on disk, which is what the room process is given, not what the service holds
    // in memory.
    Dict config_of(const std::string& code) {
        return parse_json(read_file(service_->config_path(code)).value_or("")).value.as_dict();
    }
    std::string room_file(const std::string& code, const std::string& name) {
        return join_path(service_->room_dir(code), name);
    }
    // What the room would have written: its status (and, once finished, its result).
    void write_status(const std::string& code, bool started, bool finished, const Array& members) {
        // The test plays the room here and replaces the status the fake room wrote at its start.
        // Follow it with supervise() so that the service takes notice.
        ASSERT_TRUE(
            write_file_atomic(room_file(code, "status.json"), to_json(Dict{{"version", "0.21.0"},
                                                                           {"started", started},
                                                                           {"finished", finished},
                                                                           {"paused", false},
                                                                           {"members", members}})));
    }
    // Accounts are looked up by their lower-case name. A name other than the first three falls
    // through to Deniz, so a new player needs a branch here. The account must exist, since the
    // result is dereferenced unchecked.
    std::int64_t id_of(const std::string& name) {
        return accounts_
            ->find_account(name == "Ayla"   ? "ayla"
                           : name == "Bora" ? "bora"
                           : name == "Cem"  ? "cem"
                                            : "deniz")
            ->id;
    }
    Dict member(const std::string& name, bool connected) {
        return Dict{{"id", id_of(name)}, {"name", name}, {"connected", connected}};
    }
    // Signal 0 only probes. A child that has died but was not yet reaped still counts as alive, so
    // a false result also shows that its exit was collected.
    static bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }
    // Fake rooms write their status on start; a restarted one says it restored its checkpoint.
    Dict status_of(const std::string& code) {
        return parse_json(read_file(room_file(code, "status.json")).value_or("")).value.as_dict();
    }

    // Starts at the present Unix time and then stands still until a test advances it, which lets
    // expiry times be compared exactly.
    ManualClock clock_{0,
                       static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count())};
    RoomServiceConfig room_config_;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // app goes before the service it points to, and the service before its store.
    std::unique_ptr<AccountStore> accounts_;
    std::unique_ptr<RoomStore> rooms_store_;
    std::unique_ptr<RoomService> service_;
    std::unique_ptr<ServiceApp> app_;
    std::map<std::string, std::string> tokens_;
};

TEST_F(RoomServiceTest, CreateListAndJoinWriteTheConfigurationTheRoomReads) {
    const Reply made = create("Ayla", 2, 1);
    ASSERT_EQ(made.status, 200) << made.error();
    const std::string code = get_string(made.body, "code", "");
    const std::string ticket = get_string(made.body, "ticket", "");
    ASSERT_TRUE(room_code_of(code));
    // The fixture sets no public address, so this one is the service's own default with the code
    // appended.
    EXPECT_EQ(get_string(made.body, "ws", ""), "wss://localhost:8443/vortana/ws/" + code);
    ASSERT_EQ(ticket.size(), 64u);

    const auto pid = service_->pid_of(code);
    ASSERT_TRUE(pid && alive(*pid));
    Dict config = config_of(code);
    const std::int64_t port = get_int(config, "port", 0);
    EXPECT_GE(port, room_config_.port_low);
    EXPECT_LE(port, room_config_.port_high);
    EXPECT_EQ(service_->port_for_address("/vortana/ws/" + code), port);
    EXPECT_EQ(get_int(config, "slots", 0), 2);
    // The fallbacks here are values the check rejects, such as -1 for bots and true for
    // cooperative, so a missing key fails instead of passing by accident.
    EXPECT_EQ(get_int(config, "bots", -1), 1);
    EXPECT_FALSE(get_bool(config, "cooperative", true));
    EXPECT_EQ(get_int(config, "creator", 0), id_of("Ayla"));
    EXPECT_EQ(get_string(config, "checkpoint", ""), room_file(code, "checkpoint.json"));
    EXPECT_FALSE(get_string(config, "id", "").empty());
    // The configuration keys tickets by the SHA-256 of the ticket, so the permit is found by
    // hashing what the player was given.
    const Dict permit = get_dict(get_dict(config, "tickets"), Key::runtime(sha256_hex(ticket)));
    EXPECT_EQ(get_int(permit, "id", 0), id_of("Ayla"));
    EXPECT_EQ(get_string(permit, "name", ""), "Ayla");
    EXPECT_EQ(get_int(permit, "expires", 0),
              static_cast<std::int64_t>(clock_.unix_time()) + room_config_.ticket_seconds);
    // Seats are kept by account id, apart from the tickets, so a member can get a new ticket
    // without taking another seat.
    EXPECT_EQ(get_dict(config, "approved").keys(),
              std::vector<std::string>{std::to_string(id_of("Ayla"))});

    // Bora finds it in the list and joins by the code as typed.
    const Reply listed = call("Bora", "GET", "rooms");
    ASSERT_EQ(listed.status, 200);
    const Array rows = get_array(listed.body, "rooms");
    ASSERT_EQ(rows.size(), 1u);
    // One player is Ayla herself. Slots count humans, so the bot does not appear among them.
    EXPECT_EQ(rows[0].as_dict(),
              (Dict{{"name", "Ayla"}, {"players", 1}, {"slots", 2}, {"code", code}}));
    // A code such as ABCDEF is sent as "  abcdef ", so the join has to trim it and fold its case
    // before the lookup.
    std::string typed = code;
    for (char& c : typed) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const Reply joined = join("Bora", "  " + typed + " ");
    ASSERT_EQ(joined.status, 200) << joined.error();
    EXPECT_EQ(get_string(joined.body, "code", ""), code);
    const std::string bora_ticket = get_string(joined.body, "ticket", "");
    EXPECT_NE(bora_ticket, ticket);

    // The room is full for a third account; its members come back with a fresh ticket that
    // takes the place of their last.
    EXPECT_EQ(join("Cem", code).error(), "room_full");
    const Reply again = join("Ayla", code);
    ASSERT_EQ(again.status, 200);
    config = config_of(code);
    const Dict tickets = get_dict(config, "tickets");
    // Two and not three: Ayla's second ticket replaced her first, while Bora's stayed.
    EXPECT_EQ(tickets.size(), 2u);
    EXPECT_FALSE(tickets.has(Key::runtime(sha256_hex(ticket))));
    EXPECT_TRUE(tickets.has(Key::runtime(sha256_hex(get_string(again.body, "ticket", "")))));
    EXPECT_EQ(get_dict(config, "approved").size(), 2u);
    // Ayla's return did not raise the count. Bora still sees the room although it is full, because
    // she is a member.
    EXPECT_EQ(get_array(call("Bora", "GET", "rooms").body, "rooms")[0].as_dict().get("players"),
              Value(2));
    // One unfinished room per creator.
    EXPECT_EQ(create("Ayla").error(), "existing_room");

    // No ticket is stored in the clear: only digests in the configuration and the database.
    std::string bytes = read_file(service_->config_path(code)).value_or("");
    // With write-ahead logging, recent rows may still be in the -wal file and not yet in the
    // database file, so both are searched. A missing file adds nothing.
    for (const char* suffix : {"", "-wal"}) {
        bytes += read_file(at(std::string("services.sqlite3") + suffix)).value_or("");
    }
    // Finding a digest first shows that the search covers the right bytes; otherwise the absence
    // of the tickets would prove little.
    EXPECT_NE(bytes.find(sha256_hex(bora_ticket)), std::string::npos);
    for (const std::string& t : {ticket, bora_ticket}) {
        EXPECT_EQ(bytes.find(t), std::string::npos);
    }
}

TEST_F(RoomServiceTest, CallsAtOnceGetTheLastSeatAndANewRoomOnlyOnce) {
    const std::string code = get_string(create("Ayla").body, "code", "");
    std::vector<std::string> errors(3);
    std::vector<std::thread> joining;
    const std::vector<std::string> who{"Bora", "Cem", "Deniz"};
    for (std::size_t i = 0; i < who.size(); ++i) {
        // The index is captured by value because the loop moves on while the thread runs. Each
        // thread writes its own element, so the vector needs no lock, and it is read after the
        // joins.
        joining.emplace_back([&, i] { errors[i] = join(who[i], code).error(); });
    }
    for (auto& t : joining) {
        t.join();
    }
    // The winner must be found before the sort, which breaks the pairing between errors and names.
    std::string seated;
    for (std::size_t i = 0; i < who.size(); ++i) {
        seated = errors[i] == "<none>" ? who[i] : seated;
    }
    std::sort(errors.begin(), errors.end());
    // "<" sorts before letters, so the one success comes first whoever won the race.
    EXPECT_EQ(errors, (std::vector<std::string>{"<none>", "room_full", "room_full"}));
    EXPECT_EQ(get_dict(config_of(code), "approved").size(), 2u);

    std::vector<int> statuses(2);
    std::vector<std::thread> creating;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        creating.emplace_back([&, i] { statuses[i] = create("Deniz").status; });
    }
    for (auto& t : creating) {
        t.join();
    }
    std::sort(statuses.begin(), statuses.end());
    // One call makes the room and the other meets the rule of one unfinished room per creator.
    // Deniz may also hold the seat in Ayla's room, which does not count as creating one.
    EXPECT_EQ(statuses, (std::vector<int>{200, 409}));

    // Both players of a crashed room rejoin at once: one start serves both.
    const pid_t crashed = *service_->pid_of(code);
    ::kill(crashed, SIGKILL);
    // Gives the killed process time to end. There is no supervise() here on purpose: the joins
    // themselves have to notice the dead room and start it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<int> rejoined(2);
    std::vector<std::thread> back;
    const std::vector<std::string> players{"Ayla", seated};
    for (std::size_t i = 0; i < players.size(); ++i) {
        back.emplace_back([&, i] { rejoined[i] = join(players[i], code).status; });
    }
    for (auto& t : back) {
        t.join();
    }
    EXPECT_EQ(rejoined, (std::vector<int>{200, 200}));
    ASSERT_TRUE(service_->pid_of(code));
    EXPECT_NE(*service_->pid_of(code), crashed);
    // A restart voids the tickets issued before it, so a second start would have wiped the first
    // player's new ticket. Two tickets show that neither was lost.
    EXPECT_EQ(get_dict(config_of(code), "tickets").size(), 2u);
}

TEST_F(RoomServiceTest, BadSessionsCodesAndSettingsAreRefusedAndMakeNoRoom) {
    // Has the length of a real token but belongs to no session. Storing it in tokens_ lets call()
    // send it like the others.
    const std::string forged(64, 'a');
    tokens_["forged"] = forged;
    // One refused request and its expected answer. The text in what labels a failure, and an empty
    // who means no session.
    struct Row {
        const char* what;
        std::string who, method, action;
        Dict body;
        int status;
        const char* error;
    };
    // The edges: 4 slots and 2 bots make six colonies, one too many beside the largest ranked
    // match of 1 + 4. A version that is text but old asks for an update, while one that is not
    // text is an invalid request. Malformed codes get the same answer as unknown ones.
    const std::vector<Row> rows = {
        {"rooms without a session", "", "GET", "rooms", {}, 401, "sign_in"},
        {"create with a forged session", "forged", "POST", "create",
         Dict{{"slots", 2}, {"bots", 1}}, 401, "sign_in"},
        {"join without a session", "", "POST", "join", Dict{{"code", "ABCDEF"}}, 401, "sign_in"},
        {"a new ranked match without a session", "", "POST", "solo",
         Dict{{"action", "new"}, {"bots", 1}}, 401, "sign_in"},
        {"rooms by POST", "Ayla", "POST", "rooms", {}, 405, "method_not_allowed"},
        {"join by GET", "Ayla", "GET", "join", {}, 405, "method_not_allowed"},
        {"an old game", "Ayla", "POST", "create",
         Dict{{"version", "0.20.0"}, {"slots", 2}, {"bots", 1}}, 400, "update_required"},
        {"no version", "Ayla", "POST", "join", Dict{{"version", 21}, {"code", "ABCDEF"}}, 400,
         "invalid_request"},
        {"six colonies", "Ayla", "POST", "create", Dict{{"slots", 4}, {"bots", 2}}, 400,
         "settings"},
        {"one human", "Ayla", "POST", "create", Dict{{"slots", 1}, {"bots", 1}}, 400, "settings"},
        {"a cooperative room without bots", "Ayla", "POST", "create",
         Dict{{"slots", 3}, {"bots", 0}, {"cooperative", true}}, 400, "settings"},
        {"negative bots", "Ayla", "POST", "create", Dict{{"slots", 2}, {"bots", -1}}, 400,
         "settings"},
        {"slots as text", "Ayla", "POST", "create", Dict{{"slots", "2"}, {"bots", 1}}, 400,
         "invalid_request"},
        {"half a slot", "Ayla", "POST", "create", Dict{{"slots", 2.5}, {"bots", 1}}, 400,
         "invalid_request"},
        {"an unknown code", "Ayla", "POST", "join", Dict{{"code", "ABCDEF"}}, 404, "room_missing"},
        {"no code", "Ayla", "POST", "join", {}, 404, "room_missing"},
        {"a path for a code", "Ayla", "POST", "join", Dict{{"code", "../../etc"}}, 404,
         "room_missing"},
        {"a code with a one", "Ayla", "POST", "join", Dict{{"code", "ABCDE1"}}, 404,
         "room_missing"},
        {"a code too long", "Ayla", "POST", "join", Dict{{"code", "ABCDEFG"}}, 404, "room_missing"},
        {"resume of an unknown match", "Ayla", "POST", "solo",
         Dict{{"action", "resume"}, {"code", "ABCDEF"}}, 404, "room_missing"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Reply r = call(row.who, row.method, row.action, row.body);
        EXPECT_EQ(r.status, row.status);
        // The fallback is true, so a reply without "ok" fails as well.
        EXPECT_FALSE(get_bool(r.body, "ok", true));
        EXPECT_EQ(r.error(), row.error);
    }
    EXPECT_EQ(rooms_store_->count_rows("rooms"), 0);
    // The folder may be absent or empty; either way no refused request left a room on disk.
    EXPECT_FALSE(dir_exists(at("rooms")) &&
                 !std::filesystem::is_empty(std::filesystem::path(at("rooms"))));

    // The proxy's question names a running room exactly, or nothing.
    const std::string code = get_string(create("Ayla").body, "code", "");
    ASSERT_TRUE(service_->port_for_address("/vortana/ws/" + code));
    EXPECT_TRUE(service_->port_for_address("/vortana/ws/" + code + "?x=1"));
    // Lowers just the first capital letter, turning ABCDEF into aBCDEF. Joining forgives case, but
    // the address lookup must not.
    std::string lower = code;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            break;
        }
    }
    // A code without a letter to lower is unchanged so far, so an extra character makes it differ.
    if (lower == code) {
        lower += "x";
    }
    // Near misses: wrong case, an extra path part, an encoded space that must not be decoded, a
    // parent step, another prefix and no address.
    for (const std::string& uri : {"/vortana/ws/" + lower, "/vortana/ws/" + code + "/x",
                                   "/vortana/ws/%20" + code, std::string("/vortana/ws/ABCDEF"),
                                   "/vortana/ws/../" + code, "/other/" + code, std::string()}) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(service_->port_for_address(uri));
    }
    // The proxy passes the client's address in a header, and the answer carries the port in a
    // header too. No session is sent with the question.
    HttpRequest asked{
        "GET", "/internal/room-port", {{"x-original-uri", "/vortana/ws/" + code}}, "", "127.0.0.1"};
    const HttpResponse port = app_->handle(asked);
    EXPECT_EQ(port.status, 200);
    // Must be fatal, since calling back() on an empty list is undefined.
    ASSERT_FALSE(port.headers.empty());
    EXPECT_EQ(port.headers.back().first, "X-Room-Port");
    asked.headers = {{"x-original-uri", "/vortana/ws/ABCDEF"}};
    EXPECT_EQ(app_->handle(asked).status, 403);
}

TEST_F(RoomServiceTest, ExpiredTicketsLeaveTheConfigurationAndARestartVoidsAllTickets) {
    const Reply made = create("Ayla");
    const std::string code = get_string(made.body, "code", "");
    const std::string first = sha256_hex(get_string(made.body, "ticket", ""));
    // A ticket expires ticket_seconds after its issue, so one second more puts Ayla's past its
    // end. Bora's join then rewrites the configuration, and the expired digest must be gone from
    // it.
    clock_.advance_seconds(static_cast<double>(room_config_.ticket_seconds) + 1);
    const Reply joined = join("Bora", code);
    ASSERT_EQ(joined.status, 200);
    Dict tickets = get_dict(config_of(code), "tickets");
    EXPECT_FALSE(tickets.has(Key::runtime(first)));
    EXPECT_TRUE(tickets.has(Key::runtime(sha256_hex(get_string(joined.body, "ticket", "")))));

    // A room that crashed may have used any ticket it held; its next process holds none.
    const pid_t before = *service_->pid_of(code);
    ::kill(before, SIGKILL);
    // SIGKILL takes effect a little later, so this polls until the exit is collected. The alive()
    // check ends the loop if the process is already gone for another reason.
    while (!poll_room_exit(before).has_value() && alive(before)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The reap above took the exit; the service's own poll then finds no child and restarts.
    service_->supervise();
    ASSERT_TRUE(service_->pid_of(code));
    // Nobody has rejoined since the restart, so not even Bora's unexpired ticket may remain.
    EXPECT_TRUE(get_dict(config_of(code), "tickets").empty());
}

TEST_F(RoomServiceTest, ACrashedRoomRestartsFromItsCheckpointUntilItCrashesTooOften) {
    // With a limit of one, the first crash leads to a restart and the second closes the room. The
    // clock never advances in this test, so both crashes fall in the same window.
    room_config_.restart_limit = 1;
    rebuild();
    const std::string code = get_string(create("Ayla").body, "code", "");
    ASSERT_EQ(join("Bora", code).status, 200);
    // The match runs: the room has saved its checkpoint and says it started.
    ASSERT_TRUE(write_file_atomic(room_file(code, "checkpoint.json"), R"({"fake": true})"));
    write_status(code, true, false, Array{member("Ayla", true), member("Bora", true)});
    const pid_t first = *service_->pid_of(code);
    ::kill(first, SIGKILL);
    // The kill returns before the process is gone; supervise() could otherwise still find it
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service_->supervise();
    const auto second = service_->pid_of(code);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, first);
    EXPECT_FALSE(alive(first));
    // write_status() sets no "restored" key, so this value comes from the second process, which
    // wrote its own status over the test's.
    EXPECT_TRUE(get_bool(status_of(code), "restored", false));
    EXPECT_TRUE(service_->port_for_address("/vortana/ws/" + code));
    // The seats are sealed: members come back, nobody new comes in.
    EXPECT_EQ(join("Bora", code).status, 200);
    // Both seats are taken as well, but a started match is the answer Cem gets, not a full room.
    EXPECT_EQ(join("Cem", code).error(), "already_started");
    EXPECT_TRUE(call("Cem", "GET", "rooms").body.get("rooms").as_array().empty());
    // The same list still shows the room to Bora, so a member can find the way back.
    EXPECT_EQ(get_array(call("Bora", "GET", "rooms").body, "rooms").size(), 1u);

    // A second crash inside the window closes the room for good.
    ::kill(*second, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service_->supervise();
    EXPECT_FALSE(service_->pid_of(code));
    // The code is still known after the closing: a member is told the room closed, not that it is
    // missing.
    EXPECT_EQ(join("Bora", code).error(), "room_closed");
    EXPECT_FALSE(service_->port_for_address("/vortana/ws/" + code));
}

TEST_F(RoomServiceTest, AFinishedRoomKeepsItsResultAndIsArchivedOnceNobodyIsConnected) {
    const std::string code = get_string(create("Ayla").body, "code", "");
    ASSERT_EQ(join("Bora", code).status, 200);
    const pid_t pid = *service_->pid_of(code);
    const std::string result =
        R"({"version": "0.21.0", "room": "r", "elapsed": 600.0, "winner": 0, "rows": []})";
    ASSERT_TRUE(write_file_atomic(room_file(code, "result.json"), result));
    // Ayla alone is connected, and one connected member is enough to keep the process running.
    write_status(code, true, true, Array{member("Ayla", true), member("Bora", false)});
    // Still connected: the players see the end of the match; the room is no longer joinable.
    service_->supervise();
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(join("Bora", code).error(), "room_finished");
    // Now nobody is connected, so the next supervise() ends the process, stores the result and
    // moves the folder to the archive.
    write_status(code, true, true, Array{member("Ayla", false), member("Bora", false)});
    service_->supervise();
    EXPECT_FALSE(service_->pid_of(code));
    EXPECT_FALSE(alive(pid));
    EXPECT_FALSE(dir_exists(service_->room_dir(code)));
    EXPECT_TRUE(file_exists(at("rooms/archive/" + code + "/result.json")));
    // Compared as parsed values, so differences in spacing do not matter. The database holds the
    // result independently of the archived file.
    EXPECT_EQ(parse_json(rooms_store_->result(code)).value, parse_json(result).value);
    // The answer is the same as before archiving, although the process and the live folder are
    // gone.
    EXPECT_EQ(join("Bora", code).error(), "room_finished");
    // Its creator may open a new room now.
    EXPECT_EQ(create("Ayla").status, 200);
}

TEST_F(RoomServiceTest, PortsComeFromTheRangeAndAnExhaustedRangeSaysServerFull) {
    // A port held by another program is passed over.
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    // The test itself takes the lowest port of the range, which leaves two for rooms.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(room_config_.port_low));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(held, 1), 0);
    std::set<std::int64_t> ports;
    for (const char* who : {"Ayla", "Bora"}) {
        const Reply r = create(who);
        ASSERT_EQ(r.status, 200) << r.error();
        ports.insert(get_int(config_of(get_string(r.body, "code", "")), "port", 0));
    }
    // A set, so the order of assignment is left open, while equal ports would still show as a
    // missing element.
    EXPECT_EQ(ports,
              (std::set<std::int64_t>{room_config_.port_low + 1, room_config_.port_low + 2}));
    const Reply full = create("Cem");
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.error(), "server_full");
    // Ranked matches draw on the same ports as rooms, so they are refused as well.
    EXPECT_EQ(call("Deniz", "POST", "solo", Dict{{"action", "new"}, {"bots", 2}}).error(),
              "server_full");
    ::close(held);
    // Closing the socket frees the lowest port. The success also shows that Cem's refused attempt
    // left no unfinished room, which would have answered "existing_room".
    EXPECT_EQ(create("Cem").status, 200);
}

TEST_F(RoomServiceTest, ARoomThatNeverStartsIsEndedAndTheCallerTold) {
    struct Case {
        const char* what;
        const char* mode;
        std::string binary;
    };
    // Shortened so that the room which never reports ready is given up on soon. The rebuild in the
    // loop puts it into effect.
    room_config_.ready_timeout = std::chrono::milliseconds(1500);
    // The mode reaches the fake room through the environment its process inherits, so it is set
    // before the room is created. TearDown clears it for the next test.
    for (const Case& c : {Case{"no ready line", "never_ready", FAKE_ROOM},
                          Case{"an exit at start", "fail", FAKE_ROOM},
                          Case{"no program", "", at("no-such-room")}}) {
        SCOPED_TRACE(c.what);
        ::setenv("FAKE_ROOM_MODE", c.mode, 1);
        room_config_.room_binary = c.binary;
        rebuild();
        const auto started = std::chrono::steady_clock::now();
        // Ayla creates in each round. A room left over from the round before would answer
        // "existing_room" here and not "room_unavailable".
        const Reply r = create("Ayla");
        // The ready timeout and the stop grace together come to 3.5 seconds, so five leaves a
        // margin for both.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.error(), "room_unavailable");
        // Nothing is left running, the port is free again and the room is not offered.
        for (int p = room_config_.port_low; p <= room_config_.port_high; ++p) {
            // Covers the whole range, because the test does not know which port the failed room
            // was given.
            EXPECT_TRUE(port_free(p)) << p;
        }
        EXPECT_TRUE(get_array(call("Bora", "GET", "rooms").body, "rooms").empty());
    }
}

TEST_F(RoomServiceTest, RankedBotMatchesAreSavedResumedAndReplaced) {
    // Asks for more bots than allowed. The number is clamped, not refused: 9 becomes 4 here, and 0
    // becomes 1 further down.
    const Reply made = call("Ayla", "POST", "solo", Dict{{"action", "new"}, {"bots", 9}});
    ASSERT_EQ(made.status, 200) << made.error();
    const std::string code = get_string(made.body, "code", "");
    const Dict config = config_of(code);
    EXPECT_EQ(get_int(config, "slots", 0), 1);
    EXPECT_EQ(get_int(config, "bots", 0), 4);
    EXPECT_FALSE(get_bool(config, "cooperative", true));
    // The matches the account could resume, asked for through the same route as starting one.
    const auto saved = [&](const std::string& who) {
        return get_array(call(who, "POST", "solo", Dict{{"action", "list"}}).body, "rooms");
    };
    // Not yet started: nothing to resume; it is nobody else's either.
    EXPECT_TRUE(saved("Ayla").empty());
    EXPECT_TRUE(get_array(call("Bora", "GET", "rooms").body, "rooms").empty());
    // The match appears in the saved list once its status says it started, even with its player
    // away.
    write_status(code, true, false, Array{member("Ayla", false)});
    service_->supervise();
    ASSERT_EQ(saved("Ayla").size(), 1u);
    EXPECT_EQ(saved("Ayla")[0].as_dict(), (Dict{{"code", code}, {"bots", 4}}));
    EXPECT_TRUE(saved("Bora").empty());
    // Someone else's ranked match looks like an unknown code to the resume action, while the join
    // route answers that it has started.
    EXPECT_EQ(call("Bora", "POST", "solo", Dict{{"action", "resume"}, {"code", code}}).error(),
              "room_missing");
    EXPECT_EQ(join("Bora", code).error(), "already_started");

    // Resumed after its process ended (the idle exit): started again from its checkpoint.
    const pid_t pid = *service_->pid_of(code);
    ::kill(pid, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Lets the service see that the process ended before the player asks to resume.
    service_->supervise();
    const Reply resumed = call("Ayla", "POST", "solo", Dict{{"action", "resume"}, {"code", code}});
    ASSERT_EQ(resumed.status, 200) << resumed.error();
    EXPECT_EQ(get_string(resumed.body, "code", ""), code);
    ASSERT_TRUE(service_->pid_of(code));
    // The same code with another process: the match was started again, not merely found.
    EXPECT_NE(*service_->pid_of(code), pid);

    // A new ranked match takes the saved one's place.
    const Reply next = call("Ayla", "POST", "solo", Dict{{"action", "new"}, {"bots", 0}});
    ASSERT_EQ(next.status, 200);
    EXPECT_EQ(get_int(config_of(get_string(next.body, "code", "")), "bots", 0), 1);
    // The replaced match is reported as archived, which tells its player more than a missing room
    // would.
    EXPECT_EQ(call("Ayla", "POST", "solo", Dict{{"action", "resume"}, {"code", code}}).error(),
              "room_archived");
    EXPECT_TRUE(file_exists(at("rooms/archive/" + code + "/room.json")));
    // The new match is running but has not started yet, so it is not listed, and the old one is
    // gone.
    EXPECT_TRUE(saved("Ayla").empty());
}

TEST_F(RoomServiceTest, ALaterRunEndsRoomsLeftBehindAndStopAllEndsEveryRoom) {
    const std::string code = get_string(create("Ayla").body, "code", "");
    const pid_t pid = *service_->pid_of(code);
    // Another service over the same database (a later run) ends the stray before anything.
    RoomService later(*rooms_store_, room_config_, clock_);
    // The later service did not start this process, so the process record in the shared database
    // is what leads it to the stray.
    later.recover();
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        // The room is a child of this test process, so after it ends it stays as a zombie until
        // collected here. WNOHANG returns 0 while it still runs, and the loop allows about one
        // second in all.
        ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(rooms_store_->recorded_processes().empty());
    // Its next join starts the room again, on the same code.
    const Reply back = join("Ayla", code);
    // This goes through the first service, whose room was ended behind its back, so the join has
    // to notice that and start a new process.
    ASSERT_EQ(back.status, 200) << back.error();
    const auto again = service_->pid_of(code);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, pid);
    ASSERT_EQ(create("Bora").status, 200);
    // One record for Ayla's restarted room and one for Bora's, so stop_all() has two to end.
    EXPECT_EQ(rooms_store_->recorded_processes().size(), 2u);
    service_->stop_all();
    EXPECT_FALSE(service_->pid_of(code));
    // False only once the child has been reaped, so stop_all() has to collect the exit as well as
    // end the process.
    EXPECT_FALSE(alive(*again));
    EXPECT_TRUE(rooms_store_->recorded_processes().empty());
}

}  // namespace
}  // namespace vortana::services_host
