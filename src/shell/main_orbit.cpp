// The main scene's orbital arena: the world, the heads-up display, the beeps, the panel's arena
// buttons, the set-up of an orbit and the combat step that drives the rules.
#include <algorithm>
#include <memory>

#include "campaign/campaign.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/laser_audio.hpp"
#include "core/files.hpp"
#include "core/translation.hpp"
#include "engine/input_event.hpp"
#include "engine/widgets.hpp"
#include "shell/localization.hpp"
#include "shell/main.hpp"
#include "shell/mobile_flight_controls.hpp"
#include "shell/orbit_beeps.hpp"
#include "shell/orbit_depot.hpp"
#include "shell/orbit_hud.hpp"
#include "shell/orbit_scene.hpp"

namespace vortana {
namespace {

// Input is gathered into held flags, _process_combat steps the rules with them, and the display
// and the world are then brought into line with the arena. The rules leave beeps, laser shots,
// saves and panels in arena.requests, which _apply_arena_requests carries out; code that calls the
// rules outside the step, such as _upgrade, applies them itself. _setup_orbit ties the arena to
// the current campaign and _clear_arena drops both. Mouse capture is worked out again wherever
// playing changes here.
constexpr int ARENA_HUD_LAYER = 1;
constexpr int TOUCH_LAYER = 20;
constexpr std::string_view SKY = "assets/space-sky.png";

// Gives null when the image is missing or cannot be decoded, and that null is handed on to the
// scene. An empty root falls back to install_dir().
std::shared_ptr<const Image> load_sky(const std::string& root) {
    const std::string path = join_path(root.empty() ? install_dir() : root, SKY);
    if (!file_exists(path)) return nullptr;
    ImageResult loaded = Image::load_png(path);
    if (!loaded.ok()) return nullptr;
    return std::make_shared<const Image>(std::move(loaded.image));
}

}  // namespace

void main::_build_space_scene() {
    // Two 32-bit draws fill one 64-bit seed. The upper one is widened before the shift, since
    // shifting a 32-bit value by 32 is undefined. A lower half of 1 and an upper half of 2 give
    // 0x200000001.
    arena.rng.seed(rng.next_u32() | (std::uint64_t{rng.next_u32()} << 32U));
    orbit_world = add_child(std::make_unique<orbit_scene>(arena.rng, load_sky(options_.asset_root)));
    // Made before the colony screen on the same layer, so the screen is drawn over it.
    auto& layer = emplace_child<CanvasLayer>("ArenaHudLayer", ARENA_HUD_LAYER);
    hud_view = &layer.emplace_child<orbit_hud>();
    hud_view->place(options_.screen_size);
    hud_view->set_visible(false);
    orbit_lasers = add_child(std::make_unique<laser_audio>(*audio_, clock(), options_.asset_root));
    beeps = std::make_unique<orbit_beeps>(*audio_);
}

// Null means that no arena is in view. Mouse capture and the pause on lost focus both depend on
// this, so a new full-screen view over the arena has to be tested here too.
const Node* main::world_view() const {
    if (!orbit_world || !arena_set_up_here()) return nullptr;
    if (const colony_ui* ui = hangar.usable(); ui && ui->is_visible()) return nullptr;
    if (menu_shown()) return nullptr;
    return orbit_world;
}

// Later methods test only battle_button for null before using the other buttons, so the group must
// be built together.
void main::_build_arena_buttons(Control& column) {
    battle_button = &column.emplace_child<Button>("BattleButton", tr("BAŞLA / DEVAM ET"));
    battle_button->set_custom_minimum_size({0.0F, 45.0F});
    battle_button->pressed.connect(lifetime(), [this] { _start_or_resume(); });
    battle_button->set_visible(false);
    park_button = &column.emplace_child<Button>("ParkButton",
                                                tr("KOLONİYİ YÖNET • GEMİ VE PİLOT UZAKTA KALIR"));
    park_button->pressed.connect(lifetime(), [this] { _park_current_ship(); });
    landing_panel_button = &column.emplace_child<Button>("LandButton", tr("GEZEGENİN YÜZEYİNE İN"));
    landing_panel_button->pressed.connect(lifetime(), [this] { _land_requested(); });
    landing_panel_button->set_visible(false);
    refuel_return_button = &column.emplace_child<Button>("RefuelReturn", tr("ANA KOLONİYE DÖN"));
    refuel_return_button->pressed.connect(lifetime(), [this] { _order_home(); });
    refuel_return_button->set_visible(false);
    quit_panel_button = &column.emplace_child<Button>("QuitButton", tr("OYUNDAN ÇIK"));
    quit_panel_button->pressed.connect(lifetime(), [this] {
        close_requested();
        _quit_game();
    });
}

void main::_arena_panel_shown() {
    playing = false;
    // Input is dropped as the panel opens. A key released while it is up might otherwise stay held
    // and keep the ship moving after play resumes.
    held = {};
    if (touch_flight) touch_flight->release_all();
    arena.mobile_motion = {};
    arena.mobile_fire = arena.mobile_refuel = false;
    _update_mouse_capture();
    if (defeat_menu_) defeat_menu_->set_visible(false);
    if (!battle_button) return;
    const bool arena_up = arena_set_up_here();
    battle_button->set_caption(tr(arena.battle_caption));
    battle_button->set_disabled(false);
    battle_button->set_visible(arena_up);
    landing_panel_button->set_caption(tr("GEZEGENİN YÜZEYİNE İN"));
    refuel_return_button->set_caption(tr("ANA KOLONİYE DÖN"));
    // Return and landing are offered only to a ship with hull left: a finished fight at hull 0
    // shows neither button.
    const bool alive = arena.hull > 0.0;
    refuel_return_button->set_visible(arena_up && campaign->mission_active &&
                                      campaign->mission_mode == "refuel" && alive);
    landing_panel_button->set_visible(arena_up && campaign->mission_active && arena.finished &&
                                      alive);
}

void main::_arena_language_changed() {
    if (!battle_button) return;
    refuel_return_button->set_caption(tr("ANA KOLONİYE DÖN"));
    landing_panel_button->set_caption(tr("GEZEGENİN YÜZEYİNE İN"));
    park_button->set_caption(tr("KOLONİYİ YÖNET • GEMİ VE PİLOT UZAKTA KALIR"));
    quit_panel_button->set_caption(tr("OYUNDAN ÇIK"));
    // N_ only marks the text for translation. The arena keeps the source string and tr()
    // translates it for display, so a later language switch can look it up again.
    arena.battle_caption = arena.finished ? N_("YÖRÜNGE ÜSSÜNE DÖN") : N_("DEVAM ET");
    battle_button->set_caption(tr(arena.battle_caption));
    if (orbit_world && arena_set_up_here()) orbit_world->retranslate(*campaign);
    if (touch_flight) touch_flight->retranslate();
}

void main::_reset_battle_buttons() {
    arena.battle_caption = N_("BAŞLA / DEVAM ET");
    if (battle_button) {
        battle_button->set_caption(tr(arena.battle_caption));
        battle_button->set_visible(false);
    }
}

void main::_start_or_resume() {
    // A finished fight without hull cannot be resumed, so the button parks the ship instead.
    if (arena.finished && arena.hull <= 0.0) {
        _park_current_ship();
        return;
    }
    if (panel_) panel_->set_visible(false);
    playing = true;
    held = {};
    // Wave 0 means that no wave has started. A fight paused in wave 2 carries on there, and a
    // finished arena gets no new wave.
    if (!arena.finished && arena.wave == 0) orbit_combat::next_wave(arena);
    _apply_arena_requests();
    _update_mouse_capture();
}

void main::focus_lost() {
    held = {};
    if (touch_flight) {
        touch_flight->release_all();
    } else {
        arena.mobile_motion = {};
        arena.mobile_fire = arena.mobile_refuel = false;
    }
    // The pause panel appears only over a running arena; losing focus in the menu or the colony
    // screen just drops the input.
    if (playing && world_view()) {
        _show_panel(tr("DURAKLATILDI"), panel_detail("DURAKLATILDI", 0, 0));
    }
    _update_mouse_capture();
}

void main::_update_mouse_capture() {
    const bool want = playing && world_view() && !panel_shown() &&
                      !options_.tags.has(BuildTags::ANDROID);
    // The host is called only when the wish changes, so this can be run after any change of state.
    // The panel must already be hidden and playing set for capture to begin.
    if (want == mouse_captured_) return;
    mouse_captured_ = want;
    if (options_.host) options_.host->capture_mouse(want);
}

void main::_setup_orbit() {
    if (!orbit_world) return;
    campaign->save_progress();
    orbit_world->clear();
    // The boss model follows the mission's target, which the save keeps: the target of the
    // order this ship flies, so a restart or a resumed ship meets the same command ship.
    arena.mission_choice = campaign->mission_target;
    orbit_combat::setup(arena, *campaign);
    arena_campaign = campaign;
    if (colony_ui* ui = hangar.usable()) ui->set_visible(false);
    if (main_menu) main_menu->set_visible(false);
    hud_view->set_visible(true);
    hud_view->place(options_.screen_size);
    hud_view->update(arena, *campaign);
    _start_or_resume();
    // Synced last, so that a first wave started by _start_or_resume is already in the world.
    orbit_world->sync(arena, *campaign);
}

void main::_clear_arena() {
    if (orbit_world) orbit_world->clear();
    arena = OrbitArena{};
    arena_campaign.reset();
    if (hud_view) hud_view->set_visible(false);
}

void main::_check_fuel_depot() {
    if (!arena_set_up_here() || !orbit_depot::site_outdated(arena, *campaign)) return;
    orbit_depot::build_fuel_site(arena, *campaign);
}

void main::_upgrade(int number) {
    orbit_combat::upgrade(arena, number);
    // Applied at once, because no combat step need follow while play is paused.
    _apply_arena_requests();
}

void main::_turn_ship(Point motion) {
    orbit_combat::turn(arena, motion.x, motion.y);
}

// Each flag copies the event's pressed state, so W down sets forward and W up clears it. On
// Android the left button is ignored for firing.
void main::_track_held(const InputEvent& event) {
    if (const auto* button = event.as<MouseButtonEvent>()) {
        if (button->button == MouseButton::left && !options_.tags.has(BuildTags::ANDROID))
            held.fire = button->pressed;
        return;
    }
    const auto* key = event.as<KeyEvent>();
    if (!key) return;
    switch (key->key) {
        case KeyCode::w: held.forward = key->pressed; break;
        case KeyCode::s: held.back = key->pressed; break;
        case KeyCode::a: held.left = key->pressed; break;
        case KeyCode::d: held.right = key->pressed; break;
        case KeyCode::r: held.up = key->pressed; break;
        case KeyCode::f: held.down = key->pressed; break;
        case KeyCode::e: held.refuel = key->pressed; break;
        default: break;
    }
}

void main::_take_arena_state() {
    // Without this test the values of an arena not set up here would overwrite the hull and
    // salvage stored in the campaign.
    if (!arena_set_up_here()) return;
    campaign->mission_hull = arena.hull;
    campaign->mission_salvage = arena.mission_salvage;
}

void main::_process_combat(double dt) {
    orbit_combat::step(arena, *campaign, held, dt);
    kills = arena.kills;
    mission_salvage = arena.mission_salvage;
    if (hud_view) hud_view->update(arena, *campaign);
    if (orbit_world) orbit_world->sync(arena, *campaign);
    // Comes after the display and world are updated, so a panel opens over the result of this
    // step.
    _apply_arena_requests();
}

void main::_apply_arena_requests() {
    OrbitRequests asked = std::move(arena.requests);
    // A moved-from object is not sure to be empty, so the requests are reset explicitly; otherwise
    // a panel or save could be carried out again. Doing it before the handling also keeps requests
    // raised meanwhile for the next call.
    arena.requests = {};
    for (const std::string_view name : asked.beeps)
        beeps->beep(name);
    if (orbit_lasers) {
        for (const std::string_view profile : asked.lasers)
            orbit_lasers->fire(profile);
    }
    if (asked.save) campaign->save_progress();
    if (asked.panel) {
        const std::string& title = asked.panel->first;
        std::string detail = asked.panel->second;
        // panel_detail gets the untranslated title as its key; only the displayed title goes
        // through tr().
        if (detail.empty()) detail = panel_detail(title, arena.kills, arena.mission_salvage);
        _show_panel(tr(title), detail);
    }
}

void main::_build_touch_controls() {
    // On other builds without a touch screen touch_flight stays null, which is why its users test
    // it.
    if (!options_.tags.has(BuildTags::ANDROID) && !options_.touch_screen) return;
    auto& layer = emplace_child<CanvasLayer>("TouchFlightLayer", TOUCH_LAYER);
    touch_flight = &layer.emplace_child<mobile_flight_controls>();
    mobile_flight_controls::Hooks hooks;
    hooks.active = [this] {
        const colony_ui* ui = hangar.usable();
        return playing && !(ui && ui->is_visible());
    };
    hooks.land = [this] { _land_requested(); };
    hooks.pause = [this] {
        _show_panel(tr("DURAKLATILDI"), tr("Savaş bekliyor. Devam etmek için düğmeye basın."));
    };
    touch_flight->initialize(arena, std::move(hooks), options_.screen_size);
    touch_flight->set_visible(false);
}

}  // namespace vortana
