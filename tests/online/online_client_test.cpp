// The online client's session under a synthetic clock, a fake room service and a fake
// WebSocket: the room address check, the service calls, the hello and its ticket, pings, the
// stale and stuck rules, the reconnect schedule, the room's messages, leaving, ranked bot
// matches and the page hook of web builds.
#include "online/online_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "engine/http.hpp"
#include "engine/scene_tree.hpp"
#include "online/client_fakes.hpp"
#include "services/account_portal.hpp"

namespace vortana {
namespace {

constexpr const char* HOST = "https://play.example.test:8443";
constexpr const char* ROOM_URL = "wss://play.example.test:8443/vortana/ws/R1";

std::string ticket(char c) {
    return std::string(64, c);
}

Dict admitted(const std::string& t, const std::string& ws = ROOM_URL) {
    return Dict{{"ok", true}, {"code", "R1"}, {"ws", ws}, {"ticket", t}};
}

// A view the client can apply: the home world with an empty colony.
Dict small_view(std::int64_t winner = -1) {
    return Dict{{"team", 0},     {"planet", -1},     {"home", -1},
                {"name", "Ada"}, {"winner", winner}, {"model", Dict{{"buildings", Array{}}, {"people", Array{}}}}};
}

std::string type_of(const std::string& frame) {
    const JsonResult r = parse_json(frame);
    return r.ok() && r.value.is_dict() ? get_string(r.value.as_dict(), "type", "") : "";
}

class OnlineClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_sink_ = set_log_sink([this](LogLevel, std::string_view line) {
            log_lines.emplace_back(line);
        });
        http.request_override = [this](const HttpRequest& r) {
            const std::string action = r.url.substr(r.url.rfind('/') + 1);
            calls.push_back({action, clock.ticks_msec(), r});
            HttpReply reply;
            reply.status = 200;
            std::deque<Dict>& queue = replies[action];
            if (!raw_reply.empty()) {
                reply.body = std::exchange(raw_reply, {});
            } else if (!queue.empty()) {
                reply.body = to_json(Value(queue.front()));
                queue.pop_front();
            } else if (action == "rooms") {
                reply.body = R"({"ok":true,"rooms":[]})";
            } else {
                reply.body = R"({"ok":false,"error":"connection"})";
            }
            return reply;
        };
        sockets.events = events;
    }
    void TearDown() override { set_log_sink(previous_sink_); }

    online_client& make(const std::function<void(online_client&)>& before_shown = {},
                        bool web = false) {
        online_client::Options o;
        o.http = &http;
        o.service_host = HOST;
        o.sockets = test::fake_sockets(sockets);
        o.clock = &clock;
        o.web = web;
        o.page = &page;
        o.make_screen = [this](online_client&) -> std::unique_ptr<ClientScreen> {
            auto s = std::make_unique<test::RecordingScreen>(events);
            screen = s.get();
            return s;
        };
        auto made = std::make_unique<online_client>(o);
        if (before_shown) before_shown(*made);
        made->closed.connect([this] { ++closed; });
        client = made.get();
        tree.root().add_child(std::move(made));
        http.poll();  // the menu's room list
        return *client;
    }

