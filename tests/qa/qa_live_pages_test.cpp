// The live connection pages on the headless main scene, their room played by the test through
// fake connections and a manual clock: the local room page's one address, the live page's
// stages (the building, the interruption, the client's own rejoin, the pause and the run) and
// its verdict, and the fixture errors that stop either page with one line and an exit code.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "engine/http.hpp"
#include "online/client_fakes.hpp"
#include "online/online_campaign.hpp"
#include "online/online_client.hpp"
#include "online/online_delta.hpp"
#include "online/online_game_screen.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "online/online_match.hpp"
#include "qa/qa_online_preview.hpp"
#include "qa/qa_page.hpp"
#include "qa/qa_runtime.hpp"
#include "qa/qa_surface_preview.hpp"
#include "qa/qa_transport_preview.hpp"
#include "shell/main.hpp"
#include "shell/shell_fixture.hpp"
#include "simulation/colony_model.hpp"
#include "support/quiet_log.hpp"

namespace vortana {
namespace {

// The addresses depend on each other: the fixture lies in the page's folder, and the live room is
// on the service's host with its code as the last part of the path. Changing one alone makes the
// fetch or the join fail.
constexpr const char* PAGE = "https://qa.test/run/index.html";
constexpr const char* FIXTURE_URL = "https://qa.test/run/qa-fixture.json";
constexpr const char* SERVICE = "https://service.test";
constexpr const char* LIVE_ROOM = "wss://service.test/vortana/ws/K7Q2MN";

// Stands in for the window and the process: quit() only notes the code, so a page that stops
// itself leaves the test running and its exit code can be compared.
class ExitHost final : public ClientHost {
  public:
    void set_title(const std::string&) override {}
    void toggle_fullscreen() override {}
    void quit(int code) override { exits.push_back(code); }
    bool screenshot(const std::string&, std::string*) override { return false; }
    std::vector<int> exits;
};

// One repeated letter makes a ticket recognisable, so a test can tell from the hello which entry
// of the fixture's list was used.
std::string ticket(char c) {
    return std::string(64, c);
}

// The room's side of the fake connections: a one-seat ranked bot match whose team 0 state on
// Mars goes to the live connection, a fresh stream for every connection.
class FakeRoom {
  public:
    explicit FakeRoom(const Clock& clock) : match(clock) {
        match.setup({{4242, "QA"}}, 1, false);
    }
    void welcome(test::FakeSocket& s, bool started) {
        s.deliver(Dict{{"type", "welcome"}, {"owner", true}, {"started", started}});
    }
    void state(test::FakeSocket& s) {
        // A delta only makes sense to a connection that has the state before it. A new socket
        // therefore gets a new encoder, whose first packet does not lean on anything sent to the
        // old one.
        if (&s != last_) {
            last_ = &s;
            encoder = online_delta{};
        }
        Dict packet = encoder.encode(Value(match.view(0, -1)));
        // The packet is acknowledged on the spot, without waiting for the client's answer, so the
        // next call encodes against this state.
        encoder.acknowledge(get_int(packet, "sequence", 0));
        s.deliver(packet);
    }
    // The order the client sent, carried out as the room would.
    void build(Cell at) { match.players.at(0).campaign->colony().add_building("water_plant", at); }

    online_match match;
    online_delta encoder;

