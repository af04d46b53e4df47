/*
 * Stages the online game screen on a match held in this process. initialize builds the one-seat
 * match, gives its team stock and plants, hides the main scene's own screens and hands the match's
 * view to a client in the page layer. process then counts frames, and on the second one settle
 * selects a worker, prints the page's line and puts up the loading or result screen if one was
 * chosen. When the page asks for the transport preview, initialize passes the setup on to that
 * child and none of the local staging runs.
 */
#include "qa/qa_online_preview.hpp"

#include <algorithm>
#include <utility>

#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/format.hpp"
#include "core/translation.hpp"
#include "engine/containers.hpp"
#include "online/client_screen.hpp"
#include "online/online_campaign.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "online/online_match.hpp"
#include "qa/qa_transport_preview.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

struct Plant {
    std::string_view kind;
    Cell cell;
};
constexpr Plant PLANTS[] = {{"water_plant", {6, 4}}, {"oxygen_plant", {11, 5}}};

// The room's figures on the result screens.
Dict result_ranking() {
    return Dict{{"colonies_built", 2}, {"distinct_planets", 2}, {"native_villages", 3},
                {"bot_colonies", 1},   {"human_colonies", 0},   {"score_preview", 1234.4}};
}

}  // namespace

qa_online_preview::qa_online_preview() : Node("QaOnlinePreview") {}

qa_online_preview::~qa_online_preview() = default;

void qa_online_preview::initialize(main& scene, const page_params& params, PageSetup setup) {
    setup_ = std::move(setup);
    if (params.from_page() && params.has("qa_transport")) {
        transport = &emplace_child<qa_transport_preview>();
        // The child takes over setup_, which is not used here again. frames_ keeps its -1, so
        // process returns at once and settle is never reached.
        transport->initialize(scene, params, std::move(setup_));
        return;
    }
    match_ = std::make_unique<online_match>(scene.clock());
    match_->setup({{SEAT_ID, std::string(SEAT_NAME)}}, 1, false);
    online_campaign& team = *match_->players.at(0).campaign;
    for (std::string_view resource : RESOURCES)
        team.set_resource(resource, RESOURCE_AMOUNT);
    colony_model& model = team.colony();
    std::fill(model.explored.begin(), model.explored.end(), std::uint8_t{1});
    for (const Plant& p : PLANTS)
        model.add_building(p.kind, p.cell, true, 1);
    // Lakes and paths follow from the buildings, so they are rebuilt only after both plants stand.
    model.rebuild_lakes();
    model.rebuild_paths();
    team.worlds->commit(team);

    scene.frame_work = false;
    if (scene.main_menu) scene.main_menu->set_visible(false);
    if (Control* hangar = scene.hangar.usable()) hangar->set_visible(false);
    if (scene.hud_view) scene.hud_view->set_visible(false);

    std::unique_ptr<online_client> made = scene.make_online_client(0, {});
    // Each request gets this same local answer: success with an empty room list.
    made->request_override = [](const std::string&, const Dict&) {
        return Dict{{"ok", true}, {"rooms", Array()}};
    };
    made->room = std::string(ROOM);
    client = qa_page::layer(scene).add_child(std::move(made));
    client->apply_state(match_->view(0, MARS));
    if (params.from_page()) screen_choice_ = params.value("qa_screen");
    // Starts the count in process: two calls raise it to 1 and then 2, and the second runs settle.
    // After that the range test stops it, so settle is not tried again even if it found no screen.
    frames_ = 0;
}

void qa_online_preview::process(double dt) {
    (void)dt;
    if (frames_ < 0 || frames_ >= SETTLE_FRAMES) return;
    if (++frames_ == SETTLE_FRAMES) settle();
}

void qa_online_preview::settle() {
    auto* game = client ? dynamic_cast<online_game_screen*>(client->screen.get()) : nullptr;
    if (!game || !game->ui()) return;
    // The worker is looked up in the client's own copy of the colony, because the selection is
    // made on its screen. The first one found is taken; with none, worker_id stays -1 and the list
    // of people is empty.
    for (const Value& v : client->campaign.colony().people) {
        if (get_string_view(v.as_dict(), "role", "") != "worker") continue;
        worker_id = get_int(v.as_dict(), "id", -1);
        break;
    }
    MapSelection chosen = game->selection();
    chosen.people = worker_id >= 0 ? std::vector<std::int64_t>{worker_id} : std::vector<std::int64_t>{};
    chosen.person = worker_id;
    game->set_selection(chosen);
    game->rebuild_actions();
    const colony_map& map = *game->ui()->map_view;
    const Point viewport = client->size();
    qa_page::print(setup_, format("LOCAL ONLINE UI: map height=%s viewport=(%s, %s) no external requests",
                                  map.size().y, viewport.x, viewport.y));

    if (screen_choice_ == "loading") {
        client->show_loading(tr("Oyun hazırlanıyor…"));
    } else if (screen_choice_ == "victory" || screen_choice_ == "defeat") {
        Dict view = match_->view(0, MARS);
        // The view is that of team 0, so winner 0 gives the victory screen and winner 1 the
        // defeat.
        view.set("winner", screen_choice_ == "victory" ? 0 : 1);
        view.set("elapsed", ELAPSED);
        view.set("ranking", result_ranking());
        client->apply_state(view);
    }
}

}  // namespace vortana