    // Frames of 100 ms, each with the service transport's poll, for `seconds`.
    void run(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1) {
            clock.advance_usec(100'000);
            http.poll();
            tree.step(0.1);
            if (closed) return;
        }
    }
    test::FakeSocket& socket() {
        EXPECT_TRUE(sockets.current);
        return *sockets.current;
    }
    // Joins room R1 and opens its connection: the hello and the first ping go out.
    void connect(const std::string& t = ticket('a')) {
        replies["join"].push_back(admitted(t));
        client->join_room(" R1 ");
        run(0.1);
        ASSERT_TRUE(sockets.current);
        socket().ready = WebSocketState::open;
        run(0.1);
    }
    // A keyframe of `view` from a fresh stream.
    void deliver_state(const Dict& view = small_view()) {
        online_delta encoder;
        socket().deliver(encoder.encode(view));
        run(0.1);
    }
    std::vector<std::string> sent_types() const {
        std::vector<std::string> out;
        for (const std::string& f : sockets.sent)
            out.push_back(type_of(f));
        return out;
    }
    std::vector<std::int64_t> join_times() const {
        std::vector<std::int64_t> out;
        for (const auto& c : calls)
            if (c.action == "join") out.push_back(c.at_ms);
        return out;
    }
    bool logged(std::string_view part) const {
        return std::any_of(log_lines.begin(), log_lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    struct Call {
        std::string action;
        std::int64_t at_ms;
        HttpRequest request;
    };
    ManualClock clock{1'000'000'000};
    OverrideHttpClient http;
    std::map<std::string, std::deque<Dict>> replies;
    std::string raw_reply;
    std::vector<Call> calls;
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
    test::SocketLog sockets;
    test::FakePage page;
    test::RecordingScreen* screen = nullptr;
    std::vector<std::string> log_lines;
    LogSink previous_sink_;
    SceneTree tree;
    online_client* client = nullptr;
    int closed = 0;
};

TEST(RoomAddressTest, OnlyTheServicesOwnRoomPathOverWssOpens) {
    struct Row {
        const char* ws;
        bool allowed;
    };
    const std::vector<Row> rows = {
        {"wss://play.example.test:8443/vortana/ws/R1", true},
        {"wss://play.example.test:8443/vortana/ws/R1?seat=2", true},
        {"ws://play.example.test:8443/vortana/ws/R1", false},
        {"https://play.example.test:8443/vortana/ws/R1", false},
        {"wss://play.example.test/vortana/ws/R1", false},
        {"wss://play.example.test:9443/vortana/ws/R1", false},
        {"wss://play.example.test:8443.evil.test/vortana/ws/R1", false},
        {"wss://evil.test/?play.example.test:8443/vortana/ws/R1", false},
        {"wss://play.example.test:8443@evil.test/vortana/ws/R1", false},
        {"wss://play.example.test:8443/vortana/service/R1", false},
        {"wss://play.example.test:8443/vortana/ws/", false},
        {"wss://play.example.test:8443/vortana/ws/../service/rooms", false},
        {"wss://play.example.test:8443/vortana/ws/R1 x", false},
        {"wss://play.example.test:8443/vortana/ws/R1\r\nX: y", false},
        {"WSS://play.example.test:8443/vortana/ws/R1", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ws);
        EXPECT_EQ(online_client::room_address_allowed(row.ws, HOST), row.allowed);
    }
    EXPECT_FALSE(online_client::room_address_allowed(ROOM_URL, "http://play.example.test:8443"));
    EXPECT_FALSE(online_client::room_address_allowed(ROOM_URL, ""));
}

TEST_F(OnlineClientTest, ServiceCallsCarryTheirHeadersAndLimitsAndOneRunsAtATime) {
    account_portal portal(account_portal::Options{});
    portal.token = std::string(64, 't');
    make([&](online_client& c) { c.portal = &portal; });
    ASSERT_EQ(calls.size(), 1U);  // the room list of the menu
    const HttpRequest& rooms = calls[0].request;
    EXPECT_EQ(rooms.url, std::string(HOST) + "/vortana/service/rooms");
    EXPECT_EQ(rooms.method, HttpMethod::get);
    EXPECT_TRUE(rooms.body.empty());
    EXPECT_EQ(rooms.timeout_ms, 15'000);
    EXPECT_EQ(rooms.body_limit, 262'144U);
    EXPECT_EQ(rooms.headers, (HttpHeaders{{"Content-Type", "application/json"},
                                          {"X-VG-Client", "vortana"},
                                          {"X-VG-Session", portal.token}}));
    EXPECT_FALSE(client->busy);

    // While a call runs, a second one is refused at once.
    client->request("rooms", Dict{}, [](Dict) {});
    EXPECT_TRUE(client->busy);
    Dict second;
    client->request("join", Dict{}, [&](Dict r) { second = r; });
    EXPECT_EQ(get_string(second, "error", ""), "busy");
    run(0.1);
    EXPECT_FALSE(client->busy);

    // A cooperative room with the bots chooser at 0 asks for one bot.
    client->create_room(true);
    EXPECT_EQ(client->status_text(), "Oda hazırlanıyor…");
    const HttpRequest& create = calls.back().request;
    EXPECT_EQ(create.method, HttpMethod::post);
    EXPECT_EQ(parse_json(create.body).value,
              Value(Dict{{"version", "0.21.0"}, {"slots", 2}, {"bots", 1}, {"cooperative", true}}));
    run(0.1);
    EXPECT_EQ(client->status_text(),
              "Odaya girilemedi: Bağlantıyı ve oda kodunu kontrol edip yeniden deneyin.");

    // Any reply body that is not a JSON object is "connection"; a refusal shows its text.
    raw_reply = "<html>";
    client->join_room("R1");
    run(0.1);
    EXPECT_EQ(client->status_text(),
              "Odaya girilemedi: Bağlantıyı ve oda kodunu kontrol edip yeniden deneyin.");
    replies["join"].push_back(Dict{{"ok", false}, {"error", "room_full"}});
    client->join_room("R1");
    run(0.1);
    EXPECT_EQ(client->status_text(), "Odaya girilemedi: Odadaki tüm yerler dolu.");
    EXPECT_TRUE(sockets.urls.empty());
}

TEST_F(OnlineClientTest, AnAddressOutsideTheRoomPathIsNeverOpened) {
    make();
    replies["join"].push_back(admitted(ticket('a'), "wss://evil.test/vortana/ws/R1"));
    client->join_room("R1");
    run(0.1);
    EXPECT_EQ(client->status_text(), "Oda adresi doğrulanamadı.");
    EXPECT_TRUE(sockets.urls.empty());

    sockets.refuse_connect = true;
    replies["join"].push_back(admitted(ticket('a')));
    client->join_room("R1");
    run(0.1);
    EXPECT_EQ(client->status_text(), "Bağlantı kurulamadı.");
    EXPECT_FALSE(client->peer);
}

TEST_F(OnlineClientTest, HelloCarriesTheTicketOnceAndPingsFollowEveryTenSeconds) {
    make();
    const std::string t = ticket('k');
    replies["join"].push_back(admitted(t));
    client->join_room("R1");
    run(0.2);
    ASSERT_TRUE(sockets.current);
    EXPECT_TRUE(client->holds_ticket());
    socket().ready = WebSocketState::open;
    run(0.1);
    EXPECT_FALSE(client->holds_ticket());
    ASSERT_GE(sockets.sent.size(), 2U);
    EXPECT_EQ(parse_json(sockets.sent[0]).value,
              Value(Dict{{"type", "hello"}, {"version", "0.21.0"}, {"ticket", t}}));
    EXPECT_EQ(type_of(sockets.sent[1]), "ping");
    EXPECT_EQ(sockets.options.inbound_buffer, 1'048'576U);
    EXPECT_EQ(sockets.options.outbound_buffer, 65'536U);
    EXPECT_EQ(sockets.options.max_queued_packets, 64U);

    // Kept alive by the room's pongs for a minute: one hello, a ping every 10 s.
    for (int i = 0; i < 60; ++i) {
        socket().deliver(Dict{{"type", "pong"}});
        run(1.0);
    }
    const auto types = sent_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), "hello"), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), "ping"), 7);

    // A lost connection rejoins with a fresh ticket; the first one is not sent again.
    socket().close_from_peer(1006, "");
    replies["join"].push_back(admitted(ticket('m')));
    run(1.3);
    ASSERT_TRUE(sockets.current);
    socket().ready = WebSocketState::open;
    run(0.1);
    std::vector<std::string> hellos;
    for (const std::string& f : sockets.sent)
        if (type_of(f) == "hello") hellos.push_back(get_string(parse_json(f).value.as_dict(), "ticket", ""));
    EXPECT_EQ(hellos, (std::vector<std::string>{t, ticket('m')}));
    for (const std::string& line : log_lines) {
        EXPECT_EQ(line.find(t), std::string::npos) << line;
        EXPECT_EQ(line.find(ticket('m')), std::string::npos) << line;
    }
}

TEST_F(OnlineClientTest, RejoinsFollowTheScheduleAndTheFirstStateResetsIt) {
    make();
    connect();
    deliver_state();
    ASSERT_TRUE(client->connection_ready);
    const std::int64_t lost = clock.ticks_msec();
    socket().close_from_peer(1011, "restart");
    run(50.0);
    EXPECT_TRUE(client->reconnecting);
    EXPECT_TRUE(logged("VORTANA NET reconnect code=1011 reason=restart"));
    EXPECT_EQ(client->loading_text(), "Bağlantı yenileniyor… Koloniniz korunuyor.");
    std::vector<std::int64_t> after;
    for (const std::int64_t at : join_times())
        if (at > lost) after.push_back((at - lost + 50) / 1000);
    // 1 s after the loss, then 2, 4, 8, 15, 15 s after the previous attempt began.
    ASSERT_GE(after.size(), 6U);
    EXPECT_EQ(std::vector<std::int64_t>(after.begin(), after.begin() + 6),
              (std::vector<std::int64_t>{1, 3, 7, 15, 30, 45}));

    // Admitted, but lost again before any state: the count goes on.
    replies["join"].push_back(admitted(ticket('b')));
    run(15.0);
    ASSERT_TRUE(sockets.current);
    EXPECT_EQ(client->reconnect_attempt, 7);
    socket().ready = WebSocketState::open;
    run(0.1);
    deliver_state();
    EXPECT_FALSE(client->reconnecting);
    EXPECT_EQ(client->reconnect_attempt, 0);
    EXPECT_TRUE(client->loading_text().empty());

    // After a state the next losses wait 1, 2, 4 s again.
    const std::int64_t again = clock.ticks_msec();
    socket().close_from_peer(1006, "");
    run(8.0);
    after.clear();
    for (const std::int64_t at : join_times())
        if (at > again) after.push_back((at - again + 50) / 1000);
    EXPECT_EQ(after, (std::vector<std::int64_t>{1, 3, 7}));
}

TEST_F(OnlineClientTest, NoAttemptStartsWhileAServiceCallRuns) {
    make();
    connect();
    deliver_state();
    socket().close_from_peer(1006, "");
    client->busy = true;  // a call of the game screen's, say
    run(3.0);
    EXPECT_TRUE(join_times().size() == 1U);  // only the first join of connect()
    client->busy = false;
    run(0.1);
    EXPECT_EQ(join_times().size(), 2U);
}

TEST_F(OnlineClientTest, ASilentConnectionIsStaleAfterThirtySecondsAndAStuckOneAfterTwenty) {
    make();
    connect();
    deliver_state();
    replies["join"].push_back(admitted(ticket('c')));
    run(29.8);
    EXPECT_TRUE(sockets.closes.empty());
    run(0.4);
    ASSERT_EQ(sockets.closes.size(), 1U);
    EXPECT_EQ(sockets.closes[0], (std::pair<int, std::string>{1000, "stale connection"}));
    EXPECT_TRUE(client->reconnecting);
    EXPECT_FALSE(client->peer);
    EXPECT_TRUE(logged("VORTANA NET reconnect code=1000 reason=stale connection"));
    const std::size_t joins = join_times().size();
    run(1.2);
    EXPECT_EQ(join_times().size(), joins + 1);

    // The new connection never opens: lost 20 s after it was made.
    ASSERT_TRUE(sockets.current);
    const test::FakeSocket* stuck = sockets.current;
    run(19.5);
    EXPECT_EQ(sockets.current, stuck);
    run(1.0);
    EXPECT_NE(sockets.current, stuck);
    EXPECT_TRUE(client->reconnecting);
}

TEST_F(OnlineClientTest, ACloseForAnotherTabReturnsToTheMenuWithoutRejoining) {
    make();
    connect();
    deliver_state();
    ASSERT_TRUE(screen);
    socket().close_from_peer(1008, "reconnected");
    run(0.1);
    EXPECT_FALSE(client->reconnecting);
    EXPECT_FALSE(client->state.started);
    EXPECT_FALSE(client->screen);
    EXPECT_TRUE(client->menu_shown());
    EXPECT_EQ(client->status_text(), "Bu maç başka bir sekmede veya cihazda açıldı.");
    const std::size_t joins = join_times().size();
    run(30.0);
    EXPECT_EQ(join_times().size(), joins);
}

TEST_F(OnlineClientTest, FinalRefusalsEndReconnectingOthersAreRetried) {
    struct Row {
        const char* error;
        bool ranked;
        bool still_reconnecting;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"room_full", false, true, ""},
        {"busy", false, true, ""},
        {"room_finished", false, false, "Bu maç tamamlandı. Sıralamalı yeni bot maçı başlatın."},
        {"room_missing", false, false, "Bağlantıyı ve oda kodunu kontrol edip yeniden deneyin."},
        {"room_finished", true, false, "Bu maç tamamlandı. Sıralamalı yeni bot maçı başlatın."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.error) + (row.ranked ? " ranked" : ""));
        if (client) client->detach_and_free();
        tree.step(0.0);
        client = nullptr;
        sockets.current = nullptr;
        make([&](online_client& c) { c.resume_bot_code = row.ranked ? "R1" : ""; });
        if (row.ranked) replies["solo"].push_back(admitted(ticket('a')));
        run(0.2);
        if (!row.ranked) {
            connect();
        } else {
            socket().ready = WebSocketState::open;
            run(0.1);
        }
        deliver_state();
        socket().close_from_peer(1006, "");
        replies["join"].push_back(Dict{{"ok", false}, {"error", row.error}});
        run(1.3);
        EXPECT_EQ(client->reconnecting, row.still_reconnecting);
        if (row.still_reconnecting) continue;
        EXPECT_FALSE(client->state.started);
        EXPECT_TRUE(client->loading_text().empty());
        EXPECT_EQ(client->bot_error_shown(), row.ranked);
        if (!row.ranked) {
            EXPECT_EQ(client->status_text(), row.text);
        }
    }
}

