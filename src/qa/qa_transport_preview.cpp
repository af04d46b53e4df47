/*
 * Runs a real online client through a scripted connection test and prints its verdict. initialize
 * fetches the fixture, start creates the client, and from then on answer stands in for the room
 * service, handing out one ticket per join. process moves stage forward frame by frame: order a
 * building, close the socket, wait for the rejoin, freeze the client, let it run, report. The
 * stages share at, the clock time the current wait began, and count, the number of buildings
 * before the order.
 */
#include "qa/qa_transport_preview.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/clock.hpp"
#include "core/format.hpp"
#include "core/log.hpp"
#include "engine/containers.hpp"
#include "engine/websocket.hpp"
#include "online/client_screen.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {

qa_transport_preview::qa_transport_preview() : Node("QaTransportPreview") {}

qa_transport_preview::~qa_transport_preview() = default;

std::int64_t qa_transport_preview::now() const {
    return clock_->ticks_msec();
}

void qa_transport_preview::initialize(main& scene, const page_params& params, PageSetup setup) {
    setup_ = std::move(setup);
    // Set before the load begins, since start reads the time through clock_.
    clock_ = &scene.clock();
    scene.frame_work = false;
    if (scene.main_menu) scene.main_menu->set_visible(false);
    if (Control* hangar = scene.hangar.usable()) hangar->set_visible(false);
    if (scene.hud_view) scene.hud_view->set_visible(false);
    main* host = &scene;
    const bool started = qa_fixture::load(
        setup_.http, params, qa_fixture::Need::live_room,
        [this, host, alive = lifetime().watch()](qa_fixture::Loaded loaded) {
            if (alive.expired()) return;
            start(*host, loaded);
        });
    if (!started) {
        failed = true;
        qa_page::fail(setup_, std::string(qa_fixture::FILE_NAME) +
                                  " cannot be fetched: the page has no address");
    }
}

void qa_transport_preview::start(main& scene, const qa_fixture::Loaded& loaded) {
    if (!loaded.fixture) {
        failed = true;
        qa_page::fail(setup_, loaded.error);
        return;
    }
    // Copied into the member before the client exists: answer reads the tickets from it at each
    // join, long after loaded is gone.
    fixture = *loaded.fixture;
    std::unique_ptr<online_client> made = scene.make_online_client(static_cast<int>(BOTS), {});
    made->request_override = [this](const std::string& action, const Dict&) {
        return answer(action);
    };
    client = qa_page::layer(scene).add_child(std::move(made));
    at = now();
}

// Every action except "rooms" counts as a join and uses up the next ticket. The first join takes
// tickets[0] and leaves joined at 1; the rejoin takes tickets[1] and leaves it at 2, which is
// EXPECTED_JOINS. With two tickets, a third request fails with "join 3 asked for".
Dict qa_transport_preview::answer(const std::string& action) {
    if (action == "rooms") return Dict{{"ok", true}, {"rooms", Array()}};
    if (static_cast<std::size_t>(joined) >= fixture.tickets.size()) {
        // The client may go on asking, so the error line is written for the first refusal only;
        // each refusal still gets the connection error below.
        if (!failed) {
            failed = true;
            qa_page::fail(setup_, format("join %d asked for, but %s holds %d tickets", joined + 1,
                                         qa_fixture::FILE_NAME,
                                         static_cast<int>(fixture.tickets.size())));
        }
        return Dict{{"ok", false}, {"error", "connection"}};
    }
    const std::string& ticket = fixture.tickets[static_cast<std::size_t>(joined)];
    joined += 1;
    return Dict{{"ok", true}, {"code", fixture.code}, {"ws", fixture.url}, {"ticket", ticket}};
}

// Counts what the client's own copy of the colony holds, so a new building shows here once the
// client has it. client must be set; process checks that before any stage runs.
std::int64_t qa_transport_preview::buildings() const {
    return static_cast<std::int64_t>(client->campaign.colony().buildings.size());
}

