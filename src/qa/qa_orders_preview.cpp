/*
 * Stages two cargo ships on their pads in a local three-seat match and shows them through an
 * online client. All of it happens in initialize: the match's colony and ship records are filled
 * first and committed, then the client receives a view of them, and only then are the ships
 * selected and the planner opened on the screen that view created. Nothing runs per frame
 * afterwards. The page owns the match, while the client belongs to the scene's layer and is kept
 * here as a plain pointer.
 */
#include "qa/qa_orders_preview.hpp"

#include <algorithm>
#include <string>

#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "online/online_campaign.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "online/online_match.hpp"
#include "qa/qa_page.hpp"
#include "shell/main.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

struct PadShip {
    Cell pad;
    std::int64_t ship;
    bool piloted;
    double fuel;
    double hold_fuel;  // 0: an empty hold
};
// Ship 20 has an empty tank, a pilot and 160 fuel as cargo; ship 21 has 16 fuel in the tank, no
// pilot on its record and nothing in its hold.
constexpr PadShip PAD_SHIPS[] = {
    {{22, 20}, qa_orders_preview::LOADED_SHIP, true, 0.0, 160.0},
    {{28, 20}, qa_orders_preview::EMPTY_SHIP, false, 16.0, 0.0},
};
constexpr Vec2 PILOT_OFFSET{2.0, 0.0};
constexpr Vec2 VIEW_CENTER{23.0, 20.0};
constexpr std::int64_t MARS = -1;

}  // namespace

qa_orders_preview::qa_orders_preview() : Node("QaOrdersPreview") {}

qa_orders_preview::~qa_orders_preview() = default;

void qa_orders_preview::initialize(main& scene, const std::string& choice, PageSetup setup) {
    match_ = std::make_unique<online_match>(scene.clock());
    match_->setup({{900001, "QA Mars"}, {900002, "QA Aster"}, {900003, "QA Kora"}}, 0, false);
    campaign = match_->players.at(TEAM).campaign;
    colony_model& model = campaign->colony();
    std::fill(model.explored.begin(), model.explored.end(), std::uint8_t{1});

    WorldRecord& world = campaign->worlds->ensure_world(*campaign, PLANET);
    for (const PadShip& s : PAD_SHIPS) {
        const Dict pad = model.add_building("launch_pad", s.pad, true, 1);
        const std::int64_t pad_id = get_int(pad, "id", -1);
        // The offset puts the person two cells along x from the pad: for the pad at (22, 20) that
        // is (24, 20).
        Dict pilot = model.add_person(
            "pilot", {static_cast<double>(s.pad.x) + PILOT_OFFSET.x,
                      static_cast<double>(s.pad.y) + PILOT_OFFSET.y});
        pilot.set("job", "pilot");
        pilot.set("aboard", true);
        pilot.set("assigned_ship", s.ship);
        Dict hold;
        // An empty hold has no "fuel" entry at all, rather than one of zero.
        if (s.hold_fuel > 0.0) hold.set("fuel", s.hold_fuel);
        world.ships.push_back(Dict{{"id", s.ship},
                                   {"type", "cargo"},
                                   {"pad_id", pad_id},
                                   {"pilot", s.piloted ? get_int(pilot, "id", -1) : -1},
                                   {"passengers", Array{}},
                                   {"fuel", s.fuel},
                                   {"hold", hold},
                                   {"hp", 160.0},
                                   {"max_hp", 160.0},
                                   {"crew_revision", 1}});
    }
    // Both steps come before the view is taken below, so the client is given the finished ships.
    campaign->worlds->select_ship(*campaign, LOADED_SHIP);
    campaign->worlds->commit(*campaign);

    qa_page::clear_main(scene, false);
    std::unique_ptr<online_client> made = scene.make_online_client(0, {});
    made->request_override = [](const std::string&, const Dict&) {
        return Dict{{"ok", true}, {"rooms", Array()}};
    };
    client = qa_page::layer(scene).add_child(std::move(made));
    // The screen stays exactly as staged: the client never steps, so nothing it shows moves.
    client->set_processing(false);
    client->room = std::string(ROOM);
    client->apply_state(match_->view(TEAM, PLANET));
    auto* game = dynamic_cast<online_game_screen*>(client->screen.get());
    // Without a colony screen the page stops here and READY_LINE is not printed, so the line also
    // tells that staging got to its end.
    ui = game ? game->ui() : nullptr;
    if (!ui) return;
    colony_map& map = *ui->map_view;
    map.selected_ship_id = LOADED_SHIP;
    map.selected_ship_ids = {LOADED_SHIP, EMPTY_SHIP};
    ui->rebuild_actions();
    ui->show_context();
    if (choice != "cargo") {
        ui->planner_selected = MARS;
        ui->open_planner();
    }
    qa_page::center_map(map, VIEW_CENTER);
    // With the client's stepping off, this one call with zero time brings the screen up to date
    // with the selection, planner and camera set above.
    ui->process(0.0);
    qa_page::print(setup, READY_LINE);
}

}  // namespace vortana