TEST_F(OnlineClientTest, WelcomeLobbyAndStateAreHandledAsTheRoomMeansThem) {
    make();
    connect();
    client->sequence = 12;
    socket().deliver(Dict{{"type", "welcome"}, {"owner", true}, {"started", false}, {"sequence", 40},
                          {"members", Array{Dict{{"name", "Ada"}}, Dict{{"name", "Bora"}}}}});
    run(0.1);
    EXPECT_EQ(client->sequence, 40);
    EXPECT_EQ(client->status_text(), "ODA KODU: R1\nKomutanlar: Ada, Bora");
    ASSERT_TRUE(client->start_button());
    EXPECT_EQ(client->start_button()->name(), "StartMatch");
    EXPECT_TRUE(client->start_button()->is_visible());
    socket().deliver(Dict{{"type", "lobby"}, {"owner", false}, {"members", Array{}}});
    run(0.1);
    EXPECT_FALSE(client->start_button()->is_visible());
    EXPECT_EQ(client->sequence, 40);  // a lobby without a number keeps it

    // Unreadable frames are ignored; a state that decodes is acknowledged before it applies.
    socket().deliver("not json");
    socket().deliver("[1,2]");
    events->clear();
    online_delta encoder;
    socket().deliver(encoder.encode(small_view()));
    run(0.1);
    ASSERT_GE(events->size(), 2U);
    EXPECT_EQ(events->at(0), R"(sent {"type":"ack","sequence":1})");
    EXPECT_TRUE(events->at(1).starts_with("screen "));
    EXPECT_TRUE(client->connection_ready);
    EXPECT_TRUE(client->state.started);

    // A delta of another base is neither acknowledged nor applied; the stream is asked anew once.
    Dict delta = encoder.encode(small_view());
    delta.set("base", 7);
    events->clear();
    socket().deliver(delta);
    socket().deliver(delta);
    run(0.1);
    EXPECT_EQ(*events, (std::vector<std::string>{R"(sent {"type":"view","planet":-1})"}));

    socket().deliver(Dict{{"type", "command_result"}, {"sequence", 41}, {"ok", true}, {"server_ms", 2.5}});
    socket().deliver(Dict{{"type", "view_result"}, {"ok", false}, {"planet", 2}});
    run(0.1);
    EXPECT_EQ(client->last_server_ms, 2.5);
    EXPECT_NE(std::find(events->begin(), events->end(), "screen reset_view_choice:-1"), events->end());

    // After a reconnection into the started match, welcome asks for the planet watched.
    socket().close_from_peer(1006, "");
    replies["join"].push_back(admitted(ticket('z')));
    run(1.3);
    socket().ready = WebSocketState::open;
    run(0.1);
    sockets.sent.clear();
    socket().deliver(Dict{{"type", "welcome"}, {"owner", true}, {"started", true}, {"sequence", 3}});
    run(0.1);
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"view"}));
    EXPECT_EQ(client->sequence, 40);
}