  private:
    // Used for comparing addresses only and never dereferenced, so it may outlast the socket it
    // points to.
    test::FakeSocket* last_ = nullptr;
};

// Two HTTP clients keep the traffic apart: files_ serves the fixture to the page, while service_
// is the game's own and has to stay unused, which TearDown checks. Rooms are reached through
// sockets_, where the test plays the server.
class QaLivePagesTest : public test::ShellTest {
  protected:
    qa_runtime& start(const std::string& query, std::string fixture, int status = 200) {
        fixture_ = std::move(fixture);
        // The fixture is kept in a member because the reply is made after start() has returned,
        // when the page fetches it. An address other than FIXTURE_URL fails as a connection error
        // would.
        files_.request_override = [this, status](const HttpRequest& r) {
            if (r.url != FIXTURE_URL) return HttpReply{HttpError::connect, 0, ""};
            return HttpReply{HttpError::none, status, fixture_};
        };
        LaunchOptions options;
        options.tags = {BuildTags::QA};
        options.clock = &clock_;
        options.http = &service_;
        options.service_host = SERVICE;
        options.sockets = test::fake_sockets(sockets_);
        qa_runtime::Setup setup;
        setup.tags = options.tags;
        setup.params = page_params::from_query(query);
        setup.params.set_address(address_);
        setup.http = &files_;
        setup.host = &host_;
        setup.out = [this](std::string_view line) { out_.emplace_back(line); };
        setup.err = [this](std::string_view line) { err_.emplace_back(line); };
        // The scene calls this back to install the pages. It has to happen before add_child
        // returns, since the last line dereferences runtime_; setup is captured by value because
        // it is local to this function.
        options.qa_runtime = [this, setup](main& scene) {
            runtime_ = &qa_runtime::install(scene, setup);
        };
        scene_ = tree_->root().add_child(std::make_unique<main>(*localization_, options));
        return *runtime_;
    }
    template <class Page>
    Page* page() const {
        // Looks two levels down, at the runtime's children and at theirs, and gives null when no
        // page of that type is there.
        for (Node* n : runtime_->children()) {
            if (auto* p = dynamic_cast<Page*>(n)) return p;
            for (Node* inner : n->children())
                if (auto* p = dynamic_cast<Page*>(inner)) return p;
        }
        return nullptr;
    }
    void frame(std::int64_t ms = 100) {
        // Time moves first, then replies are delivered, then the scene steps. A reply is therefore
        // acted on in the frame that polls it, and the exact frame counts in the tests rest on
        // this order.
        clock_.advance_usec(ms * 1000);
        files_.poll();
        service_.poll();
        tree_->step(static_cast<double>(ms) / 1000.0);
    }
    test::FakeSocket& socket() {
        // A rejoin replaces the current socket, so tests call this anew each time and do not hold
        // on to the reference.
        EXPECT_NE(sockets_.current, nullptr);
        return *sockets_.current;
    }
    // The pages' own error lines (the QA colony's asset checks fail headless, with no art).
    std::vector<std::string> page_errors() const {
        std::vector<std::string> lines;
        for (const std::string& l : err_)
            if (l.starts_with("QA PAGE ERROR: ")) lines.push_back(l);
        return lines;
    }
    // The last frame the page's client sent, parsed.
    Dict last_sent() const {
        if (sockets_.sent.empty()) return {};
        const JsonResult parsed = parse_json(sockets_.sent.back());
        return parsed.ok() && parsed.value.is_dict() ? parsed.value.as_dict() : Dict();
    }
    void TearDown() override {
        // The pages call no room service: the stand-in answers everything.
        EXPECT_TRUE(service_.sent.empty());
        test::ShellTest::TearDown();
    }

