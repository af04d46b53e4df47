// The online game screen drawn through the OpenGL canvas offscreen, over a developed colony as
// a room's state brings it: the toolbar with the planet chooser and the client's buttons, the
// status line and the flight row of a fleet on its way, as the review picture
// <build>/art-review/online-game.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backends/review_rig.hpp"
#include "campaign/campaign.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/json.hpp"
#include "developed_colony.hpp"
#include "engine/http.hpp"
#include "engine/scene_tree.hpp"
#include "online/online_client.hpp"
#include "online/online_delta.hpp"
#include "online/online_game_screen.hpp"
#include "simulation/colony_model.hpp"
#include "support/open_websocket.hpp"
#include "support/test_clock.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

// Joins a made-up online room without a network, feeds the client one state built from a locally
// developed colony, and saves a picture of the resulting game screen. Canned HTTP replies carry
// the client through the room list and the join, and a test socket takes the place of the
// connection. The state then passes through the delta encoder into the client, a few timed steps
// and layouts let the screen take it up, and the flight row and the refuel button must be visible
// before the tree is drawn.
TEST(OnlineGameRender, ToolbarFlightRowAndColony) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("online game"));
    Control::set_default_font(rig.font);
    {
        // The room's side: a developed colony whose model the state carries.
        campaign source(campaign::Options{81021, false, &test::test_clock()});
        developed::develop(source);
        const Dict model = source.colony().data();

        auto art = std::make_shared<colony_art>(*rig.textures, rig.root);
        OverrideHttpClient http;
        // Two answers are enough: an address ending in "rooms" gets an empty room list, and any
        // other request gets the reply to a join, with the socket address and a ticket of 64
        // characters.
        http.request_override = [](const HttpRequest& r) {
            const Dict join{{"ok", true}, {"code", "K7Q2"}, {"ws", "wss://localhost:8443/vortana/ws/K7Q2"},
                            {"ticket", std::string(64, 't')}};
            return HttpReply{HttpError::none, 200,
                             r.url.ends_with("rooms") ? std::string(R"({"ok":true,"rooms":[]})")
                                                      : to_json(Value(join))};
        };
        ManualClock clock(1'000'000'000);
        // Declared after the art, the HTTP client and the clock, so it is destroyed before them.
        // The client in the tree holds pointers to the last two, and the screen factory refers to
        // the art.
        SceneTree tree;
        online_client::Options o;
        o.http = &http;
        o.service_host = "https://localhost:8443";
        o.clock = &clock;
        o.sockets = [](const WebSocketOptions&) -> std::unique_ptr<WebSocketClient> {
            return std::make_unique<test::OpenWebSocket>();
        };
        // Builds the screen for the client. The rig's textures are passed as a plain pointer, so
        // the rig must outlive the screen.
        o.make_screen = [&](online_client& c) -> std::unique_ptr<ClientScreen> {
            online_game_screen::Options s;
            s.art = art;
            s.textures = rig.textures.get();
            auto screen = std::make_unique<online_game_screen>(c, std::move(s));
            screen->build_game();
            return screen;
        };
        auto& panel = tree.root().emplace_child<online_client>(o);
        panel.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        http.poll();
        // The polls around this call let the HTTP client hand over its replies: first what the
        // client asked for on entering the tree, then the answer to the join. The state is sent
        // only after that.
        panel.join_room("K7Q2");
        http.poll();
        panel.frame_step();

        // The state as one player gets it. The flight from planet 0 to planet 2 has 18.0 of 40.0
        // left and feeds the flight row, and the available orbit station is there for the refuel
        // button; both are checked below.
        const Dict view{{"team", 0},
                        {"planet", 0},
                        {"home", 0},
                        {"name", "Ada"},
                        {"winner", -1},
                        {"model", model},
                        {"stock", Dict{{"iron", 420}, {"stone", 310}, {"food", 260}, {"water", 180}, {"oxygen", 160}, {"fuel", 18}}},
                        {"viewable_planets", Array{-1, 0, 2}},
                        {"orbit_station", Dict{{"available", true}, {"fuel", 12.5}}},
                        {"flights", Array{Dict{{"id", 4},
                                               {"group", 4},
                                               {"origin", 0},
                                               {"target", 2},
                                               {"ship_id", 9},
                                               {"phase", "travel"},
                                               {"remaining", 18.0},
                                               {"total", 40.0},
                                               {"choose_on_arrival", true}}}}};
        // The state goes in encoded, so the client's own decoding is part of the test.
        online_delta encoder;
        panel.receive(encoder.encode(view));
        // Checked first because the next line dereferences it. The static cast holds because the
        // factory above returns no other type of screen.
        ASSERT_TRUE(panel.screen);
        auto& screen = static_cast<online_game_screen&>(*panel.screen);
        for (int i = 0; i < 3; ++i) {
            // 200,000 microseconds are the 0.2 seconds given to the tree, so the clock and the
            // frame time advance together. Three rounds make 0.6 seconds.
            clock.advance_usec(200'000);
            tree.step(0.2);
            panel.queue_layout();
            Control::layout_queued(tree.root());
            panel.layout();
        }
        // The client's model came from the source campaign, so the home position there is right
        // for this map too. Centring follows the layouts, when the map has its final size.
        screen.ui()->map_view->center_on(source.colony().home_position());
        screen.ui()->map_view->prepare_redraw();
        EXPECT_TRUE(screen.flight_row()->is_visible());
        EXPECT_TRUE(screen.orbit_refuel_button()->is_visible());
        rig.draw(tree.root());
        ASSERT_NO_FATAL_FAILURE(rig.save("online-game.png"));
    }
    // Clears the shared default font after the tree and its controls are gone.
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