TEST_F(OnlineClientTest, LeavingClosesAtOnceOrWaitsForTheSave) {
    struct Row {
        const char* name;
        bool state;
        std::int64_t winner;
        bool connected;
        bool waits;
    };
    const std::vector<Row> rows = {
        {"before the first state", false, -1, true, false},
        {"after a winner is known", true, 1, true, false},
        {"while disconnected", true, -1, false, false},
        {"during the match", true, -1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        closed = 0;
        sockets = test::SocketLog{};
        sockets.events = events;
        make();
        connect();
        if (row.state) deliver_state(small_view(row.winner));
        if (!row.connected) socket().close_from_peer(1006, "");
        run(0.1);
        sockets.sent.clear();
        client->leave();
        if (!row.waits) {
            EXPECT_EQ(closed, 1);
            if (row.connected) {
                ASSERT_FALSE(sockets.closes.empty());
                EXPECT_EQ(sockets.closes.back(), (std::pair<int, std::string>{1000, "leave"}));
            }
            tree.step(0.0);
            continue;
        }
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(sent_types(), (std::vector<std::string>{"save_leave"}));
        EXPECT_EQ(client->loading_text(), "Oyun kaydediliyor…");
        client->leave();  // once is enough
        EXPECT_EQ(sent_types().size(), 1U);

        // Unanswered for 15 s: back in the match with a notice.
        for (int i = 0; i < 16; ++i) {
            socket().deliver(Dict{{"type", "pong"}});
            run(1.0);
        }
        EXPECT_FALSE(client->leaving);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->notices.back(),
                  "Kayıt onayı alınamadı. Kaydet ve Çık işlemini yeniden deneyin.");

        // Refused: a notice again. A welcome while leaving sends the request again.
        client->leave();
        socket().deliver(Dict{{"type", "save_leave_result"}, {"ok", false}});
        run(0.1);
        EXPECT_FALSE(client->leaving);
        EXPECT_EQ(screen->notices.back(), "Kayıt yazılamadı. Kaydet ve Çık işlemini yeniden deneyin.");
        client->leave();
        sockets.sent.clear();
        socket().deliver(Dict{{"type", "welcome"}, {"owner", true}});
        run(0.1);
        EXPECT_EQ(sent_types(), (std::vector<std::string>{"save_leave"}));
        socket().deliver(Dict{{"type", "save_leave_result"}, {"ok", true}, {"paused", false}});
        run(0.1);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(OnlineClientTest, AnOversizedPacketMakesTheClientLeave) {
    make();
    connect();
    deliver_state();
    sockets.sent.clear();
    socket().inbox.push_back({"", 1'048'577, true});
    socket().deliver(Dict{{"type", "welcome"}, {"owner", true}});
    run(0.1);
    // The save-and-leave goes out; what followed the large frame is not handled.
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"save_leave"}));
    EXPECT_TRUE(client->leaving);
}

