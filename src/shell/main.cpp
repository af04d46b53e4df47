/*
 * Runs the game's root scene: it owns the local campaign and switches between the menu, the colony
 * screen, flights, the arena and the online client. The constructor settles which save the session
 * uses, builds the layers, loads the campaign and opens on the menu. From then on process()
 * advances the campaign frame by frame and handle_input() offers each event to the screens in a
 * fixed order of priority. Screens are kept as node handles that are asked with usable() before
 * use, because screens come and go during a session. The campaign pointer, playing and
 * travel_phase are the shared state that decides which screen and which kind of step is active.
 */
#include "shell/main.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>

#include "colony_screen/colony_map.hpp"
#include "colony_screen/colony_map_links.hpp"
#include "colony_screen/colony_ui.hpp"
#include "colony_screen/colony_views.hpp"
#include "colony_screen/laser_audio.hpp"
#include "colony_screen/space_navigation.hpp"
#include "colony_screen/screen_colors.hpp"
#include "core/files.hpp"
#include "core/float_chars.hpp"
#include "core/format.hpp"
#include "core/log.hpp"
#include "core/translation.hpp"
#include "engine/audio.hpp"
#include "engine/containers.hpp"
#include "engine/input_event.hpp"
#include "engine/widgets.hpp"
#include "shell/game_alarms.hpp"
#include "shell/landing_view.hpp"
#include "shell/localization.hpp"
#include "shell/match_result.hpp"
#include "shell/orbit_beeps.hpp"
#include "shell/scene_browser_host.hpp"
#include "shell/tutorial.hpp"
#include "online/online_client.hpp"
#include "online/online_game_screen.hpp"
#include "services/account_portal.hpp"
#include "services/app_updater.hpp"
#include "shell/account_link.hpp"

namespace vortana {
namespace {

constexpr std::string_view SAVES = "Kayitlar";
constexpr std::string_view VISUAL_CHECK_SAVE = "gorsel-deneme-v05.json";
constexpr std::string_view VISUAL_CHECK_LANGUAGE = "gorsel-deneme-dil.cfg";
constexpr int HANGAR_LAYER = 1;
constexpr int ONLINE_LAYER = 90;
constexpr int PANEL_DRAW_ORDER = 100;
constexpr Point PANEL_SIZE{760.0F, 490.0F};
constexpr Color ATTACK_RED{1.0F, 0.2F, 0.16F, 1.0F};
constexpr Color ALERT_ORANGE{1.0F, 0.62F, 0.2F, 1.0F};
constexpr float ALERT_WIDTH = 420.0F;
constexpr float ALARM_MARGIN = 12.0F;

std::string saves_file(std::string_view name) {
    return join_path(join_path(install_dir(), SAVES), name);
}

// The last piece of a path, either separator.
std::string_view file_name(std::string_view path) {
    // For "tests/a\\run.json" the last separator is the backslash, so the result is "run.json"; a
    // path that ends in a separator gives an empty name. The result points into the argument and
    // must not outlive it.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view without_extension(std::string_view name) {
    // Only the last dot counts: "a.b.json" becomes "a.b", and a name such as ".cfg" becomes empty.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// A handle without a usable control counts as hidden, so callers can ask about screens that were
// never built or are already gone.
template <class T>
bool is_visible(const NodeHandle<T>& control) {
    const Control* c = control.usable();
    return c && c->is_visible();
}

template <class T>
void hide(const NodeHandle<T>& control) {
    if (Control* c = control.usable()) c->set_visible(false);
}

// Matches presses only, never releases. With allow_repeat false it also rejects the echo events a
// held key sends, so holding the key acts once.
bool is_key(const InputEvent& event, KeyCode key, bool allow_repeat = true) {
    const auto* k = event.as<KeyEvent>();
    return k && k->pressed && k->key == key && (allow_repeat || !k->echo);
}

}  // namespace

// Chooses the save path before any campaign exists. Each step may overwrite the one before: the
// default path, a script's own save, the sign-in placeholder for ordinary sessions, and last the
// visual check.
SessionPlan SessionPlan::decide(const std::vector<std::string>& args, const BuildTags& tags) {
    SessionPlan plan;
    plan.save_path = campaign::default_save_path();
    const auto script = std::find(args.begin(), args.end(), SCRIPT_FLAG);
    // The flag needs an argument after it; as the last argument it is ignored.
    if (script != args.end() && script + 1 != args.end()) {
        const std::string_view name = file_name(*(script + 1));
        if (name.starts_with(TEST_PREFIX)) {
            plan.testing_session = true;
            plan.script_path = *(script + 1);
            // A script called N with any extension saves to bootstrap-N.json, so a test run keeps
            // away from the default save. Scripts that differ only in folder or extension share
            // one file.
            plan.save_path =
                saves_file("bootstrap-" + std::string(without_extension(name)) + ".json");
        }
    }
    // A QA build is a testing session even without a script. It then keeps the default save path,
    // since the placeholder below replaces the path of non-testing sessions only.
    if (tags.qa()) plan.testing_session = true;
    if (!plan.testing_session) plan.save_path = join_path(user_data_dir(), SIGN_IN_PLACEHOLDER);
    plan.title = format("VORTANA • %s", VORTANA_VERSION);
    // Comes last so that its save, language file and title win over everything chosen above. It
    // leaves testing_session as it was.
    if (std::find(args.begin(), args.end(), VISUAL_CHECK_FLAG) != args.end()) {
        plan.visual_check = true;
        plan.save_path = saves_file(VISUAL_CHECK_SAVE);
        plan.language_settings_path = saves_file(VISUAL_CHECK_LANGUAGE);
        plan.title = std::string(VISUAL_CHECK_TITLE);
    }
    return plan;
}

// The updater as the menu and the updater itself reach the scene.
class main::UpdaterLink final : public MenuUpdater, public UpdateHost {
  public:
    UpdaterLink(main& scene, vortana::app_updater& updater) : scene_(scene), updater_(updater) {}
    void check_updates(bool manual) override { updater_.check_updates(manual); }
    bool main_menu_visible() const override {
        return scene_.main_menu && scene_.main_menu->is_visible();
    }
    // The panel counts as open for as long as its node is usable, whether or not it is visible at
    // the moment.
    bool online_panel_open() const override { return scene_.online_panel.usable() != nullptr; }
    // The updater, a child, outlives this link: it stops asking it first.
    void detach() {
        // Cuts both directions: the updater no longer calls into the scene, and the menu no longer
        // holds a pointer to this link.
        updater_.set_host(nullptr);
        if (scene_.main_menu) scene_.main_menu->updater = nullptr;
    }

