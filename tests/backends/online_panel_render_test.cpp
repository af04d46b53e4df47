// The online panel drawn through the OpenGL canvas offscreen: the room menu with two open
// rooms, the lobby of a room's creator and the reconnect overlay, as the review pictures
// <build>/art-review/online-menu.png, online-lobby.png and online-reconnect.png.
#include <gtest/gtest.h>

#include <string>

#include "backends/review_rig.hpp"
#include "core/json.hpp"
#include "engine/http.hpp"
#include "engine/scene_tree.hpp"
#include "online/online_client.hpp"
#include "support/open_websocket.hpp"

namespace vortana {
namespace {

using test::ReviewRig;

TEST(OnlinePanelRender, MenuLobbyAndReconnect) {
    ReviewRig rig;
    if (const std::string why = rig.missing(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(rig.open("online"));
    Control::set_default_font(rig.font);
    {
        OverrideHttpClient http;
        // A URL ending in "rooms" gets the list and any other request gets the join reply, so one
        // override serves both the menu and join_room.
        http.request_override = [](const HttpRequest& r) {
            const Dict rooms{{"ok", true},
                             {"rooms", Array{Dict{{"name", "Kızıl Filo"}, {"players", 1}, {"slots", 3}, {"code", "K7Q2"}},
                                             Dict{{"name", "Yeni Şafak"}, {"players", 2}, {"slots", 4}, {"code", "ZX81"}}}}};
            const Dict join{{"ok", true}, {"code", "K7Q2"}, {"ws", "wss://localhost:8443/vortana/ws/K7Q2"},
                            {"ticket", std::string(64, 't')}};
            return HttpReply{HttpError::none, 200, to_json(Value(r.url.ends_with("rooms") ? rooms : join))};
        };
        ManualClock clock(1'000'000'000);
        // Declared after http and clock, which the panel reaches by pointer, so the tree is
        // destroyed before them.
        SceneTree tree;
        online_client::Options o;
        o.http = &http;
        o.service_host = "https://localhost:8443";
        o.clock = &clock;
        o.sockets = [](const WebSocketOptions&) -> std::unique_ptr<WebSocketClient> {
            return std::make_unique<test::OpenWebSocket>();
        };
        auto& panel = tree.root().emplace_child<online_client>(o);
        panel.set_rect({{0, 0}, {ReviewRig::W, ReviewRig::H}});
        http.poll();
        const auto shot = [&](const char* name) {
            panel.queue_layout();
            Control::layout_queued(tree.root());
            panel.layout();
            rig.draw(tree.root());
            rig.save(name);
        };
        ASSERT_NO_FATAL_FAILURE(shot("online-menu.png"));

        // The poll delivers the join reply and frame_step lets the panel act on it, both before
        // the welcome message is handed in directly.
        panel.join_room("K7Q2");
        http.poll();
        panel.frame_step();
        panel.receive(Dict{{"type", "welcome"}, {"owner", true}, {"started", false},
                           {"members", Array{Dict{{"name", "Ada"}}, Dict{{"name", "Bora"}}}}});
        ASSERT_NO_FATAL_FAILURE(shot("online-lobby.png"));

        panel.connection_lost();
        ASSERT_NO_FATAL_FAILURE(shot("online-reconnect.png"));
    }
    Control::set_default_font(nullptr);
}

}  // namespace
}  // namespace vortana