TEST_F(OnlineClientTest, ARankedBotMatchStartsItselfOnceAndShowsRefusalsOnItsErrorScreen) {
    make([](online_client& c) { c.bot_start_count = 9; });
    EXPECT_EQ(client->loading_text(), "Oyun hazırlanıyor…");
    replies["solo"].push_back(admitted(ticket('s')));
    run(0.1);
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(parse_json(calls[0].request.body).value,
              Value(Dict{{"version", "0.21.0"}, {"action", "new"}, {"bots", 4}}));
    run(0.1);
    socket().ready = WebSocketState::open;
    run(0.1);
    sockets.sent.clear();
    socket().deliver(Dict{{"type", "welcome"}, {"owner", true}, {"started", false}});
    socket().deliver(Dict{{"type", "lobby"}, {"owner", true}});
    run(0.1);
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"start"}));
    EXPECT_FALSE(client->menu_shown());
    EXPECT_EQ(client->loading_text(), "Oyun hazırlanıyor…");
    deliver_state();
    EXPECT_TRUE(client->loading_text().empty());
    EXPECT_FALSE(client->bot_launching);

    // A resumed match that the service refuses.
    client->detach_and_free();
    tree.step(0.0);
    calls.clear();
    make([](online_client& c) { c.resume_bot_code = "OLD1"; });
    EXPECT_EQ(client->loading_text(), "Kayıtlı maç açılıyor…");
    replies["solo"].push_back(Dict{{"ok", false}, {"error", "room_archived"}});
    run(0.2);
    EXPECT_EQ(parse_json(calls[0].request.body).value,
              Value(Dict{{"version", "0.21.0"}, {"action", "resume"}, {"code", "OLD1"}}));
    EXPECT_TRUE(client->bot_error_shown());
    EXPECT_TRUE(client->loading_text().empty());
    EXPECT_FALSE(client->auto_start_bot);
}

