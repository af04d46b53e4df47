// The online game screen over a real online client, a fake room service and a fake WebSocket
// under a synthetic clock: placement commands and their pending ghost, how results settle, the
// planet chooser, the warp overlay of an arriving fleet and the arrival landing picker.
#include "online/online_game_screen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/landing_picker.hpp"
#include "core/clock.hpp"
#include "core/json.hpp"
#include "engine/http.hpp"
#include "engine/input_event.hpp"
#include "engine/scene_tree.hpp"
#include "engine/widgets.hpp"
#include "online/client_fakes.hpp"
#include "online/online_client.hpp"
#include "online/online_delta.hpp"
#include "online/warp_travel.hpp"

namespace vortana {
namespace {

// The smallest view the tests need: team 0 looks at planet -1, which is also its home, no team has
// won (-1), and there are no flights. Tests copy it and set the keys they care about.
Dict base_view() {
    return Dict{{"team", 0},      {"planet", -1},     {"home", -1},   {"name", "Ada"},
                {"winner", -1},   {"flights", Array{}},
                {"model", Dict{{"buildings", Array{}}, {"people", Array{}}}}};
}

// One fleet whose id and group are both 7, carrying ship 11. Phase and remaining seconds vary by
// test while total stays at 30, so a check can tell the remaining time from the full trip. With
// choose_on_arrival set, the flight ends in a landing choice.
Dict flight(const std::string& phase, double remaining, std::int64_t target = 1) {
    return Dict{{"id", 7},           {"group", 7},       {"target", target},
                {"origin", -1},      {"ship_id", 11},    {"phase", phase},
                {"remaining", remaining}, {"total", 30.0}, {"choose_on_arrival", true}};
}

class OnlineGameScreenTest : public ::testing::Test {
  protected:
    // Walks the client through the whole join: the join reply supplies the socket address and
    // ticket, the socket opens, and the first view arrives. The screen pointer is checked after
    // that view, since the tests use it without further checks.
    void SetUp() override {
        http.request_override = [](const HttpRequest& r) {
            // The URL's ending picks the reply: a join gets its ticket, and any other request gets
            // an empty room list.
            const bool join = r.url.ends_with("/join");
            return HttpReply{HttpError::none, 200,
                             join ? to_json(Value(Dict{{"ok", true},
                                                       {"code", "R1"},
                                                       {"ws", "wss://play.example.test/vortana/ws/R1"},
                                                       {"ticket", std::string(64, 'a')}}))
                                  : std::string(R"({"ok":true,"rooms":[]})")};
        };
        online_client::Options o;
        o.http = &http;
        o.service_host = "https://play.example.test";
        o.sockets = test::fake_sockets(sockets);
        o.clock = &clock;
        // The factory hands ownership of the screen to the client and keeps a raw pointer for the
        // tests. That pointer is good for as long as the client keeps this screen.
        o.make_screen = [this](online_client& c) -> std::unique_ptr<ClientScreen> {
            auto s = std::make_unique<online_game_screen>(c, online_game_screen::Options{});
            s->build_game();
            screen = s.get();
            return s;
        };
        client = &tree.root().emplace_child<online_client>(o);
        client->set_rect({{0, 0}, {1280, 720}});
        http.poll();
        client->join_room("R1");
        run(0.1);
        // The test plays the server here: it marks the fake socket open, then runs a step so that
        // the client can act on it.
        sockets.current->ready = WebSocketState::open;
        run(0.1);
        state(base_view());
        ASSERT_TRUE(screen);
        // Drops what was sent while joining, so each test counts just the messages it causes
        // itself.
        sockets.sent.clear();
    }

