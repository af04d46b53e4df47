// The main scene's flight state across screens and restarts: the transit snapshot, parking the
// active ship, taking a stranded ship under control, and the orbit view frozen onto a stranded
// record while the player looks at another world.
#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "core/translation.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"
#include "shell/orbit_scene.hpp"
#include "shell/orbit_state.hpp"
#include "shell/transit_snapshot.hpp"

namespace vortana {
namespace {

constexpr double REMOTE_MESSAGE_SECONDS = 5.0;

void hide_handle(const NodeHandle<Control>& handle) {
    if (Control* c = handle.usable()) c->set_visible(false);
}

}  // namespace

void main::_snapshot_transit() {
    if (travel_phase.empty()) {
        campaign->transit_snapshot = Dict{};
        return;
    }
    TransitSnapshot s;
    s.phase = travel_phase;
    s.remaining = travel_remaining;
    s.total = travel_total;
    s.departure = departure_clock;
    s.landing_target = landing_target;
    s.landing_returning = landing_returning;
    s.viewing_flight = viewing_flight;
    s.fuel_exhaustion_ratio = fuel_exhaustion_ratio;
    campaign->transit_snapshot = s.to_dict();
}

void main::_restore_voyage() {
    if (!campaign->mission_active) return;
    const std::optional<TransitSnapshot> s =
        TransitSnapshot::read(campaign->transit_snapshot, campaign->current_location);
    if (!s) return;
    travel_phase = s->phase;
    travel_remaining = s->remaining;
    travel_total = s->total;
    departure_clock = s->departure;
    landing_target = s->landing_target;
    landing_returning = s->landing_returning;
    viewing_flight = s->viewing_flight;
    fuel_exhaustion_ratio = s->fuel_exhaustion_ratio;
}

void main::_park_current_ship() {
    if (!campaign->mission_active) return;
    // During a voyage the combat keeps the flight's hull in the campaign itself.
    if (travel_phase.empty()) _take_arena_state();
    campaign->park_ship(campaign->mission_hull, static_cast<double>(campaign->mission_salvage));
    travel_phase.clear();
    hide_handle(mission_banner);
    hide_handle(flight_planner);
    _show_hangar();
    if (colony_ui* ui = hangar.usable()) ui->rebuild_actions();
}

void main::_resume_remote(std::int64_t index) {
    viewing_flight = true;
    Dict kept;
    if (index >= 0 && static_cast<std::size_t>(index) < campaign->stranded_ships.size()) {
        if (const Dict* entry = campaign->stranded_ships[static_cast<std::size_t>(index)].dict_ptr())
            kept = get_dict(*entry, "orbit_state").duplicate_deep();
    }
    if (!campaign->resume_ship(index)) {
        campaign->colony().note = tr("Gemi ele geçirilmiş veya dönüş yolunda.");
        return;
    }
    // The arena decides whether the fight is over by the same rule as for an arrival (a
    // rival's planet, a won mission, an owned planet or a peaceful order): a resumed ship
    // must not meet waves that the same arrival would not have met.
    _setup_orbit();
    playing = true;
    if (!kept.empty()) _restore_orbit_view(kept);
    arena.say(tr("UZAK GEMİ KONTROLÜ • PİLOT VE GANİMET BURADA"), REMOTE_MESSAGE_SECONDS);
    if (hud_view) hud_view->update(arena, *campaign);
}

void main::_navigate_ship(std::int64_t world, std::int64_t id) {
    _navigate_world(world);
    if (campaign->mission_active || campaign->worlds->current != world) return;
    if (!campaign->worlds->select_ship(*campaign, id)) return;
    colony_ui* ui = hangar.usable();
    if (!ui || !ui->map_view) return;
    ui->map_view->selected_ship_id = id;
    const Dict pad = campaign->colony().get_building(campaign->ship_pad_id);
    if (!pad.empty()) ui->map_view->center_on(point_of(pad));
    ui->rebuild_actions();
}

void main::_suspend_orbit_view() {
    if (!campaign->mission_active) return;
    Dict state;
    double hull = campaign->mission_hull;
    double salvage = static_cast<double>(campaign->mission_salvage);
    if (arena_set_up_here()) {
        state = orbit_state::capture(arena);
        hull = arena.hull;
        salvage = static_cast<double>(arena.mission_salvage);
    }
    const std::size_t before = campaign->stranded_ships.size();
    campaign->park_ship(hull, salvage, false);
    if (campaign->stranded_ships.size() == before + 1) {
        Dict newest = campaign->stranded_ships[before].as_dict();
        newest.set("observation", true);
        if (!state.empty()) newest.set("orbit_state", state);
    }
    playing = false;
    _update_mouse_capture();
    campaign->save_progress();
}

void main::_restore_orbit_view(const Dict& state) {
    orbit_state::restore(arena, *campaign, state);
    if (hud_view) hud_view->update(arena, *campaign);
    if (orbit_world) orbit_world->sync(arena, *campaign);
}

}  // namespace vortana