TEST_F(OnlineClientTest, AHiddenWebPageKeepsPollingAndTellsTheRoom) {
    make([](online_client& c) {
        c.request_override = [](const std::string& action, const Dict&) {
            return action == "join" ? admitted(ticket('w')) : Dict{{"ok", true}, {"rooms", Array{}}};
        };
    }, true);
    client->join_room("R1");
    EXPECT_EQ(page.starts, 1);
    socket().ready = WebSocketState::open;
    sockets.sent.clear();
    page.set_hidden(true);
    // The callback runs the frame step (hello, ping) and then reports the page hidden.
    EXPECT_EQ(sent_types(), (std::vector<std::string>{"hello", "ping", "visibility"}));
    EXPECT_TRUE(get_bool(parse_json(sockets.sent.back()).value.as_dict(), "hidden", false));
    page.timer();
    page.timer();
    page.set_hidden(false);
    const auto types = sent_types();
    EXPECT_EQ(std::count(types.begin(), types.end(), "visibility"), 4);
    EXPECT_FALSE(get_bool(parse_json(sockets.sent.back()).value.as_dict(), "hidden", true));
    client->leave();
    EXPECT_EQ(page.stops, 1);
    EXPECT_FALSE(page.tick);
}

TEST_F(OnlineClientTest, ALobbyLostBeforeTheStartIsOfferedAgainAfterTheRejoin) {
    make();
    connect();
    socket().deliver(Dict{{"type", "welcome"}, {"owner", true}, {"started", false},
                          {"members", Array{Dict{{"name", "Ada"}}}}});
    run(0.1);
    socket().close_from_peer(1006, "");
    replies["join"].push_back(admitted(ticket('l')));
    run(1.3);
    EXPECT_EQ(client->loading_text(), "Bağlantı yenileniyor… Koloniniz korunuyor.");
    socket().ready = WebSocketState::open;
    run(0.1);
    socket().deliver(Dict{{"type", "lobby"}, {"owner", true}, {"members", Array{Dict{{"name", "Ada"}}}}});
    run(0.1);
    EXPECT_FALSE(client->reconnecting);
    EXPECT_TRUE(client->loading_text().empty());
    EXPECT_EQ(client->status_text(), "ODA KODU: R1\nKomutanlar: Ada");
    ASSERT_TRUE(client->start_button());
    EXPECT_TRUE(client->start_button()->is_visible());
}

