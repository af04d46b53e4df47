// The room server's core over the fake transport and a manual clock: start-up and its exit
// codes, admission and its refusals in order, the protocol errors, the lobby and publication
// with flow control, commands with numbering, rate and planet checks, views and landing
// previews, the ranked pause, presence, the files it keeps and the idle end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "core/files.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/sha256.hpp"
#include "core/translation.hpp"
#include "online/online_server.hpp"
#include "online/room_protocol.hpp"
#include "support/fake_websocket.hpp"
#include "support/temp_folder.hpp"

namespace vortana {
namespace {

namespace proto = room_protocol;
using test::FakeConnection;
using Conn = std::shared_ptr<FakeConnection>;

// Wall-clock start of every test, in Unix seconds. Permit expiries are compared with the manual
// clock that starts here, so the outcome does not depend on the machine's real time.
constexpr double NOW = 1'800'000'000.0;
constexpr std::int64_t CREATOR = 100;

// A ticket of 64 characters per account; its permit names the account.
std::string ticket_of(std::int64_t account, char salt = 'a') {
    // The salt separates several tickets of one account: ticket_of(100) begins "100a" and
    // ticket_of(100, 'b') begins "100b", both padded with x to the full length. A different salt
    // gives a different hash, so it needs a permit of its own.
    std::string t = std::to_string(account) + salt;
    t.resize(proto::TICKET_LENGTH, 'x');
    return t;
}

// The version defaults to the current one, so a test that passes only a ticket gets past the
// version check and exercises the later ones.
Dict hello(const std::string& ticket, std::string_view version = proto::VERSION) {
    return Dict{{"type", "hello"}, {"version", version}, {"ticket", ticket}};
}

// The body is taken by value because the planet is written into it. In these tests -1 is team 0's
// home and 0 is team 1's, so command(1, -1) from account 100 addresses the world it is watching.
Dict command(std::int64_t sequence, std::int64_t planet, Dict body = Dict{{"op", "noop"}}) {
    body.set("planet", planet);
    return Dict{{"type", "command"}, {"sequence", sequence}, {"command", body}};
}

// A file that cannot be read gives a default Value instead of failing here, so the expectation
// that follows in the test is what reports the missing file.
Value read_json_file(const std::string& path) {
    const auto text = read_file(path);
    return text ? parse_json(*text).value : Value();
}

// Fixture that runs one room inside a temporary folder, with a fake network and a clock moved by
// hand. Nothing happens between frames: a test pushes messages into a connection, calls frame(),
// and then looks at what the connection received, at the files, or at the room's own fields.
class Room : public test::TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        set_locale("tr");
        // The sink captures this fixture, so TearDown has to put the previous sink back before the
        // object goes away.
        previous_sink_ = set_log_sink([this](LogLevel, std::string_view line) {
            log.emplace_back(line);
        });
        // A rival room with two human seats and one bot. Three accounts get permits below, one
        // more than there are seats, so that a valid ticket can still meet a full room.
        config = Dict{{"port", 28501},
                      {"checkpoint", at("checkpoint.json")},
                      {"status", at("status.json")},
                      {"result", at("result.json")},
                      {"id", "oda-7"},
                      {"slots", 2},
                      {"bots", 1},
                      {"cooperative", false},
                      {"creator", CREATOR},
                      {"tickets", Dict{}},
                      {"approved", Dict{}}};
        for (std::int64_t account : {100, 101, 102}) permit(account);
    }
    void TearDown() override {
        // The room goes first, while the log sink and the temporary folder it may still use are in
        // place.
        room.reset();
        set_log_sink(previous_sink_);
        TempFolderTest::TearDown();
    }

    // Writes a permit for the account's ticket into the configuration (and the file, if
    // the room is running).
    void permit(std::int64_t account, char salt = 'a', double expires = NOW + 600.0) {
        // Both tables are copied out, changed and set back into the configuration. The ticket key
        // is the hash, so a second permit for the same account and salt replaces the first one's
        // expiry, while another salt adds an entry. The approval is keyed by the account number as
        // text.
        Dict tickets = get_dict(config, "tickets");
        tickets.insert_or_assign(sha256_hex(ticket_of(account, salt)),
                                 Dict{{"id", account},
                                      {"name", "P" + std::to_string(account)},
                                      {"expires", expires}});
        config.set("tickets", tickets);
        Dict approved = get_dict(config, "approved");
        approved.insert_or_assign(std::to_string(account), true);
        config.set("approved", approved);
        // Before the first boot there is no room to tell, and boot() writes the file itself.
        // Afterwards the file has to be rewritten, since the room reads permits from disk and not
        // from this Dict.
        if (room) write_config();
    }
    // ASSERT_TRUE leaves only this function. A failed write marks the test as failed, but the
    // caller carries on.
    void write_config() { ASSERT_TRUE(write_file_atomic(at("room.json"), to_json(config))); }

    // Writes the configuration and starts a new room on the same network and clock. An empty
    // result means the room is running; a number is the exit code of a refused start. Files left
    // by an earlier room stay, so a checkpoint from it is picked up unless the test removes it.
    std::optional<int> boot(std::vector<std::string> args = {}) {
        write_config();
        room = std::make_unique<online_server>(net, clock);
        if (args.empty()) args = {"--config", at("room.json")};
        return room->begin(args);
    }
    void boot_ok() { ASSERT_EQ(boot(), std::nullopt); }