  private:
    main& scene_;
    vortana::app_updater& updater_;
};

main::main(Localization& localization, LaunchOptions options)
    : Node("Main"), localization_(localization), options_(std::move(options)) {
    // Android builds fix their content scale with the window's backend. Then, in this order:
    // the session and its save, the title, the arena, the saved campaign, the screens.
    const SessionPlan plan = SessionPlan::decide(options_.args, options_.tags);
    vortana::campaign::Options made;
    made.clock = options_.clock;
    // Outside testing sessions this is the stand-in until sign-in: it may never write.
    made.storage = plan.testing_session;
    campaign = std::make_shared<vortana::campaign>(made);
    testing_session = plan.testing_session;
    // load_progress() takes no path, so the save path has to be in place before it is called
    // further down.
    campaign->save_path = plan.save_path;
    placeholder_save_ = plan.save_path;
    window_title = plan.title;
    if (!plan.language_settings_path.empty()) {
        localization_.settings_path = plan.language_settings_path;
    }
    if (options_.host) options_.host->set_title(window_title);
    // Two 32-bit draws fill the 64-bit seed; a single draw would leave the upper half zero.
    rng.seed((std::uint64_t{std::random_device{}()} << 32U) | std::random_device{}());
    if (options_.audio) {
        audio_ = options_.audio;
    } else {
        // The silent backend keeps audio_ non-null, so the alarm code can dereference it without a
        // check. own_audio_ owns it, while audio_ only points at whichever backend is in use.
        own_audio_ = std::make_unique<NullAudioBackend>();
        audio_ = own_audio_.get();
    }
    // These calls depend on each other. _build_panel makes the layer that the support alert and
    // later the menu are added to, and _build_support_alerts makes the alarms object and the label
    // that _build_attack_alarm hands over. Swapping them would use pointers that are not set yet.
    _build_space_scene();
    _build_panel();
    _build_support_alerts();
    _build_attack_alarm();
    // Loaded before the colony screen is built, because that screen is initialized from the
    // campaign as it stands at that moment.
    campaign->load_progress();
    _build_hangar();
    _build_travel_views();
    _build_touch_controls();
    localization_.language_changed.connect(lifetime(),
                                           [this](const std::string& l) { _language_changed(l); });
    _show_hangar();
    _restore_voyage();

    // The menu comes last among the screens, over them.
    main_menu = &panel_layer_->emplace_child<vortana::main_menu>(localization_, options_.tags);
    main_menu->set_rect({{0.0F, 0.0F}, options_.screen_size});
    // A loaded save can already be lost. The menu then says so at once, and the text is set before
    // rebuild() so that the rebuilt menu includes it.
    if (campaign->game_over) {
        main_menu->error_text =
            tr("Son Koloni Merkeziniz kaybedilmiş. Bu kayıt yenilgiyle sona "
               "erdi; yeni oyun başlatın.");
        main_menu->rebuild();
    }
    main_menu->tutorial_requested.connect(lifetime(), [this] { _show_tutorial(); });
    main_menu->online_requested.connect(lifetime(), [this] { _open_online(0, {}); });
    main_menu->exit_requested.connect(lifetime(), [this] { _quit_game(); });
    main_menu->ranked_bots_requested.connect(lifetime(), [this](int n) { _open_ranked_bots(n); });
    main_menu->ranked_resume_requested.connect(
        lifetime(), [this](const std::string& code) { _open_online(0, code); });
    // _show_hangar() above made the colony screen visible; the session opens on the menu, so it is
    // hidden again here.
    hide(hangar);
    main_menu->set_visible(true);
    // These steps come after the menu exists: _make_updater() writes to main_menu and rebuilds it.
    if (!testing_session) _make_account_portal();
    if (options_.tags.has(BuildTags::ANDROID)) _make_updater();
    if (options_.tags.qa()) _make_qa_runtime();
}

main::~main() {
    // Done while the menu and the updater, both child nodes, still exist. The link is a member and
    // is destroyed before them, so either would be left with a dangling pointer.
    if (updater_link_) updater_link_->detach();
    // The players stop their voices on the backend, which may be our own: they go before it
    // (children would otherwise outlive the members).
    alarms.reset();
    beeps.reset();
    if (orbit_lasers) {
        // remove_child() hands over ownership, so the lasers are destroyed at the end of this
        // block instead of later with the other children.
        std::unique_ptr<Node> lasers = remove_child(*orbit_lasers);
        orbit_lasers = nullptr;
    }
}

SceneBrowserHost& main::_browser_host() {
    // Made on first use and then kept. make_online_client() asks for it only when a browser was
    // supplied in the options.
    if (!browser_host_) browser_host_ = std::make_unique<SceneBrowserHost>(*this, clock());
    return *browser_host_;
}

const Clock& main::clock() const {
    // Callers keep the address of the returned clock, so a clock supplied in the options has to
    // outlive the screens and clients built with it.
    return options_.clock ? *options_.clock : SystemClock::instance();
}

void main::resize(Point size) {
    // Stored first, because screens built later take their size from here as well. Those that do
    // not exist now are skipped by place() and get the right size when they are made.
    options_.screen_size = size;
    const auto place = [](Control* c, Rect rect) {
        if (!c) return;
        c->set_rect(rect);
        c->queue_layout();
    };
    place(main_menu, {{0.0F, 0.0F}, size});
    place(hangar.usable(), {{0.0F, 0.0F}, size});
    // In a 1280 by 720 window the 760 by 490 panel starts at (260, 115).
    place(panel_, {(size - PANEL_SIZE) * 0.5F, PANEL_SIZE});
    place(match_result_panel.usable(), {{0.0F, 0.0F}, size});
    place(tutorial_panel.usable(), {{0.0F, 0.0F}, size});
    if (Label* line = attack_label.usable()) {
        const Point at = line->minimum_size();
        line->set_rect({{(size.x - at.x) * 0.5F, ALARM_MARGIN}, at});
    }
    if (Label* alert = alert_label.usable()) {
        // The alert hangs at the right edge: in a 1280 wide window its left side is at 1280 - 420
        // - 12 = 848.
        alert->set_rect({{size.x - ALERT_WIDTH - ALARM_MARGIN, ALARM_MARGIN},
                         {ALERT_WIDTH, alert->minimum_size().y}});
    }
    _place_travel_views();
}

// ---- Screens ----

void main::_build_hangar() {
    // The layer is made once and reused, as _refresh_surface() calls this method again for each
    // new colony screen.
    if (!hangar_layer_) hangar_layer_ = &emplace_child<CanvasLayer>("HangarLayer", HANGAR_LAYER);
    auto& ui = hangar_layer_->emplace_child<colony_ui>(options_.art, clock());
    ui.touch_build = options_.tags.has(BuildTags::ANDROID);
    ui.set_rect({{0.0F, 0.0F}, options_.screen_size});
    ui.views = colony_views(campaign);
    // Every map the screen builds (a language switch builds a new one) gets the sound.
    if (options_.audio) {
        // Installed before initialize(), so the first map passes through this hook too.
        ui.views.map = [this](colony_map& map) {
            map.links().attach_audio(*options_.audio, clock(), options_.asset_root);
            map.links().follow_language(localization_.language_changed);
        };
    }
    ui.initialize(*campaign);
    if (options_.textures && options_.art) ui.map_view->build_atlas(*options_.textures);
    // The map centres on the colony the first time it has a size, so it gets its final one now:
    // the toolbar's wrapping rows know their height only after a pass at their width.
    ui.layout();
    ui.layout();
    hangar = handle_of(ui);
    // The screen's own connections end with it, so a rebuilt screen is connected afresh.
    ui.order_requested.connect(ui.lifetime(),
                               [this](std::int64_t index, std::string mode, Dict cargo) {
                                   _launch_order(index, mode, cargo, false);
                               });
    // Takes the same route as order_requested; only the last argument to _launch_order differs.
    ui.unsafe_order_requested.connect(ui.lifetime(),
                                      [this](std::int64_t index, std::string mode, Dict cargo) {
                                          _launch_order(index, mode, cargo, true);
                                      });
    ui.remote_requested.connect(ui.lifetime(),
                                [this](std::int64_t index) { _resume_remote(index); });
    ui.world_changed.connect(ui.lifetime(), [this] { _refresh_surface(); });
    ui.exit_requested.connect(ui.lifetime(), [this] {
        campaign->save_progress();
        _quit_game();
    });
    // Bound to the screen's lifetime and not to that of the scene, because the lambda holds a
    // reference to the screen. With the scene's lifetime it would still be called after
    // _refresh_surface() had freed that screen.
    localization_.language_changed.connect(
        ui.lifetime(), [&ui](const std::string& locale) { ui._language_changed(locale); });
}

// Ends arena play and returns to the colony screen. travel_phase is left alone, so a flight under
// way goes on in process().
void main::_show_hangar() {
    playing = false;
    if (panel_) panel_->set_visible(false);
    if (colony_ui* ui = hangar.usable()) ui->set_visible(true);
    _update_mouse_capture();
    _refresh_hangar();
}

// Replaces the whole colony screen with one built from the current campaign. With arrival set, the
// new screen also selects the active ship.
void main::_refresh_surface(bool arrival) {
    // Freed at the frame's sweep: the old screen may be running the press that brought us here.
    if (colony_ui* old = hangar.usable()) {
        old->set_visible(false);
        old->queue_free();
    }
    hangar.reset();
    _build_hangar();
    hide(flight_planner);
    hide(mission_banner);
    _show_hangar();
    // The banner was hidden above together with the planner; a ship still in transit needs it
    // back.
    if (campaign->in_transit) {
        if (Control* banner = mission_banner.usable()) banner->set_visible(true);
    }
    if (arrival) {
        // The handle can be dereferenced unchecked here, since _build_hangar() has just filled it.
        colony_ui& ui = *hangar.usable();
        // The selection is written straight into the map, so the actions have to be rebuilt
        // afterwards to match it.
        ui.map_view->selected_ship_id = campaign->active_ship_id;
        ui.rebuild_actions();
    }
}

// Builds the one centred panel that the pause, defeat and victory screens share. _show_panel()
// fills in its texts, and _end_match() brings out the menu button.
void main::_build_panel() {
    panel_layer_ = &emplace_child<CanvasLayer>("PanelLayer", PANEL_LAYER);
    panel_ =
        &panel_layer_->emplace_child<Panel>("CenteredPanel", Color{0.04F, 0.05F, 0.08F, 0.94F});
    panel_->set_draw_order(PANEL_DRAW_ORDER);
    panel_->set_rect({(options_.screen_size - PANEL_SIZE) * 0.5F, PANEL_SIZE});
    auto& margin = panel_->emplace_child<MarginContainer>("Margin", 18.0F);
    auto& column = margin.emplace_child<VBox>("Column");
    column.set_separation(12.0F);
    panel_title_ = &column.emplace_child<Label>("Title");
    panel_title_->set_font_size(28.0F);
    panel_title_->set_color(screen_colors::INFO_AMBER);
    panel_detail_ = &column.emplace_child<Label>("Detail");
    panel_detail_->set_font_size(16.0F);
    panel_detail_->set_wrap(true);
    _build_arena_buttons(column);
    defeat_menu_ = &column.emplace_child<Button>("DefeatMenu", tr("YENİ OYUN / ANA MENÜ"));
    defeat_menu_->set_custom_minimum_size({0.0F, 44.0F});
    defeat_menu_->set_visible(false);
    // The menu has not been made yet at this point. The handler reads main_menu only when the
    // button is pressed, by which time the constructor has set it.
    defeat_menu_->pressed.connect(lifetime(), [this] {
        panel_->set_visible(false);
        main_menu->set_visible(true);
    });
    panel_->set_visible(false);
}

void main::_show_panel(const std::string& title, const std::string& detail) {
    if (!panel_) return;
    // Keeps the untranslated source of the title. The end screens compare against it to see
    // whether they are already up, and _language_changed() translates it again, so callers must
    // pass a title that came from tr().
    panel_title_key = localization_.source_for(title);
    panel_title_->set_text(title);
    panel_detail_->set_text(detail);
    panel_->set_visible(true);
    panel_->queue_layout();
    if (alarms) alarms->stop_support_voice();
    _arena_panel_shown();
}

bool main::panel_shown() const {
    return panel_ && panel_->is_visible();
}

// Chooses the screen to resume from the campaign's state. A finished match is tested first, then a
// flight, then a mission without a flight phase, which goes to orbit; the colony screen is what
// remains.
void main::_enter_game() {
    if (!_account_can_save()) return;
    main_menu->set_visible(false);
    if (campaign->bots.victory()) {
        _show_victory();
        return;
    }
    if (campaign->game_over) {
        _show_defeat();
        return;
    }
    if (campaign->mission_active && !travel_phase.empty()) {
        if (colony_ui* ui = hangar.usable()) ui->set_visible(true);
        if (Control* banner = mission_banner.usable()) banner->set_visible(true);
        // Only these two phases need the landing view, and one that is still there from before the
        // menu was opened is not made twice.
        if ((travel_phase == "landing" || travel_phase == "holding") && !landing_layer.usable())
            _create_landing_view(landing_target);
        return;
    }
    if (campaign->mission_active) {
        _setup_orbit();
        return;
    }
    _show_hangar();
}

// Tells process() whether the campaign may advance. Without a colony screen the answer is no;
// otherwise one of the listed screens or states is enough.
bool main::game_screens_live() const {
    if (!hangar.usable()) return false;
    return is_visible(hangar) || playing || !travel_phase.empty() || is_visible(flight_planner) ||
           is_visible(landing_picker);
}

void main::process(double dt) {
    _update_mouse_capture();
    // While the online panel exists, the local game stands still: nothing is produced, flown or
    // saved from here.
    if (!frame_work || online_panel.usable()) return;
    if (Control* button = space_button.usable()) {
        button->set_visible(!menu_shown() && !campaign->game_over);
    }
    if (menu_shown()) {
        // Nothing advances behind the menu.
        hide(mission_banner);
        if (CanvasLayer* layer = landing_layer.usable()) layer->set_visible(false);
        return;
    }
    _update_landing_button();
    if (game_screens_live()) {
        // After a stall longer than the cap the campaign advances by the cap only, and the rest of
        // the time is dropped instead of being simulated in one large step.
        const double step = std::min(dt, CAMPAIGN_STEP_CAP);
        // The arena's state goes into the campaign before it produces, so the saves further down
        // in the same frame contain the current battle.
        if (playing) _take_arena_state();
        campaign->produce(step);
        _check_fuel_depot();
        _update_attack_alarm(step);
        // The end screens save for themselves.
        if (campaign->game_over) {
            _show_defeat();
            return;
        }
        if (campaign->bots.victory()) {
            _show_victory();
            return;
        }
        _update_support_alerts(step);
        // Real time: a slow machine still saves every five seconds.
        save_clock += dt;
        // The clock restarts at zero instead of keeping the excess, so one very long frame leads
        // to one save and not to several in a row.
        if (save_clock > AUTOSAVE_PERIOD) {
            campaign->save_progress();
            save_clock = 0.0;
        }
        _refresh_hangar();
    }
    if (!travel_phase.empty()) {
        // A flight and arena combat never advance in the same frame: this branch returns before
        // the combat step.
        _advance_flight(std::min(dt, CAMPAIGN_STEP_CAP));
        return;
    }
    if (!playing) return;
    _process_combat(std::min(dt, COMBAT_STEP_CAP));
}

// Returns true when the event is used up. The order of the checks is the order of priority: the
// online panel, the landing picker, navigation, the menu, the colony screen, and finally the
// arena.
bool main::handle_input(const InputEvent& event) {
    if (online_panel.usable()) return false;
    const auto* key = event.as<KeyEvent>();
    if (is_visible(landing_picker) && key && key->pressed) {
        if (is_key(event, KeyCode::escape)) _cancel_landing_picker();
        // While the picker is open it swallows every key press, so M or Escape cannot act on the
        // screens below it. Key releases and mouse events pass on.
        return true;
    }
    if (is_visible(space_navigation) && is_key(event, KeyCode::escape)) {
        _close_navigation();
        return true;
    }
    if (is_key(event, KeyCode::m, false) && !menu_shown()) {
        _open_navigation();
        return true;
    }
    // The menu's own controls took what they wanted.
    if (menu_shown()) return true;
    // Repeats of a held Escape do no harm: once the menu is up, the check above takes them. The
    // save comes first because the campaign stands still behind the menu.
    if (is_key(event, KeyCode::escape) && is_visible(hangar)) {
        campaign->save_progress();
        hide(hangar);
        main_menu->set_visible(true);
        return true;
    }
    return playing && _play_input(event);
}

bool main::_play_input(const InputEvent& event) {
    // Runs before any return below so that releases are seen too; the filter further down lets
    // only fresh presses through.
    _track_held(event);
    if (const auto* motion = event.as<MouseMotionEvent>()) {
        if (!options_.tags.has(BuildTags::ANDROID)) _turn_ship(motion->relative);
        return false;
    }
    const auto* key = event.as<KeyEvent>();
    if (!key || !key->pressed || key->echo) return false;
    switch (key->key) {
        case KeyCode::escape:
            _show_panel(tr("DURAKLATILDI"), panel_detail("DURAKLATILDI", 0, 0));
            break;
        case KeyCode::l:
            _land_requested();
            return true;
        case KeyCode::b:
            _request_return();
            break;
        case KeyCode::digit_1:
        case KeyCode::digit_2:
        case KeyCode::digit_3:
            // Relies on the digit key codes being consecutive: digit_2 minus digit_0 gives 2, so
            // the keys pass 1 to 3.
            _upgrade(static_cast<int>(key->key) - static_cast<int>(KeyCode::digit_0));
            break;
        case KeyCode::f11:
            if (options_.host) options_.host->toggle_fullscreen();
            break;
        default:
            break;
    }
    return false;
}

bool main::arena_set_up_here() const {
    // The arena refers to its campaign weakly. After _start_new_campaign() has put another
    // campaign in place, an arena set up for the old one no longer matches and its values must not
    // be taken over.
    return !arena_campaign.expired() && arena_campaign.lock() == campaign;
}

// Brings a running mission up to date before the last save. A flight is recorded as a transit
// snapshot, and the arena is consulted only when no flight phase is set.
void main::close_requested() {
    if (campaign->mission_active) {
        if (!travel_phase.empty()) {
            _snapshot_transit();
        } else if (arena_set_up_here()) {
            // Without an arena of this campaign its hull and salvage are start values, and
            // would overwrite the flight's real ones in the save.
            _take_arena_state();
        }
    }
    if (_account_can_save() && !campaign->save_refused()) campaign->save_progress();
}

void main::_quit_game() {
    // Does not save. A caller that wants the progress kept saves first, as the colony screen's
    // exit handler does; without a host nothing happens.
    if (options_.host) options_.host->quit(0);
}

// The title must be the untranslated source text, as stored in panel_title_key. A translated title
// would match none of the cases.
std::string main::panel_detail(std::string_view title, std::int64_t kills, std::int64_t salvage) {
    if (title == "DURAKLATILDI") return tr("Savaş bekliyor. Devam etmek için düğmeye basın.");
    if (title == "GEMİ KAYBEDİLDİ") {
        return trf(
            "İmha: %d\nGemi etkisiz kaldı. Pilot ve ganimet uzakta; anlık tahliye yok. "
            "Koloniden yeni bir kurtarma seferi hazırlayın.",
            kills);
    }
    // The reward shown follows from the salvage alone: with 10 salvaged it reads 90 + 40 = 130
    // iron, 35 + 10 = 45 stone and 12.0 + 5.0 = 17.0 uranium. The kills are only reported.
    if (title == "GÖREV TAMAMLANDI") {
        return trf(
            "Hedef güvenceye alındı!\nİmha: %d • Toplanan malzeme: %d\nÜs ödülü: %d demir, "
            "%d taş, %.1f uranyum.\n\nGeminin rota menüsünden dönüş yakıtını ve menzilini "
            "kontrol edin. Ödül koloniye varınca teslim edilir.",
            kills, salvage, 90 + 4 * salvage, 35 + salvage,
            12.0 + 0.5 * static_cast<double>(salvage));
    }
    return {};
}

// ---- Alarms and the end of the match ----

void main::_build_support_alerts() {
    alarms = std::make_unique<game_alarms>(*audio_, options_.asset_root);
    auto& alert = panel_layer_->emplace_child<Label>("SupportAlert");
    alert.set_color(ALERT_ORANGE);
    alert.set_wrap(true);
    alert.set_align(HAlign::right);
    alert.set_outline({2.0F, Color::black()});
    // The alert lies over the game's controls; ignoring the mouse lets clicks reach what is below
    // it.
    alert.set_mouse_filter(MouseFilter::ignore);
    alert.set_visible(false);
    alert_label = handle_of(alert);
}

void main::_build_attack_alarm() {
    alarm_layer_ = &emplace_child<CanvasLayer>("AlarmLayer", ALARM_LAYER);
    auto& box = alarm_layer_->emplace_child<Panel>("AttackBox", Color{0.0F, 0.0F, 0.0F, 0.72F});
    box.set_mouse_filter(MouseFilter::ignore);
    box.set_visible(false);
    // The line has to stay a direct child of the box: _update_attack_alarm() and _end_match()
    // reach the box by casting the line's parent.
    auto& line = box.emplace_child<Label>("AttackLine");
    line.set_font_size(20.0F);
    line.set_color(ATTACK_RED);
    line.set_outline({2.0F, Color::black()});
    line.set_mouse_filter(MouseFilter::ignore);
    line.set_visible(false);
    attack_label = handle_of(line);
    alarms->set_labels(&line, alert_label.usable());
}

void main::_update_attack_alarm(double dt) {
    std::vector<std::string> names;
    for (const std::int64_t index : campaign->attacked_worlds()) {
        names.push_back(space_navigation::name_for(index));
    }
    alarms->update_attack(dt, names, localization_.language);
    // The dark box follows the line's size, centred at the top.
    Label* line = attack_label.usable();
    if (!line) return;
    auto* box = static_cast<Panel*>(line->parent());
    box->set_visible(line->is_visible());
    colony_ui* screen = hangar.usable();
    const bool on_screen = screen && screen->is_visible();
    // Reserves room for the line on the colony screen. An unchanged height returns early, because
    // this runs every live frame and would otherwise queue a new layout each time.
    const auto reserve = [screen](float height) {
        if (!screen || screen->banner_height == height) return;
        screen->banner_height = height;
        screen->queue_layout();
    };
    if (!line->is_visible()) {
        reserve(0.0F);
        return;
    }
    constexpr Point PAD{14.0F, 6.0F};
    const Point text = line->minimum_size();
    // The padding counts on both sides: a text of 300 by 24 gives a box of 328 by 36.
    const Point size = text + PAD * 2.0F;
    // On the colony screen the line lies at the top of the map, below the headline it would
    // hide; elsewhere at the top of the window.
    Point at{(options_.screen_size.x - size.x) * 0.5F, ALARM_MARGIN};
    if (on_screen) {
        const Rect slot = screen->banner_slot();
        // Centres the box in the slot, but never lets it start left of it. With a slot at 100 that
        // is 300 wide and a box of 328, centring gives 86, so 100 is used and the excess runs out
        // on the right.
        at = {std::max(slot.left(), slot.left() + (slot.size.x - size.x) * 0.5F), slot.top()};
    }
    // A hidden colony screen gives its reserved room back, since the line then sits at the top of
    // the window.
    reserve(on_screen ? size.y : 0.0F);
    box->set_rect({at, size});
    line->set_rect({box->position() + PAD, text});
}

void main::_update_support_alerts(double dt) {
    std::vector<std::string> short_resources;
    for (const Value& v : campaign->life_support_alerts()) {
        // Entries that are not dictionaries are skipped, and the campaign is asked for the alert
        // text only if at least one shortage remains.
        if (const Dict* alert = v.dict_ptr()) {
            short_resources.emplace_back(get_string_view(*alert, "resource", ""));
        }
    }
    const std::string text =
        short_resources.empty() ? std::string() : campaign->support_alert_text();
    alarms->update_support(dt, short_resources, text, !is_visible(hangar));
    if (Label* alert = alert_label.usable(); alert && alert->is_visible()) {
        // Two steps are needed because the text wraps: the first fixes the width, and only then
        // does minimum_size() give the height for that width.
        alert->set_rect({{options_.screen_size.x - ALERT_WIDTH - ALARM_MARGIN, ALARM_MARGIN},
                         {ALERT_WIDTH, 0.0F}});
        alert->set_rect({alert->position(), {ALERT_WIDTH, alert->minimum_size().y}});
    }
}

// The ending that defeat and victory share: it stops play, closes the flight and navigation
// screens, shows the panel with its menu button and saves the finished campaign.
void main::_end_match(const std::string& title, const std::string& detail) {
    playing = false;
    hide(mission_banner);
    hide(flight_planner);
    hide(space_navigation);
    hide(space_button);
    if (Control* picker = landing_picker.usable()) picker->queue_free();
    landing_picker.reset();
    if (landing_picker_layer) landing_picker_layer->queue_free();
    landing_picker_layer = nullptr;
    if (alarms) alarms->silence_attack();
    // The alarms object was given only the labels, so the dark box around the line has to be
    // hidden separately.
    if (Label* line = attack_label.usable())
        static_cast<Control*>(line->parent())->set_visible(false);
    _show_panel(title, detail);
    _reset_battle_buttons();
    if (park_button) park_button->set_visible(false);
    if (defeat_menu_) defeat_menu_->set_visible(true);
    campaign->save_progress();
}

void main::_show_defeat() {
    // process() can come here frame after frame while the match is over. Once the panel shows this
    // title the call does nothing, so the ending and its save run once.
    if (panel_shown() && panel_title_key == "YENİLDİNİZ") return;
    hide(hangar);
    if (CanvasLayer* layer = landing_layer.usable()) layer->set_visible(false);
    _end_match(tr("YENİLDİNİZ"),
               tr("Son sağlam Koloni Merkeziniz düşmanın eline geçti. Başka koloniniz kalmadığı "
                  "için oyun sona erdi."));
    show_match_summary(false);
}

void main::_show_victory() {
    if (panel_shown() && panel_title_key == "KAZANDINIZ") return;
    // After a victory the colony screen stays in view behind the panel, whereas a defeat hides it.
    if (colony_ui* ui = hangar.usable()) ui->set_visible(true);
    _clear_landing_view();
    _end_match(tr("KAZANDINIZ"),
               tr("Bütün rakip koloni merkezlerini ele geçirdiniz. Seferiniz zaferle "
                  "tamamlandı."));
    show_match_summary(true);
}

void main::show_match_summary(bool won) {
    if (match_result_panel.usable()) return;
    auto& result = panel_layer_->emplace_child<vortana::match_result>();
    result.set_rect({{0.0F, 0.0F}, options_.screen_size});
    // The last argument tells the result screen that this match was not ranked; the online client
    // passes its own flag there.
    result.initialize(won, campaign->ownership.summary(0), campaign->sector_state.elapsed, false);
    result.layout();
    match_result_panel = handle_of(result);
    result.menu_requested.connect(result.lifetime(), [this] {
        if (panel_) panel_->set_visible(false);
        main_menu->set_visible(true);
        // Freed later and not on the spot, because the result screen is still sending the signal
        // that runs this handler.
        if (vortana::match_result* open = match_result_panel.usable()) open->queue_free();
        match_result_panel.reset();
    });
}

void main::_show_tutorial() {
    if (tutorial_panel.usable()) return;
    if (!tutorial_layer_) {
        tutorial_layer_ = &emplace_child<CanvasLayer>("TutorialLayer", TUTORIAL_LAYER);
    }
    auto& panel = tutorial_layer_->emplace_child<vortana::tutorial>(options_.art, clock());
    panel.portal = tutorial_portal;
    panel.set_rect({{0.0F, 0.0F}, options_.screen_size});
    panel.open();
    if (options_.textures && options_.art) panel.map->build_atlas(*options_.textures);
    panel.layout();
    tutorial_panel = handle_of(panel);
    // Dropping the handle is what allows the tutorial to be opened again, as the check at the top
    // refuses a second one.
    panel.closed.connect(lifetime(), [this] { tutorial_panel.reset(); });
}

std::string main::backup_folder() {
    return join_path(join_path(install_dir(), SAVES), "Yedekler");
}

// Turns the time into a file name whose only dot is that of the extension: 1700000000.25 becomes
// komutan-1700000000-25.json. If the digits cannot be written, the stamp is 0.
std::string main::backup_name(double unix_time) {
    char digits[64];
    const auto [end, ec] =
        float_chars::shortest_fixed(std::begin(digits), std::end(digits), unix_time);
    std::string stamp = ec == std::errc() ? std::string(digits, end) : std::string("0");
    std::replace(stamp.begin(), stamp.end(), '.', '-');
    return "komutan-" + stamp + ".json";
}

// Replaces the running campaign with a fresh one. The existing save is copied first, and if that
// fails the method returns with the old campaign and its file still in place.
void main::_start_new_campaign(int bot_count) {
    if (!_account_can_save()) return;
    _reset_battle_buttons();
    if (file_exists(campaign->save_path)) {
        const std::string folder = backup_folder();
        std::string why;
        if (!make_dirs(folder, &why) ||
            !copy_file(campaign->save_path, join_path(folder, backup_name(clock().unix_time())),
                       &why)) {
            log_warning("the save was not backed up: " + why);
            main_menu->error_text = tr("Mevcut kayıt yedeklenemedi; yeni oyun başlatılmadı.");
            main_menu->rebuild();
            return;
        }
    }
    vortana::campaign::Options made;
    made.clock = options_.clock;
    auto fresh = std::make_shared<vortana::campaign>(made);
    // The new campaign takes over the path and the account, so its first save overwrites the file
    // that was just backed up.
    fresh->save_path = campaign->save_path;
    fresh->account_id = campaign->account_id;
    fresh->sector_state.configure_bots(bot_count);
    campaign = std::move(fresh);
    campaign->save_progress();

    // The flight phase, the play flag and the arena belong to the old campaign. Left as they were,
    // process() would carry them on with the new one.
    travel_phase.clear();
    playing = false;
    _clear_arena();
    _give_planner_campaign();
    main_menu->set_visible(false);
    // The colony screen was initialized with the old campaign, so it is rebuilt and not merely
    // shown.
    _refresh_surface();
}

void main::_make_updater() {
    if (!options_.android) return;
    UpdaterSetup setup;
    setup.http = options_.http;
    setup.downloader = options_.downloader;
    setup.clock = &clock();
    setup.bridge = options_.android;
    setup.service_host = options_.service_host.empty() ? std::string(account_portal::DEFAULT_HOST)
                                                       : options_.service_host;
    setup.data_dir = user_data_dir();
    setup.language = [this] { return localization_.language; };
    auto& updater = emplace_child<vortana::app_updater>(std::move(setup));
    updater_link_ = std::make_unique<UpdaterLink>(*this, updater);
    updater.set_host(updater_link_.get());
    // The menu talks to the link and not to the updater node, so the destructor can cut the
    // connection in one place.
    app_updater = updater_link_.get();
    main_menu->updater = app_updater;
    main_menu->rebuild();
    // Testing sessions and mobile QA builds do not check by themselves; a check asked for through
    // the menu still goes through the link.
    if (!testing_session && !options_.tags.has(BuildTags::MOBILE_QA)) updater.check_later();
}

// Builds a client without adding it to the scene; the caller does that. _open_online() passes 0
// and an empty code for a plain start, a count for ranked bots, or a code to resume a match.
std::unique_ptr<online_client> main::make_online_client(int bots, const std::string& code) {
    online_client::Options o;
    o.http = options_.http;
    o.service_host = options_.service_host.empty() ? std::string(account_portal::DEFAULT_HOST)
                                                   : options_.service_host;
    o.sockets = options_.sockets;
    o.clock = &clock();
    o.web = options_.tags.has(BuildTags::WEB);
    o.page = options_.page;
    if (options_.browser) {
        o.browser = options_.browser;
        o.browser_host = &_browser_host();
    }
    // Called later with the client it belongs to. The screen and its summary callback refer to
    // that client by reference, so the client has to outlive them.
    o.make_screen = [this](online_client& client) -> std::unique_ptr<ClientScreen> {
        online_game_screen::Options s;
        s.art = options_.art;
        s.textures = options_.textures;
        s.audio = options_.audio;
        s.asset_root = options_.asset_root;
        s.open_tutorial = [this] { _show_tutorial(); };
        s.show_summary = [&client](bool won, const Dict& ranking, double elapsed, bool ranked) {
            auto& result = client.emplace_child<vortana::match_result>();
            result.set_rect(client.rect());
            result.initialize(won, ranking, elapsed, ranked);
            result.layout();
            result.menu_requested.connect(result.lifetime(), [&client] { client.leave(); });
        };
        auto screen = std::make_unique<online_game_screen>(client, std::move(s));
        screen->build_game();
        return screen;
    };
    auto made = std::make_unique<online_client>(std::move(o));
    // May be null: the constructor makes the account portal only outside testing sessions.
    made->portal = accounts.get();
    made->bot_start_count = bots;
    made->resume_bot_code = code;
    made->set_rect({{0.0F, 0.0F}, options_.screen_size});
    return made;
}

void main::_open_online(int bots, const std::string& code) {
    if (online_panel.usable() || !_account_can_save()) return;
    if (accounts && !accounts->online_ready()) {
        // An offline sign-in opens local saves only: nothing goes online on its strength.
        main_menu->error_text =
            tr("Çevrimdışı oturum: çevrim içi oyun için hesabınızla yeniden giriş yapın.");
        main_menu->rebuild();
        return;
    }
    ranked_error_shown_ = false;
    main_menu->error_text.clear();
    auto* layer = find_child_as<CanvasLayer>("OnlineLayer");
    if (!layer) layer = &emplace_child<CanvasLayer>("OnlineLayer", ONLINE_LAYER);
    // The layer takes ownership of the client. From here on the scene holds only a handle to it,
    // and process() and handle_input() stand aside while that handle is usable.
    online_client& panel = *layer->add_child(make_online_client(bots, code));
    online_panel = NodeHandle<Node>(&panel);
    main_menu->set_visible(false);
    // Closing the client drops the handle, which lets the local game run again, and returns to a
    // freshly built menu.
    panel.closed.connect(lifetime(), [this] {
        online_panel.reset();
        main_menu->set_visible(true);
        main_menu->rebuild();
    });
}

void main::_open_ranked_bots(int count) {
    _open_online(count, {});
}

void main::_language_changed(const std::string& locale) {
    // The arena's buttons, the space map and the alerts take their texts again here once they
    // exist; the menu and the colony screen answer the event themselves.
    (void)locale;
    if (alarms) alarms->stop_support_voice();
    if (defeat_menu_) defeat_menu_->set_caption(tr("YENİ OYUN / ANA MENÜ"));
    _arena_language_changed();
    _travel_language_changed();
    if (panel_shown()) {
        // The stored key is translated into the new language, and the detail is made again from
        // the current kills and salvage.
        _show_panel(tr(panel_title_key), panel_detail(panel_title_key, kills, mission_salvage));
    }
}

}  // namespace vortana