TEST_F(OnlineClientTest, StatesWhileSavingKeepTheSavingOverlay) {
    make();
    connect();
    online_delta encoder;
    socket().deliver(encoder.encode(small_view()));
    run(0.1);
    client->leave();
    socket().deliver(encoder.encode(small_view()));
    run(0.1);
    EXPECT_TRUE(client->leaving);
    EXPECT_EQ(client->loading_text(), "Oyun kaydediliyor…");
}

TEST_F(OnlineClientTest, HostileFramesAreReadTolerantly) {
    make();
    connect();
    deliver_state();
    const std::vector<std::string> frames = {
        R"({"type":5})",
        R"({"type":"state","full":[]})",
        R"({"type":"state","sequence":"x","full":{"planet":"x","model":7}})",
        R"({"type":"state","sequence":2,"full":{"planet":-1,"home":-1,"winner":"no",)"
        R"("model":{"buildings":{"a":1},"people":[null,3],"explored":"all","natives":[1]},)"
        R"("flights":{"x":1},"factions":7,"conquests":"x","attack_locations":[{}],)"
        R"("orbit_station":[],"ships":[{"id":"x"}],"laser":[{"a":[1],"b":null}],"stock":3}})",
        R"({"type":"state","sequence":3,"base":2,"set":[[["model","people"],{"q":1}],[[],1],[7,1]],"remove":"x"})",
        R"({"type":"state","sequence":4,"base":3,"set":[[["model","buildings"],[{"id":1e300,"x":"y"}]]],"remove":[]})",
        R"({"type":"welcome","members":"x","sequence":"9","owner":"yes"})",
        R"({"type":"lobby","members":[1,null,{"name":7}]})",
        R"({"type":"command_result","server_ms":"x","sequence":{}})",
        R"({"type":"view_result","ok":"maybe"})",
        R"({"type":"landing_preview","record":[]})",
        R"({"type":"save_leave_result","ok":true})",
        std::string(200, '[') + std::string(200, ']'),
        "\xff\xfe{",
    };
    for (const std::string& f : frames) {
        SCOPED_TRACE(f.substr(0, 80));
        socket().deliver(f);
        run(0.1);
        ASSERT_EQ(closed, 0);
        ASSERT_TRUE(client->peer);
    }
    EXPECT_TRUE(client->state.started);
    EXPECT_GE(client->sequence, 0);
}

}  // namespace
}  // namespace vortana
