// The main scene's space map and landing requests: the map's button and panel, switching the
// view to another world, the request to land from the orbit with the landing picker, the start
// of a landing or holding, and the arena's hull bar.
#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/landing_picker.hpp"
#include "colony_screen/planet_planner.hpp"
#include "colony_screen/space_navigation.hpp"
#include "core/translation.hpp"
#include "engine/widgets.hpp"
#include "shell/atmospheric_combat.hpp"
#include "shell/landing_view.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"

namespace vortana {
namespace {

// Map signals and buttons lead into handlers that check the campaign first, then change the
// scene's shared flight state: playing, travel_phase, the landing target and the visible layers. A
// landing runs from _land_requested through the picker's confirmation, or straight on when pads
// are short, into _begin_landing, which saves it as a transit. Opening the map pauses play, and
// _close_navigation resumes it if the flight still allows that. Several controls are held through
// handles that are tested with usable() before use.
constexpr int NAVIGATION_LAYER = 40;
constexpr int PICKER_LAYER = 35;

// Does nothing when the handle has no usable node, so callers need not know whether the panel
// exists.
template <class T>
void hide_handle(const NodeHandle<T>& handle) {
    if (Control* c = handle.usable()) c->set_visible(false);
}

}  // namespace

void main::_build_navigation() {
    navigation_layer = &emplace_child<CanvasLayer>("NavigationLayer", NAVIGATION_LAYER);
    auto& button = navigation_layer->emplace_child<Button>("SpaceMapButton", tr("UZAY HARİTASI [M]"));
    button.set_draw_order(20);
    button.pressed.connect(lifetime(), [this] { _open_navigation(); });
    space_button = handle_of(static_cast<Control&>(button));

    auto& map = navigation_layer->emplace_child<vortana::space_navigation>();
    map.set_draw_order(21);
    map.initialize(campaign);
    map.set_visible(false);
    space_navigation = handle_of(static_cast<Control&>(map));
    map.flight_requested.connect(lifetime(), [this] { _show_flying_ship(); });
    map.closed.connect(lifetime(), [this] { _close_navigation(); });
    map.world_requested.connect(lifetime(), [this](int index) { _navigate_world(index); });
    map.ship_requested.connect(lifetime(), [this](int world, std::int64_t ship) {
        _navigate_ship(world, ship);
    });
    // The active flight is parked first. Its record is taken from the end of stranded_ships, so
    // the index the player chose still names the same ship.
    map.remote_requested.connect(lifetime(), [this](int index) {
        if (campaign->mission_active) _suspend_orbit_view();
        hide_handle(space_navigation);
        _resume_remote(index);
    });
}

void main::_open_navigation() {
    if (!_account_can_save() || menu_shown() || campaign->game_over) return;
    auto* map = static_cast<vortana::space_navigation*>(space_navigation.usable());
    if (!map) return;
    // The same request also closes the map. This must return before navigation_was_playing is
    // written: playing is already false here, and storing that would keep play from resuming.
    if (map->is_visible()) {
        _close_navigation();
        return;
    }
    navigation_was_playing = playing;
    playing = false;
    _update_mouse_capture();
    // Set again at each opening, so the map shows the campaign held now and not the one given to
    // initialize.
    map->campaign_ref = campaign;
    map->refresh();
    map->set_visible(true);
    map->place_on(options_.screen_size);
    if (Node* up = map->parent()) up->move_child(*map, up->child_count() - 1);
}

void main::_close_navigation() {
    hide_handle(space_navigation);
    if (navigation_was_playing && campaign->mission_active && travel_phase.empty()) {
        playing = true;
        _update_mouse_capture();
    }
    navigation_was_playing = false;
}

void main::_navigate_world(std::int64_t index) {
    WorldRecord* record = campaign->worlds->find(index);
    if (!record || !record->model) return;
    // World -1 skips this test. Another world without ships needs a living person on the ground:
    // with one person at hp 0 and one aboard, the request is refused. A missing hp counts as 100,
    // a missing aboard as false.
    if (index != -1 && record->ships.empty()) {
        bool someone = false;
        for (const Value& v : record->model->people) {
            const Dict* p = v.dict_ptr();
            if (p && get_float(*p, "hp", 100.0) > 0.0 && !get_bool(*p, "aboard", false)) {
                someone = true;
                break;
            }
        }
        if (!someone) return;
    }
    // A voyage in transit is not parked; it goes on while the player looks at another world.
    if (campaign->mission_active && !campaign->in_transit) _suspend_orbit_view();
    viewing_flight = false;
    if (CanvasLayer* view = landing_layer.usable()) view->set_visible(false);
    if (!campaign->worlds->switch_view(*campaign, index)) return;
    hide_handle(space_navigation);
    _refresh_surface();
    // Must follow the clearing of viewing_flight and precede the save, so that a restored voyage
    // keeps the same view.
    if (campaign->in_transit) _snapshot_transit();
    campaign->save_progress();
}

void main::_land_requested() {
    if (landing_picker.usable()) return;
    if (campaign->mission_active) _take_arena_state();
    const std::string reason =
        campaign->worlds->landing_reason(*campaign, campaign->current_location);
    // An empty reason is not enough: a finished arena with one enemy left still refuses and shows
    // the battle message.
    if (!reason.empty() || !arena.finished || !arena.enemies.empty()) {
        // Kept for a readable while: a refusal that lasted only until the next combat step
        // would vanish before anyone could read it.
        arena.say(reason.empty() ? tr("İniş için önce yörünge savaşını tamamlayın.") : reason,
                  LANDING_REFUSAL_SECONDS);
        if (hud_view) hud_view->update(arena, *campaign);
        return;
    }
    playing = false;
    hide_handle(flight_planner);
    if (panel_) panel_->set_visible(false);
    if (ship_button) ship_button->set_visible(false);
    _update_mouse_capture();

    landing_ops& rules = *campaign->worlds->landing;
    const std::int64_t at = campaign->current_location;
    // With a fleet of 3 and 2 free pads the picker is skipped, and _begin_landing lets ensure_plan
    // choose between landing and holding. With 3 free pads the picker opens.
    if (rules.needs_platform(*campaign, at) &&
        static_cast<std::int64_t>(rules.free_pads(*campaign, at).size()) <
            landing_ops::fleet_size(*campaign)) {
        _begin_landing(at);
        return;
    }
    rules.prepare_enemy_world(*campaign, at);
    landing_picker_layer = &emplace_child<CanvasLayer>("LandingPickerLayer", PICKER_LAYER);
    auto& picker = landing_picker_layer->emplace_child<vortana::landing_picker>(options_.art);
    picker.touch_build = options_.tags.has(BuildTags::ANDROID);
    picker.set_rect({{0.0F, 0.0F}, options_.screen_size});
    picker.initialize(*campaign, at);
    picker.layout();
    landing_picker = handle_of(static_cast<Control&>(picker));
    picker.confirmed.connect(picker.lifetime(), [this](Cell) { _confirm_landing_picker(); });
    picker.cancelled.connect(picker.lifetime(), [this] { _cancel_landing_picker(); });
}

namespace {

// Called from the picker's own signals, so the layer is queued for freeing and not deleted on the
// spot. The handle is reset because _land_requested refuses while it is usable.
void drop_picker(NodeHandle<Control>& picker, CanvasLayer*& layer) {
    picker.reset();
    if (layer) layer->queue_free();
    layer = nullptr;
}

}  // namespace

void main::_confirm_landing_picker() {
    drop_picker(landing_picker, landing_picker_layer);
    _begin_landing(campaign->current_location);
}

// _land_requested stopped play and hid the panel, so the orbit is set up again, which also
// restarts play.
void main::_cancel_landing_picker() {
    drop_picker(landing_picker, landing_picker_layer);
    _setup_orbit();
}

void main::_begin_landing(std::int64_t index, bool returning) {
    landing_target = index;
    landing_returning = returning;
    const bool planned = campaign->worlds->landing->ensure_plan(*campaign, index);
    travel_phase = planned ? "landing" : "holding";
    travel_total = travel_remaining = 6.0;
    campaign->in_transit = true;
    _create_landing_view(index);
    if (!planned) {
        if (landing_view* view = landing_layer.usable())
            view->map().takeoff_progress =
                atmospheric_combat::HOLDING_HEIGHT / atmospheric_combat::FULL_HEIGHT;
    }
    if (Control* banner = mission_banner.usable()) banner->set_visible(true);
    // Taken once phase, times and target are set, so the save below holds a voyage that
    // _restore_voyage can read back.
    _snapshot_transit();
    campaign->save_progress();
}

void main::_update_hull_bar() {
    if (hud_view) hud_view->update(arena, *campaign);
}

}  // namespace vortana