    // Moves the clock, the HTTP replies and the scene tree together in steps of 0.1 s. The small
    // tolerance absorbs rounding: ten additions of 0.1 give slightly less than 1.0, and without it
    // run(1.0) would take an eleventh step.
    void run(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.1) {
            clock.advance_usec(100'000);
            http.poll();
            tree.step(0.1);
        }
    }
    // Sends a view through the encoder, which lives as long as the fixture and keeps its state
    // from one call to the next. A test that opens a new connection therefore has to replace the
    // encoder before sending another view.
    void state(const Dict& view) {
        sockets.current->deliver(encoder.encode(view));
        run(0.1);
    }
    void deliver(const Dict& message) {
        sockets.current->deliver(message);
        run(0.1);
    }
    // Parses the logged frames again on every call and returns those of one type in the order they
    // were sent. Frames that are not valid JSON are passed over.
    std::vector<Dict> sent(std::string_view type) const {
        std::vector<Dict> out;
        for (const std::string& f : sockets.sent) {
            const JsonResult r = parse_json(f);
            if (r.ok() && get_string_view(r.value.as_dict(), "type", "") == type)
                out.push_back(r.value.as_dict());
        }
        return out;
    }
    colony_map& map() { return *screen->ui()->map_view; }
    // A click is a press and a release at the same point. The point is projected from fixed map
    // coordinates, so it hits the same map spot wherever the view stands.
    void click_map(MouseButton button = MouseButton::left) {
        const Point at = map().project(Vec2{20.0, 20.0});
        map().handle_input(MouseButtonEvent{.button = button, .pressed = true, .position = at});
        map().handle_input(MouseButtonEvent{.button = button, .pressed = false, .position = at});
    }
    // Answers a command by its sequence number. The note key is left out when the text is empty,
    // which lets a test see what the screen shows for a result without a note.
    void result(std::int64_t sequence, bool ok, std::string event = "", std::string note = "") {
        Dict r{{"type", "command_result"}, {"sequence", sequence}, {"ok", ok},
               {"reply", Dict{{"role", "worker"}, {"event", event}}}};
        if (!note.empty()) r.set("note", note);
        deliver(r);
    }