    test::QuietLog quiet_;
    ManualClock clock_{0, 1'800'000'000.0};
    OverrideHttpClient service_;
    OverrideHttpClient files_;
    std::string fixture_;
    std::string address_ = PAGE;
    test::SocketLog sockets_;
    ExitHost host_;
    main* scene_ = nullptr;
    qa_runtime* runtime_ = nullptr;
    std::vector<std::string> out_, err_;
};

std::string surface_fixture(const std::string& url) {
    return to_json(Value(Dict{{"url", url}, {"ticket", ticket('s')}}));
}

TEST_F(QaLivePagesTest, TheLocalRoomPageConnectsToItsOneAddressAndSaysSoAtTheFirstState) {
    qa_runtime& qa = start("qa_surface=1", surface_fixture("ws://127.0.0.1:28504"));
    ASSERT_EQ(qa.mode(), qa_runtime::Mode::surface_preview);
    auto* p = page<qa_surface_preview>();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(scene_->frame_work);
    EXPECT_FALSE(scene_->menu_shown());
    EXPECT_EQ(p->client, nullptr) << "nothing is shown before the fixture";
    frame();
    ASSERT_NE(p->client, nullptr);
    online_client& client = *p->client;
    EXPECT_EQ(client.room, "LOCALQA19");
    EXPECT_EQ(sockets_.urls, std::vector<std::string>{"ws://127.0.0.1:28504"});
    EXPECT_EQ(sockets_.options.inbound_buffer, 1'048'576U);
    EXPECT_EQ(sockets_.options.outbound_buffer, 65'536U);
    EXPECT_EQ(sockets_.options.max_queued_packets, 64U);
    EXPECT_EQ(sockets_.options.heartbeat_ms, 0) << "no protocol-level ping";

    // The test opens the connection by hand; the client notices in its next frame and sends hello
    // with the fixture's ticket. An open connection alone prints nothing, as the ready line waits
    // for a state.
    socket().ready = WebSocketState::open;
    frame();
    ASSERT_FALSE(sockets_.sent.empty());
    const JsonResult hello = parse_json(sockets_.sent.front());
    EXPECT_EQ(get_string(hello.value.as_dict(), "type", ""), "hello");
    EXPECT_EQ(get_string(hello.value.as_dict(), "ticket", ""), ticket('s'));
    EXPECT_TRUE(out_.empty());

    FakeRoom room(clock_);
    room.welcome(socket(), true);
    room.state(socket());
    frame();
    frame();
    EXPECT_EQ(out_, std::vector<std::string>{std::string(qa_surface_preview::READY_LINE)});
    ASSERT_TRUE(client.screen);
    const auto& map = *static_cast<online_game_screen&>(*client.screen).ui()->map_view;
    const Vec2 home = client.campaign.colony().home_position();
    // The middle of the map view, turned into world coordinates, has to be within half a unit of
    // the home on both axes: the page centres the view on the colony.
    const Vec2 middle = map.world_at(map.size() * 0.5F);
    EXPECT_NEAR(middle.x, home.x, 0.5);
    EXPECT_NEAR(middle.y, home.y, 0.5);
    // Once only, however many states follow.
    for (int i = 0; i < 5; ++i) {
        room.state(socket());
        frame();
    }
    EXPECT_EQ(out_.size(), 1U);
    EXPECT_TRUE(page_errors().empty());
    EXPECT_TRUE(host_.exits.empty());
}

TEST_F(QaLivePagesTest, AnyOtherAddressLeavesTheEmptyRoomMenuWithoutAConnection) {
    for (const char* url : {"ws://127.0.0.1:28505", "ws://localhost:28504", "wss://127.0.0.1:28504",
                            "ws://127.0.0.1:28504/", "ws://127.0.0.1:2850", " ws://127.0.0.1:28504"}) {
        SCOPED_TRACE(url);
        // The old scene goes first, so whatever it records while being destroyed is cleared by the
        // lines that follow and does not count against the next address.
        tree_ = std::make_unique<SceneTree>();
        sockets_ = {};
        out_.clear();
        start("qa_surface=1", surface_fixture(url));
        frame();
        auto* p = page<qa_surface_preview>();
        ASSERT_TRUE(p && p->client);
        EXPECT_TRUE(p->client->menu_shown());
        for (int i = 0; i < 10; ++i)
            frame();
        EXPECT_TRUE(sockets_.urls.empty());
        EXPECT_FALSE(p->client->peer);
        EXPECT_TRUE(out_.empty());
        EXPECT_TRUE(page_errors().empty());
    }
}

std::string live_fixture(int tickets) {
    Array list;
    // Tickets are lettered in the order of the joins: 'a' for the first, 'b' for the rejoin, 'c'
    // for one more break.
    for (int i = 0; i < tickets; ++i)
        list.push_back(ticket(static_cast<char>('a' + i)));
    return to_json(Value(Dict{{"url", LIVE_ROOM}, {"code", "K7Q2MN"}, {"tickets", list}}));
}

TEST_F(QaLivePagesTest, TheLivePageBuildsBreaksRejoinsPausesAndJudgesTheConnection) {
    struct Case {
        int tickets;
        bool drop_during_run;
        const char* verdict;  // the last line; "" for none
        bool fixture_error;
    };
    // Two joins are the planned course. The second case breaks once more with a ticket to spare
    // and gets a FAIL verdict; the third breaks with no ticket left and ends in a fixture error
    // instead of a verdict.
    for (const Case& c : {Case{2, false, "WEB LIVE CHECKS: PASS joins=2 building_preserved=true", false},
                          Case{3, true, "WEB LIVE CHECKS: FAIL joins=3 building_preserved=true", false},
                          Case{2, true, "", true}}) {
        SCOPED_TRACE(c.tickets);
        SCOPED_TRACE(c.drop_during_run);
        tree_ = std::make_unique<SceneTree>();
        sockets_ = {};
        out_.clear();
        err_.clear();
        host_.exits.clear();
        qa_runtime& qa = start("qa_online=1&qa_transport=1", live_fixture(c.tickets));
        ASSERT_EQ(qa.mode(), qa_runtime::Mode::online_preview);
        auto* online = page<qa_online_preview>();
        ASSERT_TRUE(online && online->transport);
        EXPECT_EQ(online->client, nullptr) << "the local page stages nothing";
        qa_transport_preview& p = *online->transport;
        frame();
        ASSERT_NE(p.client, nullptr);
        online_client& client = *p.client;
        EXPECT_EQ(client.bot_start_count, 1);
        // The launch is counted in the frame that brings the fixture, but its join is answered one
        // frame later, hence the second call.
        frame();
        // The client's own ranked launch, answered with the first ticket.
        ASSERT_EQ(p.joined, 1);
        ASSERT_EQ(sockets_.urls, std::vector<std::string>{LIVE_ROOM});

        FakeRoom room(clock_);
        socket().ready = WebSocketState::open;
        frame();
        EXPECT_EQ(get_string(parse_json(sockets_.sent.front()).value.as_dict(), "ticket", ""),
                  ticket('a'));
        // The match is announced as not started, which is what makes the client send "start". The
        // rejoin further down passes true, because by then the match is running.
        room.welcome(socket(), false);
        frame();
        EXPECT_EQ(get_string(last_sent(), "type", ""), "start") << "the ranked match starts itself";
        room.state(socket());
        frame();
        frame();
        ASSERT_EQ(p.stage, qa_transport_preview::WAIT_BUILDING);
        // The worker and a water plant on the first fitting known cell, by the map command.
        const Dict sent = last_sent();
        ASSERT_EQ(get_string(sent, "type", ""), "command");
        const Dict command = get_dict(sent, "command");
        EXPECT_EQ(get_string(command, "op", ""), "map");
        EXPECT_EQ(get_string(command, "placement", ""), "water_plant");
        EXPECT_EQ(get_int(command, "button", 0), 1);
        // A negative x would mean that no site was found, and the comparison of the command's
        // point below would then prove nothing.
        ASSERT_GE(p.site.x, 0) << "a known cell near the home fits the building";
        EXPECT_EQ(to_json(command.get("point")),
                  "[" + std::to_string(p.site.x) + "," + std::to_string(p.site.y) + "]");
        EXPECT_EQ(get_array(get_dict(command, "selection"), "people").size(), 1U);

        // The delay gives the build time a known floor of 340 ms, and the frames that follow add
        // 100 ms each.
        clock_.advance_usec(340'000);
        // The building has to exist before the state is encoded, since the page looks for it
        // there. The command result carries the sequence number of the command sent and the 1.5
        // that returns in the printed line.
        room.build(p.site);
        socket().deliver(Dict{{"type", "command_result"}, {"ok", true}, {"sequence", get_int(sent, "sequence", 0)},
                              {"server_ms", 1.5}});
        room.state(socket());
        frame();
        frame();
        ASSERT_EQ(out_.size(), 1U);
        // The expected time is taken from the clock as it stands now, so the line has to be
        // written in the second of the two frames; one frame sooner and the figure would be 100 ms
        // lower.
        EXPECT_EQ(out_[0], "WEB LIVE first_build_ms=" + std::to_string(clock_.ticks_msec() - p.began) +
                               " server_ms=1.5");
        EXPECT_GE(clock_.ticks_msec() - p.began, 340);
        ASSERT_FALSE(sockets_.closes.empty());
        EXPECT_EQ(sockets_.closes.back(), (std::pair<int, std::string>{1000, "QA interruption"}));
        EXPECT_EQ(p.stage, qa_transport_preview::WAIT_REJOIN);

        // The room answers the close; the client rejoins by itself with the second ticket.
        socket().close_from_peer(1000, "QA interruption");
        frame();
        EXPECT_TRUE(client.reconnecting);
        // Allows at most 1.2 seconds for the client to come back without help; joined reaches 2
        // when the second ticket has been used.
        for (int i = 0; i < 12 && p.joined < 2; ++i)
            frame();
        ASSERT_EQ(p.joined, 2);
        socket().ready = WebSocketState::open;
        frame();
        room.welcome(socket(), true);
        // This goes to a new socket, so it is a fresh stream, and the building in it shows that
        // the room kept it across the break.
        room.state(socket());
        frame();
        frame();
        ASSERT_EQ(out_.size(), 2U);
        // The page's count excludes the new building, hence the one added: with 3 counted, the
        // line must say 4.
        const std::int64_t count = p.count + 1;
        EXPECT_EQ(out_[1], "WEB LIVE automatic_reconnect=true confirmed_buildings=" + std::to_string(count));
        EXPECT_TRUE(p.paused);

        // 23 s held: nothing read, nothing answered, however much the room sends.
        const std::size_t sent_before = sockets_.sent.size();
        // The room sends a state every second while the page is held. The number of frames sent
        // must not move, since an answer to any of them would show that the client was still
        // reading.
        for (int s = 0; s < 23; ++s) {
            room.state(socket());
            frame(1000);
        }
        EXPECT_EQ(sockets_.sent.size(), sent_before);
        frame();
        EXPECT_FALSE(p.paused);
        EXPECT_EQ(p.stage, qa_transport_preview::RUNNING);

        // 45 s running: the room keeps talking; one more break when the case asks for it.
        for (int s = 0; s < 46 && p.stage == qa_transport_preview::RUNNING && !p.failed; ++s) {
            if (s == 10 && c.drop_during_run) {
                // Code 1006 stands for a connection lost without a closing handshake, unlike the
                // orderly 1000 used before.
                socket().close_from_peer(1006, "");
                frame();
                // Gives the client up to 20 seconds in half-second frames. Whenever a new socket
                // is connecting, the room accepts it and sends its state; with no ticket left none
                // appears, and p.failed ends the wait.
                for (int i = 0; i < 40 && client.reconnecting && !p.failed; ++i) {
                    frame(500);
                    if (sockets_.current && sockets_.current->ready == WebSocketState::connecting) {
                        socket().ready = WebSocketState::open;
                        frame();
                        room.welcome(socket(), true);
                        room.state(socket());
                        frame();
                    }
                }
            }
            if (sockets_.current) room.state(socket());
            frame(1000);
        }
        if (c.fixture_error) {
            EXPECT_TRUE(p.failed);
            ASSERT_EQ(page_errors().size(), 1U);
            EXPECT_EQ(page_errors()[0], "QA PAGE ERROR: join 3 asked for, but qa-fixture.json holds 2 tickets");
            EXPECT_EQ(host_.exits, std::vector<int>{qa_page::PAGE_FAILED_EXIT});
            // Only the build and reconnect lines are there: a page that fails does not go on to
            // print a verdict.
            EXPECT_EQ(out_.size(), 2U);
            continue;
        }
        ASSERT_EQ(out_.size(), 3U);
        // In the broken run the building survives and the verdict is still FAIL, so the third join
        // alone is enough to fail the checks.
        EXPECT_EQ(out_[2], c.verdict);
        EXPECT_EQ(p.stage, qa_transport_preview::REPORTED);
        EXPECT_TRUE(page_errors().empty());
        EXPECT_TRUE(host_.exits.empty());
    }
}

TEST_F(QaLivePagesTest, ARoomOutsideTheServicePathIsRefusedAndNothingIsPrinted) {
    start("qa_online=1&qa_transport=1",
          to_json(Value(Dict{{"url", "wss://elsewhere.test/vortana/ws/K7Q2MN"},
                             {"code", "K7Q2MN"},
                             {"tickets", Array{ticket('a'), ticket('b')}}})));
    // Five seconds pass without a connection, a printed line or an error. A room on another host
    // is refused quietly, whereas a malformed fixture stops the page.
    for (int i = 0; i < 50; ++i)
        frame();
    EXPECT_TRUE(sockets_.urls.empty());
    EXPECT_TRUE(out_.empty());
    EXPECT_TRUE(page_errors().empty());
}

TEST_F(QaLivePagesTest, ABrokenFixtureStopsThePageWithOneLineAndTheExitCode) {
    struct Case {
        const char* query;
        const char* address;
        int status;
        const char* body;
        const char* error;
    };
    // The status alone does not decide: the 404 fails because its body is not JSON. A value of the
    // wrong type counts as missing, as the url of 7 shows, and so does an empty ticket list, while
    // a list with a number in it has a message of its own.
    const std::vector<Case> cases = {
        {"qa_surface=1", PAGE, 404, "<html>not found</html>", "qa-fixture.json is not JSON (HTTP 404)"},
        {"qa_surface=1", "https://qa.test/other/index.html", 200, "", "qa-fixture.json cannot be fetched from https://qa.test/other/qa-fixture.json: connect"},
        {"qa_surface=1", "", 200, "", "qa-fixture.json cannot be fetched: the page has no address"},
        {"qa_surface=1", PAGE, 200, "[1, 2]", "qa-fixture.json is not a JSON object (HTTP 200)"},
        {"qa_surface=1", PAGE, 200, R"({"url": "ws://127.0.0.1:28504"})", "qa-fixture.json has no \"ticket\" (HTTP 200)"},
        {"qa_surface=1", PAGE, 200, R"({"ticket": "t", "url": 7})", "qa-fixture.json has no \"url\" (HTTP 200)"},
        {"qa_online=1&qa_transport=1", PAGE, 200, R"({"url": "wss://x/vortana/ws/A", "tickets": ["t"]})", "qa-fixture.json has no \"code\" (HTTP 200)"},
        {"qa_online=1&qa_transport=1", PAGE, 200, R"({"url": "wss://x/vortana/ws/A", "code": "A", "tickets": []})", "qa-fixture.json has no \"tickets\" (HTTP 200)"},
        {"qa_online=1&qa_transport=1", PAGE, 200, R"({"url": "wss://x/vortana/ws/A", "code": "A", "tickets": ["t", 5]})", "qa-fixture.json's \"tickets\" hold something other than text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        tree_ = std::make_unique<SceneTree>();
        sockets_ = {};
        out_.clear();
        err_.clear();
        host_.exits.clear();
        address_ = c.address;
        start(c.query, c.body, c.status);
        // Several frames run after the failure, so an error reported on every frame or a second
        // call to quit() would show in the comparisons below.
        for (int i = 0; i < 5; ++i)
            frame();
        EXPECT_EQ(page_errors(), std::vector<std::string>{std::string("QA PAGE ERROR: ") + c.error});
        EXPECT_EQ(host_.exits, std::vector<int>{qa_page::PAGE_FAILED_EXIT});
        EXPECT_TRUE(sockets_.urls.empty());
        EXPECT_TRUE(out_.empty());
        EXPECT_FALSE(scene_->menu_shown()) << "the page stopped with the scene hidden";
    }
}

}  // namespace
}  // namespace vortana
