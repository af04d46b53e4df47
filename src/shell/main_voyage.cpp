// The main scene's voyages: the mission banner, the orbit-side planner, the ship and landing
// buttons, flight orders of both planners, the phase machine the frame loop steps (take-off,
// outbound, returning, holding, landing) and the return from the orbit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "campaign/campaign.hpp"
#include "campaign/colony_worlds.hpp"
#include "campaign/landing_ops.hpp"
#include "campaign/sector.hpp"
#include "colony_screen/colony_art.hpp"
#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/planet_planner.hpp"
#include "colony_screen/sector_chart.hpp"
#include "colony_screen/space_navigation.hpp"
#include "core/translation.hpp"
#include "engine/canvas.hpp"
#include "engine/containers.hpp"
#include "engine/widgets.hpp"
#include "shell/atmospheric_combat.hpp"
#include "shell/landing_view.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"
#include "shell/orbit_hud.hpp"

namespace vortana {
namespace {

constexpr int BANNER_LAYER = 15;
constexpr float BANNER_WIDTH = 450.0F;
constexpr float BANNER_RIGHT = 20.0F;
// BANNER_TOP and BANNER_BOTTOM both count down from the top edge of the screen, which makes the
// banner 100 high. The landing button's pair counts up from the bottom edge, so there the larger
// number is the top.
constexpr float BANNER_TOP = 120.0F;
constexpr float BANNER_BOTTOM = 220.0F;
constexpr Color BANNER_FILL{0.03F, 0.05F, 0.10F, 0.88F};
constexpr Color BANNER_EDGE{0.30F, 0.55F, 1.0F, 0.9F};
constexpr float MAP_BUTTON_WIDTH = 208.0F;
constexpr float MAP_BUTTON_RIGHT = 16.0F;
constexpr float MAP_BUTTON_TOP = 12.0F;
constexpr float MAP_BUTTON_BOTTOM = 50.0F;
constexpr Point SHIP_BUTTON_SIZE{162.0F, 107.0F};
constexpr float SHIP_BUTTON_MARGIN = 18.0F;
constexpr float LANDING_BUTTON_WIDTH = 282.0F;
// The ship button's top lies 107 + 18 = 125 above the bottom edge. The landing button ends at 133,
// which leaves a gap of 8 between the two; change SHIP_BUTTON_SIZE or its margin and these two
// values have to follow.
constexpr float LANDING_BUTTON_TOP = 180.0F;     // above the bottom edge
constexpr float LANDING_BUTTON_BOTTOM = 133.0F;  // above the bottom edge
// Take-off: a second on the pad, then five seconds climbing to the full height.
constexpr double PAD_SECONDS = 1.0;
constexpr double CLIMB_SECONDS = 5.0;
constexpr double TAKEOFF_SECONDS = PAD_SECONDS + CLIMB_SECONDS;
constexpr double HOLDING_HEIGHT = atmospheric_combat::HOLDING_HEIGHT;
constexpr double FULL_HEIGHT = atmospheric_combat::FULL_HEIGHT;
constexpr double RETURN_REFUSAL_SECONDS = 4.0;
constexpr double ESCORT_REFUSAL_SECONDS = 5.0;
constexpr double ARRIVAL_MESSAGE_SECONDS = 8.0;

// The banner: a dark panel with a thin blue edge.
class BannerPanel final : public Panel {
  public:
    BannerPanel() : Panel("MissionBanner", BANNER_FILL) {}
    void draw(Canvas& canvas) const override {
        Panel::draw(canvas);
        // The edge colour is multiplied by the effective modulate, so the frame fades together
        // with the panel.
        canvas.draw_rect(rect(), BANNER_EDGE * effective_modulate(), false, 1.5F);
    }
    // Its margin fills it.
    void layout() override {
        // The children get their rects before the base layout runs, so that pass already works
        // with the panel's current size.
        for (Node* n : children())
            if (auto* c = dynamic_cast<Control*>(n)) c->set_rect(rect());
        Control::layout();
    }
};

// The ship picture of the ship button, kept in proportion.
class ShipPicture final : public Control {
  public:
    explicit ShipPicture(ArtFrame frame) : Control("ShipPicture"), frame_(std::move(frame)) {}
    void draw(Canvas& canvas) const override {
        // An empty frame draws nothing, which also keeps the divisions below from being reached
        // without a picture.
        if (!frame_) return;
        const Rect r = rect();
        // The smaller of the two ratios makes the whole picture fit. In the 152 x 70 area of the
        // ship button a 304 x 100 frame gets min(0.5, 0.7) = 0.5, so it is drawn 152 x 50 and
        // centred with 10 free above and below.
        const float scale = std::min(r.size.x / static_cast<float>(frame_.width()),
                                     r.size.y / static_cast<float>(frame_.height()));
        const Point size{static_cast<float>(frame_.width()) * scale,
                         static_cast<float>(frame_.height()) * scale};
        const Rect at{r.position + (r.size - size) * 0.5F, size};
        const ImageRect& s = frame_.region;
        canvas.draw_texture_rect_region(frame_.texture, at,
                                        Rect{{static_cast<float>(s.x), static_cast<float>(s.y)},
                                             {static_cast<float>(s.width),
                                              static_cast<float>(s.height)}},
                                        effective_modulate());
    }