    // The client gets pointers to the clock and the HTTP fake, and its sockets log to the socket
    // fake. Members are destroyed in reverse order, so these three must stay declared before the
    // tree that holds the client.
    ManualClock clock{1'000'000'000};
    OverrideHttpClient http;
    test::SocketLog sockets;
    SceneTree tree;
    online_delta encoder;
    online_client* client = nullptr;
    online_game_screen* screen = nullptr;
};

TEST_F(OnlineGameScreenTest, PlacementClickSendsOneMapCommandAndSettlesByItsResult) {
    struct Row {
        const char* name;
        bool ok;
        const char* event;
        // The placement is switched away and back before the result comes, so it has the same name
        // again but is a newer choice.
        bool changed_meanwhile;
        bool placement_ends;
    };
    // The third row shows that ok alone does not settle a placement: a reply whose event is
    // "reject" keeps it active, just as a refusal does.
    const std::vector<Row> rows = {
        {"accepted", true, "accept", false, true},
        {"accepted, placement changed meanwhile", true, "accept", true, false},
        {"reject event despite ok", true, "reject", false, false},
        {"refused", false, "", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sockets.sent.clear();
        map().set_placement("house");
        click_map();
        std::vector<Dict> commands = sent("command");
        ASSERT_EQ(commands.size(), 1U);
        const Dict command = get_dict(commands[0], "command");
        EXPECT_EQ(get_string(command, "op", ""), "map");
        EXPECT_EQ(get_string(command, "placement", ""), "house");
        EXPECT_EQ(get_int(command, "planet", -99), -1);
        EXPECT_TRUE(get_dict(command, "selection").has("deposit"));
        const std::int64_t number = get_int(commands[0], "sequence", 0);
        // The pending order is filed under the command's sequence number, which is how the result
        // finds it again.
        ASSERT_EQ(map().pending_orders.count(number), 1U);
        EXPECT_EQ(get_string(map().pending_orders[number], "placement", ""), "house");

        click_map();  // a second placement click before the result
        EXPECT_EQ(sent("command").size(), 1U);

        // Going from house to farm and back leaves the text equal, so comparing names could not
        // tell the old choice from the new one. The accepted result must leave the new choice
        // alone.
        if (row.changed_meanwhile) {
            map().set_placement("farm");
            map().set_placement("house");
        }
        result(number, row.ok, row.event);
        // The pending order goes away whatever the outcome; the rows differ in whether the
        // placement itself ends.
        EXPECT_TRUE(map().pending_orders.empty());
        EXPECT_EQ(map().placement().empty(), row.placement_ends);
        // Three of the four rows leave the house selected, so it is cleared before the next row
        // starts.
        map().set_placement({});
    }
}

TEST_F(OnlineGameScreenTest, RefusalsShowTheirNoteAndOldResultsAreIgnored) {
    // Two commands are left open at once so that their results can arrive in the wrong order.
    const std::int64_t first = screen->issue(Dict{{"op", "orbit_refuel"}});
    const std::int64_t second = screen->issue(Dict{{"op", "orbit_refuel"}});
    ASSERT_GT(second, first);
    // This refusal carries no note, so the screen falls back to its standard text.
    result(second, false);
    colony_ui& ui = *screen->ui();
    EXPECT_EQ(ui.local_notice, online_game_screen::REFUSED_NOTE);
    EXPECT_TRUE(ui.local_notice_error);

    // The earlier number arrives late: it is not applied.
    result(first, false, "", "Depo → dolu");
    EXPECT_EQ(ui.local_notice, online_game_screen::REFUSED_NOTE);

    // The arrow in a note is shown as a colon, and an accepted result also clears the error mark
    // left by the earlier refusal.
    const std::int64_t third = screen->issue(Dict{{"op", "orbit_refuel"}});
    result(third, true, "", "Yakıt → alındı");
    EXPECT_EQ(ui.local_notice, "Yakıt : alındı");
    EXPECT_FALSE(ui.local_notice_error);

    // A lost connection: commands are dropped without using a number.
    const std::int64_t before = client->sequence;
    sockets.current->close_from_peer(1006, "");
    run(0.1);
    // Zero is the return value for a command that was not sent. The client's counter must stay
    // where it was.
    EXPECT_EQ(screen->issue(Dict{{"op", "orbit_refuel"}}), 0);
    EXPECT_EQ(client->sequence, before);
}

TEST_F(OnlineGameScreenTest, ChooserListsTheViewedPlanetAndRefillsOnlyOnChange) {
    Dict view = base_view();
    view.set("viewable_planets", Array{2, 0});
    state(view);
    OptionButton& chooser = *screen->planet_choice();
    // The list has two planets but the chooser three entries: the viewed planet -1 is added, and
    // the entries run in ascending order as -1, 0, 2. The metadata holds the planet number, which
    // differs from the entry's index.
    ASSERT_EQ(chooser.item_count(), 3);
    EXPECT_EQ(chooser.item_metadata(0).as_int(-99), -1);
    EXPECT_EQ(chooser.item_metadata(1).as_int(-99), 0);
    EXPECT_EQ(chooser.item_metadata(2).as_int(-99), 2);
    EXPECT_EQ(chooser.item_text(0), screen->planet_name(-1));
    EXPECT_EQ(chooser.selected(), 0);

    chooser.add_item("marker", 99);  // survives as long as the chooser is not refilled
    state(view);
    EXPECT_EQ(chooser.item_count(), 4);
    view.set("viewable_planets", Array{0});
    state(view);
    // A refill leaves -1 and 0. The marker is gone, which shows that the list was rebuilt rather
    // than extended.
    EXPECT_EQ(chooser.item_count(), 2);

    // Choosing a planet asks the room for its view.
    sockets.sent.clear();
    // Entry 1 now stands for planet 0, so the request must carry the metadata and not the index.
    chooser.choose(1);
    ASSERT_EQ(sent("view").size(), 1U);
    EXPECT_EQ(get_int(sent("view")[0], "planet", -99), 0);
}

TEST_F(OnlineGameScreenTest, ArrivingFleetGetsItsWarpAndOneLandingOffer) {
    Dict view = base_view();
    view.set("flights", Array{flight("travel", 2.0)});
    state(view);
    warp_travel* warp = screen->warp();
    ASSERT_TRUE(warp);
    // The overlay lasts for the 2 seconds the flight has left, not for its total of 30.
    EXPECT_DOUBLE_EQ(warp->seconds, 2.0);
    EXPECT_TRUE(warp->hold_until_ready);

    // Runs just past the 2 seconds. The overlay is complete but stays up, and no preview is
    // requested while the flight's phase is still "travel".
    run(2.1);
    EXPECT_TRUE(warp->completed);
    EXPECT_TRUE(screen->warp());  // held for the picker
    EXPECT_TRUE(sent("landing_preview").empty());

    view.set("flights", Array{flight("choose_landing", 0.0)});
    state(view);
    // The same view is sent twice on purpose: a group waiting to land must be offered once, not
    // once per view.
    state(view);
    ASSERT_EQ(sent("landing_preview").size(), 1U);
    EXPECT_EQ(get_int(sent("landing_preview")[0], "target", -99), 1);
    ASSERT_TRUE(screen->landing_request);
    EXPECT_EQ(screen->landing_request->ships, std::vector<std::int64_t>{11});

    const Dict record{{"model", Dict{{"buildings", Array{}}, {"people", Array{}}}},
                      {"ships", Array{}},
                      {"stock", Dict{}},
                      {"colonized", false}};
    // A preview for planet 2 does not match the open request for planet 1, so it must not open a
    // picker. The matching one below opens it and takes down the overlay.
    deliver(Dict{{"type", "landing_preview"}, {"target", 2}, {"record", record}});
    EXPECT_FALSE(screen->picker());
    deliver(Dict{{"type", "landing_preview"}, {"target", 1}, {"record", record}});
    ASSERT_TRUE(screen->picker());
    EXPECT_FALSE(screen->warp());
    EXPECT_EQ(screen->picker()->target, 1);

    // Cancelled: the group stays offered; only the flight row's button asks again.
    screen->picker()->cancelled.emit();
    run(0.1);
    EXPECT_FALSE(screen->picker());
    state(view);
    // The count is still 1 because the view alone does not reopen the offer; pressing the button
    // raises it to 2.
    EXPECT_EQ(sent("landing_preview").size(), 1U);
    ASSERT_TRUE(screen->flight_button()->is_visible());
    screen->flight_button()->pressed.emit();
    EXPECT_EQ(sent("landing_preview").size(), 2U);
}

// Follows one picker through a lost connection, a refusal and an acceptance. The flight is first
// seen already waiting to land, and the preview is requested without any overlay before it.
TEST_F(OnlineGameScreenTest, ConfirmedLandingWaitsForItsResult) {
    Dict view = base_view();
    view.set("flights", Array{flight("choose_landing", 0.0)});
    state(view);
    ASSERT_EQ(sent("landing_preview").size(), 1U);
    const Dict model{{"buildings", Array{}}, {"people", Array{}}};
    deliver(Dict{{"type", "landing_preview"}, {"target", 1}, {"record", Dict{{"model", model}}}});
    landing_picker* picker = screen->picker();
    ASSERT_TRUE(picker);

    picker->confirmed.emit(Cell{30, 31});
    picker->confirmed.emit(Cell{32, 33});  // ignored while submitting
    const std::vector<Dict> commands = sent("command");
    ASSERT_EQ(commands.size(), 1U);
    const Dict command = get_dict(commands[0], "command");
    EXPECT_EQ(get_string(command, "op", ""), "land_fleet");
    EXPECT_EQ(get_int(command, "group", -1), 7);
    EXPECT_EQ(get_int(command, "x", -1), 30);
    EXPECT_EQ(get_int(command, "y", -1), 31);
    EXPECT_TRUE(picker->submitting);
    EXPECT_TRUE(picker->confirm_button->is_disabled());

    // A lost connection takes the result with it: the picker can be used again.
    sockets.current->close_from_peer(1006, "");
    run(0.1);
    EXPECT_FALSE(picker->submitting);
    // Gives the client time to rejoin by itself; the fake then supplies a new socket, which has to
    // be opened by hand again.
    run(1.2);  // the rejoin
    ASSERT_TRUE(sockets.current);
    sockets.current->ready = WebSocketState::open;
    run(0.1);
    // The new connection has seen no views yet, so the encoder starts afresh as well.
    encoder = online_delta{};
    state(view);
    ASSERT_EQ(screen->picker(), picker);
    picker->confirmed.emit(Cell{30, 31});
    EXPECT_TRUE(picker->submitting);
    // The log was not cleared, so this counts the command sent before the loss and the new one
    // after it.
    ASSERT_EQ(sent("command").size(), 2U);

    // A refusal keeps the same picker open with a message and ends the submitting state, so the
    // player can confirm again.
    result(get_int(sent("command").back(), "sequence", 0), false);
    ASSERT_EQ(screen->picker(), picker);
    EXPECT_FALSE(picker->submitting);
    EXPECT_EQ(picker->label->text(), online_game_screen::LANDING_REFUSED);

    picker->confirmed.emit(Cell{30, 31});
    const std::int64_t again = get_int(sent("command").back(), "sequence", 0);
    result(again, true, "", "İniş → onaylandı");
    run(0.1);
    // Acceptance removes both the picker and the request behind it. The checks go through the
    // screen, not through the picker pointer kept earlier.
    EXPECT_FALSE(screen->picker());
    EXPECT_FALSE(screen->landing_request);
}

TEST_F(OnlineGameScreenTest, ToolbarHoldsTheClientsControlsInOrder) {
    colony_ui& ui = *screen->ui();
    std::vector<std::string> captions;
    for (Node* n : ui.toolbar->children())
        if (auto* b = dynamic_cast<Button*>(n); b && b->name() != "PlanetChoice")
            captions.push_back(b->caption().substr(0, b->caption().find(" • ")));
    // Guards the subtraction below, which would step before the start of a shorter list. Only the
    // last six captions are compared, so other buttons may come before them.
    ASSERT_GE(captions.size(), 6U);
    const std::vector<std::string> tail(captions.end() - 6, captions.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"ANA KOLONİ", "GEMİ GÖNDER", "YÖRÜNGEDEN YAKIT AL",
                                              "ÖĞRETİCİ", "ODADAN AYRIL", "KOLONİLER"}));
    EXPECT_EQ(screen->planet_choice()->tooltip(),
              "Yalnız görüntüyü değiştirir; gemileri hareket ettirmez.");
    // The base view has no flights, so the row for them stays hidden.
    EXPECT_FALSE(screen->flight_row()->is_visible());
}

}  // namespace
}  // namespace vortana
