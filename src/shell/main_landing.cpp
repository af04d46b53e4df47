// The main scene's landing view and the atmospheric combat of a voyage's take-off, holding and
// landing: the view's build and removal, the way back to the ship in flight, the combat step
// and the hand-over of the command to a surviving escort.
#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "colony_screen/space_navigation.hpp"
#include "shell/atmospheric_combat.hpp"
#include "shell/landing_view.hpp"
#include "shell/main.hpp"

namespace vortana {

void main::_create_landing_view(std::int64_t index) {
    _clear_landing_view();
    auto view = std::make_unique<landing_view>(*campaign, index, travel_phase,
                                               options_.screen_size, options_.art,
                                               options_.textures);
    view->set_visible(viewing_flight || index == campaign->worlds->current);
    landing_layer = NodeHandle<landing_view>(add_child(std::move(view)));
}

void main::_clear_landing_view() {
    if (landing_view* view = landing_layer.usable()) {
        view->set_visible(false);
        view->queue_free();
    }
    landing_layer.reset();
}

void main::_show_flying_ship() {
    viewing_flight = true;
    if (Control* map = space_navigation.usable()) map->set_visible(false);
    if (!travel_phase.empty()) {
        if (Control* banner = mission_banner.usable()) banner->set_visible(true);
        if (travel_phase == "landing" || travel_phase == "holding") {
            if (!landing_layer.usable()) _create_landing_view(landing_target);
            if (landing_view* view = landing_layer.usable()) view->set_visible(true);
        }
        return;
    }
    if (campaign->mission_active) _setup_orbit();
}

void main::_apply_atmospheric_combat(std::int64_t index, double height, double dt) {
    atmospheric_combat::step(*campaign, index, height, dt, travel_phase == "takeoff");
    arena.hull = campaign->mission_hull;
}

void main::_apply_landing_fire(double dt) {
    _apply_atmospheric_combat(landing_target,
                              atmospheric_combat::landing_height(travel_remaining, travel_total),
                              dt);
}

bool main::_promote_landing_survivor() {
    return atmospheric_combat::promote_survivor(*campaign);
}

void main::_sync_landing_combat() {
    landing_view* view = landing_layer.usable();
    if (!view || !campaign->worlds->find(landing_target)) return;
    view->sync(*campaign);
}

}  // namespace vortana