  private:
    ArtFrame frame_;
};

// Hides the control behind a handle and does nothing when the handle yields none, so callers need
// no check of their own.
template <class T>
void hide(const NodeHandle<T>& handle) {
    if (Control* c = handle.usable()) c->set_visible(false);
}

// The share of a voyage already done, clamped to 0..100 but not rounded: 30 s left of 120 s gives
// 75. A total of zero counts as finished, which avoids the division.
double whole_percent(double remaining, double total) {
    if (total <= 0.0) return 100.0;
    return std::clamp((1.0 - remaining / total) * 100.0, 0.0, 100.0);
}

}  // namespace

// ---- Controls ----

void main::_build_travel_views() {
    _build_mission_ui();
    _build_navigation();
    // Placing comes last because it sets the rects of controls that the two build calls create.
    _place_travel_views();
}

// Computes each rect afresh from the screen size and skips controls that do not exist, so it can
// be called again whenever the size changes.
void main::_place_travel_views() {
    const Point screen = options_.screen_size;
    if (Control* banner = mission_banner.usable()) {
        banner->set_rect({{screen.x - BANNER_WIDTH - BANNER_RIGHT, BANNER_TOP},
                          {BANNER_WIDTH, BANNER_BOTTOM - BANNER_TOP}});
        // BannerPanel passes its rect on to its children only in layout(), so a new rect needs a
        // new layout pass.
        banner->queue_layout();
    }
    if (planet_planner* planner = orbit_planner()) planner->place_on(screen);
    if (ship_button) {
        // On a 1280 x 720 screen this gives 1100, 595. The picture and the caption below are
        // placed from the same corner, because child rects use screen coordinates and do not move
        // along with the button.
        const Point at = screen - SHIP_BUTTON_SIZE - Point{SHIP_BUTTON_MARGIN, SHIP_BUTTON_MARGIN};
        ship_button->set_rect({at, SHIP_BUTTON_SIZE});
        // The picture keeps 5 px of margin and the bottom 32 px free for the caption.
        if (auto* picture = ship_button->find_child_as<Control>("ShipPicture", false)) {
            picture->set_rect({at + Point{5.0F, 5.0F},
                               {SHIP_BUTTON_SIZE.x - 10.0F, SHIP_BUTTON_SIZE.y - 37.0F}});
        }
        if (auto* caption = ship_button->find_child_as<Label>("Caption", false))
            caption->set_rect({at + Point{0.0F, SHIP_BUTTON_SIZE.y - 30.0F},
                               {SHIP_BUTTON_SIZE.x, 24.0F}});
    }
    if (landing_button) {
        landing_button->set_rect(
            {{screen.x - LANDING_BUTTON_WIDTH - SHIP_BUTTON_MARGIN, screen.y - LANDING_BUTTON_TOP},
             {LANDING_BUTTON_WIDTH, LANDING_BUTTON_TOP - LANDING_BUTTON_BOTTOM}});
    }
    if (Control* button = space_button.usable()) {
        button->set_rect({{screen.x - MAP_BUTTON_WIDTH - MAP_BUTTON_RIGHT, MAP_BUTTON_TOP},
                          {MAP_BUTTON_WIDTH, MAP_BUTTON_BOTTOM - MAP_BUTTON_TOP}});
    }
    if (auto* map = static_cast<vortana::space_navigation*>(space_navigation.usable()))
        map->place_on(screen);
}

// Renews the captions that were translated once at building time. The orbit planner is absent here
// because it listens to the language signal itself, and the banner text is translated anew on each
// flight step.
void main::_travel_language_changed() {
    if (landing_button) landing_button->set_caption(tr("GEZEGENİN YÜZEYİNE İN [L]"));
    if (ship_button) {
        if (auto* caption = ship_button->find_child_as<Label>("Caption", false))
            caption->set_text(tr("GEMİ • ROTA / DÖNÜŞ"));
    }
    if (auto* button = static_cast<Button*>(space_button.usable()))
        button->set_caption(tr("UZAY HARİTASI [M]"));
    // A hidden map is skipped here; only one on display has its texts rebuilt at once.
    if (auto* map = static_cast<vortana::space_navigation*>(space_navigation.usable());
        map && map->is_visible())
        map->refresh();
}

void main::_build_mission_ui() {
    auto& banner_layer = emplace_child<CanvasLayer>("BannerLayer", BANNER_LAYER);
    auto& banner = *banner_layer.add_child(std::make_unique<BannerPanel>());
    // The banner and its contents ignore the mouse, so it does not block clicks on what lies
    // beneath it.
    banner.set_mouse_filter(MouseFilter::ignore);
    auto& margin = banner.emplace_child<MarginContainer>("Margin", 12.0F);
    margin.set_mouse_filter(MouseFilter::ignore);
    auto& column = margin.emplace_child<VBox>("Column");
    column.set_mouse_filter(MouseFilter::ignore);
    column.set_separation(8.0F);
    travel_label = &column.emplace_child<Label>("TravelLabel");
    travel_label->set_wrap(true);
    travel_label->set_font_size(20.0F);
    travel_label->set_mouse_filter(MouseFilter::ignore);
    travel_bar = &column.emplace_child<ProgressBar>("TravelBar");
    travel_bar->set_custom_minimum_size({0.0F, 15.0F});
    travel_bar->set_mouse_filter(MouseFilter::ignore);
    banner.set_visible(false);
    // The banner is kept as a handle, and its users ask usable() before touching it.
    mission_banner = handle_of(static_cast<Control&>(banner));

    auto& planner = panel_layer_->emplace_child<planet_planner>();
    planner.initialize(campaign);
    planner.listen_language(localization_.language_changed);
    planner.set_visible(false);
    flight_planner = handle_of(static_cast<Control&>(planner));
    // The two order signals differ only in the last argument: the unsafe one lets _launch_order
    // start a voyage with less fuel than the way out needs.
    planner.order_requested.connect(lifetime(), [this](const FlightOrder& o) {
        _launch_order(o.index, o.mode, o.cargo, false);
    });
    planner.unsafe_order_requested.connect(lifetime(), [this](const FlightOrder& o) {
        _launch_order(o.index, o.mode, o.cargo, true);
    });
    planner.park_requested.connect(lifetime(), [this] { _park_current_ship(); });
    planner.land_requested.connect(lifetime(), [this] { _land_requested(); });
    planner.closed.connect(lifetime(), [this] {
        // Closing the planner resumes the arena only while the ship is in orbit with no phase
        // running. Without this test, a close during a voyage would switch playing back on in
        // mid-flight.
        if (!campaign->mission_active || !travel_phase.empty()) return;
        playing = true;
        if (ship_button) ship_button->set_visible(true);
        _update_mouse_capture();
    });

    ship_button = &panel_layer_->emplace_child<Button>("ShipButton");
    // Without art the button has its caption alone; _place_travel_views looks the picture up by
    // name and copes with its absence.
    if (options_.art) {
        auto& picture = *ship_button->add_child(std::make_unique<ShipPicture>(options_.art->ship));
        picture.set_mouse_filter(MouseFilter::ignore);
    }
    auto& caption = ship_button->emplace_child<Label>("Caption", tr("GEMİ • ROTA / DÖNÜŞ"));
    caption.set_font_size(13.0F);
    caption.set_align(HAlign::center);
    caption.set_mouse_filter(MouseFilter::ignore);
    ship_button->pressed.connect(lifetime(), [this] { _open_ship_menu(); });
    _build_landing_button();
    ship_button->set_visible(false);
}

void main::_build_landing_button() {
    landing_button =
        &panel_layer_->emplace_child<Button>("LandOnSurface", tr("GEZEGENİN YÜZEYİNE İN [L]"));
    landing_button->pressed.connect(lifetime(), [this] { _land_requested(); });
    landing_button->set_visible(false);
}

// The cast relies on _build_mission_ui, which stores a planet_planner in this handle. Another kind
// of control must not be put there. An unusable handle gives null, so callers check the result.
planet_planner* main::orbit_planner() const {
    return static_cast<planet_planner*>(flight_planner.usable());
}

// The planner and the map each hold the campaign they were given. After main's campaign is
// replaced, both must receive the new one or they would go on working with the old.
void main::_give_planner_campaign() {
    if (planet_planner* planner = orbit_planner()) planner->replace_campaign(campaign);
    if (auto* map = static_cast<vortana::space_navigation*>(space_navigation.usable()))
        map->campaign_ref = campaign;
}

void main::_update_landing_button() {
    if (!landing_button) return;
    // Being shown and being enabled are decided separately. The button appears in orbit while no
    // phase runs and the arena, the panel or the planner is up; a hidden button skips the landing
    // check altogether.
    const bool shown = campaign->mission_active && travel_phase.empty() &&
                       (playing || panel_shown() || (orbit_planner() && orbit_planner()->is_visible()));
    landing_button->set_visible(shown);
    if (!shown) return;
    // Landing needs a finished arena with no enemy left and an empty landing_reason, the empty
    // text meaning that nothing stands against it.
    const bool allowed = arena.finished && arena.enemies.empty() &&
                         campaign->worlds->landing_reason(*campaign, campaign->current_location)
                             .empty();
    landing_button->set_disabled(!allowed);
}

void main::_set_banner(const std::string& text, double percent) {
    if (travel_label) travel_label->set_text(text);
    if (travel_bar) travel_bar->set_value(percent);
}

// ---- Orders ----

void main::_open_ship_menu() {
    if (panel_) panel_->set_visible(false);
    if (!campaign->mission_active || !travel_phase.empty()) return;
    // The arena's state is taken before play stops and the planner refreshes, so the planner is
    // filled after that call and not before.
    _take_arena_state();
    playing = false;
    if (ship_button) ship_button->set_visible(false);
    planet_planner* planner = orbit_planner();
    if (!planner) return;
    // The planner and its chart keep separate selections. Both are set to the orbited world so
    // that they agree when the planner opens.
    planner->selected = campaign->current_location;
    if (planner->chart()) planner->chart()->selected = static_cast<int>(campaign->current_location);
    planner->set_visible(true);
    planner->refresh();
    _update_mouse_capture();
}

void main::_order_home() {
    _open_ship_menu();
    planet_planner* planner = orbit_planner();
    // A planner that is still hidden means _open_ship_menu declined, so no order is raised.
    if (!planner || !planner->is_visible()) return;
    // Index -1 stands for Mars here: _step_leg names a negative target so, and a "travel" order to
    // -1 goes on to a landing instead of an orbit.
    planner->selected = -1;
    if (planner->chart()) planner->chart()->selected = -1;
    planner->refresh();
    planner->request_order("travel");
}

// Starts a voyage for either planner. Everything that can refuse the order comes before the flight
// state is touched, so a refusal leaves phase, banner and clocks as they were.
void main::_launch_order(std::int64_t index, const std::string& mode, const Dict& cargo,
                         bool allow_short_fuel) {
    // The quote and the fuel ratio before the order spends anything.
    const Dict plan = campaign->sector_state.quote(*campaign, index, mode);
    // Read before begin_order, because a started order may change mission_active and the take-off
    // would then no longer be recognised.
    const bool from_colony = !campaign->mission_active;
    const double out_fuel = get_float(plan, "out_fuel", 0.0);
    // With 30 fuel aboard and 40 needed the ratio is 0.75. An ordinary order keeps 1.0, and so
    // does a voyage that needs no fuel, which also avoids dividing by zero.
    const double ratio = allow_short_fuel && out_fuel > 0.0
                             ? std::min(1.0, campaign->ship_fuel / out_fuel)
                             : 1.0;
    colony_ui* ui = hangar.usable();
    if (!campaign->begin_order(index, mode, cargo, allow_short_fuel)) {
        // After a refusal both planners are refreshed, since the order may have come from either
        // one.
        if (planet_planner* planner = orbit_planner()) planner->refresh();
        if (ui && ui->flight_planner) ui->flight_planner->refresh();
        return;
    }
    // Kept until arrival, when _step_leg hands it to finish_outbound to settle whether the ship
    // got there.
    fuel_exhaustion_ratio = ratio;
    viewing_flight = true;
    mission_choice = index;
    // Only a start from the colony begins with the full ship hull and no salvage. An order given
    // in orbit continues the same mission and keeps its damage and its haul.
    if (from_colony) {
        campaign->mission_hull = campaign->ship_hull;
        campaign->mission_salvage = 0;
    }
    const double seconds = get_float(plan, "seconds", 0.0);
    // From the colony even a voyage of zero seconds goes through the take-off phase, so this
    // shortcut is limited to ships already in orbit.
    if (seconds <= 0.0 && !from_colony) {
        // An order for the world being orbited: no voyage, the arena again at once.
        hide(flight_planner);
        campaign->arrive();
        _setup_orbit();
        return;
    }
    playing = false;
    if (panel_) panel_->set_visible(false);
    hide(flight_planner);
    if (ui && ui->planner) ui->planner->set_visible(false);
    if (ship_button) ship_button->set_visible(false);
    campaign->in_transit = true;
    // Short fuel shortens the flight in proportion: 120 s at a ratio of 0.75 ends after 90 s. The
    // floor of one second keeps a nearly empty tank from making a voyage without length.
    travel_total = ratio < 1.0 ? std::max(1.0, seconds * ratio) : seconds;
    travel_remaining = travel_total;
    // The take-off runs on its own clock; travel_remaining stays at its full value until the
    // outbound phase begins.
    departure_clock = 0.0;
    travel_phase = from_colony ? "takeoff" : "outbound";
    if (Control* banner = mission_banner.usable()) banner->set_visible(true);
    if (ui) ui->set_visible(true);
    if (hud_view) hud_view->set_visible(false);
    _update_mouse_capture();
    if (from_colony && ui && ui->map_view) ui->map_view->takeoff_progress = 0.0;
    // The snapshot is taken once the phase and times are set and before saving, so that the save
    // describes the new flight.
    _snapshot_transit();
    campaign->save_progress();
}

// Returns true only if the voyage home has begun. A refusal leaves the ship in orbit, except that
// a ship without hull is parked.
bool main::_request_return() {
    if (campaign->mission_active) _take_arena_state();
    // mission_active is tested a second time because _take_arena_state may have ended the mission.
    if (!campaign->mission_active || !travel_phase.empty()) return false;
    if (arena.hull <= 0.0) {
        _park_current_ship();
        return false;
    }
    // Distance is the difference of the two indices, whichever is larger: from 5 back to 2 is 3
    // hops. The engine level is the greatest number of hops allowed, so that trip needs at least
    // level 3.
    const std::int64_t hops = std::abs(campaign->current_location - campaign->flight_origin);
    if (campaign->ship_fuel < campaign->return_cost || hops > campaign->engine) {
        arena.say(tr("DÖNÜŞ YAKITI / MENZİL YETERSİZ • GEMİDEN ARA DURAK SEÇ"),
                  RETURN_REFUSAL_SECONDS);
        if (hud_view) hud_view->update(arena, *campaign);
        return false;
    }
    // The escorts are asked about the same return cost. An empty text means they can make the
    // trip; otherwise the text itself is the message for the player.
    const std::string escorts = campaign->convoy.fuel_reason(*campaign, campaign->return_cost);
    if (!escorts.empty()) {
        arena.say(escorts, ESCORT_REFUSAL_SECONDS);
        if (hud_view) hud_view->update(arena, *campaign);
        return false;
    }
    playing = false;
    if (panel_) panel_->set_visible(false);
    hide(flight_planner);
    if (ship_button) ship_button->set_visible(false);
    campaign->in_transit = true;
    travel_phase = "returning";
    // Three hops with engine 2 take (30 + 45) / (0.9 + 0.2), about 68 s. Engine 1 gives a divisor
    // of 1.0, the plain 30 s plus 15 s a hop.
    travel_total = (30.0 + 15.0 * static_cast<double>(hops)) /
                   (0.9 + 0.1 * static_cast<double>(campaign->engine));
    travel_remaining = travel_total;
    if (Control* banner = mission_banner.usable()) banner->set_visible(true);
    if (colony_ui* ui = hangar.usable()) ui->set_visible(true);
    if (hud_view) hud_view->set_visible(false);
    _update_mouse_capture();
    _snapshot_transit();
    campaign->save_progress();
    return true;
}

// ---- The phase machine ----

void main::_advance_flight(double dt) {
    // Taken before the step, because a step that ends the flight clears transit_snapshot and a
    // later snapshot could fill it again. One phase handler at most runs per call, so a phase set
    // inside a step gets its first step in the next call.
    _snapshot_transit();
    if (travel_phase == "takeoff") {
        _step_takeoff(dt);
    } else if (travel_phase == "outbound" || travel_phase == "returning") {
        _step_leg(dt);
    } else if (travel_phase == "holding") {
        _step_holding(dt);
    } else if (travel_phase == "landing") {
        _step_landing(dt);
    }
}

void main::_step_takeoff(double dt) {
    departure_clock += dt;
    // The lift stays 0 during the second on the pad, reaches 0.5 at 3.5 s and 1 at 6 s. Both the
    // combat height and the map's picture are taken from it.
    const double lift = std::clamp((departure_clock - PAD_SECONDS) / CLIMB_SECONDS, 0.0, 1.0);
    const std::int64_t origin = campaign->flight_origin;
    _apply_atmospheric_combat(origin, lift * FULL_HEIGHT, dt);
    // A ship shot down during the climb is parked only if no survivor can take over. The same test
    // guards holding and touchdown.
    if (campaign->mission_hull <= 0.0 && !_promote_landing_survivor()) {
        _park_current_ship();
        return;
    }
    colony_ui* ui = hangar.usable();
    // The climb is drawn only if the colony screen shows the world the ship starts from; with
    // another world in view the map is left alone.
    colony_map* map = ui && campaign->worlds->current == origin ? ui->map_view : nullptr;
    if (map) map->takeoff_progress = lift;
    // The time shown adds the rest of the take-off to the voyage: 2 s into the climb sequence with
    // 120 s to fly gives 124, shown as 2 min 04 s.
    const auto t = static_cast<std::int64_t>(travel_remaining +
                                             std::max(0.0, TAKEOFF_SECONDS - departure_clock));
    _set_banner(trf("MOTORLAR ÇALIŞIYOR • KALKIŞ\nYörüngeye varışa: %d dk %02d sn", t / 60, t % 60),
                std::min(100.0, departure_clock / TAKEOFF_SECONDS * 100.0));
    if (departure_clock < TAKEOFF_SECONDS) return;
    // A progress of -1 marks that no take-off is going on. It is set whichever world is in view,
    // since _launch_order also set 0 without asking.
    if (ui && ui->map_view) ui->map_view->takeoff_progress = -1.0;
    travel_phase = "outbound";
}

void main::_step_leg(double dt) {
    const bool returning = travel_phase == "returning";
    travel_remaining = std::max(0.0, travel_remaining - dt);
    // planet_name is reached only for targets from 0 up; negative ones are named Mars before it.
    const std::string where = returning ? tr("KOLONİYE DÖNÜŞ")
                              : campaign->mission_target < 0
                                  ? tr("Mars")
                                  : sector::planet_name(campaign->mission_target);
    const auto left = static_cast<std::int64_t>(travel_remaining);
    _set_banner(trf("%s\nVarışa %d:%02d • Gemide %.1f yakıt", where, left / 60, left % 60,
                    campaign->ship_fuel),
                whole_percent(travel_remaining, travel_total));
    if (travel_remaining > 0.0) return;

    // The voyage state is cleared before the arrival is handled. _begin_landing starts what
    // follows, and clearing afterwards would wipe out the phase it sets.
    travel_phase.clear();
    campaign->in_transit = false;
    campaign->transit_snapshot = Dict{};
    hide(mission_banner);
    if (returning) {
        _begin_landing(campaign->flight_origin, true);
        return;
    }
    // Short fuel strands the ship at the target's distance share; the campaign saves that.
    if (!campaign->finish_outbound(fuel_exhaustion_ratio)) {
        hide(flight_planner);
        _show_hangar();
        if (colony_ui* ui = hangar.usable()) ui->rebuild_actions();
        return;
    }
    // Only a plain "travel" to Mars lands directly. Other modes and targets go through the orbit.
    if (campaign->mission_mode == "travel" && campaign->mission_target == -1) {
        _begin_landing(-1);
        return;
    }
    _setup_orbit();
    const Dict planet = campaign->sector_state.planet(campaign->mission_target);
    // Only an attack on a world not yet owned leaves the arena as _setup_orbit made it. Otherwise
    // it is marked finished, which _update_landing_button requires before it enables landing.
    if (campaign->mission_mode != "attack" || get_bool(planet, "owned", false)) {
        arena.finished = true;
        arena.wave = 1;
        const bool delivered =
            campaign->mission_mode == "supply" || campaign->mission_mode == "rescue";
        arena.say(trf("%s • GEMİYE TIKLA: YENİ ROTA / ÜSSE DÖN",
                      delivered ? tr("MALZEME TESLİM EDİLDİ") : tr("KEŞİF TAMAMLANDI")),
                  ARRIVAL_MESSAGE_SECONDS);
        if (hud_view) hud_view->update(arena, *campaign);
    }
    if (!viewing_flight) {
        // Nobody watches the arrival: the ship waits in orbit as an observed stranded ship.
        _suspend_orbit_view();
        _refresh_surface();
        return;
    }
    if (ship_button) ship_button->set_visible(true);
    _update_hull_bar();
}

void main::_step_holding(double dt) {
    // The plan is tried again on each step. Once a platform is available, _begin_landing starts
    // over with the same target and the same returning flag.
    if (campaign->worlds->landing->ensure_plan(*campaign, landing_target)) {
        _begin_landing(landing_target, landing_returning);
        return;
    }
    if (!landing_layer.usable()) _create_landing_view(landing_target);
    if (landing_view* view = landing_layer.usable())
        view->map().takeoff_progress = HOLDING_HEIGHT / FULL_HEIGHT;
    // Combat goes on while the ship waits, so it can be lost here. The view is synchronised after
    // it to show this step's result.
    _apply_atmospheric_combat(landing_target, HOLDING_HEIGHT, dt);
    _sync_landing_combat();
    _set_banner(tr("BOŞ PLATFORM BEKLENİYOR • 120 m"), 0.0);
    if (landing_view* view = landing_layer.usable())
        view->caption().set_text(
            tr("BOŞ PLATFORM GEREKİYOR\nBir gemiyi kaldırın veya yeni platform üretin."));
    if (campaign->mission_hull <= 0.0 && !_promote_landing_survivor()) {
        // The landing view goes first, because a parked ship no longer has a landing to show.
        _clear_landing_view();
        _park_current_ship();
    }
}

void main::_step_landing(double dt) {
    // ensure_plan may change the sites, so a deep copy is kept to compare with. A shallow one
    // could share the nested values and hide the change, and the view would keep showing the old
    // platforms.
    const Dict sites_before = campaign->landing_sites.duplicate_deep();
    // If the plan no longer holds, the descent is handed back to _begin_landing before any time
    // passes or fire is applied.
    if (!campaign->worlds->landing->ensure_plan(*campaign, landing_target)) {
        _begin_landing(landing_target, landing_returning);
        return;
    }
    if (campaign->landing_sites != sites_before) _create_landing_view(landing_target);
    _apply_landing_fire(dt);
    travel_remaining = std::max(0.0, travel_remaining - dt);
    const double percent = whole_percent(travel_remaining, travel_total);
    _set_banner(tr("ATMOSFERE GİRİŞ • YÜZEYE İNİŞ"), percent);
    if (!landing_layer.usable()) _create_landing_view(landing_target);
    _sync_landing_combat();
    if (landing_view* view = landing_layer.usable()) {
        // The descent uses the take-off progress backwards, from 1 at the start to 0 on the
        // ground. With 3 s left of 12 it is 0.25, while the banner shows 75 percent.
        view->map().takeoff_progress =
            travel_total > 0.0 ? travel_remaining / travel_total : 0.0;
        view->show_percent(static_cast<std::int64_t>(percent));
    }
    if (travel_remaining > 0.0) return;

    // Touchdown.
    const std::int64_t in_view = campaign->worlds->current;
    travel_phase.clear();
    campaign->in_transit = false;
    campaign->transit_snapshot = Dict{};
    hide(mission_banner);
    _clear_landing_view();
    if (campaign->mission_hull <= 0.0 && !_promote_landing_survivor()) {
        _park_current_ship();
        return;
    }
    const bool landed =
        landing_returning
            ? campaign->return_home(campaign->mission_won,
                                    static_cast<double>(arena.mission_salvage))
            : campaign->worlds->land(*campaign, landing_target);
    if (!landed) return;
    // A player who was looking at another world during the flight is taken back to it instead of
    // being pulled to the landing site.
    if (!viewing_flight && campaign->worlds->current != in_view)
        campaign->worlds->switch_view(*campaign, in_view);
    _refresh_surface(viewing_flight);
}

}  // namespace vortana
