/*
 * Replaces the ships and missions of the colony on show with a fixed grid of hovering warships,
 * then selects them all and frames them. A ship exists here as two entries, a record in the world
 * and a mission in the air model, tied together by the same id. The work is done once in
 * initialize(); the class adds no per-frame step.
 */
#include "qa/qa_heading_preview.hpp"

#include <numbers>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "qa/qa_page.hpp"
#include "shell/main.hpp"
#include "simulation/colony_model.hpp"

namespace vortana {
namespace {

constexpr Vec2 VIEW_CENTER{15.0, 15.0};
constexpr std::int64_t BOT_COUNT = 3;

// Constant figures, so the heading shows the same numbers on each run.
OwnershipSummary heading_stats() {
    OwnershipSummary s;
    s.bot_colonies = 3;
    s.human_colonies = 0;
    s.colonies_built = 3;
    s.distinct_planets = 3;
    s.native_villages = 4;
    s.building_achievements = 43;
    s.score_preview = 5950.2332632268;
    return s;
}

}  // namespace

void qa_heading_preview::initialize(main& scene) {
    colony_ui* ui = scene.hangar.usable();
    // Leaves before anything is changed when the screen, its map or the campaign is absent.
    if (!ui || !ui->map_view || !scene.campaign) return;
    campaign& c = *scene.campaign;
    colony_model& model = c.colony();
    // Existing attackers, missions and ships go first; otherwise they would mix with the staged
    // ones in the picture.
    model.attackers = Array();
    model.air.missions = Array();
    WorldRecord& world = c.worlds->ensure_world(c, c.worlds->current);
    world.ships = Array();

    // The room's figures stand in for the local ledger, as in an online match.
    const OwnershipSummary stats = heading_stats();
    // The figures are captured by value because the screen keeps this function after the local
    // variable is gone.
    ui->score_summary = [stats](const campaign&) { return stats; };
    c.sector_state.bot_count = BOT_COUNT;

    colony_map& map = *ui->map_view;
    map.selected_ship_ids.clear();
    for (int i = 0; i < SHIPS; ++i) {
        // Ids run from 100 to 107 and link the record, the mission and the selection below.
        const std::int64_t id = FIRST_SHIP + i;
        world.ships.push_back(Dict{{"id", id},
                                   {"type", "warship"},
                                   {"hp", 140.0},
                                   {"max_hp", 140.0},
                                   {"pad_id", -1},
                                   {"pilot", -1},
                                   {"fuel", 30.0},
                                   {"passengers", Array{}},
                                   {"hold", Dict{}}});
        // Integer division picks the row and the remainder the column. Ship 5 gets x = 9 + 4 * 1 =
        // 13, y = 13 + 5 * 1 = 18 and a heading of 5π/4, or 225 degrees. The grid spans x 9 to 21
        // and y 13 to 18, close around the view's centre.
        model.air.missions.push_back(Dict{{"ship", id},
                                          {"type", "warship"},
                                          {"phase", "hover"},
                                          {"x", 9.0 + 4.0 * (i % 4)},
                                          {"y", 13.0 + 5.0 * (i / 4)},
                                          {"height", 35.0},
                                          {"lift", 1.0},
                                          {"heading", i * std::numbers::pi / 4.0}});
        map.selected_ship_ids.push_back(id);
    }
    // The single selection names the first ship of the list, so both agree.
    map.selected_ship_id = FIRST_SHIP;
    // The drawer is optional, and is hidden so it does not cover the ships.
    if (ui->context_drawer) ui->context_drawer->set_visible(false);
    map.zoom = ZOOM;
    qa_page::center_map(map, VIEW_CENTER);
    map.show_help = false;
    ui->map_help = false;
}

}  // namespace vortana