// Selects the first worker, looks for a site near home and issues the order as a map click with a
// placement. count and began are taken before the order goes out, so the later comparison and the
// measured time both cover the whole round trip.
void qa_transport_preview::order_building() {
    const colony_model& model = client->campaign.colony();
    MapSelection chosen;
    for (const Value& v : model.people) {
        const Dict& person = v.as_dict();
        if (get_string_view(person, "role", "") != "worker") continue;
        chosen.person = get_int(person, "id", -1);
        chosen.people = {chosen.person};
        break;
    }
    if (client->screen) client->screen->set_selection(chosen);
    // The window lies around the colony's home: homes sit anywhere on the planet's map, so a
    // window at fixed cells would mostly lie in the fog.
    const Vec2 home = model.home_position();
    const Cell middle{static_cast<int>(std::lround(home.x)), static_cast<int>(std::lround(home.y))};
    site = {-1, -1};
    // The break below leaves only the inner loop; the site.x test ends the outer one. With home at
    // (40.4, 20.6) the middle is (40, 21), and the scan covers x 34 to 46 and y 15 to 27, 169
    // cells at most.
    for (int dy = -SCAN_RADIUS; dy <= SCAN_RADIUS && site.x < 0; ++dy) {
        for (int dx = -SCAN_RADIUS; dx <= SCAN_RADIUS; ++dx) {
            const Cell cell{middle.x + dx, middle.y + dy};
            if (model.known(cell) && model.valid_site(BUILDING, cell)) {
                site = cell;
                break;
            }
        }
    }
    count = buildings();
    began = now();
    log_info(format("QA live page: %s ordered at (%d, %d) beside %d buildings", BUILDING, site.x,
                    site.y, count));
    // The cast gives null when there is no screen or it is of another kind; no order is issued
    // then.
    if (auto* game = dynamic_cast<online_game_screen*>(client->screen.get())) {
        game->issue(Dict{{"op", "map"},
                         {"point", Array{std::int64_t{site.x}, std::int64_t{site.y}}},
                         {"button", 1},
                         {"placement", std::string(BUILDING)}});
    }
}

// Each call handles one stage and returns, so a frame makes at most one step forward. The wait
// stages have no time limit: they hold until their condition is met.
void qa_transport_preview::process(double dt) {
    (void)dt;
    if (!client) return;
    const std::int64_t t = now();
    switch (stage) {
        case WAIT_STATE:
            if (!client->connection_ready) return;
            order_building();
            stage = WAIT_BUILDING;
            return;
        case WAIT_BUILDING:
            if (buildings() <= count) return;
            qa_page::print(setup_, format("WEB LIVE first_build_ms=%d server_ms=%s",
                                          t - began, client->last_server_ms));
            if (client->peer) client->peer->close(CLOSE_CODE, std::string(CLOSE_REASON));
            stage = WAIT_REJOIN;
            at = t;
            return;
        case WAIT_REJOIN:
            // The count of joins is tested as well because connection_ready may still be true from
            // the first connection just after the close; only a second answered join proves a
            // rejoin.
            if (joined < EXPECTED_JOINS || !client->connection_ready || client->reconnecting) return;
            qa_page::print(setup_, format("WEB LIVE automatic_reconnect=true confirmed_buildings=%d",
                                          buildings()));
            // Stops the client's own frame work while this node keeps running and timing. Paused
            // at 10,000 ms, the client resumes on the first frame at or after 33,000 ms.
            client->set_processing(false);
            paused = true;
            at = t;
            stage = PAUSED;
            return;
        case PAUSED:
            if (t - at < PAUSE_MS) return;
            client->set_processing(true);
            paused = false;
            at = t;
            stage = RUNNING;
            return;
        case RUNNING: {
            if (t - at < RUN_MS) return;
            // Exactly one more than before the order: from 3 buildings, 4 passes, while 3 (lost)
            // and 5 (placed twice) both fail. A further reconnect during the run fails too, as
            // joined would be 3.
            const bool preserved = buildings() == count + 1;
            const bool pass = client->connection_ready && !client->reconnecting &&
                              joined == EXPECTED_JOINS && preserved;
            qa_page::print(setup_, format("WEB LIVE CHECKS: %s joins=%d building_preserved=%s",
                                          pass ? "PASS" : "FAIL", joined,
                                          preserved ? "true" : "false"));
            stage = REPORTED;
            return;
        }
        // REPORTED ends here, so the verdict is printed once.
        default:
            return;
    }
}

}  // namespace vortana