    // Moves the clock and steps the room by the same amount, so timers based on either one agree.
    // The result is empty while the room runs on and holds the exit code once it ends.
    std::optional<int> frame(double dt = 0.1) {
        clock.advance_seconds(dt);
        return room->step(dt);
    }
    // Runs as many frames as fit in the time and drops their exit codes, so a test about the room
    // ending must call frame() itself. The small tolerance absorbs rounding: ten additions of 0.1
    // give slightly less than 1.0, and without it frames(1.0) would run an eleventh frame.
    void frames(double seconds, double dt = 0.1) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt)
            frame(dt);
    }
    // A connection that sent the account's hello, after one frame.
    Conn join(std::int64_t account, char salt = 'a') {
        // The connection is returned whether or not the hello was accepted; callers check for a
        // welcome or for the close reason. Each join also costs 0.1 seconds on the clock.
        Conn c = net.connect();
        c->push(hello(ticket_of(account, salt)));
        frame();
        return c;
    }
    // A started two-player rival room (teams 0 and 1 human, one bot), both connected.
    void start_rival() {
        // Account 100 joins first, which gives it team 0, and it is also the creator, so its start
        // message counts. Tests that measure time from the start count from the last frame here.
        boot_ok();
        a = join(100);
        b = join(101);
        a->push(Dict{{"type", "start"}});
        frame();
        ASSERT_TRUE(room->started);
    }
    void ack_all(const Conn& c) {
        // Acknowledges every state the connection has received so far, older ones included. The
        // newest comes last, so after the next frame nothing sent before this call is outstanding.
        for (const Dict& s : c->of_type("state"))
            c->push(Dict{{"type", "ack"}, {"sequence", s.get("sequence")}});
    }
    // Searches for a fragment, so tests can leave out the parts of a line they do not care about.
    bool logged(std::string_view piece) const {
        for (const std::string& line : log)
            if (line.find(piece) != std::string::npos) return true;
        return false;
    }

    // The clock and the network are declared before the room that is built on them. Members are
    // destroyed in reverse order, so both outlive it even if TearDown did not reset the room.
    ManualClock clock{0, NOW};
    test::FakeWebSocketServer net;
    std::unique_ptr<online_server> room;
    // The configuration as the test wants it. Changing it has no effect on a running room until
    // write_config() puts it on disk.
    Dict config;
    std::vector<std::string> log;
    Conn a, b;

  private:
    LogSink previous_sink_;
};

// ---- Start-up ------------------------------------------------------------------------------

TEST_F(Room, BadStartsExitWithTwoAndPrintNoReadyLine) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string file;  // written to bad.json when not empty
        bool refuse_listen = false;
    };
    const std::string bad = at("bad.json");
    // The first three cases fail before any file is read, the next three on the file's content,
    // and the others on the port or on listening. Ports 28500 and 28505 are refused, while 28501,
    // the fixture's own port, is accepted.
    const std::vector<Case> cases = {
        {"no --config", {"--other"}, ""},
        {"--config last", {"--config"}, ""},
        {"missing file", {"--config", at("absent.json")}, ""},
        {"array", {"--config", bad}, "[1, 2]"},
        {"empty object", {"--config", bad}, "{}"},
        {"not json", {"--config", bad}, "{port"},
        {"port 28505", {"--config", bad}, R"({"port": 28505})"},
        {"port 28500", {"--config", bad}, R"({"port": 28500})"},
        {"huge port", {"--config", bad}, R"({"port": 1e300})"},
        {"no port", {"--config", bad}, R"({"id": "x"})"},
        {"cannot listen", {"--config", bad}, R"({"port": 28504})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.file.empty()) {
            ASSERT_TRUE(write_file_atomic(bad, c.file));
        }
        // Log and listening switch are set afresh for each case, so a ready line or a refusal from
        // one case cannot decide the next.
        log.clear();
        net.refuse_listen = c.refuse_listen;
        room = std::make_unique<online_server>(net, clock);
        EXPECT_EQ(room->begin(c.args), online_server::EXIT_BAD_START);
        EXPECT_FALSE(logged("VORTANA ROOM READY"));
    }
}

TEST_F(Room, TheOperatorsPortRangeReplacesTheDefault) {
    // Port 28601 is outside the default range, so the first start fails. The second room reads the
    // same file, but its range is replaced between construction and begin(), which is when the
    // port is checked.
    config.set("port", 28601);
    EXPECT_EQ(boot(), online_server::EXIT_BAD_START);
    room = std::make_unique<online_server>(net, clock);
    room->ports = {28600, 28610};
    EXPECT_EQ(room->begin({"--config", at("room.json")}), std::nullopt);
    EXPECT_EQ(net.port, 28601);
}

TEST_F(Room, ReadyLineAfterListeningOnTheLoopbackPort) {
    boot_ok();
    EXPECT_EQ(net.port, 28501);
    EXPECT_TRUE(logged("VORTANA ROOM READY 0.21.0"));
    EXPECT_FALSE(room->started);
}

// ---- Admission -----------------------------------------------------------------------------

TEST_F(Room, HelloIsWelcomedWithTheMembers) {
    boot_ok();
    Conn c = join(CREATOR);
    ASSERT_EQ(c->count("welcome"), 1U);
    // The fallback passed to each getter differs from the expected value here, so a field missing
    // from the welcome fails the test instead of passing by accident. The same habit runs through
    // the later tests.
    const Dict w = c->last("welcome");
    EXPECT_TRUE(get_bool(w, "owner", false));
    EXPECT_FALSE(get_bool(w, "started", true));
    EXPECT_EQ(get_int(w, "sequence", -1), 0);
    EXPECT_EQ(Value(get_array(w, "members")),
              Value(Array{Dict{{"name", "P100"}, {"id", 100}, {"connected", true}}}));
    // Admission saves the status at once.
    EXPECT_TRUE(file_exists(at("status.json")));
    EXPECT_FALSE(file_exists(at("checkpoint.json")));
}

