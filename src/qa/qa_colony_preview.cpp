/*
 * Builds a one-seat online match in memory, fills its colony and shows it in a colony screen. The
 * model is staged first, then the screen is made, and the selection is set before the actions and
 * context are refreshed. Later frames advance the colony and the home world's fleet through the
 * match's campaign.
 */
#include "qa/qa_colony_preview.hpp"

#include <algorithm>

#include "campaign/colony_worlds.hpp"
#include "campaign/fleet_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "online/online_campaign.hpp"
#include "online/online_match.hpp"
#include "qa/qa_page.hpp"
#include "shell/main.hpp"
#include "simulation/colony_model.hpp"
#include "simulation/resources.hpp"

namespace vortana {
namespace {

constexpr Cell CENTER_CELL{13, 9};
constexpr Vec2 ELITE_POINT{13.0, 12.0};
struct Staff {
    std::string_view role;
    Vec2 at;
};
constexpr Staff STAFF[] = {
    {"nurse", {11.0, 11.0}}, {"technician", {12.0, 12.0}}, {"pilot", {14.0, 12.0}}, {"soldier", {15.0, 12.0}}};
constexpr std::int64_t STARTING_SCOUT = 1;
constexpr Vec2 VIEW_CENTER{11.0, 10.0};

}  // namespace

qa_colony_preview::qa_colony_preview() : Node("QaColonyPreview") {}

// Defined here because the header only forward-declares online_match, and destroying the
// unique_ptr needs the complete type.
qa_colony_preview::~qa_colony_preview() = default;

void qa_colony_preview::initialize(main& scene, const std::string& choice, PageSetup setup) {
    qa_page::clear_main(scene, true);
    match_ = std::make_unique<online_match>(scene.clock());
    match_->setup({{SEAT_ID, "YEREL GÖRSEL TEST"}}, 1, false);
    // The campaign comes from the match's single seat; at() throws if setup produced no player.
    campaign = match_->players.at(0).campaign;
    colony_model& model = campaign->colony();
    model.natives.villages = Array();
    // Marks the whole map as explored, so no part of the staged colony is hidden as unknown
    // ground.
    std::fill(model.explored.begin(), model.explored.end(), std::uint8_t{1});
    for (std::string_view resource : RESOURCES)
        campaign->set_resource(resource, RESOURCE_AMOUNT);

    const Dict center = model.add_building("tech_center", CENTER_CELL, true, CENTER_LEVEL);
    // Kept because the elites' assignment, the research entry and the default selection all refer
    // to the centre by this id.
    center_id = get_int(center, "id", -1);
    for (int i = 0; i < ELITES; ++i) {
        const Dict elite = model.add_person("elite", ELITE_POINT);
        model.assign(get_int(elite, "id", -1), center_id);
    }
    for (const Staff& s : STAFF)
        model.add_person(s.role, s.at);
    // Starts part way through: 65 of 120 seconds remain, so 55 count as done. Planet -1 is the
    // same key under which process() looks up the home world.
    campaign->research_queue = Array{Dict{{"key", "weapon"},
                                          {"remaining", 65.0},
                                          {"duration", 120.0},
                                          {"planet", -1},
                                          {"center", center_id}}};
    campaign->worlds->commit(*campaign);

    CanvasLayer& layer = qa_page::layer(scene);
    ui = &qa_page::colony_screen(layer, scene, campaign, setup, true);
    colony_map& map = *ui->map_view;
    // The single id and the list must name the same ship, or the two forms of selection would
    // disagree.
    if (choice == "ship") {
        map.selected_ship_id = STARTING_SCOUT;
        map.selected_ship_ids = {STARTING_SCOUT};
    } else {
        map.selected_building = center_id;
    }
    ui->rebuild_actions();
    qa_page::center_map(map, VIEW_CENTER);
    ui->show_context();
    // Printed last, so a harness waiting for this line finds the screen already staged.
    qa_page::print(setup, READY_LINE);
}

void qa_colony_preview::process(double dt) {
    // Frames that arrive before initialize() has set the campaign do nothing.
    if (!campaign) return;
    campaign->colony().tick(dt);
    // The record may be absent, so it is looked up without creating one; the fleet then just does
    // not advance.
    const auto home = campaign->worlds->records.find(-1);
    if (home != campaign->worlds->records.end()) fleet_ops::tick(home->second, dt);
    for (const Value& v : campaign->research_queue) {
        Dict task = v.as_dict();
        task.set("remaining", std::max(MIN_REMAINING, get_float(task, "remaining", 0.0) - dt));
    }
}

}  // namespace vortana
