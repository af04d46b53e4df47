/*
 * Shows a room on screen through a real online client joined to one fixed address. initialize
 * quiets the main scene and asks for the fixture; start receives it, hangs the client under the
 * page's layer, answers the client's service requests itself and opens the socket. process then
 * waits for the client's first state and prints the ready line once. A failure on the way sets
 * failed and writes an error line, and nothing is tried again.
 */
#include "qa/qa_surface_preview.hpp"

#include <string>
#include <utility>

#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "engine/containers.hpp"
#include "engine/websocket.hpp"
#include "online/client_screen.hpp"
#include "online/online_client.hpp"
#include "shell/main.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

qa_surface_preview::qa_surface_preview() : Node("QaSurfacePreview") {}

qa_surface_preview::~qa_surface_preview() = default;

void qa_surface_preview::initialize(main& scene, const page_params& params, PageSetup setup) {
    setup_ = std::move(setup);
    scene.frame_work = false;
    if (scene.main_menu) scene.main_menu->set_visible(false);
    if (Control* hangar = scene.hangar.usable()) hangar->set_visible(false);
    main* at = &scene;
    const bool started = qa_fixture::load(
        setup_.http, params, qa_fixture::Need::local_room,
        [this, at, alive = lifetime().watch()](qa_fixture::Loaded loaded) {
            // The reply can come after this node is gone; the watch expires with the node, and
            // touching this or calling start would then use freed memory.
            if (alive.expired()) return;
            start(*at, loaded);
        });
    if (!started) {
        failed = true;
        qa_page::fail(setup_, std::string(qa_fixture::FILE_NAME) +
                                  " cannot be fetched: the page has no address");
    }
}

void qa_surface_preview::start(main& scene, const qa_fixture::Loaded& loaded) {
    if (!loaded.fixture) {
        failed = true;
        qa_page::fail(setup_, loaded.error);
        return;
    }
    const QaFixture& fixture = *loaded.fixture;
    std::unique_ptr<online_client> made = scene.make_online_client(0, {});
    const Dict admission{{"ok", true},
                         {"code", std::string(ROOM_CODE)},
                         {"ws", fixture.url},
                         {"ticket", fixture.ticket}};
    // admission is captured by copy because the client may ask long after start has returned.
    // Every action but "rooms" gets the same ticket and address.
    made->request_override = [admission](const std::string& action, const Dict&) {
        if (action == "rooms") return Dict{{"ok", true}, {"rooms", Array()}};
        return admission;
    };
    client = qa_page::layer(scene).add_child(std::move(made));
    if (fixture.url != ROOM_URL) return;
    client->room = std::string(ROOM_CODE);
    WebSocketOptions socket;
    socket.inbound_buffer = online_client::MAX_PACKET;
    socket.outbound_buffer = 65'536;
    socket.max_queued_packets = 64;
    socket.heartbeat_ms = 0;
    // The socket is opened here directly, so the code a join would have supplied is set on the
    // client beforehand.
    if (!client->open_room_socket(fixture.url, fixture.ticket, socket)) {
        failed = true;
        qa_page::fail(setup_, "the connection to " + fixture.url + " cannot start");
    }
}

void qa_surface_preview::process(double dt) {
    (void)dt;
    // client stays null until the fixture has loaded, while process runs every frame; ready makes
    // the rest happen a single time.
    if (ready || !client || !client->state.started) return;
    ready = true;
    // The colony's home, wherever the room's map put it: a fixed cell would mostly show fog.
    if (client->screen) client->screen->center_view(client->campaign.colony().home_position());
    qa_page::print(setup_, READY_LINE);
}

}  // namespace vortana