// Each hello fails several checks at once: the reason is always the first in the order
// version, ticket, expired, started, full.
TEST_F(Room, HelloChecksRunInOrder) {
    struct Case {
        const char* what;
        Dict message;
        std::string_view reason;
    };
    // Added before the boot, so the permit is in the file from the start. Its ticket is known but
    // out of date, which is a different path from an unknown hash even though both report the same
    // reason.
    permit(103, 'a', NOW - 1.0);  // expired one second ago
    boot_ok();
    Conn first = join(100);
    join(101);  // the two seats are taken
    ASSERT_EQ(first->count("welcome"), 1U);
    const std::string short_ticket(63, 'x');
    // Length is counted in characters, not bytes: 32 times a two-byte letter is 64 bytes but only
    // 32 characters and fails on length. One three-byte sign plus 63 letters is 66 bytes but 64
    // characters, so it passes the length check and fails later because no permit has its hash.
    const std::vector<Case> cases = {
        {"wrong version and bad ticket", hello(short_ticket, "0.20.0"), proto::reason::version},
        {"no version", Dict{{"type", "hello"}, {"ticket", ticket_of(102)}},
         proto::reason::version},
        {"63 characters and unknown", hello(short_ticket), proto::reason::ticket},
        {"32 two-byte characters", hello([] {
             std::string t;
             for (int i = 0; i < 32; ++i) t += "ş";
             return t;
         }()),
         proto::reason::ticket},
        {"64 characters in more bytes, unknown", hello("€" + std::string(63, 'x')),
         proto::reason::expired},
        {"ticket not text", Dict{{"type", "hello"}, {"version", "0.21.0"}, {"ticket", 5}},
         proto::reason::ticket},
        {"reused ticket of a member", hello(ticket_of(100)), proto::reason::ticket},
        {"unknown hash and room full", hello(ticket_of(104)), proto::reason::expired},
        {"expired a second ago and room full", hello(ticket_of(103)), proto::reason::expired},
        {"valid but room full", hello(ticket_of(102)), proto::reason::full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Conn conn = net.connect();
        conn->push(c.message);
        frame();
        EXPECT_TRUE(conn->close_requested);
        EXPECT_EQ(conn->code, proto::CLOSE_CODE);
        EXPECT_EQ(conn->reason, c.reason);
        EXPECT_EQ(conn->count("welcome"), 0U);
    }
    // A second hello on an admitted connection.
    first->push(hello(ticket_of(100, 'b')));
    frame();
    EXPECT_EQ(first->reason, proto::reason::version);
}

TEST_F(Room, PermitsAreReadAgainAtEveryHello) {
    boot_ok();
    // Account 105 has no permit yet, so its hash is unknown to the room and reported as expired,
    // the same answer as for an old ticket.
    Conn early = join(105);
    EXPECT_EQ(early->reason, proto::reason::expired);
    permit(105);  // the room service adds it while the room runs
    Conn later = join(105);
    EXPECT_EQ(later->count("welcome"), 1U);
    // A configuration that cannot be read holds no tickets.
    ASSERT_TRUE(write_file_atomic(at("room.json"), "not json"));
    Conn unreadable = join(101);
    EXPECT_EQ(unreadable->reason, proto::reason::expired);
}

// Reconnections come on fresh tickets that live a minute, as the room service issues them: the
// used hashes the room remembers stay as few as the live permits, and no ticket gets in twice.
TEST_F(Room, UsedTicketsAreForgottenOnceTheirPermitsExpire) {
    boot_ok();
    std::vector<std::pair<std::int64_t, char>> used;
    // Accounts 100 and 101 take turns and the salt changes every second round, from 'a' up to '~'
    // in round 59, so no ticket repeats. The first two rounds overwrite the ten-minute permits of
    // SetUp with one-minute ones.
    for (int i = 0; i < 60; ++i) {
        const std::int64_t account = 100 + i % 2;
        const char salt = static_cast<char>('a' + i / 2);
        permit(account, salt, clock.unix_time() + 60.0);
        ASSERT_EQ(join(account, salt)->count("welcome"), 1U) << i;
        used.emplace_back(account, salt);
        frames(9.9);
        // A round lasts 10 seconds: 0.1 for the join and 9.9 here. With permits of 60 seconds, six
        // used tickets are unexpired at a time, for example those of rounds 5 to 10 at the hello
        // of round 10. The limit of 8 leaves a little slack, whereas a room that forgot nothing
        // would reach 60.
        EXPECT_LE(room->consumed.size(), 8U) << i;
    }
    for (const auto& [account, salt] : used)
        EXPECT_EQ(join(account, salt)->count("welcome"), 0U) << account << salt;
}

// A used hash is forgotten only when its permit has expired and the configuration, as it stands
// at a later hello, holds no unexpired permit for it.
TEST_F(Room, AUsedTicketIsRememberedWhileAnyPermitForItLives) {
    struct Case {
        const char* what;
        double later;                  // seconds after the admission
        std::function<void()> change;  // to the configuration meanwhile
        bool remembered;
        std::string_view reuse;  // the reason a second hello with the ticket is refused
    };
    // What matters is the pairing of memory and refusal. With the later expiry the permit is valid
    // again, so only the remembered hash keeps the ticket from a second admission. With the
    // unreadable file the room cannot tell whether a permit lives, so it keeps the hash.
    const std::vector<Case> cases = {
        {"before its expiry", 300.0, [] {}, true, proto::reason::ticket},
        {"after its expiry", 601.0, [] {}, false, proto::reason::expired},
        {"its permit was taken out", 601.0,
         [this] {
             Dict t = get_dict(config, "tickets");
             t.erase(Key::runtime(sha256_hex(ticket_of(100))));
             config.set("tickets", t);
             write_config();
         },
         false, proto::reason::expired},
        {"the same hash was given a later expiry", 601.0,
         [this] { permit(100, 'a', clock.unix_time() + 1200.0); }, true, proto::reason::ticket},
        {"the configuration cannot be read", 601.0,
         [this] { ASSERT_TRUE(write_file_atomic(at("room.json"), "not json")); }, true,
         proto::reason::ticket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts a new room that remembers nothing, as the match never started and no
        // checkpoint exists. That is why the same ticket of account 100 is welcomed again in every
        // case.
        room.reset();
        net.all.clear();
        // Counted from the clock and not from NOW, because earlier cases have already moved the
        // time on by hundreds of seconds.
        permit(100, 'a', clock.unix_time() + 600.0);
        boot_ok();
        ASSERT_EQ(join(100)->count("welcome"), 1U);
        frames(c.later, 1.0);
        c.change();
        // In the later cases the permit of account 101 has itself expired and this hello is
        // refused, but the room still reads the permits and drops old hashes on the way.
        join(101);  // any later hello re-reads the permits
        EXPECT_EQ(room->consumed.contains(sha256_hex(ticket_of(100))), c.remembered);
        // Makes the file readable again after the case that spoiled it, so the refusal below comes
        // from the ticket and not from an empty set of permits.
        write_config();
        EXPECT_EQ(join(100)->reason, c.reuse);
    }
}

TEST_F(Room, FullRoomStillAdmitsAKnownMember) {
    boot_ok();
    Conn first = join(100);
    join(101);
    EXPECT_EQ(join(102)->reason, proto::reason::full);
    // The first ticket is used up, so a reconnection needs a fresh one. The account already holds
    // a seat, so the limit that turned away 102 does not apply, and it keeps its place at the
    // front of the members.
    permit(100, 'b');
    Conn again = join(100, 'b');
    EXPECT_EQ(again->count("welcome"), 1U);
    // The newer connection of an account closes the older one.
    EXPECT_EQ(first->reason, proto::reason::reconnected);
    EXPECT_EQ(room->members.size(), 2U);
    EXPECT_EQ(room->members[0].id, 100);
}

TEST_F(Room, AfterTheStartOnlyApprovedAccountsEnter) {
    start_rival();
    permit(102);
    Dict approved = get_dict(config, "approved");
    approved.erase("102");
    write_config();
    EXPECT_EQ(join(102)->reason, proto::reason::started);
    // Approved without a seat: welcomed as started, but never a state.
    approved.insert_or_assign("102", true);
    permit(102, 'b');
    Conn watcher = join(102, 'b');
    ASSERT_EQ(watcher->count("welcome"), 1U);
    EXPECT_TRUE(get_bool(watcher->last("welcome"), "started", false));
    frames(1.0);
    EXPECT_EQ(watcher->count("state"), 0U);
    // The command gets no reply whatever, not even a refusal, because the sender has no team.
    watcher->push(command(1, 0));
    frame();
    EXPECT_EQ(watcher->count("command_result"), 0U);
}

TEST_F(Room, TicketsAreSecretsThatNeverReachTheLog) {
    boot_ok();
    join(100);
    // The log is checked after an accepted and a refused hello, since both paths handle the
    // ticket.
    join(100);  // refused as used
    for (const std::string& line : log)
        EXPECT_EQ(line.find(ticket_of(100)), std::string::npos) << line;
    // The configuration on disk holds only the hashes.
    const std::string text = *read_file(at("room.json"));
    EXPECT_EQ(text.find(ticket_of(100)), std::string::npos);
}

// ---- Protocol errors and time-outs ----------------------------------------------------------

TEST_F(Room, ProtocolErrorsCloseAndLaterFramesAreNotRead) {
    boot_ok();
    struct Case {
        const char* what;
        std::string frame;
        std::string_view reason;
    };
    // The two auth cases show that before the hello the message type is not even looked up. The
    // 20000 blanks are not valid JSON either, so their reason shows that size is checked before
    // the content is parsed.
    const std::vector<Case> cases = {
        {"ping before hello", R"({"type":"ping"})", proto::reason::auth},
        {"unknown type before hello", R"({"type":"dance"})", proto::reason::auth},
        {"array", "[1,2]", proto::reason::format},
        {"number", "5", proto::reason::format},
        {"broken json", "{\"type\":", proto::reason::format},
        {"invalid utf-8", std::string("{\"type\":\"\xff\"}"), proto::reason::format},
        {"20000 bytes", std::string(20000, ' '), proto::reason::size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Conn conn = net.connect();
        // The faulty frame and a valid hello wait in the same inbox and are due in the same frame.
        // If reading went on after the error, the hello would be welcomed and its ticket used up.
        conn->push_text(c.frame);
        conn->push(hello(ticket_of(100)));
        frame();
        EXPECT_EQ(conn->reason, c.reason);
        EXPECT_EQ(conn->count("welcome"), 0U);
    }
    // The hello behind each error was never read: its ticket is still unused.
    EXPECT_EQ(join(100)->count("welcome"), 1U);
    // An oversized frame the transport did not keep counts by its length.
    Conn huge = net.connect();
    huge->inbox.push_back({"", 70000, true});
    frame();
    EXPECT_EQ(huge->reason, proto::reason::size);
}

TEST_F(Room, ClosedConnectionsAreLoggedAndForgotten) {
    boot_ok();
    Conn c = join(100);
    ASSERT_EQ(room->sockets.size(), 1U);
    // The close code is set before the drop, so that the room finds it when it notices the closed
    // connection and writes the log line.
    c->code = 1001;
    c->drop();
    frame();
    EXPECT_TRUE(room->sockets.empty());
    EXPECT_TRUE(logged("NET CLOSED uid=100 code=1001"));
    // The member stays, shown as not connected.
    ASSERT_EQ(room->members_view().size(), 1U);
    EXPECT_FALSE(get_bool(room->members_view()[0].as_dict(), "connected", true));
}

TEST_F(Room, AdmissionTimesOutAfterFifteenSeconds) {
    boot_ok();
    Conn silent = net.connect();
    // Thirty frames of half a second make exactly 15 seconds, which is still allowed. The next
    // frame brings the age to 15.5 and closes the connection. The account shows as 0 in the log
    // because no hello named one.
    frames(15.0, 0.5);
    EXPECT_FALSE(silent->close_requested);
    frame(0.5);
    EXPECT_EQ(silent->reason, proto::reason::timeout);
    EXPECT_TRUE(logged("NET CLOSE uid=0 reason=timeout age=15.5"));
}

// ---- Lobby and start ------------------------------------------------------------------------

TEST_F(Room, LobbyGoesOutEveryTenthOfASecond) {
    boot_ok();
    Conn owner = join(100);
    Conn guest = join(101);
    // The joining frames may already have sent lobby messages, so only the increase over the next
    // ten frames is compared.
    const std::size_t before = guest->count("lobby");
    frames(1.0);
    EXPECT_EQ(guest->count("lobby") - before, 10U);
    EXPECT_FALSE(get_bool(guest->last("lobby"), "owner", true));
    EXPECT_TRUE(get_bool(owner->last("lobby"), "owner", false));
    EXPECT_EQ(get_array(guest->last("lobby"), "members").size(), 2U);
}

TEST_F(Room, OnlyTheCreatorStartsAndOnlyWithEnoughMembers) {
    struct Case {
        const char* what;
        std::int64_t slots;
        bool cooperative;
        bool guest_joins;
        std::int64_t sender;
        bool starts;
    };
    // A rival room of two needs a second member, while a cooperative room or a single slot lets
    // the creator start alone. A case that names 101 as sender must also let it join, otherwise
    // the sender below is a null pointer.
    const std::vector<Case> cases = {
        {"creator alone, rival room of two", 2, false, false, CREATOR, false},
        {"guest, rival room of two", 2, false, true, 101, false},
        {"creator with a guest", 2, false, true, CREATOR, true},
        {"creator alone, cooperative", 2, true, false, CREATOR, true},
        {"creator alone, one slot", 1, false, false, CREATOR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config.set("slots", c.slots);
        config.set("cooperative", c.cooperative);
        // A case that starts leaves a checkpoint, and the next room would continue from it as
        // already started and with its tickets used. Removing it gives each case a new lobby.
        remove_file(at("checkpoint.json"));
        net.all.clear();
        boot_ok();
        Conn owner = join(CREATOR);
        Conn guest = c.guest_joins ? join(101) : nullptr;
        Conn sender = c.sender == CREATOR ? owner : guest;
        sender->push(Dict{{"type", "start"}});
        frame();
        EXPECT_EQ(room->started, c.starts);
        // The checkpoint appears in the very frame of the start, so its presence has to match the
        // started flag in both directions.
        EXPECT_EQ(file_exists(at("checkpoint.json")), c.starts);
    }
}

TEST_F(Room, StartSeatsTheMembersAndSendsStates) {
    start_rival();
    EXPECT_EQ(room->match_state->room_id, "oda-7");
    EXPECT_EQ(room->match_state->players.size(), 3U);  // two humans and the bot
    EXPECT_EQ(room->team_for(100), 0);
    EXPECT_EQ(room->team_for(101), 1);
    // An account without a seat gives -1, which is distinct from team 0.
    EXPECT_EQ(room->team_for(555), -1);
    frame();
    ASSERT_GE(a->count("state"), 1U);
    const Dict first = a->of_type("state").front();
    EXPECT_EQ(get_int(first, "sequence", 0), 1);
    // Each player gets a view of their own: the first state is a full one with sequence 1 and
    // carries the receiver's team.
    EXPECT_EQ(get_int(get_dict(first, "full"), "team", -1), 0);
    EXPECT_EQ(get_int(get_dict(b->of_type("state").front(), "full"), "team", -1), 1);
    const Value status = read_json_file(at("status.json"));
    EXPECT_TRUE(get_bool(status.as_dict(), "started", false));
}

// ---- Publication and flow control -----------------------------------------------------------

TEST_F(Room, WithoutAcksExactlyFourStatesGoOut) {
    start_rival();
    // Twenty frames would allow many more states, but publication stops once four are
    // unacknowledged.
    frames(2.0);
    const auto states = a->of_type("state");
    ASSERT_EQ(states.size(), 4U);
    a->push(Dict{{"type", "ack"}, {"sequence", 4}});
    frame();
    frame();
    const auto after = a->of_type("state");
    ASSERT_GE(after.size(), 5U);
    EXPECT_EQ(get_int(after[4], "sequence", 0), 5);
    // The acknowledgement of state 4 opens the window again and also names the base: state 5 is
    // sent as a difference from state 4, so the full content is left out.
    EXPECT_EQ(get_int(after[4], "base", 0), 4);
    EXPECT_FALSE(has(after[4], "full"));
}

TEST_F(Room, UnacknowledgedStatesTimeOutAfterSixtySecondsAndOnlyAValidAckResets) {
    start_rival();
    // The acknowledgements of b are pushed before each frame, so its watchdog is reset throughout
    // and only a can run into the limit.
    const auto run = [this](double dt) {
        ack_all(b);
        frame(dt);
    };
    run(0.1);  // a's first state waits since the start frame
    for (int i = 0; i < 5; ++i)
        run(10.0);
    // An acknowledgement of a state never sent does not count.
    a->push(Dict{{"type", "ack"}, {"sequence", 99}});
    // The total since the start frame is 0.1 + 50 + 9 = 59.1 seconds, still under 60. The next
    // second makes it 60.1 and closes the connection. Had the false acknowledgement counted, only
    // about 10 seconds would have passed.
    run(9.0);
    EXPECT_FALSE(a->close_requested);
    run(1.0);
    EXPECT_EQ(a->reason, proto::reason::timeout);
    // The other player acknowledged all along and stays.
    EXPECT_FALSE(b->close_requested);
}

TEST_F(Room, AValidAckResetsTheWatchdog) {
    start_rival();
    frames(50.0, 10.0);
    ack_all(a);
    // The acknowledgement is read in this frame, 59 seconds after the start, just inside the
    // limit. The next 50 seconds bring the total to 109, which only passes because the count began
    // again here.
    frame(9.0);
    frames(50.0, 10.0);
    EXPECT_FALSE(a->close_requested);
}

TEST_F(Room, HiddenConnectionsGetNoStatesAndDoNotTimeOut) {
    start_rival();
    frame();
    a->push(Dict{{"type", "visibility"}, {"hidden", true}});
    frame();
    // Counted after the frame that reads the visibility message, so a state sent just before it
    // does not spoil the comparison.
    const std::size_t seen = a->count("state");
    frames(120.0, 10.0);
    EXPECT_EQ(a->count("state"), seen);
    EXPECT_FALSE(a->close_requested);
    // Visible again: the old states are still unacknowledged, so the watchdog strikes.
    a->push(Dict{{"type", "visibility"}, {"hidden", false}});
    frame();
    frame();
    EXPECT_EQ(a->reason, proto::reason::timeout);
}

TEST_F(Room, PublicationWaitsWhileTheSendBufferIsFull) {
    start_rival();
    a->reading = false;
    // One byte over the limit holds publication back, and exactly the limit lets it through. The
    // window of four states is not yet used up after the start, so the queue is the only thing
    // that stops them.
    a->queued = proto::PUBLISH_HOLD_BYTES + 1;
    const std::size_t seen = a->count("state");
    frames(1.0);
    EXPECT_EQ(a->count("state"), seen);
    a->queued = proto::PUBLISH_HOLD_BYTES;
    frames(0.2);
    EXPECT_GT(a->count("state"), seen);
}

// ---- Messages of a started room -------------------------------------------------------------

TEST_F(Room, PingIsAnsweredWithPong) {
    boot_ok();
    // The room is still in its lobby, so a ping is answered without a started match.
    Conn c = join(100);
    c->push(Dict{{"type", "ping"}});
    frame();
    EXPECT_EQ(c->count("pong"), 1U);
}

TEST_F(Room, CommandsAreNumberedPerAccount) {
    start_rival();
    // Numbers need not begin at 1 or be consecutive; a number only has to be higher than the last
    // one recorded for the account.
    a->push(command(5, -1));
    frame();
    ASSERT_EQ(a->count("command_result"), 1U);
    EXPECT_EQ(get_int(a->last("command_result"), "sequence", 0), 5);
    EXPECT_TRUE(has(a->last("command_result"), "server_ms"));
    // The same number and a smaller one get no answer at all.
    a->push(command(5, -1));
    a->push(command(3, -1));
    frame();
    EXPECT_EQ(a->count("command_result"), 1U);
    // A world other than the one watched: refused, but the number counts.
    a->push(command(6, 3));
    frame();
    EXPECT_EQ(get_string(a->last("command_result"), "note", ""), proto::PLANET_NOTE);
    EXPECT_FALSE(get_bool(a->last("command_result"), "ok", true));
    // Planet 0 is not the watched world either, so a processed command would earn another refusal.
    // The silence shows that number 6 was already used up by the refused command.
    a->push(command(6, 0));
    frame();
    EXPECT_EQ(a->count("command_result"), 2U);
    // A reconnection learns the last number.
    permit(100, 'b');
    Conn again = join(100, 'b');
    EXPECT_EQ(get_int(again->last("welcome"), "sequence", 0), 6);
}

TEST_F(Room, ThirtyOneCommandsASecondPassTheRateCheck) {
    start_rival();
    // All 32 commands arrive in one frame, so they fall into the same second. Only the note is
    // compared, because the outcome of the command itself does not matter here.
    for (int i = 1; i <= 32; ++i)
        a->push(command(i, -1));
    frame(0.01);
    const auto results = a->of_type("command_result");
    ASSERT_EQ(results.size(), 32U);
    for (int i = 0; i < 31; ++i)
        EXPECT_NE(get_string(results[static_cast<std::size_t>(i)], "note", ""), proto::RATE_NOTE)
            << i;
    EXPECT_EQ(get_string(results[31], "note", ""), proto::RATE_NOTE);
    EXPECT_FALSE(get_bool(results[31], "ok", true));
    // The refused number was not recorded: the same number a second later passes.
    frame(1.0);
    // Unlike the planet refusal, a refusal for rate leaves the number free, so a client can send
    // the same command again once the second has passed.
    a->push(command(32, -1));
    frame(0.01);
    ASSERT_EQ(a->count("command_result"), 33U);
    EXPECT_NE(get_string(a->last("command_result"), "note", ""), proto::RATE_NOTE);
}

// Thirty-two commands read in one frame: their answers and the states after them are more
// frames than the send queue holds, so the queue must drain between messages.
TEST_F(Room, ABurstOfCommandsInOneFrameLosesNoAnswer) {
    start_rival();
    // Gives the fake connection the same limit on waiting frames as the real settings, so answers
    // piled up without a flush would show in the dropped count.
    a->max_unflushed = proto::LIMITS.outbound_frames;
    for (int i = 1; i <= 32; ++i)
        a->push(command(i, -1));
    frame(0.01);
    EXPECT_EQ(a->count("command_result"), 32U);
    EXPECT_EQ(a->dropped, 0U);
}

TEST_F(Room, AnAppliedCommandPublishesAtOnce) {
    start_rival();
    frame();
    // Clearing the outstanding states keeps the window of four from blocking the extra state.
    // Together with the 0.01 second frames, the state counted below can then only come from the
    // command.
    ack_all(a);
    frame(0.01);
    const std::size_t seen = a->count("state");
    a->push(command(1, -1));
    frame(0.01);  // too soon for the broadcast
    EXPECT_EQ(a->count("state"), seen + 1);
}

TEST_F(Room, ViewsAreCheckedAndStartANewStream) {
    start_rival();
    frame();
    a->push(Dict{{"type", "view"}, {"planet", 3}});
    frame(0.01);
    const Dict refused = a->last("view_result");
    EXPECT_FALSE(get_bool(refused, "ok", true));
    EXPECT_EQ(get_int(refused, "planet", 0), 3);
    EXPECT_EQ(get_string(refused, "reason", ""), proto::VIEW_REFUSED);
    // Team 0's home (-1) may always be watched: a keyframe follows at once.
    const std::size_t seen = a->count("state");
    a->push(Dict{{"type", "view"}, {"planet", -1}});
    // The player was already watching its home, yet accepting the view starts the stream over: the
    // sequence goes back to 1 and the state is full, not a difference from what was sent before.
    // The frame is too short for an ordinary broadcast.
    frame(0.01);
    EXPECT_TRUE(get_bool(a->last("view_result"), "ok", false));
    ASSERT_EQ(a->count("state"), seen + 1);
    const Dict keyframe = a->last("state");
    EXPECT_EQ(get_int(keyframe, "sequence", 0), 1);
    EXPECT_TRUE(has(keyframe, "full"));
}

TEST_F(Room, LandingPreviewAnswersForTargetsMinusOneToThree) {
    start_rival();
    // One target lies just past the range and the other message has none. Both are dropped without
    // an answer, where a refused view would get a result with a reason.
    a->push(Dict{{"type", "landing_preview"}, {"target", 4}});
    a->push(Dict{{"type", "landing_preview"}});
    frame(0.01);
    EXPECT_EQ(a->count("landing_preview"), 0U);
    // Team 1's home: team 0's record of it is made, and the world in view stays.
    a->push(Dict{{"type", "landing_preview"}, {"target", 0}});
    frame(0.01);
    const Dict far = a->last("landing_preview");
    EXPECT_EQ(get_int(far, "target", 9), 0);
    EXPECT_FALSE(get_bool(get_dict(far, "record"), "colonized", true));
    // Asking for the preview creates a record of world 0 in team 0's campaign, not yet colonized.
    // The current world must stay at -1, or a mere preview would switch what the player is
    // watching.
    EXPECT_NE(room->match_state->players.at(0).campaign->worlds->find(0), nullptr);
    EXPECT_EQ(room->match_state->players.at(0).campaign->worlds->current, -1);

    a->push(Dict{{"type", "landing_preview"}, {"target", -1}});
    frame(0.01);
    const Dict record = get_dict(a->last("landing_preview"), "record");
    EXPECT_TRUE(record.has("stock"));
    EXPECT_TRUE(record.has("ships"));
    EXPECT_TRUE(get_bool(record, "colonized", false));
    int pads = 0;
    for (const Value& v : get_array(get_dict(record, "model"), "buildings")) {
        const Dict* row = v.dict_ptr();
        if (!row || get_string_view(*row, "kind", "") != "launch_pad") continue;
        ++pads;
        // The fallback is true, so a pad that lacks the field fails too. The count after the loop
        // guards against a record without pads, for which the loop would check nothing.
        EXPECT_FALSE(get_bool(*row, "landing_reserved", true));
    }
    EXPECT_GT(pads, 0);
}

TEST_F(Room, SaveLeaveWritesTheFilesAndIgnoresLaterGameMessages) {
    start_rival();
    // The start already wrote a checkpoint. Removing it proves that the file found afterwards
    // comes from the save request.
    remove_file(at("checkpoint.json"));
    a->push(Dict{{"type", "save_leave"}});
    frame(0.01);
    const Dict answer = a->last("save_leave_result");
    EXPECT_TRUE(get_bool(answer, "ok", false));
    // Two humans are seated, so one of them leaving does not pause the match. The single-player
    // ranked case gives the opposite answer.
    EXPECT_FALSE(get_bool(answer, "paused", true));
    EXPECT_TRUE(file_exists(at("checkpoint.json")));
    a->push(command(1, -1));
    a->push(Dict{{"type", "view"}, {"planet", -1}});
    frame(0.01);
    EXPECT_EQ(a->count("command_result"), 0U);
    EXPECT_EQ(a->count("view_result"), 0U);
    // A save that cannot be written answers false.
    room->checkpoint_path = at("no-such-folder/checkpoint.json");
    b->push(Dict{{"type", "save_leave"}});
    frame(0.01);
    EXPECT_FALSE(get_bool(b->last("save_leave_result"), "ok", true));
}

// ---- Presence, pause and the AI --------------------------------------------------------------

TEST_F(Room, AClosedPlayerIsTakenOverByTheAiAfterSixtySeconds) {
    start_rival();
    b->drop();
    frame(0.1);
    for (int i = 0; i < 5; ++i) {
        // Player a has to both acknowledge and speak in every long frame: the first keeps the
        // state watchdog quiet, the second keeps a counted as present.
        ack_all(a);
        a->push(Dict{{"type", "ping"}});
        frame(11.0);
    }
    // At this point b has been away for 0.1 + 5 * 11 = 55.1 seconds and still holds its team. The
    // frame of 5 seconds below takes that to 60.1, and the AI takes over.
    EXPECT_FALSE(room->match_state->controlled_by_ai(1));
    ack_all(a);
    a->push(Dict{{"type", "ping"}});
    frame(5.0);
    EXPECT_TRUE(room->match_state->controlled_by_ai(1));
    EXPECT_FALSE(room->match_state->controlled_by_ai(0));
}

TEST_F(Room, ARankedBotMatchPausesWhileItsPlayerIsAwayAndSavesOnce) {
    // One human seat and one bot in a rival room: the only setup in these tests in which an absent
    // player stops the match.
    config.set("slots", 1);
    boot_ok();
    a = join(CREATOR);
    a->push(Dict{{"type", "start"}});
    frame();
    ASSERT_TRUE(room->started);
    frames(1.0);
    const double running = room->match_state->elapsed;
    EXPECT_GT(running, 0.0);
    // Silent for more than 2 s: the match stops and the status says so.
    frames(2.5);
    EXPECT_TRUE(room->solo_paused);
    const double paused_at = room->match_state->elapsed;
    EXPECT_TRUE(get_bool(read_json_file(at("status.json")).as_dict(), "paused", false));
    // Deleting the status file after the pause shows whether the room writes it again. It must
    // stay away while nothing changes, as the save belongs to the moment of pausing.
    remove_file(at("status.json"));
    frames(1.0);
    EXPECT_EQ(room->match_state->elapsed, paused_at);
    EXPECT_FALSE(file_exists(at("status.json")));  // saved once, not every frame
    // One frame from the player resumes it.
    a->push(Dict{{"type", "ping"}});
    // Half a second is enough to see the match clock move and short enough not to reach the 2
    // seconds of silence that would pause it again.
    frames(0.5);
    EXPECT_FALSE(room->solo_paused);
    EXPECT_GT(room->match_state->elapsed, paused_at);
    // Saving and leaving pauses it too, and the answer says so.
    a->push(Dict{{"type", "save_leave"}});
    frame();
    EXPECT_TRUE(get_bool(a->last("save_leave_result"), "paused", false));
    EXPECT_TRUE(room->solo_paused);
}

TEST_F(Room, TheMatchStepsAtMostFiveTimesAFrame) {
    start_rival();
    const double before = room->match_state->elapsed;
    a->push(Dict{{"type", "ping"}});
    b->push(Dict{{"type", "ping"}});
    frame(3.0);
    // Five steps give 0.25 seconds of match time, so one step is 0.05. A frame of 3 seconds would
    // need 60 of them; the limit keeps one slow frame from causing a long burst of simulation.
    EXPECT_NEAR(room->match_state->elapsed - before, 0.25, 1e-9);
}

// ---- Files ----------------------------------------------------------------------------------

TEST_F(Room, TheCheckpointIsWrittenEveryFifteenSeconds) {
    start_rival();
    // The checkpoint written at the start is removed, so a file seen later comes from the timer.
    // At 14.5 seconds there is none, and by 15.5 it has been written.
    remove_file(at("checkpoint.json"));
    frames(14.5, 0.5);
    EXPECT_FALSE(file_exists(at("checkpoint.json")));
    frames(1.0, 0.5);
    ASSERT_TRUE(file_exists(at("checkpoint.json")));
    const Dict saved = read_json_file(at("checkpoint.json")).as_dict();
    EXPECT_EQ(get_string(saved, "version", ""), "0.21.0");
    // Beside the match, the checkpoint carries the last command numbers and the pause flag under
    // keys of the server's own, which a restarted room needs to carry on.
    EXPECT_TRUE(saved.has(Key::runtime(online_server::SEQUENCES_KEY)));
    EXPECT_TRUE(saved.has(Key::runtime(online_server::PAUSED_KEY)));
}

TEST_F(Room, ARestartContinuesFromTheCheckpointAndTicketsStaySingleUse) {
    start_rival();
    // Records number 7 for account 100 before the save, so the restarted room has something to
    // hand back in its welcome.
    a->push(command(7, -1));
    frame();
    ASSERT_TRUE(room->persist());
    const double clock_at = room->match_state->elapsed;
    room.reset();
    net.all.clear();

    boot_ok();
    EXPECT_TRUE(room->started);
    // The match is restored with its seats, but the connected members are not: players come back
    // through a new hello.
    EXPECT_TRUE(room->members.empty());
    EXPECT_NEAR(room->match_state->elapsed, clock_at, 1e-9);
    // A ticket used before the restart stays used.
    EXPECT_EQ(join(100)->reason, proto::reason::ticket);
    permit(100, 'b');
    Conn back = join(100, 'b');
    const Dict w = back->last("welcome");
    EXPECT_TRUE(get_bool(w, "started", false));
    EXPECT_EQ(get_int(w, "sequence", 0), 7);
    frame();
    EXPECT_GE(back->count("state"), 1U);
    // A restored hash carries no expiry: it is forgotten once no live permit names it.
    const std::string restored = sha256_hex(ticket_of(100));
    EXPECT_TRUE(room->consumed.contains(restored));
    Dict tickets = get_dict(config, "tickets");
    tickets.erase(Key::runtime(restored));
    config.set("tickets", tickets);
    write_config();
    // Account 101 has no permit for this ticket, so the hello is refused. It still makes the room
    // read the permits again, which is all that is needed to drop the old hash.
    join(101, 'b');
    EXPECT_FALSE(room->consumed.contains(restored));
}

TEST_F(Room, ADamagedCheckpointIsIgnored) {
    // The file is valid JSON but has a foreign version and no match in it. The start succeeds all
    // the same and the room opens as a lobby.
    ASSERT_TRUE(write_file_atomic(at("checkpoint.json"), R"({"version": "0.1.0"})"));
    boot_ok();
    EXPECT_FALSE(room->started);
}

TEST_F(Room, TheResultIsWrittenAtTheFirstWinnerAndRetriedUntilOnDisk) {
    start_rival();
    // The folder does not exist yet, so the first attempts to write the result fail while the
    // status already reports the match as finished.
    room->result_path = at("later/result.json");
    room->match_state->winner = 0;
    frame();
    EXPECT_FALSE(room->result_written);
    EXPECT_TRUE(get_bool(read_json_file(at("status.json")).as_dict(), "finished", false));
    frames(1.0);
    EXPECT_FALSE(room->result_written);
    ASSERT_TRUE(make_dirs(at("later")));
    // Once the folder exists the room must succeed by itself within 1.1 seconds; nothing in the
    // test triggers the new attempt.
    frames(1.1);
    EXPECT_TRUE(room->result_written);
    const Dict result = read_json_file(at("later/result.json")).as_dict();
    EXPECT_EQ(get_string(result, "room", ""), "oda-7");
    EXPECT_EQ(get_int(result, "winner", -1), 0);
    const Array rows = get_array(result, "rows");
    // The match has three players, but the bot gets no row. The two rows follow the seats, so the
    // winner of team 0 comes first.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(get_int(rows[0].as_dict(), "id", 0), 100);
    EXPECT_TRUE(get_bool(rows[0].as_dict(), "won", false));
    EXPECT_FALSE(get_bool(rows[1].as_dict(), "won", true));
    EXPECT_TRUE(get_dict(rows[1].as_dict(), "stats").has("score_preview"));
    // Written once: a removed result stays removed.
    remove_file(at("later/result.json"));
    frames(1.0);
    EXPECT_FALSE(file_exists(at("later/result.json")));
}

TEST_F(Room, ACooperativeResultGivesEveryMemberTheFirstRow) {
    // The same winner as in the rival test, yet here the second row also counts as won. It keeps
    // the member's own id and name and takes only the outcome from the first row.
    config.set("cooperative", true);
    start_rival();
    room->match_state->winner = 0;
    frame();
    const Array rows = get_array(read_json_file(at("result.json")).as_dict(), "rows");
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(get_int(rows[1].as_dict(), "id", 0), 101);
    EXPECT_EQ(get_string(rows[1].as_dict(), "name", ""), "P101");
    EXPECT_TRUE(get_bool(rows[1].as_dict(), "won", false));
}

// ---- The idle end ----------------------------------------------------------------------------

TEST_F(Room, TheIdleRoomEndsAfterThreeHoursOfRunTimeAndSavesFirst) {
    start_rival();
    b->drop();
    // One connection left open keeps it running, hidden and silent as it is.
    a->push(Dict{{"type", "visibility"}, {"hidden", true}});
    frame(0.1);
    // Eleven frames of 1000 seconds make 11000, past the limit of 10800, and the room goes on as
    // long as a is connected.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(frame(1000.0), std::nullopt);
    EXPECT_FALSE(a->close_requested);
    // Only 0.1 seconds follow, too little for the periodic save to fall due again, so the
    // checkpoint found at the end comes from the final save.
    remove_file(at("checkpoint.json"));
    // Run time, not idleness: the first frame with none left ends it, saving first.
    a->drop();
    EXPECT_EQ(frame(0.1), online_server::EXIT_IDLE);
    EXPECT_TRUE(file_exists(at("checkpoint.json")));
}

TEST_F(Room, AnEmptyRoomEndsInTheFirstFrameAfterThreeHours) {
    boot_ok();
    // Exactly three hours is not yet over the limit; the next frame, however short, ends the room.
    // No one ever connected, so the empty lobby counts as run time too.
    EXPECT_EQ(frame(10800.0), std::nullopt);
    EXPECT_EQ(frame(0.01), online_server::EXIT_IDLE);
}

}  // namespace
}  // namespace vortana
